// Script effects in captured frames: drawQuad squares where a CPU projection
// of their corners puts them (rotation included), render.clear's bytes, the
// viewport in script coordinates, material textures from a file, an image
// resource and a post surface; script errors that leave the demo playing;
// and showrunner-tool script run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "Img/ImgMem.h"
#include "Img/ImgWrite.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// The 128x96 capture size has a width-to-height ratio of exactly 4:3, which matches kAspect and
// the aspectRatio='4:3' that WriteDemo puts in every demo; because of this one world unit spans
// the same number of pixels on both axes.
constexpr int kWidth = 128, kHeight = 96;
constexpr double kAspect = 4.0 / 3.0;

void WritePng(const fs::path& path, uint8_t r, uint8_t g, uint8_t b)
{
    // Each file is an opaque 8x8 image of a single colour, so any texel the sampler picks gives
    // the exact colour the texture tests expect.
    CImgMem image;
    ASSERT_TRUE(image.Create(GR_FMT_XRGB8888, 8, 8));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // Rows are addressed through Pitch(0) and not 4 * 8, because a row may hold more bytes
            // than its pixels need; the store below puts the bytes in blue, green, red, alpha
            // order.
            uint8_t* p = image.Pixels() + y * image.Pitch(0) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 0xFF;
        }
    ASSERT_TRUE(GrImageWriteFile(path.string(), image));
}

// A quad exactly as the script passes it to drawQuad: centre in script coordinates, half extents
// (InsideDistance compares them with the distance from the centre), angle in degrees, and the
// colour the frame is expected to show.
struct SQuad {
    double x, y, scaleX, scaleY, angle;
    SRgb colour;
    const char* tint;  // the setConstant value that gives the colour
};

class ScriptCapture : public testing::Test {
protected:
    // A loose demo: script.xml with the given resources and timeline, effects.py with the text.
    fs::path WriteDemo(const std::string& resources, const std::string& timeline, const std::string& script)
    {
        // tint.fx is rewritten with each demo, so scripts can name it by its full path even when
        // script.xml lists no material resource; resource id 0 is always effects.py.
        WriteFile(m_temp / "effects.py", script);
        WriteFile(m_temp / "tint.fx", kTintMaterial);
        WriteFile(m_temp / "script.xml", "<script><config name='s' aspectRatio='4:3'/><resources>"
                                         "<resource id='0' type='script' file='effects.py'/>" +
                                             resources + "</resources><timeline>" + timeline +
                                             "</timeline></script>");
        return m_temp / "script.xml";
    }

    // Frames are collected from index 0 until the first missing file, so the size of the result
    // counts the frames actually written; the folder is cleared first so that an earlier call in
    // the same test cannot add old frames.
    std::vector<SFrame> Frames(const fs::path& demo, const std::string& times, CommandResult* result = nullptr)
    {
        const fs::path out = m_temp / "frames";
        fs::remove_all(out);
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const CommandResult run = Capture({demo.string(), "--times", times, "--size", size, "--out", out.string()});
        // EXPECT rather than ASSERT, so a failing run still returns whatever frames and errors it
        // produced for the caller's checks.
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        if (result)
            *result = run;
        std::vector<SFrame> frames;
        for (int i = 0; fs::exists(out / FrameName(i)); ++i)
            frames.push_back(ReadFrame(out / FrameName(i)));
        return frames;
    }

    TempDir m_temp;
};

