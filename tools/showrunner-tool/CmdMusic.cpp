// showrunner-tool music: opens a file as the demo opens its music and prints
// its base frequency, length and the smoothed spectrum bands at a time, so
// authors can pick the fftPos bands of their curves.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Commands.h"
#include "Demo/Music.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool music FILE [--at SECONDS]\n"
    "\n"
    "Opens FILE (MP3 or Ogg Vorbis) as the player opens a demo's music, seeks to\n"
    "SECONDS (default 0), lets it play briefly and prints:\n"
    "  frequency: N          the file's sample rate in Hz\n"
    "  length: S             its length in seconds\n"
    "  bands: b0 b1 ... b63  the 64 smoothed spectrum bands after one read (a\n"
    "                        curve's fftPos names one of them)\n"
    "Nothing is heard: audio goes to SDL's dummy driver unless SDL_AUDIODRIVER is set.\n"
    "An unreadable file prints the player's error message and exits with 1.\n";

// How long the music plays at most before its spectrum is read.
constexpr int kPlayMilliseconds = 500;

int Usage(FILE* out, int code)
{
    std::fputs(kUsage, out);
    return code;
}

// Plays until the device has taken at least one buffer from the stream.
void PlayBriefly(CMusic& music)
{
    const float start = music.GetTime();
    music.SetPaused(false);
    for (int waited = 0; waited < kPlayMilliseconds && music.GetTime() == start; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    music.SetPaused(true);
}

} // namespace

int CmdMusic(const ToolArgs& args)
{
    if (ToolWantsHelp(args))
        return Usage(stdout, 0);
    std::string file;
    float at = 0.0f;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--at" && i + 1 < args.size()) {
            char* end = nullptr;
            at = std::strtof(args[++i].c_str(), &end);
            if (*end || !std::isfinite(at))
                return ToolFail("music: --at needs a number of seconds, not '" + args[i] + "'");
        } else if (file.empty() && args[i] != "--at") {
            file = args[i];
        } else {
            return Usage(stderr, 2);
        }
    }
    if (file.empty())
        return Usage(stderr, 2);

    setenv("SDL_AUDIODRIVER", "dummy", 0);
    CMusic music;
    music.SetMusicFile(file);  // logs the error message when the file cannot be played
    if (!music.GetStream())
        return 1;
    music.Seek(at);
    PlayBriefly(music);
    music.MarkSpectrumStale();
    const CSpectrum& spectrum = music.ReadSpectrum();

    std::printf("frequency: %u\nlength: %g\nbands:", music.GetBaseFrequency(), music.GetLength());
    for (size_t band = 0; band < kSpectrumBands; ++band)
        std::printf(" %g", spectrum.Bands()[band]);
    std::printf("\n");
    return 0;
}
