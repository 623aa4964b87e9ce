// CPU cost per draw call: the graphics device (static geometry through its GPU
// buffers, dynamic geometry streamed through the shared dynamic buffers)
// against a bare OpenGL loop issuing the same draws with the same program.
// Each iteration is one batch of kDraws small draws cycling over kGeometries
// geometries, finished with glFinish in both loops; the per-draw time is the
// "per_draw" counter (CPU time of the calling thread). Run with SDL_VIDEODRIVER=offscreen where there is no
// display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Geometry.h"
#include "Rtl/RefObject.h"

namespace {

// Each iteration issues 1000 draws, and draw i uses geometry i % 16. Since 1000 = 62 × 16 + 8,
// geometries 0 to 7 are drawn 63 times and the others 62 times.
constexpr int kDraws = 1000;
constexpr int kGeometries = 16;
// One float3 position per vertex, 12 bytes, which matches the stride the bare loop passes to
// glVertexAttribPointer.
const int32_t kPositionOnly[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};
// Two triangles over the corners ordered top-left, top-right, bottom-left, bottom-right (see
// QuadVertices), sharing the edge 1–2.
const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

// A small quad near the top-left corner, slightly different per geometry.
void QuadVertices(int which, float* out)
{
    // Twelve floats are four xyz corners. Geometry 15 starts at x = -0.85, so all sixteen quads of
    // side 0.03 overlap in a strip near the top-left of clip space.
    const float x = -1.0f + 0.01f * which, y = 1.0f, s = 0.03f;
    const float v[12] = {x, y, 0, x + s, y, 0, x, y - s, 0, x + s, y - s, 0};
    std::memcpy(out, v, sizeof v);
}

// State shared by all four benchmarks: the device with its static and dynamic geometries, and the
// bare loop's GL objects holding the same quads.
struct SWorld {
    Dx9::CDxDevice* device = nullptr;
    std::unique_ptr<Gpu::CProgram> program;
    std::vector<TRef<Dx9::CDxGeometry>> staticGeometry;
    std::vector<TRef<Dx9::CDxGeometry>> dynamicGeometry;
    // The bare loop's own objects.
    GLuint vertexArray = 0;
    // One vertex and one index buffer per geometry, filled once with the same data the device's
    // static geometries hold.
    GLuint staticBuffers[kGeometries] = {};
    GLuint staticIndexBuffers[kGeometries] = {};
    // Sized like the device's shared dynamic buffers and orphaned at the start of every bare-loop
    // iteration.
    GLuint dynamicVertices = 0;
    GLuint dynamicIndices = 0;
};

SWorld* World()
{
    // The lambda runs on the first call only. If Init fails it returns the world with a null
    // program, which every benchmark checks so it can skip.
    static SWorld* world = [] {
        auto* w = new SWorld();
        w->device = new Dx9::CDxDevice();
        if (!w->device->Init())
            return w;
        w->device->ShowStatistics(false);
        Gpu::CDevice& gpu = *w->device->GetGpu();
        const char* vertex = "#version 330\nlayout(location = 0) in vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
        const char* fragment = "#version 330\nlayout(std140) uniform _Global { vec4 Color; };\n"
                               "layout(location = 0) out vec4 c;\nvoid main() { c = Color; }\n";
        // The block name "_Global" matches the fragment shader's uniform block, which holds Color.
        w->program = Gpu::CProgram::Create(gpu, {vertex, fragment, {}, "_Global"});
        const float white[4] = {1, 1, 1, 1};
        // Color is set once. The bare loop binds the program's block buffer, so both loops draw
        // with the same white.
        w->program->SetFloats(*w->program->FindConstant("Color"), 0, white, 1);
        for (int i = 0; i < kGeometries; ++i)
            for (uint32_t flags : {0u, static_cast<uint32_t>(Gr::GR_GEOM_DYNAMIC)}) {
                auto geometry = TRef<Dx9::CDxGeometry>::Adopt(
                    static_cast<Dx9::CDxGeometry*>(w->device->CreateGeometry(kPositionOnly, 0, flags)));
                // LockVertices(4) yields room for four vertices, filled directly as 12 floats.
                QuadVertices(i, static_cast<float*>(geometry->LockVertices(4)));
                geometry->UnlockVertices();
                std::memcpy(geometry->LockIndices(6), kIndices, sizeof kIndices);
                geometry->UnlockIndices();
                (flags ? w->dynamicGeometry : w->staticGeometry).push_back(geometry);
            }
        // The bare loop has its own vertex array, so its attribute and element bindings never
        // touch the device's.
        glGenVertexArrays(1, &w->vertexArray);
        glGenBuffers(kGeometries, w->staticBuffers);
        glGenBuffers(kGeometries, w->staticIndexBuffers);
        for (int i = 0; i < kGeometries; ++i) {
            float v[12];
            QuadVertices(i, v);
            glBindBuffer(GL_ARRAY_BUFFER, w->staticBuffers[i]);
            glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
            // GL_COPY_WRITE_BUFFER serves only as an upload target here. Binding
            // GL_ELEMENT_ARRAY_BUFFER would change whichever vertex array is currently bound.
            glBindBuffer(GL_COPY_WRITE_BUFFER, w->staticIndexBuffers[i]);
            glBufferData(GL_COPY_WRITE_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
        }
        glGenBuffers(1, &w->dynamicVertices);
        glGenBuffers(1, &w->dynamicIndices);
        glBindBuffer(GL_ARRAY_BUFFER, w->dynamicVertices);
        // A null data pointer allocates storage without filling it.
        glBufferData(GL_ARRAY_BUFFER, Dx9::kDynamicVertexBytes, nullptr, GL_STREAM_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, w->dynamicIndices);
        glBufferData(GL_COPY_WRITE_BUFFER, Dx9::kDynamicIndexBytes, nullptr, GL_STREAM_DRAW);
        return w;
    }();
    return world;
}

// CPU seconds per draw (printed with an SI prefix, e.g. "1.2u").
void ReportPerDraw(benchmark::State& state)
{
    // kIsRate divides the count by the time, and kInvert flips that, so per_draw = CPU seconds /
    // (iterations × 1000). For example, 5 ms over one iteration gives 5 µs per draw.
    state.counters["per_draw"] = benchmark::Counter(static_cast<double>(state.iterations() * kDraws),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DeviceDraws(benchmark::State& state, bool dynamic)
{
    SWorld* world = World();
    if (!world->program) {
        state.SkipWithError("no graphics device");
        return;
    }
    Dx9::CDxDevice& device = *world->device;
    auto& geometries = dynamic ? world->dynamicGeometry : world->staticGeometry;
    for (auto _ : state) {
        // The frame brackets the draws, and EndFrame comes after glFinish, so each iteration's GPU
        // work is complete before the next one starts.
        device.BeginFrameIfNeeded();
        device.GetGpu()->SetProgram(world->program.get());
        for (int i = 0; i < kDraws; ++i) {
            Dx9::CDxGeometry& geometry = *geometries[static_cast<size_t>(i % kGeometries)];
            uint32_t indexOffset = 0, vertexOffset = 0;
            // Prepare fills in where this geometry's indices and vertices lie; only the index
            // offset is passed on to Draw.
            geometry.Prepare(&indexOffset, &vertexOffset);
            geometry.Draw(indexOffset);
        }
        glFinish();
        device.EndFrame();
    }
    ReportPerDraw(state);
}

// The same draws written directly against OpenGL: attribute pointers per
// geometry; dynamic data appended through unsynchronised maps into buffers
// orphaned at frame start, as the device does.
void AppendMapped(GLenum target, GLuint buffer, size_t offset, const void* data, size_t bytes)
{
    glBindBuffer(target, buffer);
    // The unsynchronised map does not wait for earlier draws. Each write lands past the previous
    // ones because the offsets only grow after the buffer was orphaned at frame start.
    void* mapped = glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    std::memcpy(mapped, data, bytes);
    glUnmapBuffer(target);
}

void BareDraws(benchmark::State& state, bool dynamic)
{
    SWorld* world = World();
    if (!world->program) {
        state.SkipWithError("no graphics device");
        return;
    }
    Dx9::CDxDevice& device = *world->device;
    size_t vertexOffset = 0, indexOffset = 0;
    GLint deviceVertexArray = 0;
    for (auto _ : state) {
        device.BeginFrameIfNeeded();
        // The device's vertex array binding is saved here and restored after glFinish, so the
        // device finds its own state again in EndFrame and the next frame.
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVertexArray);
        glBindVertexArray(world->vertexArray);
        glEnableVertexAttribArray(0);
        glUseProgram(world->program->Handle());
        // Binds the program's uniform block buffer at index 0 so the fragment shader reads Color.
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, world->program->BlockBuffer());
        // Both offsets restart at zero every iteration, matching the orphaning just below.
        vertexOffset = indexOffset = 0;
        glBindBuffer(GL_ARRAY_BUFFER, world->dynamicVertices);
        glBufferData(GL_ARRAY_BUFFER, Dx9::kDynamicVertexBytes, nullptr, GL_STREAM_DRAW);
        // This element binding is recorded in world->vertexArray, which is bound at this point.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, world->dynamicIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, Dx9::kDynamicIndexBytes, nullptr, GL_STREAM_DRAW);
        for (int i = 0; i < kDraws; ++i) {
            const int which = i % kGeometries;
            if (!dynamic) {
                glBindBuffer(GL_ARRAY_BUFFER, world->staticBuffers[which]);
                // Stride 12 with offset 0: each static buffer holds exactly one quad.
                glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, world->staticIndexBuffers[which]);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
                continue;
            }
            float v[12];
            QuadVertices(which, v);
            AppendMapped(GL_ARRAY_BUFFER, world->dynamicVertices, vertexOffset, v, sizeof v);
            // Indices 0 to 3 are relative to this attribute offset, so no base vertex is needed.
            // Each draw adds 48 vertex bytes and 12 index bytes, so 1000 draws reach 48000 and
            // 12000 bytes.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, reinterpret_cast<const void*>(vertexOffset));
            AppendMapped(GL_ELEMENT_ARRAY_BUFFER, world->dynamicIndices, indexOffset, kIndices, sizeof kIndices);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(indexOffset));
            vertexOffset += sizeof v;
            indexOffset += sizeof kIndices;
        }
        glFinish();
        glBindVertexArray(static_cast<GLuint>(deviceVertexArray));
        device.EndFrame();
    }
    ReportPerDraw(state);
}

// Each mode has a device and a bare-GL benchmark drawing the same quads with the same program.
void BM_DeviceStatic(benchmark::State& state) { DeviceDraws(state, false); }
void BM_BareGlStatic(benchmark::State& state) { BareDraws(state, false); }
void BM_DeviceDynamic(benchmark::State& state) { DeviceDraws(state, true); }
void BM_BareGlDynamic(benchmark::State& state) { BareDraws(state, true); }

BENCHMARK(BM_DeviceStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGlStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceDynamic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGlDynamic)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
