// DrawScene's CPU cost per drawn part against a bare OpenGL loop that sends
// the same per-part uniforms (World, WorldInvT, WorldView, WorldViewProjection
// computed the same way) and issues the same draws; and the cost of a full
// frame of post operations at 1024 x 768. Each scene iteration draws kParts
// parts and ends with glFinish; "per_part" is CPU time per part. Run with
// SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Render/Post.h"
#include "Render/PostOps.h"
#include "Rtl/RefObject.h"

namespace {

// Each BM_DrawScene and BM_BareGl iteration draws this many parts, and ReportPerPart divides by
// it. PartTransform takes i modulo it, so x stays in range even for a larger i.
constexpr int kParts = 1000;
// The parts share these quads round-robin. Part i uses geometry i % 16, so part 17 draws geometry
// 1.
constexpr int kGeometries = 16;
// Each vertex is a single float3 position, 12 bytes. The bare loop's glVertexAttribPointer stride
// of 12 must agree with this.
const int32_t kPositionOnly[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};
// These indices make two triangles over the corners QuadVertices writes: (x,0), (x+s,0), (x,s) and
// (x+s,s).
const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

// Every shared parameter is read, so that neither side can drop one.
const char kSceneEffect[] = R"(
shared float3 CameraPosition;
shared float4x3 World;
shared float4x3 WorldInvT;
shared float4x3 WorldView;
shared float4x4 WorldViewProjection;
shared float4x3 View;
shared float4x4 ViewProjection;
float4 colour = {1, 1, 1, 1};
float4 VS(float3 p : POSITION) : POSITION
{
    float3 extra = mul(p, (float3x3)WorldInvT) + mul(float4(p, 1), WorldView) + mul(float4(p, 1), World) +
                   mul(float4(p, 1), View) + mul(float4(p, 1), ViewProjection).xyz + CameraPosition;
    return mul(float4(p, 1), WorldViewProjection) + float4(0.000001 * extra, 0);
}
float4 PS() : COLOR0 { return colour; }
technique t { pass P0 { CullMode = None; ZEnable = false; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// The bare loop's program: the same block members, filled by hand.
const char kBareVertex[] = R"(#version 330
layout(location = 0) in vec3 pos;
layout(std140) uniform Block {
    vec4 World[3]; vec4 WorldInvT[3]; vec4 WorldView[3]; mat4 WorldViewProjection;
    vec4 View[3]; mat4 ViewProjection; vec4 CameraPosition; vec4 colour;
};
vec3 M43(vec4 m[3], vec4 p) { return vec3(dot(m[0], p), dot(m[1], p), dot(m[2], p)); }
void main() {
    vec4 p = vec4(pos, 1.0);
    vec3 extra = M43(WorldInvT, vec4(pos, 0.0)) + M43(WorldView, p) + M43(World, p) + M43(View, p) +
                 (ViewProjection * p).xyz + CameraPosition.xyz;
    gl_Position = WorldViewProjection * p + vec4(0.000001 * extra, 0.0);
}
)";
// The fragment stage declares the same Block so that both stages agree on its layout. It reads
// only colour.
const char kBareFragment[] = R"(#version 330
layout(std140) uniform Block {
    vec4 World[3]; vec4 WorldInvT[3]; vec4 WorldView[3]; mat4 WorldViewProjection;
    vec4 View[3]; mat4 ViewProjection; vec4 CameraPosition; vec4 colour;
};
layout(location = 0) out vec4 c;
void main() { c = colour; }
)";

// SBlock mirrors Block's std140 layout: each vec4[3] is 12 floats, each mat4 is 16 and each vec4
// is 4. Every member is a multiple of 16 bytes, so there is no padding, and the block is 88 floats
// or 352 bytes.
struct SBlock {
    float world[12], worldInvT[12], worldView[12], worldViewProjection[16];
    float view[12], viewProjection[16], cameraPosition[4], colour[4];
};

// QuadVertices writes 12 floats (four xyz corners), so out must hold 12. Quads step 0.01 apart in
// x: which = 2 gives corners spanning x 0.02 to 0.05.
void QuadVertices(int which, float* out)
{
    const float x = 0.01f * which, s = 0.03f;
    const float v[12] = {x, 0, 0, x + s, 0, 0, x, s, 0, x + s, s, 0};
    std::memcpy(out, v, sizeof v);
}

// Part i's transform: a translation over the screen.
void PartTransform(int i, float* transform)
{
    // The translation sits in the fourth and eighth entries. Part 0 lands at (-0.9, 0.5) and part
    // 999 at (0.8982, -0.499), which spreads the parts diagonally across the view.
    const float t[12] = {1, 0, 0, -0.9f + 0.0018f * float(i % kParts), 0, 1, 0, 0.5f - 0.001f * float(i), 0, 0, 1, 0};
    std::memcpy(transform, t, sizeof t);
}

// World() builds SWorld once, and all three benchmarks share it. models keeps every part so that
// BM_BareGl can read the same world matrices that DrawScene uses.
struct SWorld {
    Dx9::CDxDevice* device = nullptr;
    TRef<Dx9::CDxMaterial> material;
    TRef<Gr::CArea> area;
    TRef<Dx9::CDxCamera> camera;
    std::vector<TRef<Dx9::CDxGeometry>> geometries;
    std::vector<TRef<Dx9::CDxModel>> models;
    std::unique_ptr<Gpu::CProgram> bareProgram;
    // These are the bare loop's own vertex array and uniform buffer. They stay 0 until
    // MakeBareLoop runs.
    GLuint vertexArray = 0, blockBuffer = 0;
};

void MakeScene(SWorld& w)
{
    // sizeof includes the terminating null of the effect text.
    w.material = TRef<Dx9::CDxMaterial>::Adopt(Dx9::CDxMaterial::Create(*w.device, sizeof kSceneEffect, kSceneEffect));
    w.area = TRef<Gr::CArea>::Adopt(new Gr::CArea);
    w.camera = TRef<Dx9::CDxCamera>::Adopt(new Dx9::CDxCamera(w.area.Get()));
    // Every part is inside the frustum: all are tested, none is culled.
    const float eye[3] = {0, 0, 3}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    // The eye is 3 units from the origin with a 90-degree field of view (1.5707963 rad) and aspect
    // 1. At that distance the view spans about ±3 in x and y, which covers the parts' range of
    // roughly ±0.9.
    w.camera->SetPerspective(eye, target, up, 1.5707963f, 1.0f, 0.1f, 100.0f);
    for (int i = 0; i < kGeometries; ++i) {
        auto geometry = TRef<Dx9::CDxGeometry>::Adopt(
            static_cast<Dx9::CDxGeometry*>(w.device->CreateGeometry(kPositionOnly, 0, 0)));
        // The four vertices are written into the locked memory, and the vertices are unlocked
        // before the indices are locked.
        QuadVertices(i, static_cast<float*>(geometry->LockVertices(4)));
        geometry->UnlockVertices();
        std::memcpy(geometry->LockIndices(6), kIndices, sizeof kIndices);
        geometry->UnlockIndices();
        w.geometries.push_back(geometry);
    }
    for (int i = 0; i < kParts; ++i) {
        Gr::IGeometry* geometry = w.geometries[static_cast<size_t>(i % kGeometries)].Get();
        Gr::IMaterial* material = w.material.Get();
        // Each model has one part, pairing its shared geometry with the single material.
        auto model = TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(1, &geometry, &material, nullptr, 0));
        float transform[12];
        PartTransform(i, transform);
        model->SetTransform(transform);
        model->SetBoundingRadius(0.05f);
        // Adding the model to the area is what makes DrawSceneWith see it. The models vector is a
        // separate list kept for the bare loop.
        w.area->Add(model.Get());
        w.models.push_back(model);
    }
}