// Signed distance, in pixels, of pixel (px, py)'s centre inside the quad (negative outside).
double InsideDistance(const SQuad& q, int px, int py)
{
    // Pixel centres map to normalised device coordinates, with the y axis flipped so that row 0 is
    // at the top; for example px = 0 gives 0.5 / 128 * 2 - 1 = -0.9922.
    const double ndcX = (px + 0.5) / kWidth * 2.0 - 1.0, ndcY = 1.0 - (py + 0.5) / kHeight * 2.0;
    // World: x spans the width from -1 to 1, y from -1/a to 1/a; the quad sits at (x, y / a).
    const double wx = ndcX - q.x, wy = ndcY / kAspect - q.y / kAspect;
    // Rotating the offset by the negative angle brings it into the quad's own axes, where the
    // edges sit at ±scaleX and ±scaleY.
    const double a = q.angle * M_PI / 180.0;
    const double lx = std::cos(a) * wx + std::sin(a) * wy, ly = -std::sin(a) * wx + std::cos(a) * wy;
    // 2 / 128 = 0.015625; vertically, 96 rows cover 2 / (4/3) = 1.5 world units, and 1.5 / 96
    // gives the same value.
    const double pixel = 2.0 / kWidth;  // world units per pixel, both axes
    // The smaller of the two edge margins is positive only when the centre lies inside both pairs
    // of edges.
    return std::min(q.scaleX - std::fabs(lx), q.scaleY - std::fabs(ly)) / pixel;
}

TEST_F(ScriptCapture, DrawQuadPutsSquaresWhereTheirCornersProject)
{
    // The scalar tint 0.75 is expected to come out as 191 in every channel (0.75 × 255 = 191.25);
    // the second and third quads are rotated, so the projection is also tested away from the axes.
    const SQuad quads[] = {{-0.5, 0.3, 0.2, 0.2, 0.0, {191, 191, 191}, "0.75"},
                           {0.4, -0.2, 0.25, 0.15, 30.0, {255, 0, 0}, "(1, 0, 0, 1)"},
                           {0.0, 0.1, 0.1, 0.3, -60.0, {0, 255, 0}, "(0.0, 1.0, 0.0, 1.0)"}};
    std::string script = "import demo, render\nQUADS = [\n";
    // std::to_string prints six decimals, so -0.5 reaches the script as -0.500000.
    for (const SQuad& q : quads)
        script += "    (" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " + std::to_string(q.scaleX) + ", " +
                  std::to_string(q.scaleY) + ", " + std::to_string(q.angle) + ", " + q.tint + "),\n";
    // Quads with angle 0 call drawQuad without the angle argument, so both call forms are
    // exercised.
    script += R"(]
class Quads:
    def create(self):
        self.materials = []
        for quad in QUADS:
            material = render.Material(TINT)
            material.setConstant("tint", quad[5])
            self.materials.append(material)
    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 0.0, 1.0, 1.0))
        for quad, material in zip(QUADS, self.materials):
            if quad[4]:
                render.drawQuad(quad[0], quad[1], quad[2], quad[3], material, quad[4])
            else:
                render.drawQuad(quad[0], quad[1], quad[2], quad[3], material)
demo.registerEffect(Quads, "quads")
)";
    // The Python raw string keeps backslashes in a Windows path from being read as escapes.
    script = "TINT = r'" + (m_temp / "tint.fx").string() + "'\n" + script;
    const fs::path demo = WriteDemo("<resource id='1' type='material' file='tint.fx'/>",
                                    "<effect id='0' type='quads' start='0' length='10'/>", script);
    const std::vector<SFrame> frames = Frames(demo, "1");
    ASSERT_EQ(frames.size(), 1u);
    const SFrame& frame = frames[0];
    int compared = 0, inside = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            SRgb expected{0, 0, 255};
            bool nearEdge = false;
            for (const SQuad& q : quads) {
                const double d = InsideDistance(q, px, py);
                // Pixels within one pixel of any edge are skipped, because the CPU model does not
                // predict how the rasteriser treats pixels that an edge cuts.
                nearEdge |= std::fabs(d) < 1.0;
                // Quads are drawn in array order, so the last quad that contains the pixel decides
                // its expected colour.
                if (d > 0)
                    expected = q.colour;
            }
            if (nearEdge)
                continue;
            ++compared;
            inside += !(expected == SRgb{0, 0, 255});
            ASSERT_EQ(frame.At(px, py), expected) << "pixel " << px << ", " << py;
        }
    // At least 9216 of the 12288 pixels must be compared, so that skipping pixels near edges
    // cannot pass the test by leaving most of the frame unchecked.
    EXPECT_GT(compared, kWidth * kHeight * 3 / 4);
    // This requires real quad coverage; without it a frame holding only the blue clear colour
    // could pass.
    EXPECT_GT(inside, 1000);
}

