// Cameras (planes, sphere test, rays, projection) and scene drawing: queues,
// culling, shared parameters, clip planes, instancing, counters and DrawQuad,
// checked by reading pixels back where drawing is involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Dx9/Dx9SharedParams.h"
#include "Rtl/RefObject.h"
#include "support/LogRecorder.h"

namespace {

using Dx9Test::Device;
using Dx9Test::ReadTarget;

// Up vector shared by every camera in this file.
const float kUp[3] = {0, 1, 0};

// ---------------------------------------------------------------- cameras

TRef<Dx9::CDxCamera> PerspectiveCamera(const float* eye, const float* target)
{
    // Builds a camera with no area: a 90-degree field of view (1.5707963 radians), aspect 1, near
    // 1 and far 100. The side planes therefore lie at 45 degrees from the view axis.
    auto camera = TRef<Dx9::CDxCamera>::Adopt(new Dx9::CDxCamera(nullptr));
    camera->SetPerspective(eye, target, kUp, 1.5707963f, 1.0f, 1.0f, 100.0f);
    return camera;
}

// Looking down -z from the origin. Planes 0 to 3 are the sides and plane 4 is the far plane, with
// every normal pointing out of the frustum.
TEST(Dx9Camera, PlanesFaceOutwardInPairs)
{
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1};
    auto camera = PerspectiveCamera(eye, target);
    // Far plane: normal along the view direction, 100 units away.
    EXPECT_NEAR(camera->GetPlane(4).normal.z, -1.0f, 1e-5f);
    EXPECT_NEAR(camera->GetPlane(4).distance, -100.0f, 1e-3f);
    // Right and left, bottom and top face each other.
    EXPECT_GT(camera->GetPlane(0).normal.x, 0.5f);
    EXPECT_LT(camera->GetPlane(2).normal.x, -0.5f);
    EXPECT_LT(camera->GetPlane(1).normal.y, -0.5f);
    EXPECT_GT(camera->GetPlane(3).normal.y, 0.5f);
    // The first point is the near centre.
    EXPECT_NEAR(camera->GetPlanePoint(0).z, -1.0f, 1e-5f);
}

// At depth 10 the 45-degree sides reach x = ±10, so a sphere centred at x = 10 touches the right
// plane and is not outside. At z = -105, radius 1 lies wholly past the far plane at -100, while
// radius 6 reaches back to -99.
TEST(Dx9Camera, SphereTest)
{
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, -1};
    auto camera = PerspectiveCamera(eye, target);
    struct Case {
        D3DXVECTOR3 centre;
        float radius;
        bool outside;
    } cases[] = {
        {{0, 0, -10}, 1, false},   {{0, 0, 10}, 1, true},      {{50, 0, -10}, 1, true},
        {{-50, 0, -10}, 1, true},  {{0, 50, -10}, 1, true},    {{0, -50, -10}, 1, true},
        {{0, 0, -105}, 1, true},   {{0, 0, -105}, 6, false},   {{10, 0, -10}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre.x) + "," + std::to_string(c.centre.y) + "," +
                     std::to_string(c.centre.z));
        EXPECT_EQ(camera->IsSphereOutside(c.centre, c.radius), c.outside);
    }
}

// Near 0.1 and far 10000 (a scene camera's defaults): the float inverse of
// the projection puts the far corners tens of units off, which must not cull
// what lies just in front of the camera.
TEST(Dx9Camera, SphereTestWithAWideClipRange)
{
    // The eye at z = 12 looks down -z. A sphere at z = 14 with radius 1 lies wholly behind it, one
    // at z = -10300 is 10312 ahead and past the far distance of 10000, and one at z = -5000 is
    // inside.
    const float eye[3] = {2, 0, 12}, target[3] = {2, 0, 11};
    auto camera = TRef<Dx9::CDxCamera>::Adopt(new Dx9::CDxCamera(nullptr));
    camera->SetPerspective(eye, target, kUp, 1.0f, 4.0f / 3.0f, 0.1f, 10000.0f);
    struct Case {
        D3DXVECTOR3 centre;
        float radius;
        bool outside;
    } cases[] = {
        {{2, 0, 11}, 0.5f, false},  {{2, 0, 0}, 1, false},      {{2, 0, -100}, 1, false},
        {{2, 0, -5000}, 1, false},  {{0, 0, 0}, 18.2f, false},  {{2, 0, 14}, 1, true},
        {{2, 0, -10300}, 1, true},  {{300, 0, 0}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre.x) + "," + std::to_string(c.centre.z));
        EXPECT_EQ(camera->IsSphereOutside(c.centre, c.radius), c.outside);
    }
}

