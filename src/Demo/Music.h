// CMusic: the demo's music state. The music is the demo's clock: its
// position is the demo time, its pause state the demo's, and its spectrum
// drives the curves' FFT modifier. Without a stream (no music, or a file
// that failed to open) the stored time is the clock, advanced by the demo.
//
// The demo owns one CMusic. Construction initialises the audio output (on
// failure the demo goes on without sound); SetMusicFile opens a stream,
// paused at 0; destruction frees the stream and the output. The first CMusic
// created fills the process-wide music slot, which MusicSpectrum reads.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Demo/Spectrum.h"
#include "Platform/Audio/Audio.h"

// A band number (a curve's fftPos) to the band's level.
using SpectrumFunction = float (*)(int32_t band);

class CMusic {
public:
    // Output sample rate the audio is initialised with.
    static constexpr uint32_t kOutputRate = 44100;

    CMusic();
    ~CMusic();
    CMusic(const CMusic&) = delete;
    CMusic& operator=(const CMusic&) = delete;

    // Opens the named file as the music, paused at 0. The same name in other
    // ASCII letter case keeps the current stream. Relative names are taken
    // against the current directory. Errors are logged; the clock then runs
    // on the stored time. No name frees the stream, forgets the name and
    // puts the stored clock, paused, at 0.
    void SetMusicFile(std::optional<std::string_view> name);
    void ForgetMusic() { SetMusicFile(std::nullopt); }

    // The clock: the stream's position, or the stored time without a stream.
    float GetTime() const;
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    // Moves the clock; negative times become 0.
    void Seek(float time);
    // Playback speed: the stream plays at speed x its base frequency.
    void SetSpeed(float speed);
    float GetSpeed() const { return m_speed; }
    // True when the music's length (0 without a stream) is below lastTime.
    bool IsFinished(float lastTime) const;
    const std::string& GetMusicFile() const { return m_musicFile; }
    SpectrumFunction GetSpectrumFunction() const;

    // The demo's per-frame step: while playing, the stored time moves by speed x step.
    void AdvanceStoredTime(float step);
    // Start of a frame: the next spectrum request reads the music anew.
    void MarkSpectrumStale() { m_spectrum.MarkStale(); }
    // The spectrum of this frame, read from the stream on the first request.
    const CSpectrum& ReadSpectrum();
    // One band of this frame's spectrum as curves see it (see CSpectrum::Band).
    float SpectrumBand(int32_t band);

    uint32_t GetBaseFrequency() const { return m_baseFrequency; }
    Audio::HSTREAM GetStream() const { return m_stream; }
    // The stream's length in seconds, 0 without a stream.
    float GetLength() const;

    // The music slot: the first CMusic created, while it lives.
    static CMusic* Slot();

private:
    void FreeStream();
    // Creates the stream for a name; false (after logging why) when that fails.
    bool OpenStream(std::string_view name);
    // The name as a native path: relative names against the current directory.
    static std::string ResolveName(std::string_view name);

    uint32_t m_baseFrequency = 0;   // the stream's sample rate, read after opening
    std::string m_musicFile;        // the name last given
    bool m_paused = true;
    float m_storedTime = 0.0f;      // the clock without a stream; the last seek target
    float m_speed = 1.0f;
    Audio::HSTREAM m_stream = 0;
    CSpectrum m_spectrum;           // smoothed bands, last FFT, fresh mark
    bool m_ownsOutput = false;      // this state's initialisation opened the output
};

// The spectrum function curves get: a band of the music slot's spectrum, 0
// when there is no music state.
float MusicSpectrum(int32_t band);
