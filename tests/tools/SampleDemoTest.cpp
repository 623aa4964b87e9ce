// The sample demo end to end: a frame from the middle of each part listed in
// its README, captured from the built package, shows what that part is about:
// not black, not the grey the frame starts from, and the part's own top layer
// recognisable. Also the reader of that parts table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "CaptureSupport.h"
#include "SampleParts.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// ---------------------------------------------------------------- parts table

TEST(SampleParts, ReadsRowsOfThePartsTableOnly)
{
    const std::string readme = "# Demo\n\n| a | 0 - 1 | x | not in the section |\n\n## Parts\n\ntext\n\n"
                               "| Part | Time range (s) | Layers | What |\n|---|---|---|---|\n"
                               "| intro | 0 - 8 | colorClear, title | the title |\n"
                               "| main | 8 - 20.5 | colorClear | curves |\n\n## Other\n| b | 1 - 2 | y | z |\n";
    std::string error;
    const auto parts = SampleParts::ReadParts(readme, &error);
    ASSERT_EQ(parts.size(), 2u) << error;
    EXPECT_EQ(parts[0].name, "intro");
    EXPECT_EQ(parts[0].start, 0.0f);
    EXPECT_EQ(parts[0].end, 8.0f);
    EXPECT_EQ(parts[0].layers, (std::vector<std::string>{"colorClear", "title"}));
    EXPECT_EQ(parts[1].end, 20.5f);
}

