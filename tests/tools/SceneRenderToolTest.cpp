// showrunner-tool scene render on scene files made with the writer: an
// animated cube lands where a CPU projection of its corners says, a model lit
// from +x is brighter on its +x side, and a self-shadowed transfer darkens
// the shadowed side below what the unshadowed transfer gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Scene/SceneImage.h"
#include "Scene/SceneSample.h"
#include "Scene/SceneWriter.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace NScene;
using TestSupport::RunCommand;

// The render size passed to the tool with --size; Render and SFrame::At index the decoded pixels
// with these same numbers, so they must match the size the tool writes.
constexpr uint32_t kWidth = 160, kHeight = 120;
constexpr float kPi = 3.14159265f;

// The vertex shader applies World and then ViewProjection, and the pixel shader writes opaque
// white. Every covered pixel therefore has grey 255, and the cube test can find its box with a
// threshold of 128.
const char kUnlitEffect[] = R"(shared float4x3 World;
shared float4x4 ViewProjection;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), ViewProjection); }
float4 PS() : COLOR0 { return float4(1, 1, 1, 1); }
technique t { pass P0 { CullMode = None; ZEnable = true; ZWriteEnable = true;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Four transfer weights per vertex (two texture-coordinate sets) dotted with
// the per-channel basis constants prtb (red), prtc (green), prtd (blue).
const char kPrtEffect[] = R"(shared float4x3 World;
shared float4x4 ViewProjection;
float4 prta, prtb, prtc, prtd;
struct VsOut { float4 position : POSITION; float4 colour : COLOR0; };
VsOut VS(float3 p : POSITION, float3 n : NORMAL, float2 w01 : TEXCOORD0, float2 w23 : TEXCOORD1)
{
    VsOut o;
    o.position = mul(float4(mul(float4(p, 1), World), 1), ViewProjection);
    float4 w = float4(w01, w23);
    o.colour = float4(prta.x + dot(w, prtb), prta.y + dot(w, prtc), prta.z + dot(w, prtd), 1);
    return o;
}
float4 PS(float4 c : COLOR0) : COLOR0 { return c; }
technique t { pass P0 { CullMode = None; ZEnable = true; ZWriteEnable = true;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Appends each float's four bytes in host byte order, building a vertex buffer one attribute after
// another. For example, {1.0f, 2.0f} adds 8 bytes.
void PutFloats(std::vector<uint8_t>& out, std::initializer_list<float> values)
{
    for (float v : values) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        out.insert(out.end(), bytes, bytes + 4);
    }
}

// Keys and values are flat: each key takes values.size() / times.size() floats. Position tracks
// use 3 floats per key and rotation tracks 4 (a quaternion x, y, z, w), as in Track({0, 1}, {-2,
// 0.5f, 0, 2, -0.5f, -1}).
SceneTrackData Track(std::vector<float> times, std::vector<float> values)
{
    return SceneTrackData{std::move(times), std::move(values)};
}

// The corner number's bits pick the coordinates: bit 0 gives x, bit 1 gives y and bit 2 gives z.
// For example, corner 5 (binary 101) is (0.5, -0.5, 0.5). The test later rebuilds the same eight
// corners in the same way.
SceneMeshData CubeMesh()
{
    SceneMeshData mesh;
    for (int corner = 0; corner < 8; ++corner)
        PutFloats(mesh.vertices, {corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f});
    // Each run of six indices is one face made of two triangles. In order, the faces are z = -0.5,
    // z = +0.5, y = -0.5, y = +0.5, x = -0.5 and x = +0.5. Winding does not matter because the
    // effect sets CullMode = None.
    mesh.indices = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
    return mesh;
}

// Transfer weights of a diffuse vertex with normal n, order 2: the projection
// of visible(w) x max(n.w, 0) / pi onto the basis, by quadrature.
template <class Visible>
std::vector<float> Transfer(const float n[3], Visible visible)
{
    // The sum is kept in double because it adds up to 16200 small terms.
    std::vector<double> t(4, 0.0);
    // A 90 by 180 grid in theta and phi gives 16200 cells. Each cell is sampled once, at its
    // midpoint.
    const int rings = 90, segments = 180;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // The half-step offset keeps samples off the poles and the seam. Theta stays inside
            // (0, pi) and phi inside (0, 2pi).
            const float theta = (i + 0.5f) * kPi / rings, phi = (j + 0.5f) * 2 * kPi / segments;
            const D3DXVECTOR3 w{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const float cosine = n[0] * w.x + n[1] * w.y + n[2] * w.z;
            // A negative cosine is the max(n.w, 0) clamp. A blocked direction adds nothing, which
            // is how the shadowed sphere loses part of its transfer.
            if (cosine <= 0 || !visible(w))
                continue;
            float y[4];
            // Order 2 fills four coefficients: one for band 0 and three for band 1.
            D3DXSHEvalDirection(y, 2, &w);
            // sin(theta) dtheta dphi is the solid angle of the cell. Over the whole grid these
            // areas add up to about 4pi.
            const double area = std::sin(theta) * (kPi / rings) * (2 * kPi / segments);
            for (int k = 0; k < 4; ++k)
                t[k] += cosine / kPi * y[k] * area;
        }
    return {float(t[0]), float(t[1]), float(t[2]), float(t[3])};
}

// A unit sphere whose vertices carry their diffuse transfer weights; vertices
// on the +x side may be shadowed from directions near +x.
SceneMeshData PrtSphere(bool shadowed)
{
    // This layout matches kPrtEffect's inputs: a position, a normal, and two float2 sets read as
    // TEXCOORD0 and TEXCOORD1.
    SceneMeshData mesh;
    mesh.vertexFlags = SCENE_VF_POSITION | SCENE_VF_NORMAL | SceneTexCoordFlag(2);
    // The grid has 17 by 33 vertices. Column j = segments repeats j = 0, and each pole is repeated
    // in every column, so the triangles can index a plain grid.
    const int rings = 16, segments = 32;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float theta = i * kPi / rings, phi = j * 2 * kPi / segments;
            // On a unit sphere centred at the origin, the normal is also the position.
            const float n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            const std::vector<float> w = Transfer(n, [&](const D3DXVECTOR3& d) {
                // Only vertices whose normal has x above 0.2 lose light, and they lose it from
                // directions with x above 0.3. The left side of the screen (x below 0) keeps the
                // same transfer in both spheres.
                return !(shadowed && n[0] > 0.2f && d.x > 0.3f);
            });
            // Each vertex is 10 floats (40 bytes): the position, the same vector again as the
            // normal, then weights 0 and 1 as TEXCOORD0 and weights 2 and 3 as TEXCOORD1.
            PutFloats(mesh.vertices, {n[0], n[1], n[2], n[0], n[1], n[2], w[0], w[1], w[2], w[3]});
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // a and b are the same column in rings i and i + 1, and each quad becomes two
            // triangles. For example, i = 0, j = 0 gives a = 0 and b = 33, so the triangles are
            // (0, 33, 1) and (1, 33, 34).
            const uint32_t a = i * (segments + 1) + j, b = a + segments + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return mesh;
}

// Camera "Cam" at `position`, rotated by quaternion q, fov 0.9.
SceneNodeData Camera(std::vector<float> position, std::vector<float> q)
{
    SceneNodeData camera;
    camera.type = SCENE_NODE_CAMERA;
    camera.name = "Cam";
    // The clip range of 1 to 100 holds the cube at a depth of about 10 and the sphere at 5.
    camera.nearClip = 1.0f;
    camera.farClip = 100.0f;
    // The cube test projects with f = 1 / tan(0.45), so it treats this 0.9 as the full vertical
    // angle in radians.
    camera.fov = Track({0}, {0.9f});
    camera.position = Track({0}, std::move(position));
    camera.rotation = Track({0}, std::move(q));
    return camera;
}

// One decoded output frame, kWidth by kHeight pixels.
struct SFrame {
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, top row first
    // Row-major lookup; it relies on rgb holding exactly kWidth times kHeight pixels.
    uint32_t At(uint32_t x, uint32_t y) const { return rgb[y * kWidth + x]; }
    // The mean of the three channels, from 0 to 255. White 0xFFFFFF gives 255, and pure red
    // 0xFF0000 gives 85.
    static int Grey(uint32_t p) { return int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }
};

// A transfer record that hands the light's four coefficients to the four
// vertex weights of each channel: block 0 zero, block k + 1 picks coefficient k.
SceneTransferData PassThroughTransfer()
{
    // Order 2 with 4 basis vectors. There are 5 blocks (block 0 and one per basis vector), each
    // holding 3 channels of 4 coefficients, so 60 floats. Index (block * 3 + channel) * 4 +
    // coefficient.
    SceneTransferData transfer{2, 4, std::vector<float>(5 * 3 * 4, 0.0f)};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c)
            transfer.floats[(3 * (k + 1) + c) * 4 + k] = 1.0f;
    return transfer;
}

class SceneRenderTool : public testing::Test {
protected:
    // Both effect files are written beside every scene, whichever one its materials name. EXPECT
    // is used here rather than ASSERT because gtest's ASSERT macros need a void function.
    fs::path Write(const SceneData& scene, const char* name)
    {
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_TRUE(SceneWrite(scene, image, &error)) << error;
        TestSupport::WriteFile(m_dir / name, std::string(image.begin(), image.end()));
        TestSupport::WriteFile(m_dir / "unlit.fx", kUnlitEffect);
        TestSupport::WriteFile(m_dir / "prt.fx", kPrtEffect);
        return m_dir / name;
    }

    std::vector<SFrame> Render(const fs::path& file, std::vector<std::string> options)
    {
        // The output directory is named after the scene file's stem. Two renders in one test (open
        // and shadowed) therefore write their frames to different directories.
        const fs::path out = m_dir / ("out_" + file.stem().string());
        // Without leak checks: llvmpipe leaves unnamed blocks at exit.
        std::vector<std::string> argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
                                         TestSupport::BuiltProgram("showrunner-tool"), "scene", "render", file.string(),
                                         "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out",
                                         out.string()};
        // The caller's options, such as --times and --sh-dir, follow the fixed arguments.
        argv.insert(argv.end(), options.begin(), options.end());
        const auto result = RunCommand(argv);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        std::vector<SFrame> frames;
        // Frames are read as frame_000000.png, frame_000001.png and so on, stopping at the first
        // missing number. Callers then compare the count with the times they asked for.
        for (int i = 0;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", i);
            if (!fs::exists(out / name))
                break;
            const std::string bytes = TestSupport::ReadFile(out / name);
            CImgMem decoded, argb;
            EXPECT_TRUE(GrImageDecodeAny(bytes.data(), bytes.size(), decoded));
            // Converting to one known format lets the loop below read four bytes per pixel,
            // whatever format the PNG decoded to.
            EXPECT_TRUE(argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height()) &&
                        GrImageConvertTo(argb, decoded, GR_FMT_ARGB8888));
            SFrame frame;
            // The loops use kWidth and kHeight rather than the decoded size, so they rely on the
            // tool having kept to --size.
            for (uint32_t y = 0; y < kHeight; ++y) {
                const uint8_t* row = argb.Pixels() + y * argb.Pitch(0);
                for (uint32_t x = 0; x < kWidth; ++x)
                    frame.rgb.push_back(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16);
            }
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    // A unit sphere with a pass-through transfer record, seen from y = -5
    // looking along +y: screen right is +x, up is +z.
    fs::path Sphere(bool shadowed, const char* name)
    {
        SceneData scene;
        // Material 0 uses prt.fx, so the sphere's colour comes only from its weights and the prt
        // constants.
        scene.materials = {{"Prt", "prt.fx", {}}};
        scene.meshes = {PrtSphere(shadowed)};
        SceneNodeData sphere;
        sphere.type = SCENE_NODE_MODEL;
        sphere.name = "Sphere";
        sphere.meshes = {0};
        sphere.transfer = PassThroughTransfer();
        scene.root = SceneNodeData{};
        scene.root->name = "Root";
        // The camera rotation is a quarter turn about x. Together with the position (0, -5, 0),
        // this gives the view described above.
        scene.root->children = {Camera({0, -5, 0}, {0.70710678f, 0, 0, 0.70710678f}), sphere};
        return Write(scene, name);
    }

    TestSupport::TempDir m_dir;
};

// ---------------------------------------------------------------- animation

TEST_F(SceneRenderTool, AnimatedCubeLandsWhereItsCornersProject)
{
    SceneData scene;
    scene.materials = {{"White", "unlit.fx", {}}};
    scene.meshes = {CubeMesh()};
    SceneNodeData cube;
    cube.type = SCENE_NODE_MODEL;
    cube.name = "Cube";
    cube.meshes = {0};
    // Two keys of three floats each: (-2, 0.5, 0) at time 0 and (2, -0.5, -1) at time 1.
    cube.position = Track({0, 1}, {-2, 0.5f, 0, 2, -0.5f, -1});
    cube.rotation = Track({0, 1}, {0, 0, 0, 1, 0, 0, 0.38268343f, 0.92387953f});  // 0 to 45 degrees about z
    scene.root = SceneNodeData{};
    scene.root->name = "Root";
    // With the identity rotation, the camera at z = 10 looks down -z. This is why the projection
    // below uses depth = 10 - z.
    scene.root->children = {Camera({0, 0, 10}, {0, 0, 0, 1}), cube};
    const fs::path file = Write(scene, "cube.ds2");
    const std::vector<float> times = {0.0f, 0.5f, 1.0f};
    const auto frames = Render(file, {"--times", "0,0.5,1"});
    ASSERT_EQ(frames.size(), times.size());

    CSceneImage image;
    const std::string bytes = TestSupport::ReadFile(file);
    // The file is read back with the same sampler the player uses, so the expected box follows the
    // interpolated track rather than hand-computed values.
    ASSERT_TRUE(image.Install(std::vector<uint8_t>(bytes.begin(), bytes.end()), "cube.ds2"));
    // At time 0, the cube's centre (-2, 0.5, 0) projects to px = (2.070 / 1.333 * -0.2 + 1) * 80 ≈
    // 55.2 and py = (1 - 2.070 * 0.05) * 60 ≈ 53.8.
    const float f = 1.0f / std::tan(0.45f), aspect = float(kWidth) / kHeight;
    for (size_t t = 0; t < times.size(); ++t) {
        SCOPED_TRACE(times[t]);
        // Expected: the box around the projected corners, in pixels.
        float m[12];
        // m is 3 by 4 and row-major. Row r is m[4r] to m[4r + 3], with the translation in the last
        // column.
        SceneNodeTransform(image.FindNode("Cube"), times[t], m);
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (int corner = 0; corner < 8; ++corner) {
            const float p[3] = {corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
            float w[3];
            for (int r = 0; r < 3; ++r)
                w[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
            const float depth = 10.0f - w[2];
            // The normalised device x, from -1 to 1, is mapped to 0 to kWidth. y is flipped for py
            // because pixel rows run top to bottom.
            const float px = (f / aspect * w[0] / depth + 1) * 0.5f * kWidth;
            const float py = (1 - f * w[1] / depth) * 0.5f * kHeight;
            x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
        // Found: the box around the white pixels.
        int fx0 = kWidth, fx1 = -1, fy0 = kHeight, fy1 = -1;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (SFrame::Grey(frames[t].At(x, y)) > 128) {
                    fx0 = std::min(fx0, int(x)), fx1 = std::max(fx1, int(x));
                    fy0 = std::min(fy0, int(y)), fy1 = std::max(fy1, int(y));
                }
        ASSERT_GE(fx1, 0) << "nothing drawn";
        EXPECT_NEAR(fx0, x0, 1.5f);
        // fx1 + 1 is the right edge of the last white pixel, which is compared with a continuous
        // coordinate. The same applies to fy1 + 1. A tolerance of 1.5 pixels allows for
        // rasterisation rounding.
        EXPECT_NEAR(fx1 + 1, x1, 1.5f);
        EXPECT_NEAR(fy0, y0, 1.5f);
        EXPECT_NEAR(fy1 + 1, y1, 1.5f);
    }
}

// ---------------------------------------------------------------- lighting

struct SSides {
    // The mean grey of the left and right halves of the sphere.
    double left = 0, right = 0;
};

// Mean grey of the sphere's pixels left and right of its centre column.
SSides Sides(const SFrame& frame)
{
    double sum[2] = {0, 0};
    int count[2] = {0, 0};
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const int dx = int(x) - int(kWidth / 2);
            // A 11-column band around the centre (dx from -5 to 5) is skipped so that neither side
            // counts the terminator. Exactly zero pixels count as background, so a sphere pixel
            // that renders pure black is left out too.
            if (std::abs(dx) < 6 || frame.At(x, y) == 0)
                continue;
            // dx > 0 gives index 1, the right half (+x on screen for Sphere's camera).
            sum[dx > 0] += SFrame::Grey(frame.At(x, y));
            ++count[dx > 0];
        }
    // More than 100 pixels on each side shows that the sphere was actually drawn on both halves.
    EXPECT_GT(count[0], 100);
    EXPECT_GT(count[1], 100);
    // max(..., 1) keeps an empty side from dividing by zero. The expectations above have already
    // reported that case.
    return {sum[0] / std::max(count[0], 1), sum[1] / std::max(count[1], 1)};
}

TEST_F(SceneRenderTool, LightFromPlusXBrightensThePlusXSide)
{
    // The light direction +x is screen right with this camera.
    const auto frames = Render(Sphere(false, "sphere.ds2"), {"--times", "0", "--sh-dir", "1,0,0"});
    ASSERT_EQ(frames.size(), 1u);
    const SSides sides = Sides(frames[0]);
    // A margin of 60 grey levels, out of 255, between the lit side and the far side.
    EXPECT_GT(sides.right, sides.left + 60) << sides.left << " " << sides.right;
    // Without light the constants stay unset: the sphere is black.
    const auto dark = Render(Sphere(false, "dark.ds2"), {"--times", "0"});
    ASSERT_EQ(dark.size(), 1u);
    EXPECT_EQ(std::count_if(dark[0].rgb.begin(), dark[0].rgb.end(), [](uint32_t p) { return p != 0; }), 0);
}

TEST_F(SceneRenderTool, SelfShadowedSideIsDarkerThanUnshadowed)
{
    // Both spheres use the same light, and only the visibility rule in PrtSphere differs between
    // them.
    const auto open = Render(Sphere(false, "open.ds2"), {"--times", "0", "--sh-dir", "1,0,0"});
    const auto shadowed = Render(Sphere(true, "shadowed.ds2"), {"--times", "0", "--sh-dir", "1,0,0"});
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(shadowed.size(), 1u);
    const SSides a = Sides(open[0]), b = Sides(shadowed[0]);
    // Shadowing must cost the right side at least 30 grey levels.
    EXPECT_LT(b.right, a.right - 30) << a.right << " " << b.right;
    // Vertices on the left have normal x of 0 or less, so the shadow rule never touches them.
    EXPECT_NEAR(b.left, a.left, 2.0) << "the unshadowed side is the same";
}

// ---------------------------------------------------------------- usage

TEST_F(SceneRenderTool, UsageAndFailures)
{
    const std::string tool = TestSupport::BuiltProgram("showrunner-tool");
    EXPECT_EQ(RunCommand({tool, "scene", "render", "--help"}).exitCode, 0);
    // x.ds2 does not exist and no --times is given. The exit code is 2, not the 1 of an unreadable
    // file, so the arguments are refused before any file is read.
    EXPECT_EQ(RunCommand({tool, "scene", "render", "x.ds2", "--out", m_dir.Path().string()}).exitCode, 2);
    // The zero light direction is also refused as a usage error.
    EXPECT_EQ(RunCommand({tool, "scene", "render", "x.ds2", "--times", "0", "--sh-dir", "0,0,0", "--out", "o"}).exitCode,
              2);
    const auto missing = RunCommand({tool, "scene", "render", (m_dir / "none.ds2").string(), "--times", "0", "--out",
                                     (m_dir / "o").string()});
    // A missing scene file that passes the argument checks exits with 1 and the message below.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("showrunner-tool: scene render: cannot read"), std::string::npos) << missing.errors;
    SceneData scene;
    // A scene with only an empty root, so it has no camera that --camera could name.
    scene.root = SceneNodeData{};
    const fs::path file = Write(scene, "empty.ds2");
    const auto camera = RunCommand({tool, "scene", "render", file.string(), "--times", "0", "--camera", "Nope",
                                    "--out", (m_dir / "o").string()});
    EXPECT_EQ(camera.exitCode, 1);
    EXPECT_NE(camera.errors.find("has no camera named 'Nope'"), std::string::npos) << camera.errors;
}

} // namespace
