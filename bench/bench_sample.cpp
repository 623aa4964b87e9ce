// The sample demo's frame time at 1024x768, part by part, as capture measures
// it (from the start of a frame's Update to the end of its read-back): one
// benchmark per row of the parts table in demos/sample/README.md, each
// capturing its whole time range from the built package. Counters: mean_ms
// and worst_ms per frame, frames. SAMPLE_BENCH_FPS (default 10) sets how
// densely a part is sampled. Run with SDL_VIDEODRIVER=offscreen
// SDL_AUDIODRIVER=dummy where there is no display or sound card.
#include <benchmark/benchmark.h>

#include <cmath>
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

// Runs capture over [start, end) and reads its last line "frames: N, mean X ms, max Y ms".
bool CaptureFigures(const SampleParts::SPart& part, float fps, SFigures* figures, std::string* error)
{
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "bench_sample_frames";
    std::filesystem::remove_all(out);
    const int frames = std::max(1, int(std::floor((part.end - part.start) * fps)));
    const TestSupport::CommandResult capture = TestSupport::RunCommand(
        {SHOWRUNNER_TOOL, "capture", SampleParts::PackagePath().string(), "--start", std::to_string(part.start),
         "--frames", std::to_string(frames), "--fps", std::to_string(fps), "--size", "1024x768", "--out",
         out.string()});
    std::filesystem::remove_all(out);
    const std::string last = LastLine(capture.output);
    if (capture.exitCode != 0 || std::sscanf(last.c_str(), "frames: %d, mean %lf ms, max %lf ms", &figures->frames,
                                   &figures->mean, &figures->worst) != 3) {
        *error = "capture failed: " + LastLine(capture.errors.empty() ? capture.output : capture.errors);
        return false;
    }
    return true;
}

void BM_SamplePart(benchmark::State& state, SampleParts::SPart part)
{
    const char* fpsText = std::getenv("SAMPLE_BENCH_FPS");
    const float fps = fpsText ? std::strtof(fpsText, nullptr) : 10.0f;
    SFigures figures;
    for (auto _ : state) {
        std::string error;
        if (!CaptureFigures(part, fps > 0.0f ? fps : 10.0f, &figures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(figures.mean / 1000.0);
    }
    state.counters["frames"] = figures.frames;
    state.counters["mean_ms"] = figures.mean;
    state.counters["worst_ms"] = figures.worst;
}

} // namespace

int main(int argc, char** argv)
{
    std::ifstream readme(SampleParts::ReadmePath());
    std::stringstream text;
    text << readme.rdbuf();
    std::string error;
    const auto parts = SampleParts::ReadParts(text.str(), &error);
    if (parts.empty()) {
        std::fprintf(stderr, "bench_sample: %s: %s\n", SampleParts::ReadmePath().c_str(), error.c_str());
        return 1;
    }
    if (!std::filesystem::exists(SampleParts::PackagePath())) {
        std::fprintf(stderr, "bench_sample: %s is missing: build the target 'sample'\n",
                     SampleParts::PackagePath().c_str());
        return 1;
    }
    for (const auto& part : parts)
        benchmark::RegisterBenchmark(("SamplePart/" + part.name).c_str(), BM_SamplePart, part)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