TEST_F(ScriptCapture, ClearBytesAndTheViewportInScriptCoordinates)
{
    // The viewport rectangle (0, 0, 0.5, 0.5) is expected to be the top-left quarter in pixels,
    // and a 1x1 quad at the origin fills that viewport.
    const fs::path demo = WriteDemo("", "<effect id='0' type='fill' start='0' length='10'/>",
                                    "import demo, render\nTINT = r'" + (m_temp / "tint.fx").string() + R"('
class Fill:
    def create(self):
        self.green = render.Material(TINT)
        self.green.setConstant("tint", (0, 1, 0, 1))
    def render(self, time, step):
        render.clear(1, (1.0, 0.5, 0.0, 1.0))
        render.setViewport(0, 0, 0.5, 0.5)
        render.drawQuad(0, 0, 1, 1, self.green)
demo.registerEffect(Fill, "fill")
)");
    const std::vector<SFrame> frames = Frames(demo, "1");
    ASSERT_EQ(frames.size(), 1u);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            // The two rows and columns on each side of the viewport boundary (63/64 and 47/48) are
            // skipped, because which side they fall on depends on rounding.
            if (px == kWidth / 2 - 1 || px == kWidth / 2 || py == kHeight / 2 - 1 || py == kHeight / 2)
                continue;
            const bool quarter = px < kWidth / 2 && py < kHeight / 2;
            // A green value of 0.5 clears to 127, not 128 (0.5 × 255 = 127.5).
            ASSERT_EQ(frames[0].At(px, py), quarter ? SRgb(0, 255, 0) : SRgb(255, 127, 0)) << px << ", " << py;
        }
}

TEST_F(ScriptCapture, TexturesFromAFileAnImageResourceAndAPostSurface)
{
    WritePng(m_temp / "red.png", 255, 0, 0);
    WritePng(m_temp / "green.png", 0, 255, 0);
    // The material resource names a file that does not exist; the script expects findResource to
    // return a default material whose only technique is "regular".
    const fs::path demo = WriteDemo(
        "<resource id='1' type='image' file='green.png'/><resource id='2' type='material' file='missing.fx'/>",
        "<effect id='0' type='textured' start='0' length='1'><param name='source' value='file'/></effect>"
        "<effect id='1' type='textured' start='1' length='1'><param name='source' value='image'/>"
        "<resource name='picture' id='1'/></effect>"
        "<effect id='2' type='textured' start='2' length='1'><param name='source' value='surface'/></effect>",
        "import demo, render\nRED = r'" + (m_temp / "red.png").string() + R"('
class Textured:
    def create(self):
        demo.addEnumParam(self, "source", 0, ["file", "image", "surface"])
        demo.addResource(self, "picture", "image")
        self.material = demo.findResource("missing.fx")   # the default material
        assert self.material.getTechniques() == ["regular"], self.material.getTechniques()
    def render(self, time, step):
        source = demo.getParam(self, "source")
        if source == 0:
            self.material.setTexture("base", RED)
        elif source == 1:
            self.material.setTexture("base", demo.getResource(self, "picture"))
        else:
            render.clear(1, (0.0, 0.0, 1.0, 1.0))
            render.postCopy(3, 1)
            render.clear(1, (0.0, 0.0, 0.0, 1.0))
            self.material.setTexture("base", render.postGetSurface(1))
        render.drawQuad(0, 0, 1, 1, self.material)
demo.registerEffect(Textured, "textured")
)");
    CommandResult run;
    // Each of the three times falls inside a different one-second effect, so one frame is captured
    // per texture source.
    const std::vector<SFrame> frames = Frames(demo, "0.5,1.5,2.5", &run);
    ASSERT_EQ(frames.size(), 3u);
    // A traceback would mean the assertion in create failed, or that setTexture rejected one of
    // its sources.
    EXPECT_EQ(run.errors.find("Traceback"), std::string::npos) << run.errors;
    EXPECT_EQ(frames[0].At(64, 48), SRgb(255, 0, 0));
    EXPECT_EQ(frames[1].At(64, 48), SRgb(0, 255, 0));
    // Blue can only come from surface 1, since the back buffer is cleared to black before the quad
    // is drawn.
    EXPECT_EQ(frames[2].At(64, 48), SRgb(0, 0, 255));
}