TEST(SampleParts, BrokenRangesAndMissingTablesAreReported)
{
    const struct {
        const char* readme;
        const char* error;
    } cases[] = {
        {"## Parts\n| a | 8 - 4 | x | y |\n", "part 'a': time range '8 - 4' does not read as 'A - B'"},
        {"## Parts\n| a | 0 to 4 | x | y |\n", "part 'a': time range '0 to 4' does not read as 'A - B'"},
        {"## Parts\n| a | 0 - 4s | x | y |\n", "part 'a': time range '0 - 4s' does not read as 'A - B'"},
        {"# Nothing here\n", "no rows in the '## Parts' table"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_TRUE(SampleParts::ReadParts(c.readme, &error).empty()) << c.readme;
        EXPECT_EQ(error, c.error);
    }
}

// ---------------------------------------------------------------- frames

// A 16:9 frame on a display taken as 4:3 (capture's default), so the 16:9
// picture fills it.
constexpr int kWidth = 320, kHeight = 180;

int Spread(const SRgb& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

double Fraction(const SFrame& frame, const std::function<bool(const SRgb&)>& test)
{
    int count = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
            count += test(frame.At(x, y));
    return double(count) / (frame.width * frame.height);
}

bool Uniform(const SFrame& frame)
{
    const SRgb first = frame.At(0, 0);
    return Fraction(frame, [&](const SRgb& c) {
               return std::abs(c.r - first.r) <= 1 && std::abs(c.g - first.g) <= 1 && std::abs(c.b - first.b) <= 1;
           }) == 1.0;
}

using Check = std::function<testing::AssertionResult(const SFrame&)>;

testing::AssertionResult Fails(const std::string& what, const SRgb& seen)
{
    return testing::AssertionFailure() << what << " (pixel " << seen << ")";
}

// What each part shows, as seen in its middle frame. Every part in the README
// needs a row here; the layer named is the one checked to be on top.
const std::map<std::string, Check>& PartChecks()
{
    static const std::map<std::string, Check> checks = {
        // Our white lettering (title) over the dark blue sky (colorClear).
        {"title",
         [](const SFrame& f) {
             if (!(f.At(4, 4).b > f.At(4, 4).r + 20))
                 return Fails("the sky is not blue", f.At(4, 4));
             const double letters = Fraction(f, [](const SRgb& c) { return std::min({c.r, c.g, c.b}) >= 220; });
             if (letters < 0.005)
                 return testing::AssertionFailure() << "no white title letters: " << letters;
             return testing::AssertionSuccess();
         }},
        // One colour over the whole frame; blue from the step curve (70 from 12 s
        // to 16 s), green from the linear one (0 at 8 s to 120 at 20 s: 60 at 14 s).
        {"dawn",
         [](const SFrame& f) {
             const SRgb c = f.At(kWidth / 2, kHeight / 2);
             if (!Uniform(f))
                 return Fails("the colour clear is not uniform", c);
             if (c.b != 70 || c.g < 58 || c.g > 62)
                 return Fails("not the curves' colour (green about 60, blue 70)", c);
             return testing::AssertionSuccess();
         }},
        // One colour; red is a key of 40 plus the spectrum, never below 40.
        {"pulse",
         [](const SFrame& f) {
             const SRgb c = f.At(kWidth / 2, kHeight / 2);
             if (!Uniform(f) || c.r < 40)
                 return Fails("not a uniform clear with red of at least 40", c);
             return testing::AssertionSuccess();
         }},
        // The clip tile (white-tinted grey pattern) on top left of the centre,
        // where the plane keeps it at 40 s (turned by 180 degrees: x <= 0 kept);
        // coloured tiles around it.
        {"tiles",
         [](const SFrame& f) {
             const SRgb c = f.At(kWidth * 2 / 5, kHeight / 2);
             if (Spread(c) > 40 || std::max({c.r, c.g, c.b}) < 60)
                 return Fails("the clipped grey tile is not on top left of the centre", c);
             const double coloured = Fraction(f, [](const SRgb& p) { return Spread(p) > 80; });
             if (coloured < 0.02)
                 return testing::AssertionFailure() << "too few coloured tiles: " << coloured;
             return testing::AssertionSuccess();
         }},
        // Bright additive lights over a blue sky.
        {"lights",
         [](const SFrame& f) {
             if (!(f.At(4, 4).b > f.At(4, 4).r + 20))
                 return Fails("the sky is not blue", f.At(4, 4));
             const double bright = Fraction(f, [](const SRgb& p) { return std::max({p.r, p.g, p.b}) >= 200; });
             if (bright < 0.003)
                 return testing::AssertionFailure() << "no bright lights: " << bright;
             return testing::AssertionSuccess();
         }},
        // The inset's white frame (ripple, drawn last) at the top right; inside
        // it the picture again, not white.
        {"ripple",
         [](const SFrame& f) {
             const SRgb border = f.At(kWidth * 81 / 100, kHeight * 3 / 100);
             if (std::min({border.r, border.g, border.b}) < 240)
                 return Fails("no white inset frame at the top right", border);
             const SRgb inside = f.At(kWidth * 81 / 100, kHeight * 20 / 100);
             if (std::min({inside.r, inside.g, inside.b}) >= 240)
                 return Fails("the inset is empty", inside);
             return testing::AssertionSuccess();
         }},
        // The hall (flight, a scene over the sky's colour clear): the gold
        // statue somewhere in the picture, the floor below the sky. At 88 s the
        // camera looks at the statue past a pillar of the ring: the pillar, in
        // front, hides the statue's middle (x 148 to 172, y 72 to 96 of the
        // frame) in its own flat blue-grey.
        {"flight",
         [](const SFrame& f) {
             const double gold = Fraction(f, [](const SRgb& p) { return p.r > 120 && p.r > p.g + 20 && p.g > p.b + 40; });
             if (gold < 0.002)
                 return testing::AssertionFailure() << "no gold statue: " << gold;
             const SRgb sky = f.At(4, 4), floor = f.At(kWidth / 2, kHeight - 4);
             if (std::abs(sky.r - floor.r) + std::abs(sky.g - floor.g) + std::abs(sky.b - floor.b) < 60)
                 return Fails("no floor under the sky", floor);
             const SRgb pillar = f.At(160, 84);
             if (!(pillar.b > pillar.r + 30))
                 return Fails("the near pillar does not hide the statue", pillar);
             for (uint32_t y = 72; y <= 96; ++y)
                 for (uint32_t x = 148; x <= 172; ++x)
                     if (!(f.At(x, y) == pillar))
                         return Fails("the statue shows through the near pillar at " + std::to_string(x) + ", " +
                                          std::to_string(y),
                                      f.At(x, y));
             return testing::AssertionSuccess();
         }},
        // The crown (relic) lit by the spherical-harmonic light: bright warm
        // faces and shaded ones (the cones' sides turned from the light) over
        // the dark clear colour.
        {"relic",
         [](const SFrame& f) {
             const double lit = Fraction(f, [](const SRgb& p) { return p.r > 180 && p.r > p.b + 40; });
             const double shaded = Fraction(f, [](const SRgb& p) { return p.r > 100 && p.r < 220 && p.r > p.b + 15; });
             if (lit < 0.01 || shaded < 0.002)
                 return testing::AssertionFailure() << "no lit crown: lit " << lit << ", shaded " << shaded;
             if (std::max({f.At(4, 4).r, f.At(4, 4).g, f.At(4, 4).b}) > 100)
                 return Fails("the background is not the dark clear colour", f.At(4, 4));
             return testing::AssertionSuccess();
         }},
        // The sea (ocean) fills the lower part in blues, unlike the sky's clear
        // colour; its wave normals show in the inset it draws last at the top left.
        {"ocean",
         [](const SFrame& f) {
             const SRgb sky = f.At(kWidth - 4, 4);
             int sea = 0, count = 0;
             for (uint32_t y = kHeight * 2 / 3; y < uint32_t(kHeight); ++y)
                 for (uint32_t x = 0; x < uint32_t(kWidth); ++x, ++count) {
                     const SRgb p = f.At(x, y);
                     sea += p.b > p.r + 20 && std::abs(p.r - sky.r) + std::abs(p.g - sky.g) + std::abs(p.b - sky.b) > 40;
                 }
             if (sea < count * 8 / 10)
                 return testing::AssertionFailure() << "no sea below the sky: " << sea << " of " << count;
             const SRgb inset = f.At(29, 58);
             if (std::abs(inset.r - sky.r) + std::abs(inset.g - sky.g) + std::abs(inset.b - sky.b) < 60)
                 return Fails("no normal-map inset over the sky", inset);
             return testing::AssertionSuccess();
         }},
        // Warm additive sparks (sparks) over the dark night clear.
        {"sparks",
         [](const SFrame& f) {
             const double sparks = Fraction(f, [](const SRgb& p) { return std::max({p.r, p.g, p.b}) > 60 && p.r > p.b; });
             if (sparks < 0.01)
                 return testing::AssertionFailure() << "no sparks: " << sparks;
             if (std::max({f.At(2, 2).r, f.At(2, 2).g, f.At(2, 2).b}) > 40)
                 return Fails("the night is not dark", f.At(2, 2));
             return testing::AssertionSuccess();
         }},
        // The green tendrils (spline grow) and the orange band (path deform).
        {"ribbons",
         [](const SFrame& f) {
             const double green = Fraction(f, [](const SRgb& p) { return p.g > p.r + 30 && p.g > p.b + 20; });
             const double orange = Fraction(f, [](const SRgb& p) { return p.r > p.g + 30 && p.g > p.b + 10; });
             if (green < 0.005 || orange < 0.001)
                 return testing::AssertionFailure() << "tendrils " << green << ", band " << orange;
             return testing::AssertionSuccess();
         }},
        // The grade (final tint) makes everything warm and pale: the blue-violet
        // sky of the colour clear below it turns more red than blue.
        {"dusk",
         [](const SFrame& f) {
             const double warm = Fraction(f, [](const SRgb& p) { return p.r >= p.b; });
             const double pale = Fraction(f, [](const SRgb& p) { return Spread(p) < 110; });
             if (warm < 0.9 || pale < 0.9)
                 return testing::AssertionFailure() << "not graded warm and pale: warm " << warm << ", pale " << pale;
             return testing::AssertionSuccess();
         }},
    };
    return checks;
}

// The launch window of the sample's package: the demo's name as its title
// (not checked here: text) and the splash picture, whose setting sun is drawn
// in one flat orange.
TEST(SampleDemo, LaunchWindowShowsTheSplashFromThePackage)
{
    ASSERT_TRUE(fs::exists(SampleParts::PackagePath())) << "build the target 'sample' first";
    const auto list = RunTool({"pack", "list", SampleParts::PackagePath().string()});
    ASSERT_EQ(list.exitCode, 0) << list.errors;
    EXPECT_NE(list.output.find("\tsplash.tga\n"), std::string::npos) << list.output;
    TestSupport::TempDir temp;
    const auto window = RunTool({"launch-window", "--package", SampleParts::PackagePath().string(), "--modes",
                                 "1024x768x32", "--out", (temp / "window.png").string()});
    ASSERT_EQ(window.exitCode, 0) << window.errors;
    const SFrame frame = ReadFrame(temp / "window.png");
    const double sun = Fraction(frame, [](const SRgb& c) { return c == SRgb{255, 170, 60}; });
    EXPECT_GT(sun * frame.width * frame.height, 2000) << "no splash sun in the launch window";
}

TEST(SampleDemo, EachPartShowsWhatItIsAbout)
{
    std::string error;
    const auto parts = SampleParts::ReadParts(TestSupport::ReadFile(SampleParts::ReadmePath()), &error);
    ASSERT_FALSE(parts.empty()) << error;
    ASSERT_TRUE(fs::exists(SampleParts::PackagePath())) << "build the target 'sample' first";

    // Three frames, 1/30 s apart, ending in the middle of each part: effects
    // that keep the last frame (trails) see one as in playback.
    std::string times;
    for (const auto& part : parts) {
        const float middle = (part.start + part.end) / 2.0f;
        for (int back = 2; back >= 0; --back) {
            char time[32];
            std::snprintf(time, sizeof time, "%.4f", middle - back / 30.0f);
            times += (times.empty() ? "" : ",") + std::string(time);
        }
    }
    TestSupport::TempDir temp;
    const auto run = Capture({SampleParts::PackagePath().string(), "--times", times, "--size",
                              std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out",
                              (temp / "frames").string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("part " + parts[i].name);
        const SFrame frame = ReadFrame(temp / "frames" / FrameName(int(3 * i + 2)));
        ASSERT_EQ(frame.width, uint32_t(kWidth));
        const double black = Fraction(frame, [](const SRgb& c) { return std::max({c.r, c.g, c.b}) < 8; });
        EXPECT_LT(black, 0.5) << "mostly black";
        const double grey = Fraction(frame, [](const SRgb& c) {
            return std::abs(c.r - 128) <= 2 && std::abs(c.g - 128) <= 2 && std::abs(c.b - 128) <= 2;
        });
        EXPECT_LT(grey, 0.05) << "the grey the frame starts from shows";
        const auto check = PartChecks().find(parts[i].name);
        ASSERT_NE(check, PartChecks().end()) << "no check for this part of the README";
        EXPECT_TRUE(check->second(frame)) << "top layer " << parts[i].layers.back();
    }
}

} // namespace
