// The scene graph's costs: Advance of 10,000 animated nodes per frame;
// PrepareForCamera of 1,000 spherical-harmonic-lit model nodes with the
// rotation cache hit and missed; and a frame of a 1-million-triangle scene at
// 1024 x 768 rendered through a camera node beside a bare OpenGL loop drawing
// the same buffers with the same matrices and the same culling (compare the
// two times: the goal is a ratio of at most 1.10; "lit" counts the pixels each
// drew, which must agree). Both draw one frame before timing, so that
// llvmpipe's shader compilation is not timed. Run with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Platform/Gpu/Program.h"
#include "Scene/Scene.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneCamera.h"
#include "Scene/SceneModelNode.h"
#include "Scene/SceneFixtures.h"
#include "Scene/SceneWriter.h"

namespace {

using namespace NScene;

// Written serialises the scene with SceneWrite into a fresh byte vector. The error text is not
// read.
std::vector<uint8_t> Written(const SceneData& scene)
{
    std::vector<uint8_t> image;
    std::string error;
    SceneWrite(scene, image, &error);
    return image;
}

// ---------------------------------------------------------------- Advance

constexpr int kTreeNodes = 10000, kRecords = 100, kKeys = 32;

// The benchmark builds 100 animated records, each with 32 keys on position, rotation and scale,
// and then a tree of nodes bound to those records.
void BM_AdvanceTenThousandNodes(benchmark::State& state)
{
    SceneData scene;
    scene.root = SceneNodeData{};
    for (int r = 0; r < kRecords; ++r) {
        SceneNodeData node;
        node.name = "n" + std::to_string(r);
        SceneTrackData position, rotation, scale;
        for (int k = 0; k < kKeys; ++k) {
            // Keys are 0.25 s apart, so key 31 is at 7.75 s. Offsetting a by r puts each record
            // out of phase with the others.
            const float t = float(k) * 0.25f, a = 0.1f * float(k + r);
            position.times.push_back(t);
            position.values.insert(position.values.end(), {std::sin(a), std::cos(a), 0.1f * float(k)});
            rotation.times.push_back(t);
            // Each rotation is a quaternion about z for angle a, stored as (0, 0, sin(a/2),
            // cos(a/2)). Since sin² + cos² = 1, it always has unit length.
            rotation.values.insert(rotation.values.end(), {0, 0, std::sin(a / 2), std::cos(a / 2)});
            scale.times.push_back(t);
            scale.values.push_back(1.0f + 0.01f * float(k));
        }
        node.position = position;
        node.rotation = rotation;
        node.scale = scale;
        scene.root->children.push_back(node);
    }
    CSceneImage image;
    image.Install(Written(scene), "bench.ds2");
    // 100 nodes below the root, 99 below each of them.
    CNode root("root");
    int made = 0;
    // The tree has 100 top nodes with 99 leaves each, 100 + 9,900 = 10,000 nodes, and made counts
    // them as they are created.
    for (int i = 0; i < kRecords && made < kTreeNodes; ++i) {
        auto* top = new CNode("top");
        top->Bind(image.Root().Child(uint32_t(i)));
        root.AddChild(top);
        top->Release();
        ++made;
        for (int j = 0; j < kTreeNodes / kRecords - 1; ++j, ++made) {
            auto* leaf = new CNode("leaf");
            // Leaf j under top i binds record (i + j) % 100, so each record drives about 100
            // nodes. For example, top 3's leaf 98 uses record 1.
            leaf->Bind(image.Root().Child(uint32_t((i + j) % kRecords)));
            top->AddChild(leaf);
            leaf->Release();
        }
    }
    float time = 0.0f;
    for (auto _ : state) {
        root.Advance(time, 1.0f / 60.0f);
        // Time advances by 1/60 s and wraps at 9 s. That is 1.25 s past the last key, so part of
        // each cycle samples beyond the tracks.
        time = std::fmod(time + 1.0f / 60.0f, 9.0f);
        // Reading one matrix element marks Advance's result as used.
        benchmark::DoNotOptimize(root.GetChild(0)->GetMatrix()[3]);
    }
    state.counters["nodes"] = made;
}

// ---------------------------------------------------------------- devices

Dx9::CDxDevice* Device()
{
    // One device serves both the SH and frame worlds. It is null if Init fails, which leaves those
    // worlds empty so their benchmarks skip.
    static Dx9::CDxDevice* device = [] {
        auto* d = new Dx9::CDxDevice();
        if (!d->Init())
            return static_cast<Dx9::CDxDevice*>(nullptr);
        d->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 1024);
        d->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, 768);
        d->ShowStatistics(false);
        d->ApplySettings();
        return d;
    }();
    return device;
}

