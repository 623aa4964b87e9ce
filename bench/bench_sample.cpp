// The sample demo's frame time at 1024x768, part by part, in this process: a
// frame runs from the start of its Update to the end of reading the back
// buffer back (so the renderer has finished it), as capture times it. One
// row per part of the table in demos/sample/README.md:
//   play   the demo freshly loaded and played from 0 to its end without a
//          pause: mean, 99th percentile and worst frame, worst over mean
//   seek   a second fresh load; the first frame after a jump into the
//          part's first, middle and last quarter from another part: the
//          worst of the three, over the part's mean
// and the peak resident memory of the run. SAMPLE_BENCH_FPS (default 30)
// sets how densely playback is sampled. Prints figures, asserts nothing.
// `bench_sample START FRAMES` plays only FRAMES frames from START seconds and
// prints their mean leaving out the first (for bench/replay_compare.py, which
// records the same frames with apitrace and replays them).
// Run with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy where there is no
// display or sound card.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "FX/FxStartup.h"
#include "Platform/Gpu/ReadBack.h"
#include "SampleParts.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;

struct SDemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};
using DemoPtr = std::unique_ptr<CDemo, SDemoDeleter>;

struct SPartTimes {
    std::vector<double> play;  // ms per frame, in order
    double seekWorst = 0.0;
};

// Opens the package from its folder (the music lies beside it), as the player does.
DemoPtr OpenSample()
{
    const fs::path package = SampleParts::PackagePath();
    fs::current_path(package.parent_path());
    DemoPtr demo(new CDemo());
    if (!demo->OpenDemo(false, "", package.filename().string(), kWidth, kHeight, nullptr, 4.0f / 3.0f))
        return nullptr;
    demo->SetPaused(false);
    // Drawn and read back like capture, without showing a window.
    Dx9::CDxDevice::Instance()->GetGpu()->SetWindowPresent(false);
    return demo;
}

class CFrameClock {
public:
    explicit CFrameClock(float fps) : m_tick(1.0f / fps), m_reader(*Dx9::CDxDevice::Instance()->GetGpu()) {}

    // Milliseconds to draw the frame at 'time' and read it back.
    double Frame(CDemo& demo, float time)
    {
        const auto begin = std::chrono::steady_clock::now();
        demo.Seek(time);
        demo.Update(m_tick);
        // Through a pixel-pack buffer, as capture reads (a tracer's replay of a
        // read into client memory is much slower than the read itself).
        if (m_reader.Start())
            m_reader.Take(m_pixels);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }

private:
    float m_tick;
    Gpu::CBackBufferReader m_reader;
    std::vector<uint8_t> m_pixels;
};

bool PlayThrough(const std::vector<SampleParts::SPart>& parts, float fps, std::vector<SPartTimes>& times)
{
    DemoPtr demo = OpenSample();
    if (!demo)
        return false;
    CFrameClock clock(fps);
    for (size_t i = 0; i < parts.size(); ++i)
        for (int frame = 0;; ++frame) {
            const float t = parts[i].start + static_cast<float>(frame) / fps;
            if (t >= parts[i].end)
                break;
            times[i].play.push_back(clock.Frame(*demo, t));
        }
    return true;
}

// Each jump lands in a part other than the one the clock was in.
bool SeekInto(const std::vector<SampleParts::SPart>& parts, float fps, std::vector<SPartTimes>& times)
{
    DemoPtr demo = OpenSample();
    if (!demo)
        return false;
    CFrameClock clock(fps);
    for (const float quarter : {0.125f, 0.5f, 0.875f})
        for (size_t i = 0; i < parts.size(); ++i) {
            const SampleParts::SPart& part = parts[i];
            const double ms = clock.Frame(*demo, part.start + quarter * (part.end - part.start));
            times[i].seekWorst = std::max(times[i].seekWorst, ms);
        }
    return true;
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void PrintTable(const std::vector<SampleParts::SPart>& parts, const std::vector<SPartTimes>& times, float fps)
{
    std::printf("sample at %ux%u, %.0f frames per second of demo time; ms per frame (Update to read-back)\n", kWidth,
                kHeight, static_cast<double>(fps));
    std::printf("%-8s %6s %8s %8s %8s %10s %9s %10s\n", "part", "frames", "mean", "p99", "worst", "worst/mean",
                "seek", "seek/mean");
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::vector<double>& play = times[i].play;
        const double mean = Mean(play);
        const double worst = play.empty() ? 0.0 : *std::max_element(play.begin(), play.end());
        std::printf("%-8s %6zu %8.2f %8.2f %8.2f %10.2f %9.2f %10.2f\n", parts[i].name.c_str(), play.size(), mean,
                    Percentile(play, 0.99), worst, mean > 0 ? worst / mean : 0.0, times[i].seekWorst,
                    mean > 0 ? times[i].seekWorst / mean : 0.0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
}

// FRAMES frames from START; the mean of frames 2 to FRAMES.
int PlayRange(float start, int frames, float fps)
{
    DemoPtr demo = OpenSample();
    if (!demo || frames < 2) {
        std::fprintf(stderr, "bench_sample: cannot open %s, or fewer than 2 frames\n", SampleParts::PackagePath().c_str());
        return 1;
    }
    CFrameClock clock(fps);
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame)
        times.push_back(clock.Frame(*demo, start + static_cast<float>(frame) / fps));
    times.erase(times.begin());
    std::printf("range: %d frames from %.3f s, mean %.3f ms (frames 2 to %d)\n", frames, static_cast<double>(start),
                Mean(times), frames);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    RegisterEffectFramework();
    std::ifstream readme(SampleParts::ReadmePath());
    std::stringstream text;
    text << readme.rdbuf();
    std::string error;
    const auto parts = SampleParts::ReadParts(text.str(), &error);
    if (parts.empty()) {
        std::fprintf(stderr, "bench_sample: %s: %s\n", SampleParts::ReadmePath().c_str(), error.c_str());
        return 1;
    }
    if (!fs::exists(SampleParts::PackagePath())) {
        std::fprintf(stderr, "bench_sample: %s is missing: build the target 'sample'\n",
                     SampleParts::PackagePath().c_str());
        return 1;
    }
    const char* fpsText = std::getenv("SAMPLE_BENCH_FPS");
    const float fps = fpsText && std::strtof(fpsText, nullptr) > 0.0f ? std::strtof(fpsText, nullptr) : 30.0f;
    if (argc == 3)
        return PlayRange(std::strtof(argv[1], nullptr), std::atoi(argv[2]), fps);
    std::vector<SPartTimes> times(parts.size());
    if (!PlayThrough(parts, fps, times) || !SeekInto(parts, fps, times)) {
        std::fprintf(stderr, "bench_sample: cannot open %s at %ux%u\n", SampleParts::PackagePath().c_str(), kWidth,
                     kHeight);
        return 1;
    }
    PrintTable(parts, times, fps);
    return 0;
}