// The view direction is (3, 4, 0) / 5 = (0.6, 0.8, 0). The ray through screen point (0.5, 0.5)
// follows it, and projecting the target gives (0, 0).
TEST(Dx9Camera, RayDirectionAndProjection)
{
    const float eye[3] = {1, 2, 3}, target[3] = {4, 6, 3};
    auto camera = PerspectiveCamera(eye, target);
    float ray[3];
    camera->GetRayDirection(0.5f, 0.5f, ray);
    EXPECT_NEAR(ray[0], 0.6f, 1e-5f);
    EXPECT_NEAR(ray[1], 0.8f, 1e-5f);
    EXPECT_NEAR(ray[2], 0.0f, 1e-5f);
    float xy[2];
    camera->Project(target, xy);
    EXPECT_NEAR(xy[0], 0.0f, 1e-5f);
    EXPECT_NEAR(xy[1], 0.0f, 1e-5f);
    // An orthographic camera gives the view direction everywhere.
    const float rect[4] = {-1, -1, 1, 1};
    // Same eye and target, now orthographic. The ray through a corner point still follows the view
    // direction.
    camera->SetOrthographic(eye, target, kUp, rect, 1, 10);
    camera->GetRayDirection(0.0f, 1.0f, ray);
    EXPECT_NEAR(ray[0], 0.6f, 1e-5f);
    EXPECT_NEAR(ray[1], 0.8f, 1e-5f);
    // The view transform in the 12-float layout: columns of the 4 x 3 part.
    float view[12];
    camera->GetViewTransform(view);
    // Element c * 4 + r of the 12 floats is m[r][c]: three columns of the view matrix, four floats
    // each, without its fourth column.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(view[c * 4 + r], camera->GetView().m[r][c]);
}

// The constructor and SetArea take a reference on the area, and SetArea(nullptr) drops it. The
// destructor releases the area set last, so the count returns to 1.
TEST(Dx9Camera, AreaIsReferenced)
{
    auto area = TRef<Gr::CArea>::Adopt(new Gr::CArea);
    {
        Dx9::CDxCamera camera(area.Get());
        EXPECT_EQ(area->GetRefCount(), 2u);
        camera.SetArea(nullptr);
        EXPECT_EQ(area->GetRefCount(), 1u);
        camera.SetArea(area.Get());
    }
    EXPECT_EQ(area->GetRefCount(), 1u);
}

// ---------------------------------------------------------------- drawing

constexpr uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00;

// The colour string becomes the HLSL initialiser of colour, and translucent adds the SortOrder
// annotation that selects the translucent queue. The pass disables culling and the depth test, so
// the last model drawn owns each pixel.
std::string ColourEffect(const char* colour, bool translucent)
{
    std::string text = "shared float4x3 World;\nshared float4x4 ViewProjection;\n";
    if (translucent)
        text += "float4 MorvantaMaterial < string SortOrder = \"Translucent\"; >;\n";
    text += std::string("float4 colour = ") + colour + ";\n" + R"(
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), ViewProjection); }
float4 PS() : COLOR0 { return colour; }
technique t { pass P0 { CullMode = None; ZEnable = false; ZWriteEnable = false;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    return text;
}

// The helpers below take the device once got: every call of Device() applies
// its settings again, which remakes the back buffer.
TRef<Dx9::CDxMaterial> Material(Dx9::CDxDevice& device, const char* colour, bool translucent = false)
{
    // A failed effect only fails this expectation; the material is returned anyway.
    const std::string text = ColourEffect(colour, translucent);
    auto material = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(device, static_cast<uint32_t>(text.size()), text.data()));
    EXPECT_TRUE(material->GetEffect());
    return material;
}

