// showrunner-tool scene render on scenes the importer makes from OBJ files
// written here: a script adds a model and lights it with render.Sh (brighter
// on the light's side), a script's camera with the default clip distances
// sees what is in front of it, self-shadowed transfer is darker than the
// same geometry unshadowed, and the script's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::RunCommand;

constexpr uint32_t kWidth = 200, kHeight = 150;
constexpr double kPi = 3.14159265358979;

// ---------------------------------------------------------------- OBJ fixtures

struct SVertex {
    double p[3], n[3];
};
struct SPart {
    std::vector<SVertex> vertices;
    std::vector<uint32_t> triangles;  // three indices each, into vertices
};

SPart Sphere()
{
    SPart part;
    const int rings = 12, segments = 24;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const double theta = i * kPi / rings, phi = j * 2 * kPi / segments;
            const double n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            part.vertices.push_back({{n[0], n[1], n[2]}, {n[0], n[1], n[2]}});
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint32_t a = i * (segments + 1) + j, b = a + segments + 1;
            part.triangles.insert(part.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    return part;
}

// A square at x = 1.5 facing -x: it hides the sphere's +x side from light
// coming from +x when both are one model.
SPart Plate()
{
    SPart part;
    for (const auto& [y, z] : {std::pair{-1.5, -1.5}, {1.5, -1.5}, {1.5, 1.5}, {-1.5, 1.5}})
        part.vertices.push_back({{1.5, y, z}, {-1, 0, 0}});
    part.triangles = {0, 1, 2, 0, 2, 3};
    return part;
}

SPart Cube()
{
    SPart part;
    for (int c = 0; c < 8; ++c) {
        const double p[3] = {c & 1 ? 0.5 : -0.5, c & 2 ? 0.5 : -0.5, c & 4 ? 0.5 : -0.5};
        part.vertices.push_back({{p[0], p[1], p[2]}, {p[0], p[1], p[2]}});
    }
    part.triangles = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
    return part;
}

// OBJ text: one object (one model of the scene) per entry, made of its parts.
std::string Obj(const std::vector<std::pair<std::string, std::vector<SPart>>>& objects)
{
    std::ostringstream out;
    uint32_t base = 1;
    for (const auto& [name, parts] : objects) {
        out << "o " << name << "\n";
        for (const SPart& part : parts) {
            for (const SVertex& v : part.vertices)
                out << "v " << v.p[0] << ' ' << v.p[1] << ' ' << v.p[2] << "\nvn " << v.n[0] << ' ' << v.n[1] << ' '
                    << v.n[2] << "\n";
            for (size_t t = 0; t < part.triangles.size(); t += 3) {
                out << "f";
                for (int k = 0; k < 3; ++k)
                    out << ' ' << base + part.triangles[t + k] << "//" << base + part.triangles[t + k];
                out << "\n";
            }
            base += uint32_t(part.vertices.size());
        }
    }
    return out.str();
}

// ---------------------------------------------------------------- frames

struct SFrame {
    std::vector<int> grey;  // mean of R, G, B; top row first
    int At(uint32_t x, uint32_t y) const { return grey[y * kWidth + x]; }
};

class SceneRenderScript : public testing::Test {
protected:
    std::vector<std::string> Tool(std::vector<std::string> args) const
    {
        // Without leak checks: llvmpipe leaves unnamed blocks at exit.
        std::vector<std::string> argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0",
                                         TestSupport::BuiltProgram("showrunner-tool")};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // Imports OBJ text as NAME.ds2 (transfer of order 2 with 4 basis vectors when prt).
    fs::path Import(const std::string& obj, const std::string& name, bool prt)
    {
        TestSupport::WriteFile(m_dir / (name + ".obj"), obj);
        const fs::path out = m_dir / (name + ".ds2");
        std::vector<std::string> args = {"scene", "import", (m_dir / (name + ".obj")).string(), out.string()};
        if (prt)
            args.insert(args.end(), {"--prt", "2", "--basis", "4"});
        const auto result = RunCommand(Tool(args));
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        return out;
    }

    fs::path Script(const std::string& name, const std::string& text)
    {
        TestSupport::WriteFile(m_dir / name, text);
        return m_dir / name;
    }

    TestSupport::CommandResult Run(const fs::path& scene, std::vector<std::string> options, const std::string& out)
    {
        std::vector<std::string> args = {"scene", "render", scene.string(), "--times", "0", "--size",
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out",
                                         (m_dir / out).string()};
        args.insert(args.end(), options.begin(), options.end());
        return RunCommand(Tool(args));
    }

    SFrame Render(const fs::path& scene, std::vector<std::string> options, const std::string& out)
    {
        const auto result = Run(scene, std::move(options), out);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        const std::string bytes = TestSupport::ReadFile(m_dir / out / "frame_000000.png");
        CImgMem decoded, argb;
        SFrame frame;
        if (!GrImageDecodeAny(bytes.data(), bytes.size(), decoded) ||
            !argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height()) ||
            !GrImageConvertTo(argb, decoded, GR_FMT_ARGB8888)) {
            ADD_FAILURE() << "no frame in " << out;
            frame.grey.assign(kWidth * kHeight, 0);
            return frame;
        }
        for (uint32_t y = 0; y < kHeight; ++y) {
            const uint8_t* row = argb.Pixels() + y * argb.Pitch(0);
            for (uint32_t x = 0; x < kWidth; ++x)
                frame.grey.push_back((row[4 * x] + row[4 * x + 1] + row[4 * x + 2]) / 3);
        }
        return frame;
    }

    TestSupport::TempDir m_dir;
};

