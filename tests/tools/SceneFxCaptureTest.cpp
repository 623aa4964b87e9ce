// The per-node demos of demos/sample/fx captured by showrunner-tool: each scene
// effect, built by its script from the scene files in demos/sample/fx, draws
// where a CPU projection of its path puts it (the S-shaped path runs from
// x = -600 to x = 600 through the origin, seen by the camera record "Eye"),
// grows or moves with time as its script asks, and the water seen from above
// changes between two times under an unchanged sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

constexpr int kWidth = 160, kHeight = 120;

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

std::vector<SFrame> CaptureNode(const std::string& node, const std::string& times)
{
    TestSupport::TempDir out;
    const fs::path demo = TestSupport::SourceDir() / "demos" / "sample" / "fx" / (node + ".xml");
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

} // namespace
