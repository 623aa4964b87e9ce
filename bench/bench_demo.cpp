// The demo core's per-frame cost. Update with a timeline of 1000 effects with
// 10 commands each (the command pass walks every effect and its commands)
// beside Update of an empty timeline on the same small device; Update of the
// sample demo with the device in a dry run (nothing drawn: the demo's own work
// per frame, its timeline, commands, scripts and scenes; the seek before each
// frame is not timed), through its length; and capture throughput at 1024x768 (seek, Update, read back) of a one-layer colour-clear
// demo beside a bare loop that clears and reads back the same back buffer.
// Run with SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy where there is no
// display or sound card.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "FX/FxStartup.h"
#include "SampleParts.h"
#include "xml/Xml.h"

namespace {

std::string Timeline(int effects, int commands)
{
    std::string text = "<script><config/><timeline>";
    for (int i = 0; i < effects; ++i)
        text += "<effect id='" + std::to_string(i) + "' type='plain' start='0' length='1000' layer='" +
                std::to_string(i % 8) + "'/>";
    text += "</timeline><modifiers><commandSets>";
    for (int i = 0; i < effects; ++i) {
        text += "<commands effect='" + std::to_string(i) + "'>";
        for (int c = 0; c < commands; ++c)
            text += "<command time='" + std::to_string(c * 10 + 5) + "' value='c'/>";
        text += "</commands>";
    }
    return text + "</commandSets></modifiers></script>";
}

const char kColourClear[] =
    "<script><config/><timeline><effect id='0' type='colorClear' length='1000'>"
    "<param name='color_r' value='200'/><param name='color_g' value='100'/></effect></timeline></script>";

CDemo* OpenDemo(uint32_t width, uint32_t height, const std::string& script)
{
    auto* demo = new CDemo();
    if (!demo->OpenDevice(width, height, 4.0f / 3.0f))
        return nullptr;
    XmlNodePtr root = XmlParseBuffer(script.data(), script.size());
    demo->LoadScriptTree(*root, "");
    demo->SetPaused(false);
    return demo;
}

void RunUpdates(benchmark::State& state, int effects)
{
    CDemo* demo = OpenDemo(16, 16, Timeline(effects, 10));
    if (!demo) {
        state.SkipWithError("no graphics device");
        return;
    }
    float t = 0.0f;
    for (auto _ : state) {
        demo->Seek(t);
        demo->Update(1.0f / 60.0f);
        t += 1.0f / 60.0f;  // commands 10 s apart: most frames fire none, as in playback
        if (t > 200.0f)
            t = 0.0f;
    }
    demo->Destroy();
}

void BM_UpdateEmptyTimeline(benchmark::State& state)
{
    RunUpdates(state, 0);
}

void BM_Update1000EffectsWith10Commands(benchmark::State& state)
{
    RunUpdates(state, 1000);
}

// The sample's length, from the parts table of its README; 0 when unreadable.
float SampleLength()
{
    std::ifstream readme(SampleParts::ReadmePath());
    std::stringstream text;
    text << readme.rdbuf();
    std::string error;
    const auto parts = SampleParts::ReadParts(text.str(), &error);
    return parts.empty() ? 0.0f : parts.back().end;
}

void BM_UpdateSampleDryRun(benchmark::State& state)
{
    const std::filesystem::path package = SampleParts::PackagePath();
    const float end = SampleLength();
    if (!std::filesystem::exists(package) || end <= 0.0f) {
        state.SkipWithError("the sample package or its README's parts are missing: build the target 'sample'");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(package.parent_path());  // the music lies beside it
    auto* demo = new CDemo();
    if (demo->OpenDemo(false, "", package.filename().string(), 16, 16, nullptr, 4.0f / 3.0f)) {
        demo->SetPaused(false);
        Gpu::CDevice* gpu = Dx9::CDxDevice::Instance()->GetGpu();
        gpu->SetDryRun(true);
        // The clock is set before each frame (outside the time measured):
        // the music would otherwise hold it to real time.
        float t = 0.0f;
        for (auto _ : state) {
            demo->Seek(t);
            const auto begin = std::chrono::steady_clock::now();
            demo->Update(1.0f / 60.0f);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            if ((t += 1.0f / 60.0f) >= end)
                t = 0.0f;
        }
        gpu->SetDryRun(false);
    } else {
        state.SkipWithError("the sample does not open");
    }
    demo->Destroy();
    std::filesystem::current_path(previous);
}

void BM_CaptureColourClear1024x768(benchmark::State& state)
{
    CDemo* demo = OpenDemo(1024, 768, kColourClear);
    if (!demo) {
        state.SkipWithError("no graphics device");
        return;
    }
    std::vector<uint8_t> pixels;
    auto* device = Dx9::CDxDevice::Instance();
    float t = 0.0f;
    for (auto _ : state) {
        demo->Seek(t += 1.0f / 30.0f);
        demo->Update(1.0f / 30.0f);
        device->GetGpu()->ReadBackBuffer(pixels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    demo->Destroy();
}

void BM_BareClearAndReadBack1024x768(benchmark::State& state)
{
    CDemo* demo = OpenDemo(1024, 768, "<script/>");  // the same device set-up, nothing drawn through the demo
    if (!demo) {
        state.SkipWithError("no graphics device");
        return;
    }
    std::vector<uint8_t> pixels;
    auto* device = Dx9::CDxDevice::Instance();
    const uint32_t colour = 0x00C86400;
    for (auto _ : state) {
        device->SetRenderTargets(0, nullptr, nullptr);
        device->ClearTarget(Gr::GR_CLEAR_COLOR, &colour);
        device->EndFrame();
        device->GetGpu()->ReadBackBuffer(pixels);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    demo->Destroy();
}

BENCHMARK(BM_UpdateEmptyTimeline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Update1000EffectsWith10Commands)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UpdateSampleDryRun)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_CaptureColourClear1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareClearAndReadBack1024x768)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    RegisterEffectFramework();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