void MakeBareLoop(SWorld& w)
{
    w.bareProgram = Gpu::CProgram::Create(*w.device->GetGpu(), {kBareVertex, kBareFragment, {}, "Block"});
    glGenVertexArrays(1, &w.vertexArray);
    glGenBuffers(1, &w.blockBuffer);
    glBindBuffer(GL_UNIFORM_BUFFER, w.blockBuffer);
    // This only allocates 352 bytes. The contents are filled by glBufferSubData before every bare
    // draw, hence GL_DYNAMIC_DRAW.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(SBlock), nullptr, GL_DYNAMIC_DRAW);
}

SWorld* World()
{
    // The function-local static is built on the first call from whichever benchmark runs first and
    // is never freed.
    static SWorld* world = [] {
        auto* w = new SWorld();
        w->device = new Dx9::CDxDevice();
        // If Init fails, the world is returned with no material, no program and no post material,
        // so each benchmark's check skips itself instead of drawing.
        if (!w->device->Init())
            return w;
        // The 1024 x 768 window matches the post surfaces prepared below.
        w->device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 1024);
        w->device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, 768);
        w->device->ShowStatistics(false);
        w->device->ApplySettings();
        MakeScene(*w);
        MakeBareLoop(*w);
        PostInit(*w->device);
        PostPrepareSurfaces(1024, 768);
        return w;
    }();
    return world;
}