// Writes `text` as `name` into a folder of its own and returns the folder.
std::string EffectFolder(const char* name, const char* text)
{
    // Every call writes into the same folder under the temp directory, overwriting any earlier
    // file of that name. The returned path is the folder in which CSceneAssets finds the
    // material's effect by file name.
    const auto dir = std::filesystem::temp_directory_path() / "showrunner_bench_scene_graph";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name) << text;
    return dir.string();
}

// ---------------------------------------------------------------- SH models

const char kPrtEffect[] = R"(shared float4x3 World;
shared float4x4 ViewProjection;
float4 prta, prtb, prtc, prtd, prte, prtf, prtg;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), ViewProjection); }
float4 PS() : COLOR0 { return prta + prtb + prtc + prtd + prte + prtf + prtg; }
technique t { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

constexpr int kModels = 1000;
// Order 6 gives 6 × 6 = 36 spherical-harmonic coefficients per colour channel.
constexpr uint8_t kOrder = 6, kBasis = 8;

struct SShWorld {
    CSceneImage image;
    std::unique_ptr<CSceneAssets> assets;
    std::vector<TRef<CModelNode>> nodes;
};

SShWorld* ShWorld()
{
    static SShWorld* world = [] {
        auto* w = new SShWorld;
        if (!Device())
            return w;
        SceneData scene;
        scene.materials = {{"Prt", "prt.fx", {}}};
        scene.meshes = {SceneTest::TriangleMesh(1.0f)};
        SceneNodeData model;
        model.type = SCENE_NODE_MODEL;
        model.name = "Lit";
        model.meshes = {0};
        // The transfer data is (1 + 8) × 3 × 36 = 972 floats, all 0.1.
        model.transfer = SceneTransferData{kOrder, kBasis, std::vector<float>((1 + kBasis) * 3 * kOrder * kOrder, 0.1f)};
        scene.root = SceneNodeData{};
        scene.root->children = {model};
        w->image.Install(Written(scene), "sh.ds2");
        w->assets = std::make_unique<CSceneAssets>(*Device(), w->image, EffectFolder("prt.fx", kPrtEffect));
        std::vector<float> light(3 * kOrder * kOrder);
        const D3DXVECTOR3 direction{0.6f, 0.0f, 0.8f};
        // light holds three runs of 36 floats for red, green and blue, which
        // D3DXSHEvalDirectionalLight fills for a unit-intensity white light. The direction (0.6,
        // 0, 0.8) has length 1.
        const size_t run = kOrder * kOrder;
        D3DXSHEvalDirectionalLight(kOrder, &direction, 1, 1, 1, &light[0], &light[run], &light[2 * run]);
        for (int i = 0; i < kModels; ++i) {
            auto node = TRef<CModelNode>::Adopt(new CModelNode("Lit"));
            // All 1,000 nodes are built from the same "Lit" record and receive the same light.
            node->Build(*w->assets, w->image.FindNode("Lit"));
            node->ApplyLight(kOrder, &light[0], &light[run], &light[2 * run]);
            w->nodes.push_back(node);
        }
        return w;
    }();
    return world;
}

// With turn false the matrices never change, which is the cache-hit case. With turn true each
// iteration applies a rotation about z that is 0.01 rad further on, so PrepareForCamera sees a new
// rotation every time.
void PrepareModels(benchmark::State& state, bool turn)
{
    SShWorld* world = ShWorld();
    if (world->nodes.empty()) {
        state.SkipWithError("no graphics device");
        return;
    }
    // Every node receives the address of this one null camera pointer.
    Gr::ICamera* camera = nullptr;
    float angle = 0.0f;
    for (auto _ : state) {
        if (turn) {
            angle += 0.01f;
            const float c = std::cos(angle), s = std::sin(angle);
            const float m[12] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0};
            // SetMatrix runs with timing paused, so the miss case times only PrepareForCamera.
            state.PauseTiming();
            for (auto& node : world->nodes)
                node->SetMatrix(m);
            state.ResumeTiming();
        }
        for (auto& node : world->nodes)
            node->PrepareForCamera(&camera);
    }
    // This reports seconds per model, derived the same way as per_part in the draw benchmark.
    state.counters["per_model"] = benchmark::Counter(double(state.iterations()) * kModels,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PrepareShModelsCacheHit(benchmark::State& state)
{
    PrepareModels(state, false);
}

void BM_PrepareShModelsCacheMiss(benchmark::State& state)
{
    PrepareModels(state, true);
}

// ---------------------------------------------------------------- a frame

const char kUnlitEffect[] = R"(shared float4x3 World;
shared float4x4 ViewProjection;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), ViewProjection); }
float4 PS() : COLOR0 { return float4(1, 1, 1, 1); }
technique t { pass P0 { CullMode = None; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

const char kBareVertex[] = R"(#version 330
layout(location = 0) in vec3 pos;
layout(std140) uniform Block { mat4 worldViewProjection; };
void main() { gl_Position = worldViewProjection * vec4(pos, 1.0); }
)";
const char kBareFragment[] = R"(#version 330
layout(location = 0) out vec4 c;
void main() { c = vec4(1.0); }
)";

