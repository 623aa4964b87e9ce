// The cost of the output size: capture of the sample demo's flight part (a
// scene with depth testing) at 1024x768, 1920x1080 and 3840x2160, in
// milliseconds per frame as capture measures it (from the start of a frame's
// Update to the end of its read-back), and per million pixels, which should
// stay about flat as the size grows. Counters: mean_ms, worst_ms, ms_per_mpixel,
// frames. OUTPUT_BENCH_FRAMES (default 8) frames, 1/10 s apart from the part's
// middle. Run with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy where there
// is no display or sound card.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SampleParts.h"
#include "support/TestSupport.h"

namespace {

struct SFigures {
    int frames = 0;
    double mean = 0.0, worst = 0.0;
};

std::string LastLine(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    return last;
}

// Captures frames at the size from start and reads capture's last line
// "frames: N, mean X ms, max Y ms".
bool CaptureFigures(float start, int frames, int width, int height, SFigures* figures, std::string* error)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench_output_size_frames";
    std::filesystem::remove_all(out);
    const TestSupport::CommandResult capture = TestSupport::RunCommand(
        {SHOWRUNNER_TOOL, "capture", SampleParts::PackagePath().string(), "--start", std::to_string(start), "--frames",
         std::to_string(frames), "--fps", "10", "--size", std::to_string(width) + "x" + std::to_string(height),
         "--out", out.string()});
    std::filesystem::remove_all(out);
    const std::string last = LastLine(capture.output);
    if (capture.exitCode != 0 || std::sscanf(last.c_str(), "frames: %d, mean %lf ms, max %lf ms", &figures->frames,
                                   &figures->mean, &figures->worst) != 3) {
        *error = "capture failed: " + LastLine(capture.errors.empty() ? capture.output : capture.errors);
        return false;
    }
    return true;
}

void BM_FlightAtSize(benchmark::State& state, float start, int width, int height)
{
    const char* framesText = std::getenv("OUTPUT_BENCH_FRAMES");
    const int frames = framesText && std::atoi(framesText) > 0 ? std::atoi(framesText) : 8;
    SFigures figures;
    for (auto _ : state) {
        std::string error;
        if (!CaptureFigures(start, frames, width, height, &figures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(figures.mean / 1000.0);
    }
    state.counters["frames"] = figures.frames;
    state.counters["mean_ms"] = figures.mean;
    state.counters["worst_ms"] = figures.worst;
    state.counters["ms_per_mpixel"] = figures.mean / (double(width) * height / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream readme(SampleParts::ReadmePath());
    std::stringstream text;
    text << readme.rdbuf();
    std::string error;
    const auto parts = SampleParts::ReadParts(text.str(), &error);
    const SampleParts::SPart* flight = nullptr;
    for (const auto& part : parts)
        if (part.name == "flight")
            flight = &part;
    if (!flight) {
        std::fprintf(stderr, "bench_output_size: %s: no part 'flight' %s\n", SampleParts::ReadmePath().c_str(),
                     error.c_str());
        return 1;
    }
    if (!std::filesystem::exists(SampleParts::PackagePath())) {
        std::fprintf(stderr, "bench_output_size: %s is missing: build the target 'sample'\n",
                     SampleParts::PackagePath().c_str());
        return 1;
    }
    const float middle = (flight->start + flight->end) / 2.0f;
    for (const auto& [width, height] : {std::pair{1024, 768}, {1920, 1080}, {3840, 2160}})
        benchmark::RegisterBenchmark(("FlightCapture/" + std::to_string(width) + "x" + std::to_string(height)).c_str(),
                                     BM_FlightAtSize, middle, width, height)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
