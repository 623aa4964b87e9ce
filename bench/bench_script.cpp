// The script host's costs: one script effect's render call from the engine
// into Python and back (viewport and scissor reset included) beside a bare
// PyObject_CallMethod of the same empty method; and render.drawQuad
// throughput beside a bare OpenGL loop drawing the same quads (streamed
// vertices, one matrix upload and one indexed draw per quad).
#include <epoxy/gl.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "FX/FxScript.h"
#include "FX/FxScriptEffect.h"
#include "FX/FxStartup.h"
#include "Render/Post.h"

namespace {

// Must equal QUADS in kScript: QuadsPerMillisecond counts this many quads per iteration for both
// the script loop and the bare OpenGL loop.
constexpr int kQuadsPerFrame = 200;

// Empty measures only the call into Python. Quads finds its material once in create, then calls
// render.drawQuad 200 times per render. drawQuad and the material are bound to locals so the loop
// does no attribute lookups.
const char kScript[] = R"(
import demo, render
QUADS = 200
class Empty:
    def create(self): pass
    def render(self, time, step): pass
class Quads:
    def create(self):
        self.material = demo.findResource("flat.fx")
    def render(self, time, step):
        draw = render.drawQuad
        material = self.material
        for i in range(QUADS):
            draw(-0.9 + 0.009 * i, 0.0, 0.05, 0.05, material, i)
demo.registerEffect(Empty, "empty")
demo.registerEffect(Quads, "quads")
)";

