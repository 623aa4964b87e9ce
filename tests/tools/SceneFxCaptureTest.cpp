// The per-node demos of demos/sample/fx captured by showrunner-tool: each scene
// effect, built by its script from the scene files in demos/sample/fx, draws
// where a CPU projection of its path puts it (the S-shaped path runs from
// x = -600 to x = 600 through the origin, seen by the camera record "Eye"),
// grows or moves with time as its script asks, and the water seen from above
// changes between two times under an unchanged sky, its near chunks hiding
// the far ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

constexpr int kWidth = 160, kHeight = 120;

fs::path NodesDir()
{
    return TestSupport::SourceDir() / "demos" / "sample" / "fx";
}

// Screen column of the scene point (x, 0, 0) seen by "Eye": at (0, -1300,
// 1000) looking at the origin, vertical field of view 0.9, aspect 4:3.
double ColumnOfPathX(double x)
{
    const double distance = std::hypot(1300.0, 1000.0);
    const double halfWidth = std::tan(0.45) * (4.0 / 3.0);
    return kWidth / 2.0 * (1.0 + x / (distance * halfWidth));
}

// What differs from the background (the top-left pixel) by more than 40 in a channel.
struct SDrawn {
    int count = 0;
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    double meanX = 0;
};

SDrawn Drawn(const SFrame& frame)
{
    const SRgb background = frame.At(0, 0);
    SDrawn d;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const SRgb c = frame.At(x, y);
            if (std::max({std::abs(c.r - background.r), std::abs(c.g - background.g), std::abs(c.b - background.b)}) <= 40)
                continue;
            ++d.count;
            d.left = std::min(d.left, int(x));
            d.right = std::max(d.right, int(x));
            d.top = std::min(d.top, int(y));
            d.bottom = std::max(d.bottom, int(y));
            d.meanX += x;
        }
    if (d.count)
        d.meanX /= d.count;
    return d;
}

std::vector<SFrame> CaptureDemo(const fs::path& demo, const std::string& times)
{
    TestSupport::TempDir out;
    const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const TestSupport::CommandResult run =
        Capture({demo.string(), "--times", times, "--size", size, "--out", out.Path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("error"), std::string::npos) << run.errors;  // every effect and material loaded
    std::vector<SFrame> frames;
    for (int i = 0; fs::exists(out / FrameName(i)); ++i)
        frames.push_back(ReadFrame(out / FrameName(i)));
    return frames;
}

std::vector<SFrame> CaptureNode(const std::string& node, const std::string& times)
{
    return CaptureDemo(NodesDir() / (node + ".xml"), times);
}

TEST(SceneFxCapture, SplineGrowDrawsItsPathUpToTheGrowth)
{
    const std::vector<SFrame> frames = CaptureNode("splinegrow", "1,10");
    ASSERT_EQ(frames.size(), 2u);
    const SDrawn early = Drawn(frames[0]), grown = Drawn(frames[1]);
    ASSERT_GT(early.count, 0);
    // At a fifth of its growth the tube has not passed the path's first turn.
    EXPECT_LE(early.right, ColumnOfPathX(-200.0));
    // Fully grown it reaches both ends of the path, in the middle rows.
    EXPECT_NEAR(grown.left, ColumnOfPathX(-600.0), 4.0);
    EXPECT_NEAR(grown.right, ColumnOfPathX(600.0), 4.0);
    EXPECT_GT(grown.top, kHeight / 4);
    EXPECT_LT(grown.bottom, kHeight * 3 / 4);
}

TEST(SceneFxCapture, PathDeformMovesTheStripAlongThePath)
{
    const std::vector<SFrame> frames = CaptureNode("pathdeform", "0.5,4.5");
    ASSERT_EQ(frames.size(), 2u);
    const SDrawn start = Drawn(frames[0]), end = Drawn(frames[1]);
    ASSERT_GT(start.count, 0);
    ASSERT_GT(end.count, 0);
    // Curve position 0.1, then 0.9: the strip is near the start, then near the end.
    EXPECT_LT(start.meanX, ColumnOfPathX(-200.0));
    EXPECT_GT(end.meanX, ColumnOfPathX(200.0));
}

TEST(SceneFxCapture, ParticleFlowRunsFromTheStartOfItsPath)
{
    const std::vector<SFrame> frames = CaptureNode("particleflow", "1,4");
    ASSERT_EQ(frames.size(), 2u);
    const SDrawn early = Drawn(frames[0]), later = Drawn(frames[1]);
    ASSERT_GT(early.count, 0);
    // Particles run the path in 8 time units: after 1 the stream is still on
    // its first part (with its sideways spread of up to 100 units)...
    EXPECT_GE(early.left, ColumnOfPathX(-700.0));
    EXPECT_LE(early.right, ColumnOfPathX(-200.0));
    // ...after 4 it reaches about the middle (x = 0, and the spread) and holds more particles.
    EXPECT_GT(later.right, ColumnOfPathX(-200.0));
    EXPECT_LE(later.right, ColumnOfPathX(300.0));
    EXPECT_GT(later.count, early.count);
}

TEST(SceneFxCapture, ParticleFieldSurroundsTheEye)
{
    const std::vector<SFrame> frames = CaptureNode("particlefield", "1");
    ASSERT_EQ(frames.size(), 1u);
    // Sprites in every quarter of the frame.
    for (int quarter = 0; quarter < 4; ++quarter) {
        SFrame part;
        part.width = kWidth / 2;
        part.height = kHeight / 2;
        for (int y = 0; y < kHeight / 2; ++y)
            for (int x = 0; x < kWidth / 2; ++x)
                part.argb.push_back(frames[0].argb[(y + (quarter / 2) * kHeight / 2) * kWidth + x + (quarter % 2) * kWidth / 2]);
        part.argb[0] = frames[0].argb[0];  // the background to compare with
        EXPECT_GT(Drawn(part).count, 20) << "quarter " << quarter;
    }
}

TEST(SceneFxCapture, WaterSeenFromAboveChangesWithTime)
{
    const std::vector<SFrame> frames = CaptureNode("water", "1,4");
    ASSERT_EQ(frames.size(), 2u);
    const SDrawn first = Drawn(frames[0]);
    // The sea fills the frame below the horizon; the sky above it is the clear colour.
    EXPECT_GT(first.count, kWidth * kHeight / 2);
    EXPECT_GT(first.top, 5);
    EXPECT_EQ(first.bottom, kHeight - 1);
    double sea = 0, sky = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const SRgb a = frames[0].At(x, y), b = frames[1].At(x, y);
            const int difference = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            (y < 5 ? sky : sea) += difference;
        }
    EXPECT_EQ(sky, 0.0);
    EXPECT_GT(sea / ((kHeight - 5) * kWidth), 10.0);  // mean change per pixel, summed over channels
}