// Two triangles over (x0, y0)-(x1, y1) at z = 0; no vertices when empty.
TRef<Gr::IGeometry> Quad(Dx9::CDxDevice& device, float x0, float y0, float x1, float y1, uint32_t flags = 0,
                         bool empty = false)
{
    // One float3 position per vertex, with the declaration closed by GR_VT_END.
    static const int32_t kPosition[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};
    auto geometry = TRef<Gr::IGeometry>::Adopt(device.CreateGeometry(kPosition, 0, flags));
    if (empty)
        return geometry;
    // Six unindexed vertices, which the draw counters count as two triangles.
    const float v[] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x0, y1, 0, x1, y0, 0, x1, y1, 0};
    std::memcpy(geometry->LockVertices(6), v, sizeof v);
    geometry->UnlockVertices();
    return geometry;
}

// A model of one part with the given geometry and material and no skin source.
TRef<Dx9::CDxModel> Model(Gr::IGeometry* geometry, Gr::IMaterial* material)
{
    return TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(1, &geometry, &material, nullptr, 0));
}

// An orthographic camera showing world x and y from -1 to 1, looking down -z from z = 10.
struct SScene {
    // Taken once per scene, because a second Device() call would reset the device and remake the
    // back buffer in the middle of a test.
    Dx9::CDxDevice& device = Device();
    TRef<Gr::CArea> area = TRef<Gr::CArea>::Adopt(new Gr::CArea);
    TRef<Dx9::CDxCamera> camera;
    SScene()
    {
        // The camera draws what its area holds, so Draw sees only models added to area.
        camera = TRef<Dx9::CDxCamera>::Adopt(new Dx9::CDxCamera(area.Get()));
        const float eye[3] = {0, 0, 10}, target[3] = {0, 0, 0}, rect[4] = {-1, -1, 1, 1};
        // From z = 10 with near 1 and far 100, the view spans world z from 9 to -90, and x and y
        // from -1 to 1 fill the 64 x 64 target.
        camera->SetOrthographic(eye, target, kUp, rect, 1.0f, 100.0f);
        Clear();
    }
    void Clear() { device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlack); }
    void Draw() { Dx9::DrawSceneWith(device, camera.Get()); }
    // ReadTarget yields the 64 x 64 target row by row. World x from -1 to 1 maps to columns 0 to
    // 64 and world y from 1 to -1 to rows 0 to 64, so world (-0.5, 0.25) falls at column 16, row
    // 24.
    uint32_t Pixel(int x, int y) { return ReadTarget(device)[y * 64 + x]; }
};

TEST(Dx9Scene, TranslucentQueueDrawnAfterOpaque)
{
    SScene scene;
    auto geometry = Quad(scene.device, -1, -1, 1, 1);
    auto green = Material(scene.device, "{0, 1, 0, 1}"), red = Material(scene.device, "{1, 0, 0, 1}");
    auto first = Model(geometry.Get(), green.Get()), second = Model(geometry.Get(), red.Get());
    scene.area->Add(first.Get());
    scene.area->Add(second.Get());
    scene.Draw();
    EXPECT_EQ(scene.Pixel(32, 32), kRed);  // both opaque: area order
    auto translucentGreen = Material(scene.device, "{0, 1, 0, 1}", true);
    // A translucent material moves the first model into the translucent queue, drawn after the
    // opaque one, so green now covers red. SetMaterial released the old green material, leaving
    // only the test's reference.
    first->SetMaterial(translucentGreen.Get());
    scene.Draw();
    EXPECT_EQ(scene.Pixel(32, 32), kGreen);
    EXPECT_EQ(green->GetRefCount(), 1u);
}

