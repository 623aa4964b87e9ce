// Model nodes: building from records, attaching, visibility, and the seven
// spherical-harmonic constants, compared with values computed independently
// by tests/Scene/sh_constants.py (numpy, from the formulas).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Model.h"
#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Scene/Scene.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneCamera.h"
#include "Scene/SceneModelNode.h"
#include "Scene/SceneWriter.h"
#include "SceneFixtures.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {

using namespace NScene;

// An effect with the seven constants a lit model receives.
const char kPrtEffect[] = R"(shared float4x3 World;
shared float4x4 ViewProjection;
float4 prta, prtb, prtc, prtd, prte, prtf, prtg;
struct VsOut { float4 position : POSITION; float4 colour : COLOR0; };
VsOut VS(float3 p : POSITION)
{
    VsOut o;
    o.position = mul(float4(mul(float4(p, 1), World), 1), ViewProjection);
    o.colour = prta + prtb + prtc + prtd + prte + prtf + prtg;
    return o;
}
float4 PS(float4 c : COLOR0) : COLOR0 { return c; }
technique t { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// The seven constants of a material, by token (zeros until set).
std::map<uint32_t, std::vector<float>> Constants(Dx9::CDxMaterial& material)
{
    // Maps prta to kShMeanToken and prtb to prtg to kShBasisTokens[0] to [5]. Each constant is
    // read back as a four-float vector from the material's effect.
    static const char* const kNames[7] = {"prta", "prtb", "prtc", "prtd", "prte", "prtf", "prtg"};
    std::map<uint32_t, std::vector<float>> constants;
    const Gpu::CEffect* effect = material.GetEffect();
    for (int i = 0; i < 7; ++i) {
        D3DXVECTOR4 v;
        EXPECT_TRUE(effect && effect->GetVector(effect->GetParameterByName(0, kNames[i]), &v)) << kNames[i];
        constants[i == 0 ? kShMeanToken : kShBasisTokens[i - 1]] = {v.x, v.y, v.z, v.w};
    }
    return constants;
}

// True only when all seven constants read back as four zeros.
bool AllZero(Dx9::CDxMaterial& material)
{
    for (const auto& [token, v] : Constants(material))
        if (v != std::vector<float>(4, 0.0f))
            return false;
    return true;
}

// Real geometry and materials of the constants' effect (one per material record, kept here).
class CTestAssets final : public ISceneAssets {
public:
    // Geometry, image and device come from a real CSceneAssets. Every MakeMaterial call instead
    // builds a new material from kPrtEffect, whatever the record says, so `materials` follows the
    // order in which materials were requested.
    explicit CTestAssets(const CSceneImage& image) : m_assets(Dx9Test::Device(), image, "") {}
    ~CTestAssets()
    {
        for (auto* material : materials)
            material->Release();
    }
    const CSceneImage& GetImage() const override { return m_assets.GetImage(); }
    Gr::IDevice& GetDevice() const override { return m_assets.GetDevice(); }
    Gr::IGeometry* MakeGeometry(SceneMesh mesh, float* radius) override { return m_assets.MakeGeometry(mesh, radius); }
    Gr::IMaterial* MakeMaterial(SceneMaterial) override
    {
        materials.push_back(Dx9::CDxMaterial::Create(Dx9Test::Device(), sizeof kPrtEffect, kPrtEffect));
        // This extra reference keeps each material readable after the node lets go; the destructor
        // hands it back with Release.
        materials.back()->AddRef();
        return materials.back();
    }
    void EnterSceneDirectory() override {}

    std::vector<Dx9::CDxMaterial*> materials;

private:
    CSceneAssets m_assets;
};

// Order 3 has 9 coefficients per channel. With three basis vectors, Lit's transfer needs (1 + 3) ×
// 3 × 9 = 108 floats.
constexpr uint8_t kOrder = 3, kBasis = 3;

std::vector<float> TransferFloats(uint8_t order, uint8_t basis)
{
    // The sizes are 108 floats for order 3 with 3 basis vectors, and 24 for order 2 with 1. The
    // values sin(1.7i + 0.3) can be reproduced exactly, so Expected can send the same floats to
    // the script.
    std::vector<float> floats((1 + basis) * 3 * order * order);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = std::sin(float(i) * 1.7f + 0.3f);
    return floats;
}

// Models "Lit" (two meshes, order 3, three basis vectors), "Low" (order 2)
// and "Plain" (no transfer data).
struct SModelScene {
    CSceneImage image;
    // Lit uses both meshes and so becomes two parts. Low shares mesh 1 with Lit, and Plain has no
    // transfer data.
    SModelScene()
    {
        SceneData scene;
        scene.materials = {{"A", "a.fx", {}}, {"B", "b.fx", {}}};
        scene.meshes = {SceneTest::FanMesh(5, 0), SceneTest::FanMesh(9, 1)};
        SceneNodeData lit, low, plain;
        lit.type = low.type = plain.type = SCENE_NODE_MODEL;
        lit.name = "Lit";
        lit.meshes = {0, 1};
        lit.transfer = SceneTransferData{kOrder, kBasis, TransferFloats(kOrder, kBasis)};
        low.name = "Low";
        low.meshes = {1};
        low.transfer = SceneTransferData{2, 1, TransferFloats(2, 1)};
        plain.name = "Plain";
        plain.meshes = {0};
        scene.root = SceneNodeData{};
        scene.root->children = {lit, low, plain};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(SceneWrite(scene, bytes, &error)) << error;
        EXPECT_TRUE(image.Install(std::move(bytes), "models.ds2"));
    }
};

// Builds the node from the record found under the same name in the installed image.
TRef<CModelNode> Built(CTestAssets& assets, const char* name)
{
    auto node = TRef<CModelNode>::Adopt(new CModelNode(name));
    node->Build(assets, assets.GetImage().FindNode(name));
    return node;
}

// A light of order 3: a directional light plus a little of everything.
std::vector<float> Light()
{
    // Holds three channels of 9 coefficients, laid out one after another: the first at 0, the
    // second at 9, the third at 18. The directional light has colour (1, 0.7, 0.4), and each
    // coefficient then gets 0.05 × cos(i) added.
    std::vector<float> light(3 * 9);
    const D3DXVECTOR3 direction{0.48f, 0.6f, 0.64f};
    D3DXSHEvalDirectionalLight(3, &direction, 1.0f, 0.7f, 0.4f, &light[0], &light[9], &light[18]);
    for (size_t i = 0; i < light.size(); ++i)
        light[i] += 0.05f * std::cos(float(i));
    return light;
}

void Apply(CModelNode& node, const std::vector<float>& light, uint32_t order = 3)
{
    // run is order squared. For order 3 the channels start at light[0], light[9] and light[18].
    const uint32_t run = order * order;
    node.ApplyLight(order, &light[0], &light[run], &light[2 * run]);
}

// The 27 expected values from the numpy helper.
std::vector<float> Expected(const float* matrix, const std::vector<float>& light)
{
    // Sends the script the order, the basis count, the transfer floats, the light and the 12
    // matrix elements, all with 9 significant digits. It reads back whitespace-separated floats: 3
    // for the mean and 6 × 4 for the basis constants.
    TestSupport::TempDir dir;
    std::ostringstream input;
    input.precision(9);
    input << int(kOrder) << ' ' << int(kBasis);
    for (float f : TransferFloats(kOrder, kBasis))
        input << ' ' << f;
    for (float f : light)
        input << ' ' << f;
    for (int e = 0; e < 12; ++e)
        input << ' ' << matrix[e];
    TestSupport::WriteFile(dir / "in.txt", input.str());
    const std::string script = (TestSupport::SourceDir() / "tests/Scene/sh_constants.py").string();
    const auto result = TestSupport::RunCommand(
        {"/bin/sh", "-c", TestSupport::DebianPython() + " '" + script + "' < '" + (dir / "in.txt").string() + "'"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::istringstream output(result.output);
    std::vector<float> values;
    for (float v; output >> v;)
        values.push_back(v);
    EXPECT_EQ(values.size(), 27u);
    // Padding or cutting to 27 keeps ExpectConstants' indexing in range even when the script
    // fails.
    values.resize(27);
    return values;
}

// expected[0..2] is the mean's xyz, and the mean's w must be exactly 0. Basis constant v,
// component k, is expected[3 + 4v + k]; for example kShBasisTokens[2] component 1 is expected[12].
void ExpectConstants(Dx9::CDxMaterial& material, const std::vector<float>& expected, float tolerance)
{
    const auto constants = Constants(material);
    const std::vector<float>& mean = constants.at(kShMeanToken);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(mean[c], expected[c], tolerance) << "mean " << c;
    EXPECT_EQ(mean[3], 0.0f);
    for (int v = 0; v < 6; ++v)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(constants.at(kShBasisTokens[v])[k], expected[3 + 4 * v + k], tolerance)
                << "basis " << 4 * v + k;
}

// ---------------------------------------------------------------- building

TEST(SceneModelNode, BuildMakesOneModelOfTheMeshes)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    auto node = Built(assets, "Lit");
    auto* model = static_cast<Dx9::CDxModel*>(node->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetPartCount(), 2u);
    // Material A was requested first, so materials[0] is the one on the model's first part.
    EXPECT_EQ(node->GetFirstMaterial(), assets.materials[0]);
    EXPECT_EQ(node->GetOrder(), 3u);
    EXPECT_EQ(node->GetBasisCount(), 3u);
    // The largest radius: the fans' farthest vertex (6, 0, -1); the model
    // keeps r x sqrt(3) and culls with sqrt(3) times that.
    D3DXVECTOR3 centre;
    float radius = 0;
    model->GetWorldSphere(&centre, &radius);
    // 3 × sqrt(37) is about 18.248.
    EXPECT_NEAR(radius, 3.0f * std::sqrt(37.0f), 1e-4f);
    // Both models share the geometry of mesh 1 through the cache.
    auto low = Built(assets, "Low");
    // Low's only part is mesh 1, as is Lit's second part.
    EXPECT_EQ(static_cast<Dx9::CDxModel*>(low->GetModel())->GetPart(0).geometry, model->GetPart(1).geometry);
}

TEST(SceneModelNode, RootAttachesAndVisibilityReachesEveryPart)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    auto node = Built(assets, "Lit");
    auto graph = TRef<CScene>::Adopt(new CScene(Dx9Test::Device()));
    // Adding the node under the scene's root ties its model to the scene's area.
    graph->AddNode(graph->GetRoot(), node.Get());
    auto* model = static_cast<Dx9::CDxModel*>(node->GetModel());
    EXPECT_EQ(model->GetAreaOf(), graph->GetArea());
    node->SetVisible(false);
    EXPECT_FALSE(model->IsPartVisible(0));
    EXPECT_FALSE(model->IsPartVisible(1));
    // A 3×4 matrix, row by row, with the translation in the fourth column: 4, 5 and 6. The model's
    // world matrix carries that translation in row 3, so m[3][1] is 5.
    const float m[12] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6};
    node->SetMatrix(m);
    EXPECT_EQ(model->GetWorld().m[3][1], 5.0f);
    graph.Reset();  // the draw list goes with the scene; the node lives on
    EXPECT_EQ(model->GetAreaOf(), nullptr);
    // After the scene is gone, the node still accepts a move.
    node->SetPosition(0, 0, 0);
}

