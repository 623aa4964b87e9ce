// Capture at scale, in one run, with the ratios the goals are stated in:
//   1. capture's frame loop (seek, Update, read-back through two pixel-pack
//      buffers) on a one-layer colour-clear demo at 1024x768, against a bare
//      OpenGL loop doing the same GPU work: clear a target, one full-screen
//      textured copy of it to a back buffer, read the back buffer back
//      (goal: ratio <= 1.2), the copy sampled with nearest filtering and,
//      as the demo's final copy samples, with linear filtering;
//   2. the sample's title part at 1024x768 rendered and read back, against the
//      same with every frame encoded as PNG and written by the frame writer,
//      wall time until the last file is written (goal: <= 1.3);
//   3. showrunner-tool capture of the title part at 1024x768 with --jobs 2
//      against --jobs 1, wall time of the whole command (goal: speed-up >= 1.6).
// The ratios are printed after the table. Run with SDL_VIDEODRIVER=offscreen
// SDL_AUDIODRIVER=dummy where there is no display or sound card, and nice.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "FrameWriter.h"
#include "Platform/Gpu/ReadBack.h"
#include "SampleParts.h"
#include "ToolDemo.h"
#include "support/TestSupport.h"
#include "xml/Xml.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kTitleFrames = 120;  // 4 s of the title at 30 fps per iteration

// Seconds per iteration (or per frame) of each benchmark, for the ratios.
std::map<std::string, double>& Figures()
{
    static std::map<std::string, double> figures;
    return figures;
}

void Record(benchmark::State& state, const std::string& name, double seconds, double frames)
{
    Figures()[name] = seconds / frames;
    state.counters["ms_per_frame"] = seconds / frames * 1000.0;
}

// The capture loop of showrunner-tool capture: frames are taken out one
// frame late, while the next one renders.
class CCaptureLoop {
public:
    explicit CCaptureLoop(CDemo& demo) : m_demo(demo), m_reader(*Dx9::CDxDevice::Instance()->GetGpu())
    {
        Dx9::CDxDevice::Instance()->GetGpu()->SetWindowPresent(false);
    }
    // Renders frame i; returns a frame read back when one is ready.
    bool Frame(float time, float tick, std::vector<uint8_t>& pixels)
    {
        m_demo.Seek(time);
        m_demo.Update(tick);
        m_reader.Start();
        return m_reader.Pending() == Gpu::CBackBufferReader::kSlots && m_reader.Take(pixels);
    }
    bool Drain(std::vector<uint8_t>& pixels) { return m_reader.Pending() && m_reader.Take(pixels); }

private:
    CDemo& m_demo;
    Gpu::CBackBufferReader m_reader;
};

const char kColourClear[] =
    "<script><config/><timeline><effect id='0' type='colorClear' length='1000'>"
    "<param name='color_r' value='200'/><param name='color_g' value='100'/></effect></timeline></script>";

void BM_CaptureColourClear(benchmark::State& state)
{
    auto* demo = new CDemo();
    if (!demo->OpenDevice(kWidth, kHeight, 4.0f / 3.0f)) {
        state.SkipWithError("no graphics device");
        demo->Destroy();
        return;
    }
    XmlNodePtr root = XmlParseBuffer(kColourClear, sizeof kColourClear - 1);
    demo->LoadScriptTree(*root, "");
    demo->SetPaused(false);
    std::vector<uint8_t> pixels;
    {
        CCaptureLoop loop(*demo);
        float t = 0.0f;
        const auto begin = std::chrono::steady_clock::now();
        for (auto _ : state)
            loop.Frame(t += 1.0f / 30.0f, 1.0f / 30.0f, pixels);
        while (loop.Drain(pixels)) {
        }
        Record(state, "capture", std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
               static_cast<double>(state.iterations()));
    }
    demo->Destroy();
}