TEST_F(ScriptCapture, ScriptErrorsArePrintedAndTheDemoKeepsPlaying)
{
    // unreadable.py does not exist, and the broken effect is on layer 1 above the colorClear
    // effect, so its failures must not hide the red channel value of 200 drawn below it.
    const fs::path demo = WriteDemo(
        "<resource id='1' type='script' file='unreadable.py'/>",
        "<effect id='0' type='colorClear' start='0' length='10'><param name='color_r' value='200'/></effect>"
        "<effect id='1' type='broken' start='0' length='10' layer='1'/>",
        R"(import demo, render
class Broken:
    def create(self):
        raise ValueError("create went wrong")
    def render(self, time, step):
        raise KeyError("render went wrong")
demo.registerEffect(Broken, "broken")
raise NameError("module level went wrong")
)");
    CommandResult run;
    const std::vector<SFrame> frames = Frames(demo, "1,2", &run);
    ASSERT_EQ(frames.size(), 2u);
    for (const SFrame& frame : frames)
        EXPECT_EQ(frame.At(64, 48), SRgb(200, 0, 0));
    for (const char* text : {"ValueError: create went wrong", "KeyError: 'render went wrong'",
                             "NameError: module level went wrong", "Traceback (most recent call last)"})
        EXPECT_NE(run.errors.find(text), std::string::npos) << text << "\n" << run.errors;
    EXPECT_EQ(run.errors.find("unreadable"), std::string::npos) << "an unreadable script is skipped silently";
}

TEST_F(ScriptCapture, ScriptRunExitsWithTheModuleLevelOutcome)
{
    // With --size 64x48 the aspect ratio is 1.333 after rounding to three places.
    WriteFile(m_temp / "good.py", "import demo\nprint('aspect', round(demo.getAspectRatio(), 3))\n");
    WriteFile(m_temp / "bad.py", "import render\nrender.postCopy(0, 3)\n");
    const CommandResult good = RunTool({"script", "run", (m_temp / "good.py").string(), "--size", "64x48"});
    EXPECT_EQ(good.exitCode, 0) << good.errors;
    EXPECT_EQ(good.output, "aspect 1.333\n");
    const CommandResult bad = RunTool({"script", "run", (m_temp / "bad.py").string(), "--size", "64x48"});
    // An exception at module level makes the run exit with status 1.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.errors.find("ValueError: postCopy: the back buffer (surface 0) cannot be read"), std::string::npos)
        << bad.errors;
    // With a demo loaded first, the script sees its resources.
    const fs::path demo = WriteDemo("<resource id='1' type='material' file='tint.fx'/>", "", "import demo\n");
    // The upper-case name still finds tint.fx, so this lookup does not depend on case.
    WriteFile(m_temp / "find.py", "import demo\nassert demo.findResource('TINT.FX') is not None\n");
    const CommandResult found =
        RunTool({"script", "run", (m_temp / "find.py").string(), "--demo", demo.string(), "--size", "64x48"});
    EXPECT_EQ(found.exitCode, 0) << found.errors;
    // Exit code 2 means a usage error (a missing script argument, or --size without its value); 1
    // means a script that cannot be run, such as a file that does not exist.
    EXPECT_EQ(RunTool({"script", "run"}).exitCode, 2);
    EXPECT_EQ(RunTool({"script", "run", "a.py", "--size"}).exitCode, 2);
    EXPECT_EQ(RunTool({"script", "run", (m_temp / "none.py").string()}).exitCode, 1);
}

} // namespace
