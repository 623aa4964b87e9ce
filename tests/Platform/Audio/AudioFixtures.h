// Audio files for tests, written at test time by ffmpeg, and a catcher for
// anything the libraries print on standard error. Shared by the audio layer's
// and the demo's tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace AudioFixtures {

// The tone the spectrum tests look for. (Lossy encoders change its level a
// little; tests measure the decoded amplitude.)
constexpr const char* kTone = "0.5*sin(2*PI*1000*t)";
// One second of silence, then a rising chirp: a bitrate that varies a lot
// (so a VBR length estimated from the first frames is far off) and a signal
// in which a seek that is off by one sample shows.
// (Commas are escaped for ffmpeg's filter-graph syntax.)
constexpr const char* kSilenceThenChirp = "if(lt(t\\,1)\\,0\\,0.8*sin(2*PI*(200+400*t)*t))";

// Writes seconds of expr (ffmpeg aevalsrc) at rate into path, the same
// signal on every channel, encoded with the codec arguments. Returns
// ffmpeg's error text, empty on success.
inline std::string Generate(const std::filesystem::path& path, const std::string& expr, int rate, int channels,
                            double seconds, const std::vector<std::string>& codec)
{
    // One expression per channel: letting ffmpeg up-mix would lower the level by 3 dB.
    std::string exprs = expr;
    for (int c = 1; c < channels; ++c)
        exprs += std::string("|") + expr;
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "aevalsrc=" + exprs + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds)};
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.push_back(path.string());
    const TestSupport::CommandResult result = TestSupport::RunCommand(argv);
    return result.exitCode == 0 ? std::string() : result.errors + " (exit " + std::to_string(result.exitCode) + ")";
}

inline std::vector<std::string> OggCodec() { return {"-c:a", "libvorbis", "-q:a", "4"}; }
inline std::vector<std::string> Mp3Codec() { return {"-c:a", "libmp3lame", "-b:a", "128k"}; }
// VBR without the Xing/LAME header that would tell the length.
inline std::vector<std::string> VbrMp3NoXingCodec() { return {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}; }

// A generated test file and what it should decode to.
struct FixtureFile {
    std::filesystem::path path;
    int rate;
    int channels;
    double seconds;
    double lengthTolerance;  // seconds; MP3 without a header adds encoder delay and padding
};

// The files every audio test uses, generated once per test program.
struct FixtureSet {
    TestSupport::TempDir dir;
    std::string error;          // why generation failed, empty when it worked
    FixtureFile chirpOgg, chirpMp3, chirpVbrMp3, toneOgg, toneMp3;
};

inline void MakeFiles(FixtureSet& s)
{
    auto make = [&s](const char* name, const char* expr, int rate, int channels, double seconds, double tolerance,
                     const std::vector<std::string>& codec) {
        FixtureFile file{s.dir / name, rate, channels, seconds, tolerance};
        if (s.error.empty())
            s.error = Generate(file.path, expr, rate, channels, seconds, codec);
        return file;
    };
    s.chirpOgg = make("chirp.ogg", kSilenceThenChirp, 44100, 2, 3.0, 0.0, OggCodec());
    s.chirpMp3 = make("chirp.mp3", kSilenceThenChirp, 44100, 2, 3.0, 0.0, Mp3Codec());
    s.chirpVbrMp3 = make("chirp-vbr.mp3", kSilenceThenChirp, 48000, 1, 3.0, 0.06, VbrMp3NoXingCodec());
    s.toneOgg = make("tone.ogg", kTone, 44100, 2, 2.0, 0.0, OggCodec());
    s.toneMp3 = make("tone.mp3", kTone, 44100, 1, 2.0, 0.0, Mp3Codec());
}

inline const FixtureSet& Files()
{
    static FixtureSet set;
    static const bool made = (MakeFiles(set), true);
    (void)made;
    return set;
}

// Collects what is written to standard error (file descriptor 2) while alive.
class CStderrCatcher {
public:
    CStderrCatcher()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = dup(2);
        dup2(fileno(m_file), 2);
    }
    ~CStderrCatcher()
    {
        Restore();
        std::fclose(m_file);
    }
    CStderrCatcher(const CStderrCatcher&) = delete;
    CStderrCatcher& operator=(const CStderrCatcher&) = delete;

    // Stops catching and returns what was caught.
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(m_file);
        char buffer[1024];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            text.append(buffer, n);
        return text;
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file;
    int m_saved;
};

} // namespace AudioFixtures