// A flat orange material that the script finds by the name flat.fx; the constructor writes it next
// to the script.
const char kMaterial[] = R"(shared float4x4 WorldViewProjection;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), WorldViewProjection); }
float4 PS() : COLOR0 { return float4(1, 0.5, 0, 1); }
technique regular { pass P0 { CullMode = None; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

struct SBench {
    CDemo* demo = nullptr;
    IEffect* empty = nullptr;
    IEffect* quads = nullptr;
    std::filesystem::path dir;

    // Builds everything once. It writes the script and material to a temporary directory, opens a
    // 256 x 192 device and adds both effects. If OpenDevice fails it returns early with empty and
    // quads still null, so Ready is false and every benchmark skips.
    SBench()
    {
        // Overwrite flag 0 keeps any driver the caller already chose; otherwise the run is
        // headless.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dir = std::filesystem::temp_directory_path() / "showrunner-bench-script";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "bench.py") << kScript;
        std::ofstream(dir / "flat.fx") << kMaterial;
        demo = new CDemo();
        if (!demo->OpenDevice(256, 192, 4.0f / 3.0f))
            return;
        PostPrepareSurfaces(256, 192);
        demo->AddResource(demo->CreateResource("material", (dir / "flat.fx").string()));
        demo->AddResource(demo->CreateResource("script", (dir / "bench.py").string()));
        empty = demo->CreateEffect("empty");
        empty->SetId(0);
        demo->AddEffect(empty);
        quads = demo->CreateEffect("quads");
        quads->SetId(1);
        demo->AddEffect(quads);
    }
    // Runs at static destruction after main returns; removes the temporary script and material
    // along with the demo.
    ~SBench()
    {
        demo->Destroy();
        std::filesystem::remove_all(dir);
    }
    // Needs both effects created and the Python host running.
    bool Ready() const { return empty && quads && ScriptHostRunning(); }
};

// Function-local static: built on first use, which comes after main has called
// RegisterEffectFramework.
SBench& Bench()
{
    static SBench bench;
    return bench;
}

// localTime 1 and step 1/60 are the same values the bare calls pass, so both paths give Python
// identical arguments.
FrameInfo Frame()
{
    FrameInfo frame;
    frame.localTime = 1.0f;
    frame.step = 1.0f / 60.0f;
    return frame;
}

// ---------------------------------------------------------------- call overhead

void ScriptEffectRender(benchmark::State& state)
{
    if (!Bench().Ready())
        return state.SkipWithError("no script host");
    const FrameInfo frame = Frame();
    for (auto _ : state)
        Bench().empty->Render(frame);
}
BENCHMARK(ScriptEffectRender)->Unit(benchmark::kMicrosecond);

void BareCallMethod(benchmark::State& state)
{
    if (!Bench().Ready())
        return state.SkipWithError("no script host");
    // The Python object behind the engine effect. Calling it directly skips the engine's wrapper,
    // including the viewport and scissor reset.
    PyObject* instance = static_cast<CScriptEffect*>(Bench().empty)->Instance();
    for (auto _ : state) {
        // "ff" converts the two doubles to Python floats. The result is a new reference, or null
        // after an exception; Py_XDECREF handles both.
        PyObject* result = PyObject_CallMethod(instance, "render", "ff", 1.0, 1.0 / 60.0);
        Py_XDECREF(result);
    }
}
BENCHMARK(BareCallMethod)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- quads

// Quads drawn per millisecond of wall time (GPU work included: each frame ends with glFinish).
benchmark::Counter QuadsPerMillisecond(const benchmark::State& state)
{
    // kIsRate divides by elapsed seconds, so iterations × 200 / 1000 per second is quads per
    // millisecond. Example: 50 iterations in 0.5 s give 50 × 200 / 1000 / 0.5 = 20.
    return benchmark::Counter(static_cast<double>(state.iterations()) * kQuadsPerFrame / 1000.0,
                              benchmark::Counter::kIsRate);
}

// kQuadsPerFrame drawQuad calls from one script render, then the GPU finishes.
void ScriptDrawQuads(benchmark::State& state)
{
    if (!Bench().Ready())
        return state.SkipWithError("no script host");
    const FrameInfo frame = Frame();
    // Draws into the post surface that PostPrepareSurfaces set up in the constructor.
    PostSetTarget(POST_SURFACE_RT_SCREEN_A);
    for (auto _ : state) {
        Bench().quads->Render(frame);
        // Waiting for the GPU puts its work in the wall time that UseRealTime reports.
        glFinish();
    }
    state.counters["quads_per_ms"] = QuadsPerMillisecond(state);
}
BENCHMARK(ScriptDrawQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

GLuint Compile(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The same quads with OpenGL alone: stream four vertices, upload the matrix, draw.
void BareGlQuads(benchmark::State& state)
{
    if (!Bench().Ready())
        return state.SkipWithError("no device");
    // The same shading as flat.fx: position times one matrix, constant orange.
    const GLuint program = glCreateProgram();
    glAttachShader(program, Compile(GL_VERTEX_SHADER, "#version 330\nlayout(location = 0) in vec3 p;\n"
                                                      "uniform mat4 m;\nvoid main() { gl_Position = m * vec4(p, 1.0); }\n"));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER,
                                    "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.5, 0.0, 1.0); }\n"));
    glLinkProgram(program);
    GLuint vao = 0, vbo = 0, ibo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Room for four vertices of five floats, allocated once. Each quad overwrites it with
    // glBufferSubData, as a streamed draw would.
    glBufferData(GL_ARRAY_BUFFER, 4 * 5 * sizeof(float), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    // A stride of five floats skips the two trailing coordinates; only the position is read.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    // Vertices go top-left, top-right, bottom-left, bottom-right; the two triangles share the edge
    // 1-2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    glUseProgram(program);
    // Matches the material's CullMode = None.
    glDisable(GL_CULL_FACE);
    const GLint matrix = glGetUniformLocation(program, "m");
    // Aspect ratio of the 256 x 192 device.
    const float a = 4.0f / 3.0f;
    for (auto _ : state) {
        for (int i = 0; i < kQuadsPerFrame; ++i) {
            // Half-size 0.05 and a rotation of i degrees; 0.0174533 converts degrees to radians.
            const float s = 0.05f, c = std::cos(float(i) * 0.0174533f), n = std::sin(float(i) * 0.0174533f);
            const float vertices[20] = {-s, s, 0, 0, 0, s, s, 0, 1, 0, -s, -s, 0, 0, 1, s, -s, 0, 1, 1};
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
            // Rotation, translation and the orthographic scale (x by 1, y by a), column-major.
            const float m[16] = {c, n * a, 0, 0, -n, c * a, 0, 0, 0, 0, -0.002f, 0, -0.9f + 0.009f * float(i), 0, 0, 1};
            glUniformMatrix4fv(matrix, 1, GL_FALSE, m);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        // One finish per frame of 200 quads, as in ScriptDrawQuads.
        glFinish();
    }
    state.counters["quads_per_ms"] = QuadsPerMillisecond(state);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}
BENCHMARK(BareGlQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mean microseconds of one call of fn over n calls.
template <class F>
double MeanMicroseconds(int n, F&& fn)
{
    // steady_clock is monotonic, so wall-clock changes cannot skew the mean.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        fn();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n;
}

} // namespace

int main(int argc, char** argv)
{
    // Effect classes must be registered before the first Bench() call creates the effects.
    RegisterEffectFramework();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (Bench().Ready()) {
        // The two call paths side by side, for the ratio.
        const FrameInfo frame = Frame();
        PyObject* instance = static_cast<CScriptEffect*>(Bench().empty)->Instance();
        // 200,000 calls on each path. Example: 1.2 us against 0.8 us prints ratio 1.50 and
        // overhead 0.400 us.
        const double engine = MeanMicroseconds(200000, [&] { Bench().empty->Render(frame); });
        const double bare = MeanMicroseconds(200000, [&] {
            PyObject* result = PyObject_CallMethod(instance, "render", "ff", 1.0, 1.0 / 60.0);
            Py_XDECREF(result);
        });
        std::printf("script render call: %.3f us, bare PyObject_CallMethod: %.3f us, ratio %.2f, overhead %.3f us\n",
                    engine, bare, engine / bare, engine - bare);
    }
    benchmark::Shutdown();
    return 0;
}
