// Costs of the scene effects' CPU work: the water surface at a new time for
// the 64 x 64 field with its vertex and normal-texture uploads (FFT planned
// once, no drawing), the particle flow's simulation and quad upload for 16,384
// particles, the particle field's generation of 25,000 particles, and the
// spline-grow sweeps of 50 splines. Run with SDL_VIDEODRIVER=offscreen where
// there is no display.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Dx9/Dx9Dev.h"
#include "FX/FxNodeWaterField.h"
#include "FX/FxParticleField.h"
#include "FX/FxParticleFlowSim.h"
#include "FX/FxSceneUploads.h"
#include "FX/FxSplineGrowMesh.h"
#include "Rtl/RefObject.h"

namespace {

constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

Dx9::CDxDevice* Device()
{
    static Dx9::CDxDevice* device = [] {
        auto* d = new Dx9::CDxDevice();
        return d->Init() ? d : nullptr;
    }();
    return device;
}

void BM_WaterAdvance(benchmark::State& state)
{
    Dx9::CDxDevice* device = Device();
    if (!device) {
        state.SkipWithError("no graphics device");
        return;
    }
    auto geometry = TRef<Gr::IGeometry>::Adopt(device->CreateGeometry(kWaterVertexElements, 0, Gr::GR_GEOM_DYNAMIC));
    auto texture = TRef<Gr::ITexture>::Adopt(device->CreateTexture(64, 64, 3, 0));
    CWaterField field;
    UploadWaterIndices(geometry.Get());
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.016f;
        UploadWaterSurface(field, geometry.Get(), texture.Get(), 4096.0f, t);
    }
}
BENCHMARK(BM_WaterAdvance)->Unit(benchmark::kMicrosecond);

// The same without the normal texture: its lock and upload through the device
// layer is the larger part of the cost on llvmpipe.
void BM_WaterAdvanceNoTexture(benchmark::State& state)
{
    Dx9::CDxDevice* device = Device();
    if (!device) {
        state.SkipWithError("no graphics device");
        return;
    }
    auto geometry = TRef<Gr::IGeometry>::Adopt(device->CreateGeometry(kWaterVertexElements, 0, Gr::GR_GEOM_DYNAMIC));
    CWaterField field;
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.016f;
        UploadWaterSurface(field, geometry.Get(), nullptr, 4096.0f, t);
    }
}
BENCHMARK(BM_WaterAdvanceNoTexture)->Unit(benchmark::kMicrosecond);

// The normal texture's lock and upload alone, 64 x 64 A8R8G8B8 created with
// the given flags: 3 as the water makes it (dynamic, one level with automatic
// mipmaps), 2 dynamic with its full chain of levels (only the top one written).
void BM_WaterNormalUpload(benchmark::State& state)
{
    Dx9::CDxDevice* device = Device();
    if (!device) {
        state.SkipWithError("no graphics device");
        return;
    }
    auto texture = TRef<Gr::ITexture>::Adopt(device->CreateTexture(64, 64, static_cast<uint32_t>(state.range(0)), 0));
    uint8_t value = 0;
    for (auto _ : state) {
        Gr::SLockedRect* rect = texture->Lock();
        if (!rect || !rect->bits) {
            state.SkipWithError("the texture does not lock");
            return;
        }
        std::memset(rect->bits, ++value, static_cast<size_t>(rect->pitch) * 64);
        texture->Unlock();
    }
}
BENCHMARK(BM_WaterNormalUpload)->Arg(3)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ParticleFlow16k(benchmark::State& state)
{
    Dx9::CDxDevice* device = Device();
    if (!device) {
        state.SkipWithError("no graphics device");
        return;
    }
    auto geometry =
        TRef<Gr::IGeometry>::Adopt(device->CreateGeometry(kParticleFlowVertexElements, 0, Gr::GR_GEOM_DYNAMIC));
    const FxVec3 knots[] = {{0, 0, 0}, {500, 200, 0}, {1000, 0, 300}, {1500, -200, 300}, {2000, 0, 0}};
    CParticleFlowSim sim;
    for (int i = 0; i < 4; ++i)
        sim.AddFlow(knots, 5, i % 2 == 1);
    // A steady state near the cap: 4 flows x 640 per unit x life 6.4.
    sim.SetLifeTime(6.0f, 6.4f);
    sim.SetPeriod(1.0f / 640.0f);
    sim.SetColourRamp({{0.0f, 0xFFFF8000u}, {6.0f, 0x00FF0000u}});
    for (int i = 0; i < 500; ++i)
        sim.Advance(1.0f / 60.0f);
    const bool sort = state.range(0) != 0;
    sim.SetSort(sort);
    for (auto _ : state) {
        sim.Advance(1.0f / 60.0f);
        if (sort)
            sim.SortBackToFront({0.3f, 0.2f, 0.93f}, kIdentity);
        UploadParticleFlow(sim, kIdentity, geometry.Get());
    }
    state.counters["particles"] = static_cast<double>(sim.Particles().size());
}
BENCHMARK(BM_ParticleFlow16k)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ParticleFieldGenerate(benchmark::State& state)
{
    std::vector<ParticleFieldVertex> vertices(4 * kParticleFieldDefaultDensity);
    std::vector<uint32_t> indices(6 * kParticleFieldDefaultDensity);
    for (auto _ : state) {
        GenerateParticleField(kParticleFieldDefaultDensity, {}, vertices.data(), indices.data());
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_ParticleFieldGenerate)->Unit(benchmark::kMillisecond);

void BM_SplineGrow50(benchmark::State& state)
{
    std::vector<std::vector<FxVec3>> splines(50);
    for (size_t s = 0; s < splines.size(); ++s) {
        for (int i = 0; i < 20; ++i) {
            const float a = 0.3f * static_cast<float>(i) + static_cast<float>(s);
            splines[s].push_back({200.0f * std::cos(a), 200.0f * std::sin(a), 30.0f * static_cast<float>(i)});
        }
    }
    for (auto _ : state) {
        for (const std::vector<FxVec3>& path : splines) {
            SplineGrowSweep sweep = BuildSplineGrowSweep(path, kSplineGrowDefaultU, kSplineGrowDefaultV);
            benchmark::DoNotOptimize(sweep.vertices.data());
        }
    }
}
BENCHMARK(BM_SplineGrow50)->Unit(benchmark::kMicrosecond);

// The water's CPU stages alone, into memory: 0 = spectrum and FFTs, 1 = and the
// vertices with their normals, 2 = and the normal texture's bytes.
void BM_WaterParts(benchmark::State& state)
{
    CWaterField field;
    std::vector<WaterVertex> v(kWaterPatchVertices);
    std::vector<uint8_t> tex(256 * 64);
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        if (state.range(0) >= 0) field.Update(t);
        if (state.range(0) >= 1) field.WriteVertices(v.data(), 4096.0f, t);
        if (state.range(0) >= 2) WriteWaterNormalTexture(v.data(), tex.data(), 256);
    }
}
BENCHMARK(BM_WaterParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