// With the identity transform, WorldViewProjection is View x Projection bit for bit, as memcmp
// checks. The quad from -0.5 to 0.5 covers only columns 16 to 48, so column 4 stays black.
TEST(Dx9Scene, UntouchedModelUsesViewProjectionAsIs)
{
    SScene scene;
    auto geometry = Quad(scene.device, -0.5f, -0.5f, 0.5f, 0.5f);
    auto material = Material(scene.device, "{1, 0, 0, 1}");
    auto model = Model(geometry.Get(), material.Get());
    scene.area->Add(model.Get());
    scene.Draw();
    const Gpu::CEffect& shared = *Dx9::CDxSharedParameters::Get().Effect();
    D3DXMATRIX viewProjection, wvp, expected;
    D3DXMatrixMultiply(&viewProjection, &scene.camera->GetView(), &scene.camera->GetProjection());
    ASSERT_TRUE(shared.GetMatrix(shared.GetParameterByName(0, "WorldViewProjection"), &wvp));
    EXPECT_EQ(std::memcmp(&wvp, &viewProjection, sizeof wvp), 0);
    EXPECT_EQ(scene.Pixel(32, 32), kRed);
    EXPECT_EQ(scene.Pixel(4, 32), kBlack);

    // A translation moves the quad right and makes WorldViewProjection World x ViewProjection.
    const float moved[12] = {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0};
    // SetTransform returns false for this translation and clears GR_MODEL_IDENTITY, and returns
    // true for kIdentityTransform at the end. The 0.5 in element 3 is the x translation in the
    // 12-float column layout.
    EXPECT_FALSE(model->SetTransform(moved));
    EXPECT_FALSE(model->GetFlags() & Gr::GR_MODEL_IDENTITY);
    scene.Clear();
    scene.Draw();
    const D3DXMATRIX world = model->GetWorld();
    D3DXMatrixMultiply(&expected, &world, &viewProjection);
    ASSERT_TRUE(shared.GetMatrix(shared.GetParameterByName(0, "WorldViewProjection"), &wvp));
    EXPECT_NEAR(wvp.m[3][0], expected.m[3][0], 1e-6f);
    // The quad now spans world x 0 to 1, which is columns 32 to 64, so column 20 stays black and
    // column 44 is red. The product is compared with a tolerance because it is computed.
    EXPECT_EQ(scene.Pixel(20, 32), kBlack);
    EXPECT_EQ(scene.Pixel(44, 32), kRed);
    EXPECT_TRUE(model->SetTransform(Gr::kIdentityTransform));
}

// Three parts: part 1 is hidden and part 2 has no vertices, so only part 0 is drawn. The
// statistics are running totals shared by all tests, so each check takes a difference.
TEST(Dx9Scene, OnlyVisiblePartsWithVerticesAreDrawn)
{
    SScene scene;
    auto full = Quad(scene.device, -1, -1, 1, 1), empty = Quad(scene.device, 0, 0, 0, 0, 0, true);
    auto material = Material(scene.device, "{1, 0, 0, 1}");
    Gr::IGeometry* geometries[3] = {full.Get(), full.Get(), empty.Get()};
    Gr::IMaterial* materials[3] = {material.Get(), material.Get(), material.Get()};
    auto model = TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(3, geometries, materials, nullptr, 0));
    model->SetPartVisible(1, false);
    EXPECT_FALSE(model->IsPartVisible(1));
    scene.area->Add(model.Get());
    const uint32_t begins = Dx9::g_statEffectBegins, draws = Dx9::g_statDrawCalls;
    const uint32_t passes = Dx9::g_statPasses, triangles = Dx9::g_statTriangles;
    scene.Draw();
    EXPECT_EQ(Dx9::g_statEffectBegins - begins, 1u);
    EXPECT_EQ(Dx9::g_statDrawCalls - draws, 1u);
    EXPECT_EQ(Dx9::g_statPasses - passes, 1u);
    EXPECT_EQ(Dx9::g_statTriangles - triangles, 2u);
    // Removed from the area, nothing is drawn.
    model->RemoveFromArea();
    // RemoveFromArea empties the area, and the next Draw begins no effect.
    EXPECT_EQ(scene.area->Count(), 0u);
    scene.Draw();
    EXPECT_EQ(Dx9::g_statEffectBegins - begins, 1u);
}

