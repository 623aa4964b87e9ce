// Effect compilation costs: the first compile in a process (glslang's one-time
// set-up), warm compiles, loading our compiled form, and linking the programs
// on a hidden OpenGL device (from source and from the compiled form).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/Effect/EffectBinary.h"

namespace {

// A material-sized effect: two techniques, a shader array, samplers, states.
const char kEffect[] = R"(
shared float4x4 WorldViewProjection;
shared float4x3 World;
float4 Tint < string UIName = "Tint"; > = {1, 1, 1, 1};
float3 LightDir = {0, -1, 0};
int Lights = 1;
texture DiffuseMap;
sampler2D DiffuseSampler = sampler_state { Texture = <DiffuseMap>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; };
VsOut Vs(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, uniform int count)
{
    VsOut o;
    o.pos = mul(p, WorldViewProjection);
    o.n = mul(n, (float3x3)World) * count;
    o.uv = uv;
    return o;
}
float4 Ps(VsOut i) : COLOR0
{
    float d = saturate(dot(normalize(i.n), -LightDir));
    return tex2D(DiffuseSampler, i.uv) * Tint * (0.2 + 0.8 * d);
}
float4 Flat(VsOut i) : COLOR0 { return Tint; }
VertexShader Shaders[2] = { compile vs_2_0 Vs(1), compile vs_2_0 Vs(2) };
technique Lit { pass P0 { VertexShader = (Shaders[Lights]); PixelShader = compile ps_2_0 Ps(); CullMode = None; } }
technique Unlit { pass P0 { VertexShader = compile vs_2_0 Vs(1); PixelShader = compile ps_2_0 Flat();
    AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; } }
)";

// Owns a hidden 64x64 OpenGL window and a GPU device on it. If video set-up or window creation
// fails, the constructor returns early and device stays null, which callers test before use.
struct SHidden {
    SDL_Window* window = nullptr;
    std::unique_ptr<Gpu::CDevice> device;
    SHidden()
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return;
        Gpu::CDevice::PrepareWindowAttributes();
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window)
            device = Gpu::CDevice::Create(window, 64, 64, false);
    }
    ~SHidden()
    {
        // The device is released before its window is destroyed, and the video subsystem is shut
        // down last, reversing the order of set-up.
        device.reset();
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// A function-local static: the window and device are created on the first call only and live until
// the process exits. Benchmarks that never call this never open a window.
SHidden& Hidden()
{
    static SHidden hidden;
    return hidden;
}

// Compiles the test effect once and serialises the result into the binary form that FxReadBinary
// and CEffect::Create accept.
std::string CompiledBytes()
{
    GpuFx::FxCompiledEffect compiled;
    GpuFx::FxCompileMessages messages;
    GpuFx::CompileFxEffect(kEffect, "bench.fx", GpuFx::ReadFxFileFromDisk, compiled, messages);
    return GpuFx::FxWriteBinary(compiled);
}

void CompileWarm(benchmark::State& state)
{
    for (auto _ : state) {
        // Fresh result and message objects each iteration, so every compile starts from empty
        // state and earlier results do not accumulate.
        GpuFx::FxCompiledEffect compiled;
        GpuFx::FxCompileMessages messages;
        benchmark::DoNotOptimize(CompileFxEffect(kEffect, "bench.fx", GpuFx::ReadFxFileFromDisk, compiled, messages));
    }
}
BENCHMARK(CompileWarm)->Unit(benchmark::kMillisecond);

void ReadCompiledForm(benchmark::State& state)
{
    // The binary form is built outside the timed loop, so only the read is measured. The bytes
    // counter reports its size.
    const std::string bytes = CompiledBytes();
    for (auto _ : state) {
        GpuFx::FxCompiledEffect compiled;
        std::string reason;
        benchmark::DoNotOptimize(GpuFx::FxReadBinary(bytes, compiled, reason));
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(ReadCompiledForm)->Unit(benchmark::kMicrosecond);

// Effect creation plus linking every program (GL compile and link; llvmpipe
// compiles to machine code later, at the first draw).
void CreateAndLink(benchmark::State& state, bool fromCompiled)
{
    if (!Hidden().device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The same creation call receives either the source text or the compiled bytes, and
    // fromCompiled chooses which.
    const std::string bytes = fromCompiled ? CompiledBytes() : std::string(kEffect);
    Gpu::SEffectCreateInfo info;
    info.device = Hidden().device.get();
    for (auto _ : state) {
        // The effect is created and linked anew each iteration. Short-circuiting skips LinkAll
        // when creation returns null.
        auto effect = Gpu::CEffect::Create(bytes, "bench.fx", info);
        benchmark::DoNotOptimize(effect && effect->LinkAll());
    }
}
// BENCHMARK_CAPTURE registers the two variants, under the names FromSource and FromCompiledForm,
// with the fromCompiled flag bound.
BENCHMARK_CAPTURE(CreateAndLink, FromSource, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CreateAndLink, FromCompiledForm, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The first compile in the process pays glslang's one-time set-up; it can
    // only be measured once, before the benchmarks warm everything up.
    const auto start = std::chrono::steady_clock::now();
    // This compile runs before benchmark::Initialize, so its time includes glslang's process-wide
    // set-up. Every later compile, including those in CompileWarm, runs warm.
    GpuFx::FxCompiledEffect compiled;
    GpuFx::FxCompileMessages messages;
    const bool ok = GpuFx::CompileFxEffect(kEffect, "bench.fx", GpuFx::ReadFxFileFromDisk, compiled, messages);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Prints the time, whether it succeeded, and how many program entries the compiled effect
    // holds, as one line before the benchmark table.
    std::printf("first compile in the process: %.2f ms (%s, %zu shader entries)\n", ms, ok ? "ok" : "FAILED",
                compiled.programs.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