void ReportPerPart(benchmark::State& state)
{
    // kIsRate divides the count by the time, and kInvert takes the reciprocal, giving seconds per
    // part. For example, 100 iterations of 1000 parts in 2 s of CPU time report 20 µs per part.
    state.counters["per_part"] = benchmark::Counter(static_cast<double>(state.iterations() * kParts),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DrawScene(benchmark::State& state)
{
    SWorld* world = World();
    if (!world->material || !world->material->GetEffect()) {
        state.SkipWithError("no graphics device");
        return;
    }
    Dx9::CDxDevice& device = *world->device;
    // The draw-call counter is snapshotted before the loop. Requiring exactly one draw per part
    // per iteration makes a culled or merged part fail the run instead of looking faster.
    const uint32_t draws = Dx9::g_statDrawCalls;
    for (auto _ : state) {
        Dx9::DrawSceneWith(device, world->camera.Get());
        // glFinish makes the GPU's work for this frame land inside the iteration, the same as in
        // the bare loop.
        glFinish();
        device.EndFrame();
    }
    ReportPerPart(state);
    if (Dx9::g_statDrawCalls - draws != state.iterations() * kParts)
        state.SkipWithError("not every part was drawn");
}

// Rows of the 4 x 3 part of a matrix as std140 vec4s (column c of the row-vector matrix).
void Pack43(const D3DXMATRIX& m, float* out)
{
    // Column c of the row-vector 4x4 becomes vec4 c, which is what M43's dot products expect. For
    // a translation matrix, out[3] = m.m[3][0], the x offset. The fourth column is dropped.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = m.m[r][c];
}

void BM_BareGl(benchmark::State& state)
{
    SWorld* world = World();
    if (!world->bareProgram) {
        state.SkipWithError("no graphics device");
        return;
    }
    Dx9::CDxDevice& device = *world->device;
    const Dx9::CDxCamera& camera = *world->camera;
    // The block starts zeroed with colour set to white, matching the effect's default colour.
    SBlock block{};
    std::fill_n(block.colour, 4, 1.0f);
    // The device's vertex-array binding is saved each frame and restored after the loop, so the
    // device continues with the binding it had.
    GLint deviceVertexArray = 0;
    for (auto _ : state) {
        device.BeginFrameIfNeeded();
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVertexArray);
        glBindVertexArray(world->vertexArray);
        glEnableVertexAttribArray(0);
        glUseProgram(world->bareProgram->Handle());
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, world->blockBuffer);
        D3DXMATRIX viewProjection;
        // View-projection is computed once per frame as View × Projection in row-vector order.
        // Copying the row-major D3DX matrix into a column-major std140 mat4 stores its transpose,
        // so the shader's ViewProjection * p equals p × ViewProjection.
        D3DXMatrixMultiply(&viewProjection, &camera.GetView(), &camera.GetProjection());
        Pack43(camera.GetView(), block.view);
        std::memcpy(block.viewProjection, &viewProjection, sizeof block.viewProjection);
        std::memcpy(block.cameraPosition, camera.GetPosition(), 3 * sizeof(float));
        for (int i = 0; i < kParts; ++i) {
            const D3DXMATRIX world4 = world->models[static_cast<size_t>(i)]->GetWorld();
            D3DXMATRIX inverse, worldInvT, worldView, wvp;
            // The inverse is transposed to give WorldInvT, computed per part just as the scene
            // side computes it. No determinant is requested.
            D3DXMatrixInverse(&inverse, nullptr, &world4);
            D3DXMatrixTranspose(&worldInvT, &inverse);
            D3DXMatrixMultiply(&worldView, &world4, &camera.GetView());
            D3DXMatrixMultiply(&wvp, &world4, &viewProjection);
            Pack43(world4, block.world);
            Pack43(worldInvT, block.worldInvT);
            Pack43(worldView, block.worldView);
            std::memcpy(block.worldViewProjection, &wvp, sizeof wvp);
            // The whole 352-byte block is uploaded for every part, the counterpart of setting
            // every shared parameter on the scene side.
            glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
            const Gpu::CBuffer* vertices = world->geometries[static_cast<size_t>(i % kGeometries)]->GetVertexBuffer();
            const Gpu::CBuffer* indices = world->geometries[static_cast<size_t>(i % kGeometries)]->GetIndexBuffer();
            glBindBuffer(GL_ARRAY_BUFFER, vertices->Handle());
            // The attribute pointer is re-specified for each part because the bound array buffer
            // changes with the geometry.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->Handle());
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        // The device's vertex array is restored and RebindProgram is called before EndFrame, since
        // this loop replaced both bindings.
        glBindVertexArray(static_cast<GLuint>(deviceVertexArray));
        device.GetGpu()->RebindProgram();
        device.EndFrame();
    }
    ReportPerPart(state);
}

// One frame's post work at 1024 x 768: bloom-style downsample and blurs, an
// add back onto the screen, a distortion, and the final tint to the back buffer.
void BM_PostFrame(benchmark::State& state)
{
    SWorld* world = World();
    if (!PostMaterial()) {
        state.SkipWithError("no graphics device");
        return;
    }
    const uint32_t grey = 0xFF808080;
    const float tint[3] = {1.0f, 0.8f, 0.6f};
    for (auto _ : state) {
        // The surfaces ping-pong: downsample screen A into quarter A, blur horizontally into
        // quarter B and vertically back into quarter A, add that onto screen A at 0.5, then
        // distort screen A into screen B.
        PostSetTarget(POST_SURFACE_RT_SCREEN_A);
        world->device->ClearTarget(Gr::GR_CLEAR_COLOR, &grey);
        PostDownSample(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_QUARTER_A);
        PostBlurHorizontal(POST_SURFACE_RT_QUARTER_A, POST_SURFACE_RT_QUARTER_B, 1.0f);
        PostBlurVertical(POST_SURFACE_RT_QUARTER_B, POST_SURFACE_RT_QUARTER_A, 1.0f);
        PostAdd(POST_SURFACE_RT_QUARTER_A, POST_SURFACE_RT_SCREEN_A, 0.5f);
        PostDistort(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, 0.02f, 8.0f, 1.0f);
        // The screens are swapped after the distort and before the final tint.
        PostSwapScreens();
        PostApplyFinalTint(tint, 0.3f, 0.9f, 1.1f);
        glFinish();
        world->device->EndFrame();
        // The target is reset to the back buffer so the next iteration, or the next benchmark,
        // starts from it.
        PostSetTarget(POST_SURFACE_BACK_BUFFER);
    }
}

BENCHMARK(BM_DrawScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGl)->Unit(benchmark::kMicrosecond);
// This benchmark uses real time because much of each frame is spent waiting in glFinish, which CPU
// time would not count.
BENCHMARK(BM_PostFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