// Radius 1 under scale 2 culls with radius sqrt(3) * 2 * sqrt(3) = 6: a model
// 5.5 beyond the far plane is drawn, one 6.5 beyond is not.
TEST(Dx9Scene, CullingSphereFollowsTheScale)
{
    SScene scene;  // far plane at z = -90
    auto geometry = Quad(scene.device, -0.1f, -0.1f, 0.1f, 0.1f);
    auto material = Material(scene.device, "{1, 0, 0, 1}");
    auto model = Model(geometry.Get(), material.Get());
    model->SetBoundingRadius(1.0f);
    scene.area->Add(model.Get());
    struct Case {
        float scale, z;
        uint32_t drawn;
    } cases[] = {{2, -95.5f, 1}, {2, -96.5f, 0}, {1, -92.5f, 1}, {1, -93.5f, 0}};
    // With scale 1 the radius is 3, so a centre 2.5 past the far plane at -90 still overlaps it,
    // and one 3.5 past does not. Scale 2 doubles both the radius and the margins tested. A drawn
    // model begins exactly one effect.
    for (const Case& c : cases) {
        // The scale sits on the diagonal and the z offset in element 11, the fourth float of the
        // third column.
        const float transform[12] = {c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0, c.scale, c.z};
        model->SetTransform(transform);
        D3DXVECTOR3 centre;
        float radius;
        model->GetWorldSphere(&centre, &radius);
        EXPECT_NEAR(radius, 3.0f * c.scale, 1e-4f);
        const uint32_t begins = Dx9::g_statEffectBegins;
        scene.Draw();
        EXPECT_EQ(Dx9::g_statEffectBegins - begins, c.drawn) << c.scale << " " << c.z;
    }
}

TEST(Dx9Scene, UserClipPlanesApplyInWorldSpace)
{
    SScene scene;
    auto geometry = Quad(scene.device, -1, -1, 1, 1);
    auto material = Material(scene.device, "{1, 0, 0, 1}");
    auto model = Model(geometry.Get(), material.Get());
    scene.area->Add(model.Get());
    const Gr::SPlane keepRight{1, 0, 0, 0};  // keeps x >= 0
    scene.device.SetClipPlanes(1, &keepRight);
    scene.Draw();
    // Column 8 is world x -0.75 and is clipped away; column 56 is x 0.75 and is kept.
    EXPECT_EQ(scene.Pixel(8, 32), kBlack);
    EXPECT_EQ(scene.Pixel(56, 32), kRed);
    // A quad without a scene (post passes) is never clipped, even while the
    // planes are still set and the last scene drawn used them.
    const char* text = R"(
float4 VS(float3 p : POSITION) : POSITION { return float4(2 * p.x - 1, 1 - 2 * p.y, 0, 1); }
float4 PS() : COLOR0 { return float4(0, 1, 0, 1); }
technique t { pass P0 { CullMode = None; ZEnable = false; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    auto quad = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(scene.device, static_cast<uint32_t>(std::strlen(text)), text));
    // With no camera, the quad's vertex shader maps p from 0..1 across the whole target, and the
    // scene's clip planes do not apply, so both halves turn green.
    Dx9::DrawQuadWith(scene.device, quad.Get(), nullptr);
    EXPECT_EQ(scene.Pixel(8, 32), kGreen);
    EXPECT_EQ(scene.Pixel(56, 32), kGreen);
    // With the planes cleared, the scene covers both halves in red again, drawn over the green
    // without a clear.
    scene.device.SetClipPlanes(0, nullptr);
    scene.Draw();
    EXPECT_EQ(scene.Pixel(8, 32), kRed);
}

// Two instances at x = -0.5 and x = +0.5 of a small quad at the origin.
TEST(Dx9Scene, InstancesDrawnOneByOneWithoutDeviceInstancing)
{
    SScene scene;
    auto geometry = Quad(scene.device, -0.2f, -0.2f, 0.2f, 0.2f, Gr::GR_GEOM_INSTANCED);
    auto material = Material(scene.device, "{0, 1, 0, 1}");
    auto model = Model(geometry.Get(), material.Get());
    // LockInstances(2) gives room for two matrices, written as D3DXMATRIX, and sets
    // GR_MODEL_INSTANCES_LOCKED until UnlockInstances. Offsets of -0.5 and 0.5 put the 0.4-wide
    // quads over columns 16 and 48, leaving column 32 black.
    float* instances = model->LockInstances(2);
    ASSERT_TRUE(instances);
    EXPECT_TRUE(model->GetFlags() & Gr::GR_MODEL_INSTANCES_LOCKED);
    for (int i = 0; i < 2; ++i) {
        D3DXMATRIX* m = reinterpret_cast<D3DXMATRIX*>(instances) + i;
        D3DXMatrixTranslation(m, i ? 0.5f : -0.5f, 0.0f, 0.0f);
    }
    model->UnlockInstances();
    scene.area->Add(model.Get());
    Dx9::CDxDevice& device = scene.device;
    const uint32_t caps = device.GetCaps();
    device.OverrideCaps(caps & ~Gr::GR_CAPS_INSTANCING);
    uint32_t draws = Dx9::g_statDrawCalls, triangles = Dx9::g_statTriangles;
    scene.Draw();
    // Without device instancing the model issues one draw per instance: two draws of two triangles
    // each.
    EXPECT_EQ(Dx9::g_statDrawCalls - draws, 2u);
    EXPECT_EQ(Dx9::g_statTriangles - triangles, 4u);
    EXPECT_EQ(scene.Pixel(16, 32), kGreen);
    EXPECT_EQ(scene.Pixel(48, 32), kGreen);
    EXPECT_EQ(scene.Pixel(32, 32), kBlack);

    // With device instancing: one draw of both instances.
    device.OverrideCaps(caps | Gr::GR_CAPS_INSTANCING);
    draws = Dx9::g_statDrawCalls;
    triangles = Dx9::g_statTriangles;
    scene.Draw();
    // The caps are restored right after Draw, so later tests see the device as it was. The
    // triangle count still covers both instances.
    device.OverrideCaps(caps);
    EXPECT_EQ(Dx9::g_statDrawCalls - draws, 1u);
    EXPECT_EQ(Dx9::g_statTriangles - triangles, 4u);
}

// With the instancing capability forced on, the material's technique
// annotated "instanced" reads each instance's matrix from stream 1 (its
// columns as TEXCOORD5-7, the vertex format's instanced layout): one draw
// puts both instances in place, whether the geometry is indexed or not.
TEST(Dx9Scene, InstancesDrawnByTheGpuReadTheirMatricesFromStream1)
{
    SScene scene;
    Dx9::CDxDevice& device = scene.device;
    const uint32_t caps = device.GetCaps();
    // The caps are forced before Create, because a material keeps its instanced technique only
    // when the capability is present at creation.
    device.OverrideCaps(caps | Gr::GR_CAPS_INSTANCING);
    const std::string text = R"(
shared float4x3 World;
shared float4x4 ViewProjection;
float4 Instanced(float3 p : POSITION, float4 c0 : TEXCOORD5, float4 c1 : TEXCOORD6, float4 c2 : TEXCOORD7) : POSITION
{
    const float4 q = float4(p, 1);
    return mul(float4(dot(q, c0), dot(q, c1), dot(q, c2), 1), ViewProjection);
}
float4 Plain(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), ViewProjection); }
float4 PS() : COLOR0 { return float4(0, 1, 0, 1); }
technique gpu < bool instanced = true; > { pass P0 { CullMode = None; ZEnable = false;
    VertexShader = compile vs_2_0 Instanced(); PixelShader = compile ps_2_0 PS(); } }