// The water drawn with a material that shows, as grey, how far each pixel's
// surface lies from the camera across the sea (choppiness off, so the sea is
// a height field). Seen from above, each ray nearer the horizon meets the sea
// no nearer than the ray below it, so going up a column the grey never
// darkens: a far chunk drawn over a near one shows as a step back. High
// waves in many small chunks seen from the lower camera make crests hide
// the chunks behind them (drawn without depth testing, 45 such pixels).
const char kDistanceAsGrey[] = R"(
shared float3 CameraPosition;
shared float4x3 World;
shared float4x4 WorldViewProjection;
texture2D base;
float reach = 6000.0;
struct VsOut { float4 position : POSITION; float3 toEye : TEXCOORD0; };
VsOut DistanceVS(float4 position : POSITION)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    o.toEye = CameraPosition - mul(position, World);
    return o;
}
float4 DistancePS(float3 toEye : TEXCOORD0) : COLOR0
{
    float d = saturate(length(toEye.xy) / reach);
    return float4(d, d, d, 1.0);
}
technique regular
{
    pass P0
    {
        CullMode = None;
        VertexShader = compile vs_2_0 DistanceVS();
        PixelShader = compile ps_2_0 DistancePS();
    }
}
)";

TEST(SceneFxCapture, NearWaterChunksHideFarOnes)
{
    TestSupport::TempDir demo;
    for (const char* name : {"water.xml", "water.ds2"})
        fs::copy_file(NodesDir() / name, demo / name);
    std::string script = TestSupport::ReadFile(NodesDir() / "nodes.py");
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"camera_record = \"High\"", "camera_record = \"Eye\""},
        {"water.setChoppiness(0.5)", "water.setChoppiness(0.0); water.setChunkRadius(5); water.setAmplitude(4.0); "
                                     "water.setScale(1000.0)"}};
    for (const auto& [from, to] : edits) {
        ASSERT_NE(script.find(from), std::string::npos) << from;
        script.replace(script.find(from), from.size(), to);
    }
    TestSupport::WriteFile(demo / "nodes.py", script);
    TestSupport::WriteFile(demo / "water.fx", kDistanceAsGrey);

    const std::vector<SFrame> frames = CaptureDemo(demo / "water.xml", "1,4");
    ASSERT_EQ(frames.size(), 2u);
    for (const SFrame& frame : frames) {
        int seaRows = 0, steps = 0;
        for (int x = 0; x < kWidth; ++x) {
            int below = -1;  // the grey of the pixel below, -1 before the first sea pixel
            for (int y = kHeight - 1; y >= 0; --y) {
                const SRgb c = frame.At(x, y);
                if (c.r != c.g || c.g != c.b)
                    break;  // the sky (its clear colour is not grey)
                if (x == 0)
                    ++seaRows;
                if (below >= 0 && c.r + 2 < below)
                    ++steps;
                below = c.r;
            }
        }
        // The sea fills most of the frame and is seen nearest at the bottom.
        EXPECT_GT(seaRows, kHeight / 2);
        EXPECT_LT(frame.At(kWidth / 2, kHeight - 1).r, frame.At(kWidth / 2, kHeight / 2).r);
        EXPECT_EQ(steps, 0) << "pixels whose surface lies farther than the one above them";
    }
}

} // namespace