// ---------------------------------------------------------------- lighting

TEST(SceneModelNode, ConstantsUnderTheIdentity)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    auto node = Built(assets, "Lit");
    const std::vector<float> light = Light();
    Apply(*node, light);
    // Both materials are checked against a single expected set, computed once for the identity.
    const std::vector<float> expected = Expected(kIdentityMatrix, light);
    ExpectConstants(*assets.materials[0], expected, 1e-4f);
    ExpectConstants(*assets.materials[1], expected, 1e-4f);
    // With three basis vectors only A[0..8] can be non-zero.
    EXPECT_EQ(Constants(*assets.materials[0]).at(kShBasisTokens[2])[1], 0.0f);
}

struct SRotationCase {
    const char* name;
    std::vector<float> matrix;
};

TEST(SceneModelNode, ConstantsUnderRotations)
{
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    // Matrices use the same 3×4 row layout as in the previous test. The first case has a
    // translation of (3, -2, 9), and Expected receives all 12 elements unchanged.
    const SRotationCase cases[] = {
        {"90 degrees about z", {0, -1, 0, 3, 1, 0, 0, -2, 0, 0, 1, 9}},
        {"0.7 about x", {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0}},
        // Scale 2 on a rotation about y: rows are normalised first.
        {"scaled about y", {2 * c, 0, 2 * s, 1, 0, 2, 0, 1, -2 * s, 0, 2 * c, 1}},
    };
    SModelScene scene;
    const std::vector<float> light = Light();
    for (const SRotationCase& rotation : cases) {
        SCOPED_TRACE(rotation.name);
        // Fresh assets for each case ensure materials[0] belongs to this case's node.
        CTestAssets assets(scene.image);
        auto node = Built(assets, "Lit");
        node->SetMatrix(rotation.matrix.data());
        Apply(*node, light);
        ExpectConstants(*assets.materials[0], Expected(rotation.matrix.data(), light), 2e-4f);
    }
}