// 71 × 71 = 5,041 vertices per grid, few enough for the 16-bit indices that the bare loop draws
// with.
constexpr int kGrid = 71;          // 70 x 70 x 2 = 9,800 triangles per model
// 102 × 9,800 = 999,600 triangles per frame.
constexpr int kFrameModels = 102;  // about 1,000,000 triangles

struct SFrameWorld {
    CSceneImage image;
    std::unique_ptr<CSceneAssets> assets;
    TRef<CScene> scene;
    TRef<CCamera> camera;
    std::vector<CModelNode*> models;
    std::unique_ptr<Gpu::CProgram> bare;
    GLuint vertexArray = 0, blockBuffer = 0;
};

SFrameWorld* FrameWorld()
{
    static SFrameWorld* world = [] {
        auto* w = new SFrameWorld;
        if (!Device())
            return w;
        SceneData data;
        data.materials = {{"White", "unlit.fx", {}}};
        SceneMeshData mesh;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                // The grid spans -0.5 to 0.5 in x and y at z = 0.
                const float p[3] = {float(x) / (kGrid - 1) - 0.5f, float(y) / (kGrid - 1) - 0.5f, 0.0f};
                const auto* bytes = reinterpret_cast<const uint8_t*>(p);
                mesh.vertices.insert(mesh.vertices.end(), bytes, bytes + sizeof p);
            }
        for (uint32_t y = 0; y + 1 < kGrid; ++y)
            for (uint32_t x = 0; x + 1 < kGrid; ++x) {
                const uint32_t a = y * kGrid + x, b = a + kGrid;
                // b is the vertex one row above a, so each cell becomes the triangles (a, a+1, b)
                // and (b, a+1, b+1).
                mesh.indices.insert(mesh.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
            }
        data.meshes = {mesh};
        SceneNodeData model;
        model.type = SCENE_NODE_MODEL;
        model.name = "Grid";
        model.meshes = {0};
        data.root = SceneNodeData{};
        data.root->children = {model};
        w->image.Install(Written(data), "frame.ds2");
        w->assets = std::make_unique<CSceneAssets>(*Device(), w->image, EffectFolder("unlit.fx", kUnlitEffect));
        w->scene = TRef<CScene>::Adopt(new CScene(*Device()));
        w->camera = TRef<CCamera>::Adopt(new CCamera(*Device(), "camera"));
        w->camera->SetFieldOfView(1.0f);
        // Near 1 and far 100: a depth range that fits the grid.
        w->camera->SetClip(1.0f, 100.0f);
        // Models sit at x = (i % 12) - 5.5 and y = (i / 12) - 4, covering x from -5.5 to 5.5 and y
        // from -4 to 4. Model 101, for example, sits at (-0.5, 4). The camera looks at them from z
        // = 12.
        w->camera->SetPosition(0, 0, 12);
        w->scene->AddNode(w->scene->GetRoot(), w->camera.Get());
        for (int i = 0; i < kFrameModels; ++i) {
            auto* node = new CModelNode("Grid");
            node->Build(*w->assets, w->image.FindNode("Grid"));
            node->SetPosition(float(i % 12) - 5.5f, float(i / 12) - 4.0f, 0.0f);
            w->scene->AddNode(w->scene->GetRoot(), node);
            w->models.push_back(node);
            // The raw pointers kept in models rely on the scene keeping each node after this
            // Release.
            node->Release();
        }
        w->bare = Gpu::CProgram::Create(*Device()->GetGpu(), {kBareVertex, kBareFragment, {}, "Block"});
        glGenVertexArrays(1, &w->vertexArray);
        glGenBuffers(1, &w->blockBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, w->blockBuffer);
        // The buffer holds a single 4 x 4 float matrix, 64 bytes.
        glBufferData(GL_UNIFORM_BUFFER, sizeof(D3DXMATRIX), nullptr, GL_DYNAMIC_DRAW);
        return w;
    }();
    return world;
}

