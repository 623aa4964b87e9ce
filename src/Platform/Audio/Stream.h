// CStream: one playing file. It pulls frames from its decoder into a bounded
// ring, resamples them to the device rate at its playback frequency, loops at
// the end when asked to, and knows which source frame is being heard.
//
// The heard position is the source frame at the start of the last buffer
// handed to the device: everything handed since then is still in the
// device's buffer. It therefore moves only while the device consumes audio,
// never with the wall clock. Not thread-safe: the owner serialises calls
// (the audio system holds the device lock around every call).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Audio/Decoder.h"

namespace Audio {

// Frames kept in the ring: the FFT window, one device buffer at the highest
// playback rate, and one decoder chunk fit with room to spare.
constexpr size_t kRingFrames = 16384;
// Largest number of frames pulled from the decoder at once.
constexpr size_t kDecodeChunkFrames = 2048;
// Playback frequency limits in Hz.
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 100000;

class CStream {
public:
    // Plays at the file's own rate, limited like every later rate change (a
    // damaged header can claim billions of hertz).
    CStream(std::unique_ptr<IDecoder> decoder, bool loop);

    uint32_t BaseRate() const { return m_decoder->Rate(); }
    uint32_t Channels() const { return m_decoder->Channels(); }
    uint64_t LengthFrames() const { return m_decoder->LengthFrames(); }

    uint32_t Frequency() const { return m_frequency; }
    // Sets the playback frequency, limited to kMinFrequency..kMaxFrequency.
    void SetFrequency(uint32_t frequency) { m_frequency = std::clamp(frequency, kMinFrequency, kMaxFrequency); }

    bool Playing() const { return m_playing; }
    void SetPlaying(bool playing) { m_playing = playing; }

    // The frame being heard.
    uint64_t PositionFrames() const { return m_heardPosition; }
    // Moves to an exact frame; false when it is not below the length.
    bool SeekFrame(uint64_t frame);

    // Adds `frames` stereo frames at deviceRate to out (interleaved L, R).
    void MixInto(float* out, size_t frames, uint32_t deviceRate);
    // The mean of the channels over `count` frames from the heard position
    // (decoding ahead when needed); frames past a non-looping end read 0.
    void PeekMono(float* out, size_t count);

private:
    // Decodes until the ring holds the frame with sequence number seq, or the data ends.
    bool Fill(uint64_t seq);
    // Frames the ring must keep from here on (older ones may be overwritten).
    // Never past the ring's end: a cursor that ran ahead needs nothing held.
    uint64_t OldestNeeded() const { return std::min({m_heardSeq, m_cursor, m_end}); }
    const float* FrameAt(uint64_t seq) const { return &m_samples[(seq % kRingFrames) * Channels()]; }
    // Channel c of frame seq, or 0 when the ring does not hold it.
    float Sample(uint64_t seq, uint32_t c) const;

    std::unique_ptr<IDecoder> m_decoder;
    bool m_loop;
    bool m_playing = false;
    bool m_ended = false;            // decoding stopped for good (end of a non-looping stream)
    uint32_t m_frequency;            // playback rate in Hz

    // The ring: frames with sequence numbers [m_begin, m_end), slot = seq % kRingFrames.
    std::vector<float> m_samples;
    std::vector<uint64_t> m_sourceFrame;  // the source frame each slot came from
    std::vector<float> m_chunk;           // decoder output before it enters the ring
    uint64_t m_begin = 0;
    uint64_t m_end = 0;
    uint64_t m_decodePosition = 0;   // source frame the decoder delivers next

    uint64_t m_cursor = 0;           // resampler: ring frame before the next output frame
    double m_fraction = 0.0;         // resampler: distance past m_cursor, 0..1
    uint64_t m_heardSeq = 0;         // ring frame at the start of the last handed buffer
    uint64_t m_heardPosition = 0;    // its source frame
};

} // namespace Audio