// Elements of the inverse within 0.0001 of 0 or 1 are snapped: a rotation a
// hair away from 90 degrees gives exactly the constants of 90 degrees.
TEST(SceneModelNode, NearlyAxisAlignedInverseIsSnapped)
{
    SModelScene scene;
    const std::vector<float> light = Light();
    const float exact[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // Each element is within 0.00005 of the exact rotation, inside the 0.0001 snapping window, so
    // the two constant maps must be exactly equal.
    const float almost[12] = {0.00005f, -0.99995f, 0, 0, 0.99995f, 0.00005f, 0, 0, 0, 0, 1, 0};
    std::map<uint32_t, std::vector<float>> results[2];
    for (int i = 0; i < 2; ++i) {
        CTestAssets assets(scene.image);
        auto node = Built(assets, "Lit");
        node->SetMatrix(i == 0 ? exact : almost);
        Apply(*node, light);
        results[i] = Constants(*assets.materials[0]);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(SceneModelNode, RotationCacheSkipsUnchangedRotations)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    auto node = Built(assets, "Lit");
    // No camera is supplied; PrepareForCamera is given the address of a null pointer.
    Gr::ICamera* camera = nullptr;
    node->PrepareForCamera(&camera);
    // With no light applied, preparing computes nothing and the constants stay zero.
    EXPECT_EQ(node->GetConstantUpdateCount(), 0u);  // no light yet
    EXPECT_TRUE(AllZero(*assets.materials[0]));
    Apply(*node, Light());
    EXPECT_EQ(node->GetConstantUpdateCount(), 1u);
    // The cache holds the rotation the last computation used, here the identity.
    EXPECT_TRUE(std::equal(kIdentityMatrix, kIdentityMatrix + 12, node->GetRotationCache()));
    node->SetPosition(5, 6, 7);  // moving does not change the rotation
    node->PrepareForCamera(&camera);
    EXPECT_EQ(node->GetConstantUpdateCount(), 1u);
    const float turned[12] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
    node->SetMatrix(turned);
    node->PrepareForCamera(&camera);
    // Two prepares after one turn count only one computation, because the second finds the cached
    // rotation unchanged.
    node->PrepareForCamera(&camera);
    EXPECT_EQ(node->GetConstantUpdateCount(), 2u);
    // New light recomputes even without a move.
    Apply(*node, Light());
    EXPECT_EQ(node->GetConstantUpdateCount(), 3u);
}

TEST(SceneModelNode, OrderRulesOfApply)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    // Low is built before Plain, so materials[0] is Low's material and materials.back() is
    // Plain's.
    auto low = Built(assets, "Low"), plain = Built(assets, "Plain");
    const std::vector<float> light = Light();
    {
        TestSupport::CLogRecorder log;
        // Order 1 is below Low's order 2, so the call is logged and changes nothing.
        Apply(*low, light, 1);
        EXPECT_TRUE(log.Contains("Model 'Low' requires at least SH order 2, only 1 given.\n"));
    }
    EXPECT_EQ(low->GetConstantUpdateCount(), 0u);
    // Order 3 light on an order-2 model: the first four coefficients of each channel.
    Apply(*low, light, 3);
    const std::vector<float> transfer = TransferFloats(2, 1);
    float red = 0;
    for (int i = 0; i < 4; ++i)
        red += transfer[i] * light[i];
    const auto constants = Constants(*assets.materials[0]);
    EXPECT_NEAR(constants.at(kShMeanToken)[0], red, 1e-5f);
    float green = 0;
    for (int i = 0; i < 4; ++i)
        green += transfer[4 + i] * light[9 + i];
    EXPECT_NEAR(constants.at(kShMeanToken)[1], green, 1e-5f);
    // A model without transfer data ignores light.
    Apply(*plain, light);
    // Plain has no transfer data, so applying light to it counts no update and leaves its material
    // zero.
    EXPECT_EQ(plain->GetConstantUpdateCount(), 0u);
    EXPECT_TRUE(AllZero(*assets.materials.back()));
}

// ---------------------------------------------------------------- drawing

// A model in plain view is queued whatever the camera's clip distances: the
// defaults (0.1, 10000) as well as a narrow pair.
TEST(SceneModelNode, ModelInViewIsDrawnWithAnyClipDistances)
{
    SModelScene scene;
    CTestAssets assets(scene.image);
    auto node = Built(assets, "Plain");
    auto graph = TRef<CScene>::Adopt(new CScene(Dx9Test::Device()));
    graph->AddNode(graph->GetRoot(), node.Get());
    // The first pair is the defaults, and the other two are a narrower and a wider range.
    const float clips[][2] = {{0.1f, 10000.0f}, {1.0f, 100.0f}, {0.01f, 100000.0f}};
    for (const auto& clip : clips) {
        SCOPED_TRACE(clip[1]);
        auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
        camera->SetFieldOfView(1.0f);
        camera->SetClip(clip[0], clip[1]);
        camera->SetPosition(2, 0, 12);  // looking down -z at the fan around (2, 0, -1)
        // g_statTriangles counts triangles drawn, so the difference across one render and EndFrame
        // is what this frame drew: 3 for Plain's mesh in each case.
        const uint32_t before = Dx9::g_statTriangles;
        RenderScene(*camera, *graph);
        Dx9Test::Device().EndFrame();
        EXPECT_EQ(Dx9::g_statTriangles - before, 3u);
    }
}

} // namespace