GLuint Shader(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Arg 0: the copy samples texel for texel with nearest filtering; 1: with
// linear filtering, as the demo's final copy (the post effect's sampler) does.
void BM_BareClearCopyReadBack(benchmark::State& state)
{
    const GLint filter = state.range(0) ? GL_LINEAR : GL_NEAREST;
    auto* device = new Dx9::CDxDevice();
    if (!device->Init()) {
        state.SkipWithError("no graphics device");
        device->Release();
        return;
    }
    GLuint textures[1], framebuffers[2], back = 0, vertexArray = 0;
    glGenTextures(1, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glGenRenderbuffers(1, &back);
    glBindRenderbuffer(GL_RENDERBUFFER, back);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back);
    // One triangle covering the screen, sampling the target texel for texel.
    const GLuint program = glCreateProgram();
    glAttachShader(program, Shader(GL_VERTEX_SHADER, "#version 330\nout vec2 uv;\nvoid main() {\n"
                                                     "  uv = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                                                     "  gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);\n}\n"));
    glAttachShader(program, Shader(GL_FRAGMENT_SHADER, "#version 330\nin vec2 uv;\nuniform sampler2D t;\n"
                                                       "out vec4 c;\nvoid main() { c = texture(t, uv); }\n"));
    glLinkProgram(program);
    glGenVertexArrays(1, &vertexArray);
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.78f, 0.39f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
        glUseProgram(program);
        glBindVertexArray(vertexArray);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
    Record(state, state.range(0) ? "bare_linear" : "bare", std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
           static_cast<double>(state.iterations()));
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(2, framebuffers);
    glDeleteRenderbuffers(1, &back);
    glDeleteTextures(1, textures);
    device->Release();
}

// The title part: render only (false) or to PNG files through the frame writer (true).
void TitleFrames(benchmark::State& state, bool png)
{
    std::string error;
    const std::filesystem::path package = std::filesystem::absolute(SampleParts::PackagePath());
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_capture_png";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path here = std::filesystem::current_path();
    CDemo* demo = ToolOpenDemo(package.string(), kWidth, kHeight, 4.0f / 3.0f, true, error);
    std::filesystem::current_path(here);
    if (!demo) {
        state.SkipWithError(error.c_str());
        return;
    }
    demo->SetPaused(false);
    double seconds = 0.0;
    {
        CCaptureLoop loop(*demo);
        SFrameWriterSettings settings{folder, kWidth, kHeight, 1, std::max(std::thread::hardware_concurrency(), 1u)};
        CFrameWriter writer(settings);
        size_t number = 0;
        auto deliver = [&](std::vector<uint8_t>& pixels) {
            if (png)
                writer.Submit(std::move(pixels), number++);
            pixels = png ? writer.TakeBuffer() : std::move(pixels);
        };
        std::vector<uint8_t> pixels;
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            for (int i = 0; i < kTitleFrames; ++i)
                if (loop.Frame(static_cast<float>(i) / 30.0f, 1.0f / 30.0f, pixels))
                    deliver(pixels);
            while (loop.Drain(pixels))
                deliver(pixels);
            writer.Finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        }
        if (!writer.Error().empty())
            state.SkipWithError(writer.Error().c_str());
    }
    Record(state, png ? "title_png" : "title_render", seconds, static_cast<double>(state.iterations() * kTitleFrames));
    demo->Destroy();
    std::filesystem::remove_all(folder);
}

void BM_TitleRenderOnly(benchmark::State& state)
{
    TitleFrames(state, false);
}

void BM_TitleToPng(benchmark::State& state)
{
    TitleFrames(state, true);
}

// showrunner-tool capture of the title (8 s at 30 fps) with --jobs N, wall time.
void BM_CaptureTitleJobs(benchmark::State& state)
{
    const std::string jobs = std::to_string(state.range(0));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_capture_jobs";
    double seconds = 0.0;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        const auto begin = std::chrono::steady_clock::now();
        const TestSupport::CommandResult run = TestSupport::RunCommand(
            {SHOWRUNNER_TOOL, "capture", SampleParts::PackagePath().string(), "--frames", "240", "--fps", "30", "--size",
             "1024x768", "--jobs", jobs, "--out", folder.string()});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (run.exitCode != 0) {
            state.SkipWithError(("capture failed: " + run.errors).c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    Record(state, "jobs" + jobs, seconds, static_cast<double>(state.iterations() * 240));
}

BENCHMARK(BM_CaptureColourClear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BareClearCopyReadBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_TitleRenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_TitleToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CaptureTitleJobs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void PrintRatio(const char* what, const char* over, const char* under, const char* goal)
{
    const auto& f = Figures();
    if (!f.count(over) || !f.count(under) || f.at(under) <= 0.0) {
        std::printf("%-48s not measured\n", what);
        return;
    }
    std::printf("%-48s %.2f (goal %s)\n", what, f.at(over) / f.at(under), goal);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatio("capture / bare clear+copy+read-back", "capture", "bare", "<= 1.2");
    PrintRatio("capture / bare, copy filtered linearly as the demo's", "capture", "bare_linear", "<= 1.2");
    PrintRatio("title to PNG / title render only (wall)", "title_png", "title_render", "<= 1.3");
    PrintRatio("--jobs 2 speed-up over --jobs 1", "jobs1", "jobs2", ">= 1.6");
    benchmark::Shutdown();
    return 0;
}