struct SBox {
    int x0 = kWidth, x1 = -1, y0 = kHeight, y1 = -1, count = 0;
};

// The box around the pixels brighter than `threshold`.
SBox Lit(const SFrame& frame, int threshold = 0)
{
    SBox box;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (frame.At(x, y) > threshold) {
                box.x0 = std::min(box.x0, int(x)), box.x1 = std::max(box.x1, int(x));
                box.y0 = std::min(box.y0, int(y)), box.y1 = std::max(box.y1, int(y));
                ++box.count;
            }
    return box;
}

// Mean grey of the lit pixels in columns [x0, x1).
double MeanLit(const SFrame& frame, int x0, int x1)
{
    double sum = 0;
    int count = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (int x = x0; x < x1; ++x)
            if (frame.At(x, y) > 0) {
                sum += frame.At(x, y);
                ++count;
            }
    return count ? sum / count : 0.0;
}

// ---------------------------------------------------------------- a script's model and light

const char kLightScript[] = R"(import render
import scene

def setup(resource, world):
    ball = scene.Model(world, "lit", resource.getNode("Ball"))
    ball.setPosition((3, 0, 0))
    light = render.Sh(2)
    light.addDirLight((1, 0, 0), (1, 1, 1))
    if LIGHT:
        light.apply(ball)
)";

TEST_F(SceneRenderScript, AddedModelLitFromPlusXIsBrighterOnItsPlusXSide)
{
    const fs::path ball = Import(Obj({{"Ball", {Sphere()}}}), "ball", true);
    // The file's ball at the origin stays unlit (black); the script's ball at
    // x = 3 lies right of the framing camera's centre (x = 1.5).
    const SFrame lit = Render(ball, {"--script", Script("lit.py", "LIGHT = True\n" + std::string(kLightScript)).string()},
                              "lit");
    const SBox box = Lit(lit);
    ASSERT_GT(box.count, 200) << "the script's model is not drawn lit";
    EXPECT_GT(box.x0, int(kWidth / 2)) << "lit pixels left of the centre";
    const int third = (box.x1 + 1 - box.x0) / 3;
    const double left = MeanLit(lit, box.x0, box.x0 + third), right = MeanLit(lit, box.x1 + 1 - third, box.x1 + 1);
    EXPECT_GT(right, left + 40) << left << " " << right;
    // The same scene without apply: nothing is lit.
    const SFrame dark = Render(ball, {"--script", Script("dark.py", "LIGHT = False\n" + std::string(kLightScript)).string()},
                               "dark");
    EXPECT_EQ(Lit(dark).count, 0);
}

// ---------------------------------------------------------------- a script's camera