technique plain { pass P0 { CullMode = None; ZEnable = false;
    VertexShader = compile vs_2_0 Plain(); PixelShader = compile ps_2_0 PS(); } }
)";
    auto material = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(device, static_cast<uint32_t>(text.size()), text.data()));
    ASSERT_TRUE(material->GetEffect());
    // Each pass builds a fresh model and removes it at the end, so each run draws only its own
    // model. Indices 0 to 5 name the same six vertices in order.
    for (const bool indexed : {false, true}) {
        auto geometry = Quad(device, -0.2f, -0.2f, 0.2f, 0.2f, Gr::GR_GEOM_INSTANCED);
        if (indexed) {
            static const uint16_t kIndices[] = {0, 1, 2, 3, 4, 5};
            std::memcpy(geometry->LockIndices(6), kIndices, sizeof kIndices);
            geometry->UnlockIndices();
        }
        auto model = Model(geometry.Get(), material.Get());
        float* instances = model->LockInstances(2);
        ASSERT_TRUE(instances);
        for (int i = 0; i < 2; ++i)
            D3DXMatrixTranslation(reinterpret_cast<D3DXMATRIX*>(instances) + i, i ? 0.5f : -0.5f, 0.25f, 0.0f);
        model->UnlockInstances();
        scene.area->Add(model.Get());
        scene.Clear();
        const uint32_t draws = Dx9::g_statDrawCalls;
        scene.Draw();
        EXPECT_EQ(Dx9::g_statDrawCalls - draws, 1u) << "indexed " << indexed;
        // Row 24 is world y 0.25 and the quads span y 0.05 to 0.45, so row 40, at world y -0.25,
        // stays black.
        EXPECT_EQ(scene.Pixel(16, 24), kGreen) << "indexed " << indexed;
        EXPECT_EQ(scene.Pixel(48, 24), kGreen) << "indexed " << indexed;
        EXPECT_EQ(scene.Pixel(32, 24), kBlack) << "indexed " << indexed;
        EXPECT_EQ(scene.Pixel(16, 40), kBlack) << "indexed " << indexed;  // moved up by 0.25
        scene.area->Remove(model.Get());
    }
    device.OverrideCaps(caps);
}