// Pixels of the back buffer that are not black.
double LitPixels()
{
    std::vector<uint8_t> pixels;
    Device()->GetGpu()->ReadBackBuffer(pixels);
    size_t lit = 0;
    // Pixels are read in steps of 4 bytes. A pixel counts as lit when any of its first three bytes
    // is non-zero, and the fourth byte is ignored. At 1024 x 768 the count is at most 786,432.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return double(lit);
}

void DrawFrame(SFrameWorld& world)
{
    const uint32_t black = 0xFF000000;
    // Both colour and depth are cleared every frame.
    Device()->ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &black);
    RenderScene(*world.camera, *world.scene);
    glFinish();
}

void BM_FrameMillionTriangles(benchmark::State& state)
{
    SFrameWorld* world = FrameWorld();
    if (!world->scene) {
        state.SkipWithError("no graphics device");
        return;
    }
    // This untimed frame warms up shader compilation. The lit count is taken from it before
    // EndFrame ends the frame.
    DrawFrame(*world);
    state.counters["lit"] = LitPixels();
    Device()->EndFrame();
    const uint32_t triangles = Dx9::g_statTriangles;
    for (auto _ : state) {
        DrawFrame(*world);
        Device()->EndFrame();
    }
    // This gives triangles per frame as counted by the device, 999,600 when no model is culled.
    state.counters["triangles"] = double(Dx9::g_statTriangles - triangles) / double(state.iterations());
}

void BM_BareGlMillionTriangles(benchmark::State& state)
{
    SFrameWorld* world = FrameWorld();
    if (!world->bare) {
        state.SkipWithError("no graphics device");
        return;
    }
    auto* camera = static_cast<Dx9::CDxCamera*>(world->camera->GetCamera());
    // The view is brought up to date first so that this loop uses the same view-projection as the
    // scene.
    world->camera->UpdateViewIfDirty();
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &camera->GetView(), &camera->GetProjection());
    const uint32_t black = 0xFF000000;
    GLint deviceVertexArray = 0;
    double triangles = 0;
    // The models' effect draws without culling; so does this loop.
    const auto frame = [&] {
        Device()->ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &black);
        Device()->BeginFrameIfNeeded();
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVertexArray);
        // The device's cull state is saved here and restored after the draws.
        const GLboolean culling = glIsEnabled(GL_CULL_FACE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(world->vertexArray);
        glEnableVertexAttribArray(0);
        glUseProgram(world->bare->Handle());
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, world->blockBuffer);
        for (CModelNode* node : world->models) {
            auto* model = static_cast<Dx9::CDxModel*>(node->GetModel());
            const D3DXMATRIX world4 = model->GetWorld();
            D3DXMATRIX wvp;
            D3DXMatrixMultiply(&wvp, &world4, &viewProjection);
            // As in the other bare loop, the row-major D3DX matrix lands in the column-major mat4
            // as its transpose, so worldViewProjection * p is the row-vector product.
            glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof wvp, &wvp);
            const Dx9::CDxGeometry* geometry = model->GetPart(0).geometry;
            glBindBuffer(GL_ARRAY_BUFFER, geometry->GetVertexBuffer()->Handle());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, geometry->GetIndexBuffer()->Handle());
            // Each grid draws 58,800 indices (9,800 × 3), read as 16-bit values.
            glDrawElements(GL_TRIANGLES, GLsizei(geometry->GetIndexCount()), GL_UNSIGNED_SHORT, nullptr);
            triangles += geometry->GetIndexCount() / 3;
        }
        glFinish();
        if (culling)
            glEnable(GL_CULL_FACE);
        glBindVertexArray(GLuint(deviceVertexArray));
        Device()->GetGpu()->RebindProgram();
    };
    frame();
    state.counters["lit"] = LitPixels();
    Device()->EndFrame();
    // The count is reset after the warm-up frame so that only timed frames add to it.
    triangles = 0;
    for (auto _ : state) {
        frame();
        Device()->EndFrame();
    }
    state.counters["triangles"] = triangles / double(state.iterations());
}

BENCHMARK(BM_AdvanceTenThousandNodes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareShModelsCacheHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareShModelsCacheMiss)->Unit(benchmark::kMicrosecond);
// Both frame benchmarks use real time because the wait in glFinish is the bulk of each frame.
BENCHMARK(BM_FrameMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareGlMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