// The camera the script returns, at (0, -10, 0) with a default lens (field
// of view 75, clip distances 0.1 and 10000), looking along +y at the cube or
// away from it.
TEST_F(SceneRenderScript, ReturnedCameraWithDefaultClipSeesTheCube)
{
    const fs::path cube = Import(Obj({{"Cube", {Cube()}}}), "cube", false);
    const char kCamera[] = R"(import scene

def setup(resource, world):
    eye = scene.Camera(world, "eye")
    eye.setPosition((0, -10, 0))
    eye.setRotation(ROTATION)
    return eye
)";
    const SFrame ahead = Render(
        cube, {"--script", Script("ahead.py", "ROTATION = (0.70710678, 0, 0, 0.70710678)\n" + std::string(kCamera)).string()},
        "ahead");
    const SBox box = Lit(ahead);
    ASSERT_GT(box.count, 100) << "the cube in front of the camera was not drawn";
    EXPECT_NEAR((box.x0 + box.x1 + 1) / 2.0, kWidth / 2.0, 2.0);
    EXPECT_NEAR((box.y0 + box.y1 + 1) / 2.0, kHeight / 2.0, 2.0);
    const SFrame away = Render(
        cube, {"--script", Script("away.py", "ROTATION = (-0.70710678, 0, 0, 0.70710678)\n" + std::string(kCamera)).string()},
        "away");
    EXPECT_EQ(Lit(away).count, 0);
}

// ---------------------------------------------------------------- self-shadowing

// The same sphere and plate, once as two models (the plate shadows nothing)
// and once as one (the importer's ray casting shadows the sphere's +x side):
// lit from +x, the shadowed frame is nowhere brighter and much darker overall.
TEST_F(SceneRenderScript, SelfShadowedTransferIsDarkerThanUnshadowed)
{
    const fs::path open = Import(Obj({{"Ball", {Sphere()}}, {"Wall", {Plate()}}}), "open", true);
    const fs::path shadowed = Import(Obj({{"Ball", {Sphere(), Plate()}}}), "shadowed", true);
    const SFrame a = Render(open, {"--sh-dir", "1,0,0"}, "open");
    const SFrame b = Render(shadowed, {"--sh-dir", "1,0,0"}, "shadowed");
    double sumOpen = 0, sumShadowed = 0;
    int brighter = 0;
    for (size_t i = 0; i < a.grey.size(); ++i) {
        sumOpen += a.grey[i];
        sumShadowed += b.grey[i];
        brighter += b.grey[i] > a.grey[i] + 2;
    }
    EXPECT_GT(sumOpen, 5000);
    EXPECT_EQ(brighter, 0);
    EXPECT_LT(sumShadowed, 0.7 * sumOpen) << sumOpen << " " << sumShadowed;
}

// ---------------------------------------------------------------- failures

TEST_F(SceneRenderScript, ScriptFailuresExitWithOneLine)
{
    const fs::path cube = Import(Obj({{"Cube", {Cube()}}}), "cube", false);
    const struct {
        const char* name;
        const char* text;  // null: no such file
        const char* message;
    } cases[] = {
        {"nosetup.py", "x = 1\n", "defines no setup(resource, world)"},
        {"raises.py", "def setup(resource, world):\n    raise ValueError('boom')\n", "setup of '"},
        {"wrong.py", "def setup(resource, world):\n    return 3\n", "setup returned 'int', neither None nor a scene.Camera"},
        {"syntax.py", "def setup(:\n", "failed"},
        {"missing.py", nullptr, "cannot read the script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = c.text ? Script(c.name, c.text) : m_dir / c.name;
        const auto result = Run(cube, {"--script", script.string()}, std::string("out_") + c.name);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find(std::string("showrunner-tool: scene render: ")), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
    const auto raised = Run(cube, {"--script", (m_dir / "raises.py").string()}, "out_again");
    EXPECT_NE(raised.errors.find("ValueError: boom"), std::string::npos) << "the traceback is shown";
    const auto help = RunCommand(Tool({"scene", "render", "--help"}));
    EXPECT_NE(help.output.find("def setup(resource, world)"), std::string::npos);
}

} // namespace