// A material's pass states last only while its effect is begun: the state the
// caller had set on the device comes back at End.
TEST(Dx9Scene, CallersStateIsRestoredAfterTheMaterial)
{
    SScene scene;
    Gpu::CDevice& gpu = *scene.device.GetGpu();
    Gpu::SRenderState outside;
    outside.cull = Gpu::ECull::Cw;
    outside.blendEnable = true;
    outside.srcBlend = Gpu::EBlend::One;
    outside.destBlend = Gpu::EBlend::One;
    // The caller's state, set straight on the GPU device before drawing: clockwise culling and
    // additive blending.
    gpu.SetRenderState(outside);
    auto geometry = Quad(scene.device, -0.5f, -0.5f, 0.5f, 0.5f);
    auto material = Material(scene.device, "{1, 0, 0, 1}");  // its pass sets CullMode = None, ZEnable = false
    auto model = Model(geometry.Get(), material.Get());
    scene.area->Add(model.Get());
    scene.Draw();
    EXPECT_EQ(scene.Pixel(32, 32), kRed);
    // The pass's CullMode = None and ZEnable = false last only while the effect is begun, so the
    // state reads back equal to outside after the scene draw and after DrawQuadWith.
    EXPECT_TRUE(gpu.RenderState() == outside);
    auto quadMaterial = Material(scene.device, "{0, 1, 0, 1}");
    Dx9::DrawQuadWith(scene.device, quadMaterial.Get(), scene.camera.Get());
    EXPECT_TRUE(gpu.RenderState() == outside);
    // The default state is set back; PassesAfterTextAreNotBlended asserts it at its start.
    gpu.SetRenderState(Gpu::SRenderState());
}

// Text blends over what is there, then puts the state back: a half-transparent
// red drawn next replaces the pixels (text included) instead of blending.
TEST(Dx9Scene, PassesAfterTextAreNotBlended)
{
    SScene scene;
    Gpu::CDevice& gpu = *scene.device.GetGpu();
    ASSERT_TRUE(gpu.RenderState() == Gpu::SRenderState());
    // DrawText must return a value above zero and mark more than ten pixels.
    EXPECT_GT(scene.device.DrawText(0.25f, 0.75f, 0xFFFFFFFF, "%s", "WWW"), 0.0f);
    const std::vector<uint32_t> text = ReadTarget(scene.device);
    ASSERT_GT(std::count_if(text.begin(), text.end(), [](uint32_t p) { return p != kBlack; }), 10);
    EXPECT_TRUE(gpu.RenderState() == Gpu::SRenderState());
    auto geometry = Quad(scene.device, -1, -1, 1, 1);
    auto material = Material(scene.device, "{1, 0, 0, 0.5}");
    auto model = Model(geometry.Get(), material.Get());
    scene.area->Add(model.Get());
    scene.Draw();
    const std::vector<uint32_t> pixels = ReadTarget(scene.device);
    // With the alpha byte masked off, every pixel must be exactly red. Half-transparent red
    // blended over black or over the white text would give a different value, so drawing the text
    // left blending off.
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFF0000; }), 0);
}

TEST(Dx9Scene, DrawQuadWithAndWithoutCamera)
{
    // The vertex shader ignores WorldViewProjection, so without a camera the quad fills the
    // target. The parameter is read back after the camera draw below.
    const char* text = R"(
float4x4 WorldViewProjection;
float4 VS(float3 p : POSITION) : POSITION { return float4(2 * p.x - 1, 1 - 2 * p.y, 0, 1); }
float4 PS() : COLOR0 { return float4(0, 1, 0, 1); }
technique t { pass P0 { CullMode = None; ZEnable = false; VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    Dx9::CDxDevice& device = Device();
    auto material = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(device, static_cast<uint32_t>(std::strlen(text)), text));
    ASSERT_TRUE(material->GetEffect());
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kBlack);
    const uint32_t begins = Dx9::g_statEffectBegins, draws = Dx9::g_statDrawCalls;
    const uint32_t passes = Dx9::g_statPasses, triangles = Dx9::g_statTriangles;
    // One quad costs one effect begin, one draw, one pass and two triangles, and all 64 * 64
    // pixels turn green.
    Dx9::DrawQuadWith(device, material.Get(), nullptr);
    EXPECT_EQ(Dx9::g_statEffectBegins - begins, 1u);
    EXPECT_EQ(Dx9::g_statDrawCalls - draws, 1u);
    EXPECT_EQ(Dx9::g_statPasses - passes, 1u);
    EXPECT_EQ(Dx9::g_statTriangles - triangles, 2u);
    const std::vector<uint32_t> pixels = ReadTarget(device);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kGreen), 64 * 64);

    // With a camera its matrices land in the material's own parameters.
    SScene scene;
    Dx9::DrawQuadWith(scene.device, material.Get(), scene.camera.Get());
    Gpu::CEffect& effect = *material->GetEffect();
    D3DXMATRIX wvp, viewProjection;
    D3DXMatrixMultiply(&viewProjection, &scene.camera->GetView(), &scene.camera->GetProjection());
    ASSERT_TRUE(effect.GetMatrix(effect.GetParameterByName(0, "WorldViewProjection"), &wvp));
    // The camera's View x Projection lands bit for bit in the material's own WorldViewProjection,
    // which is not a shared parameter.
    EXPECT_EQ(std::memcmp(&wvp, &viewProjection, sizeof wvp), 0);
}

} // namespace

namespace {

// Counts the calls a skinned model makes and writes identity bones.
class CCountingSkin : public Gr::ISkinSource {
public:
    void WriteBoneMatrices(uint32_t, uint32_t boneCount, float* matrices) override
    {
        ++writes;
        for (uint32_t i = 0; i < boneCount; ++i)
            std::memcpy(matrices + i * 12, Gr::kIdentityTransform, sizeof Gr::kIdentityTransform);
    }
    void Prepare() override { ++prepares; }
    // Counters that the skinned test compares after each Draw.
    int writes = 0, prepares = 0;
};

TEST(Dx9Scene, SkinnedPartsAreSkinnedThroughTheMaterial)
{
    SScene scene;
    static const int32_t kPosition[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};
    // Three position-only vertices make one triangle. The second argument is 2 here, where Quad
    // passes 0.
    auto geometry = TRef<Gr::IGeometry>::Adopt(scene.device.CreateGeometry(kPosition, 2, 0));
    const float v[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    std::memcpy(geometry->LockVertices(3), v, sizeof v);
    geometry->UnlockVertices();
    // Prepending a two-matrix Bones array turns the colour effect into the skinning material.
    const std::string text = "float4x3 Bones[2];\n" + ColourEffect("{1, 0, 0, 1}", false);
    auto skinning = TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(scene.device, static_cast<uint32_t>(text.size()), text.data()));
    auto plain = Material(scene.device, "{1, 0, 0, 1}");
    CCountingSkin skin;
    Gr::IGeometry* g = geometry.Get();
    Gr::IMaterial* m = skinning.Get();
    auto model = TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(1, &g, &m, &skin, 0));
    scene.area->Add(model.Get());
    TestSupport::CLogRecorder log;
    // With the skinning material, one Draw calls Prepare and WriteBoneMatrices once each and logs
    // nothing.
    scene.Draw();
    EXPECT_EQ(skin.prepares, 1);
    EXPECT_EQ(skin.writes, 1);
    EXPECT_TRUE(log.Messages().empty());
    model->SetMaterial(plain.Get());
    // After the switch to a material without Bones, Prepare is still called but no bones are
    // written, and the unnamed material is reported.
    scene.Draw();
    EXPECT_EQ(skin.prepares, 2);
    EXPECT_EQ(skin.writes, 1);
    EXPECT_TRUE(log.Contains("Material '' used on skinned model but does not support skinning."));
}

} // namespace
