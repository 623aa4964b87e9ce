// showrunner-tool capture, run as a user would on small loose demos and
// packages: colours of colour-clear effects driven by curves against values
// worked out by hand from the curve formulas, letterboxing, determinism,
// wrong arguments, exact output sizes, square pixels, supersampling and
// sizes the device cannot render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// A colour-clear effect on the timeline whose three channels follow curves 0, 1 and 2 of the file.
std::string CurveDemo(const std::string& curves, const std::string& aspect = "4:3")
{
    // The effect runs from 0 to 100, so every time the tests capture falls inside it. Each `param`
    // takes its curve by index into the `<curves>` list, so the callers' first three `<curve>`
    // elements drive red, green and blue. The tests expect an empty `<curve/>` to give a channel
    // of 0. The default 4:3 aspect matches the 64x48 frames used below, so the picture fills them
    // with no bars.
    return "<script><config name='curves' aspectRatio='" + aspect + "'/>"
           "<timeline><effect id='0' type='colorClear' start='0' length='100'>"
           "<param name='color_r' curve='0'/><param name='color_g' curve='1'/><param name='color_b' curve='2'/>"
           "</effect></timeline><modifiers><curves>" + curves + "</curves></modifiers></script>";
}

// Builds a `<keys>` list of (time, value) pairs. std::to_string of a float writes six decimals, so
// {2, 200} becomes time='2.000000' value='200.000000'.
std::string Keys(const std::vector<std::pair<float, float>>& keys)
{
    std::string text = "<keys>";
    for (const auto& [time, value] : keys)
        text += "<key time='" + std::to_string(time) + "' value='" + std::to_string(value) + "'/>";
    return text + "</keys>";
}

// Each test gets a fresh TempDir in m_temp. Scripts, music, packages and frame folders all live
// there, so relative resource names such as 'music.ogg' are found beside the script.
class CaptureTool : public testing::Test {
protected:
    fs::path WriteDemo(const std::string& script)
    {
        // The name is always script.xml, so a second call in the same test overwrites the first;
        // PicturesKeepTheirShape relies on this for each case.
        const fs::path file = m_temp / "script.xml";
        WriteFile(file, script);
        return file;
    }

    // Captures the times; returns the centre colour of each frame.
    std::vector<SRgb> CentreColours(const fs::path& demo, const std::string& times)
    {
        const fs::path out = m_temp / "frames";
        // Clears frames left by an earlier call in the same test; otherwise the loop below would
        // read stale files past the new ones.
        fs::remove_all(out);
        // 64x48 is 4:3 like the default demo, so the centre pixel (32, 24) is always inside the
        // picture.
        const CommandResult result = Capture({demo.string(), "--times", times, "--size", "64x48", "--out", out.string()});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        std::vector<SRgb> colours;
        // Reads consecutive frames until the first missing name. The result has one colour per
        // time only if the tool writes one frame per time, which is what the EXPECT_EQ on whole
        // vectors checks.
        for (int i = 0; fs::exists(out / FrameName(i)); ++i)
            colours.push_back(ReadFrame(out / FrameName(i)).At(32, 24));
        return colours;
    }

    TempDir m_temp;
};

TEST_F(CaptureTool, InterpolationsGiveTheColoursTheirKeysDescribe)
{
    const std::string curves =
        "<curve type='Linear'>" + Keys({{0, 0}, {2, 200}}) + "</curve>" +
        "<curve type='Step'>" + Keys({{0, 10}, {1, 90}, {2, 300}}) + "</curve>" +
        "<curve type='Spline'>" + Keys({{0, 0}, {1, 100}, {2, 0}}) + "</curve>";
    const fs::path demo = WriteDemo(CurveDemo(curves));
    // Linear: 100 t. Step: the segment ending at a key keeps its start value;
    // past the last key its value (300, clamped to 255). Spline with keys 0,
    // 100, 0: at 0.5, 100 x 0.5625 = 56.25; at 1.5 the mirror image.
    EXPECT_EQ(CentreColours(demo, "0.5,1,1.5,3"),
              (std::vector<SRgb>{{50, 10, 56}, {100, 10, 100}, {150, 90, 56}, {200, 255, 0}}));
}

TEST_F(CaptureTool, ModifiersCombineWithTheKeyValue)
{
    // Sine Add from 0 to 200 at 1 Hz: 0 at t = 0, 100 at 0.25, 200 at 0.5.
    // Saw Multiply 0..2 of a constant 100 at 0.5 Hz: 100 x 2 x fmod(0.5 t, 1).
    // Square Subtract of 0..50 from 120 at 2 Hz: 70 while fmod(2t, 1) > 0.5, else 120.
    // At 1.375 the sine stands at (sin(0.75 pi) + 1) / 2 = 0.854 of its way.
    const std::string curves =
        "<curve type='Linear'><modifier op='Add' function='Sine' min='0' max='200' frequency='1'/></curve>"
        "<curve type='Linear'><modifier op='Multiply' function='Saw' min='0' max='2' frequency='0.5'/>" +
        Keys({{0, 100}}) + "</curve>" +
        "<curve type='Step'><modifier op='Subtract' function='Square' min='0' max='50' frequency='2'/>" +
        Keys({{0, 120}}) + "</curve>";
    const fs::path demo = WriteDemo(CurveDemo(curves));
    // At 1.375 the saw gives 100 x 2 x fmod(0.6875, 1) = 137.5 and the sine 0.854 x 200 = 170.7;
    // both are expected to come out as the whole number below. The square has fmod(2.75, 1) = 0.75
    // > 0.5, so blue is 70. At 0, 0.25 and 0.5, fmod(2t, 1) is 0, 0.5 and 0, none above 0.5, so
    // blue stays 120.
    EXPECT_EQ(CentreColours(demo, "0,0.25,0.5,1.375"),
              (std::vector<SRgb>{{0, 0, 120}, {100, 25, 120}, {200, 50, 120}, {170, 137, 70}}));
}

TEST_F(CaptureTool, RandomAndSpectrumFunctionsWithoutMusic)
{
    // Random at frequency 0.25 and t = 1: e = 1, so the value is the random
    // table's entry 1, 7719 / 32767, scaled to 0..255 -> 60.07. Without
    // music the spectrum is silent: FFT gives the modifier's minimum.
    const std::string curves =
        "<curve type='Linear'><modifier op='Add' function='Random' min='0' max='255' frequency='0.25'/></curve>"
        "<curve type='Linear'><modifier op='Add' function='FFT' min='77' max='255' fftPos='3'/></curve>"
        "<curve type='Linear'>" + Keys({{0, 9}}) + "</curve>";
    const fs::path demo = WriteDemo(CurveDemo(curves));
    // A single time gives a vector of exactly one colour.
    EXPECT_EQ(CentreColours(demo, "1"), (std::vector<SRgb>{{60, 77, 9}}));
}

TEST_F(CaptureTool, MusicIsTheClockAndItsSpectrumDrivesFftCurves)
{
    // Two seconds of silence, then a loud 1 kHz tone (FFT bins 23 and 24: bands 2 and 3).
    const fs::path music = m_temp / "music.ogg";
    // Needs ffmpeg with libvorbis on the PATH. The ASSERT stops the test if the music cannot be
    // made, rather than failing later on a missing file.
    const CommandResult made = RunCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "aevalsrc=if(lt(t\\,2)\\,0\\,0.9*sin(2*PI*1000*t)):s=44100:d=5",
                                           "-c:a", "libvorbis", "-q:a", "4", music.string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    // Red is 10 t from keys (0, 0) and (10, 100), so it reads the demo clock: 10 at 1 s, 30 at 3
    // s. The second curve has no keys and no type, so green is the FFT modifier alone. The
    // trailing `<curve/>` keeps blue at 0.
    const std::string curves =
        "<curve type='Linear'>" + Keys({{0, 0}, {10, 100}}) + "</curve>" +
        "<curve><modifier op='Add' function='FFT' min='0' max='255' fftPos='2'/></curve><curve/>";
    std::string script = CurveDemo(curves);
    // The resources block is placed before `<timeline>` in the script text.
    script.insert(script.find("<timeline>"), "<resources><resource type='mp3' file='music.ogg'/></resources>");
    const fs::path demo = WriteDemo(script);
    const std::vector<SRgb> loose = CentreColours(demo, "1,3");
    ASSERT_EQ(loose.size(), 2u);
    // At 1 s the music is still silent, so green is the modifier's minimum of 0.
    EXPECT_EQ(loose[0], (SRgb{10, 0, 0}));
    EXPECT_EQ(loose[1].r, 30);
    // At 3 s the tone plays. Red exactly 30 shows the clock still follows demo time; green only
    // needs to rise clearly above 0.
    EXPECT_GT(loose[1].g, 20);
    // Packaged, the music is found beside the package.
    const fs::path package = m_temp / "music.dat";
    // The package is written into m_temp beside music.ogg, which is where the packaged demo must
    // find its music.
    ASSERT_EQ(RunCommand({BuiltProgram("showrunner-tool"), "pack", "create", package.string(), demo.string()}).exitCode, 0);
    EXPECT_EQ(CentreColours(package, "1,3"), loose);
}

TEST_F(CaptureTool, VideoCarriesTheFramesAndTheMusicOfTheirTimeRange)
{
    const fs::path music = m_temp / "music.ogg";
    ASSERT_EQ(RunCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=4", "-c:a", "libvorbis", music.string()}).exitCode, 0);
    std::string script = CurveDemo("<curve type='Linear'>" + Keys({{0, 0}, {4, 255}}) + "</curve><curve/><curve/>");
    script.insert(script.find("<timeline>"), "<resources><resource type='mp3' file='music.ogg'/></resources>");
    const fs::path demo = WriteDemo(script);
    const fs::path video = m_temp / "clip.mp4";
    // Twelve frames at 12 fps from 1 s cover 1 s to 2 s, hence the expected duration of about 1.0
    // s.
    const CommandResult result = Capture({demo.string(), "--start", "1", "--frames", "12", "--fps", "12", "--size",
                                          "64x48", "--video", video.string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const CommandResult probe = RunCommand({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                            "stream=codec_type,nb_read_frames,width,height", "-of", "csv=p=0",
                                            video.string()});
    ASSERT_EQ(probe.exitCode, 0) << probe.errors;
    // ffprobe's CSV row is codec type, width, height, then counted frames, so this checks the size
    // and that exactly 12 frames were encoded.
    EXPECT_NE(probe.output.find("video,64,48,12"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("audio"), std::string::npos) << probe.output;
    const CommandResult length = RunCommand({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                             "csv=p=0", video.string()});
    EXPECT_NEAR(std::stod(length.output), 1.0, 0.1) << length.output;
    // --times together with --video is a usage error (exit 2).
    EXPECT_EQ(Capture({demo.string(), "--times", "1", "--video", video.string()}).exitCode, 2);

    // Without ffmpeg on the path the author is told which package to install.
    const CommandResult noFfmpeg = RunCommand({"env", "PATH=" + (m_temp / "empty").string(), BuiltProgram("showrunner-tool"),
                                               "capture", demo.string(), "--frames", "2", "--size", "64x48", "--video",
                                               (m_temp / "none.mp4").string()});
    EXPECT_EQ(noFfmpeg.exitCode, 1);
    EXPECT_NE(noFfmpeg.errors.find("ffmpeg is not installed; install Debian's package 'ffmpeg'"), std::string::npos)
        << noFfmpeg.errors;
    // The failed run must not leave a partial video behind.
    EXPECT_FALSE(fs::exists(m_temp / "none.mp4"));
}

TEST_F(CaptureTool, WideScriptOnANarrowDisplayShowsBlackBars)
{
    const std::string curves = "<curve>" + Keys({{0, 200}}) + "</curve><curve/><curve/>";
    const fs::path demo = WriteDemo(CurveDemo(curves, "16:9"));
    const fs::path out = m_temp / "bars";
    const CommandResult result = Capture({demo.string(), "--frames", "1", "--size", "64x48", "--out", out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const SFrame frame = ReadFrame(out / FrameName(0));
    ASSERT_EQ(frame.width, 64u);
    ASSERT_EQ(frame.height, 48u);
    // The picture is 64 x floor(64 / (16/9)) = 64 x 36, centred: 6 black rows above and below.
    for (uint32_t y = 0; y < 48; ++y) {
        const SRgb expected = (y < 6 || y >= 42) ? SRgb{0, 0, 0} : SRgb{200, 0, 0};
        // Only the first and last columns are checked; a bar that did not span the full width
        // would show up there.
        EXPECT_EQ(frame.At(0, y), expected) << "row " << y;
        EXPECT_EQ(frame.At(63, y), expected) << "row " << y;
    }
}

TEST_F(CaptureTool, CapturesAreByteIdenticalAndPackagesRenderAsLooseFiles)
{
    // The Random modifier at 3 Hz on a spline makes every frame depend on the random table and the
    // interpolation, which is what determinism must cover. The linear green goes from 255 to 0
    // over one second.
    const std::string curves =
        "<curve type='Spline'><modifier op='Add' function='Random' min='0' max='100' frequency='3'/>" +
        Keys({{0, 0}, {1, 150}, {2, 20}}) + "</curve><curve type='Linear'>" + Keys({{0, 255}, {1, 0}}) +
        "</curve><curve/>";
    const fs::path demo = WriteDemo(CurveDemo(curves));
    // One list of raw file bytes per run: two loose runs and one from the package.
    std::vector<std::string> runs[3];
    const fs::path package = m_temp / "demo.dat";
    ASSERT_EQ(RunCommand({BuiltProgram("showrunner-tool"), "pack", "create", package.string(), demo.string()}).exitCode, 0);
    const fs::path inputs[3] = {demo, demo, package};
    for (int run = 0; run < 3; ++run) {
        const fs::path out = m_temp / ("run" + std::to_string(run));
        const CommandResult result =
            Capture({inputs[run].string(), "--start", "0.2", "--frames", "4", "--fps", "10", "--size", "32x24", "--out", out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // The summary must be the last line of stdout and report exactly four frames.
        EXPECT_TRUE(std::regex_search(result.output, std::regex("frames: 4, mean [0-9.]+ ms, max [0-9.]+ ms\n$")))
            << result.output;
        for (int i = 0; i < 4; ++i)
            runs[run].push_back(ReadFile(out / FrameName(i)));
        // No fifth frame: --frames 4 is an exact count.
        EXPECT_FALSE(fs::exists(out / FrameName(4)));
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_NE(runs[0][0], runs[0][3]);  // the curves do move
}

TEST_F(CaptureTool, WrongArgumentsAndMissingDemos)
{
    const fs::path demo = WriteDemo("<script><config/></script>");
    const fs::path out = m_temp / "out";
    // Each entry is a usage error (exit 2): no arguments, neither --times nor --frames, both at
    // once, a time that is not a number, zero frames, no --out, a zero, negative or malformed
    // --size, an aspect the tool does not accept, and a --supersample of 0, 9 or a non-integer.
    // The ones with --out also show that valid-looking output paths do not hide the bad option.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {demo.string(), "--out", out.string()},
        {demo.string(), "--times", "1", "--frames", "2", "--out", out.string()},
        {demo.string(), "--times", "1,x", "--out", out.string()},
        {demo.string(), "--frames", "0", "--out", out.string()},
        {demo.string(), "--frames", "1"},
        {demo.string(), "--frames", "1", "--size", "0x5", "--out", out.string()},
        {demo.string(), "--frames", "1", "--aspect", "5:4", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "-5x5", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "64x-48", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "0x0", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "wide", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "64x", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "64x48x2", "--out", out.string()},
        {demo.string(), "--frames", "1", "--size", "64.5x48", "--out", out.string()},
        {demo.string(), "--frames", "1", "--supersample", "0", "--out", out.string()},
        {demo.string(), "--frames", "1", "--supersample", "9", "--out", out.string()},
        {demo.string(), "--frames", "1", "--supersample", "1.5", "--out", out.string()},
    };
    for (const auto& args : usage) {
        const CommandResult result = Capture(args);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(result.errors.find("usage: showrunner-tool capture"), std::string::npos);
    }
    const CommandResult missing = Capture({(m_temp / "none.xml").string(), "--frames", "1", "--out", out.string()});
    // A demo that cannot be read is a run-time failure (exit 1), kept apart from the usage code 2.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("showrunner-tool: capture: cannot read"), std::string::npos) << missing.errors;
    // A .dat file whose content is not a package gets its own message rather than the generic read
    // error.
    WriteFile(m_temp / "broken.dat", "not a compound file");
    const CommandResult broken = Capture({(m_temp / "broken.dat").string(), "--frames", "1", "--out", out.string()});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.errors.find("showrunner-tool: capture: cannot open the package"), std::string::npos);
}

// Every command that writes frames says so when its folder cannot be made
// (here under a regular file), before it opens a demo or a device.
TEST_F(CaptureTool, FrameWritingCommandsRefuseAFolderThatCannotBeMade)
{
    const fs::path demo = WriteDemo("<script><config/></script>");
    WriteFile(m_temp / "file", "a file, not a folder");
    // The folder would have to sit under a regular file, so it can never be created.
    const std::string out = (m_temp / "file" / "frames").string();
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"capture", {"capture", demo.string(), "--frames", "1", "--out", out}},
        {"play", {"play", demo.string(), "--frames", "1", "--out", out}},
        {"scene render", {"scene", "render", (m_temp / "none.ds2").string(), "--times", "0", "--out", out}},
    };
    for (const auto& [name, args] : commands) {
        std::vector<std::string> argv = {BuiltProgram("showrunner-tool")};
        argv.insert(argv.end(), args.begin(), args.end());
        const CommandResult result = RunCommand(argv);
        EXPECT_EQ(result.exitCode, 1) << name;
        // The message names the command as typed, including the two-word "scene render".
        EXPECT_NE(result.errors.find("showrunner-tool: " + name + ": cannot create the folder '" + out + "'"),
                  std::string::npos)
            << name << ": " << result.errors;
    }
}

// ---------------------------------------------------------------- output size, shape, smoothness

// Every command that writes frames makes them exactly the size asked, larger
// than the (offscreen) display's 1024 x 768 too.
TEST_F(CaptureTool, FramesHaveExactlyTheSizeAsked)
{
    // A 16:9 demo is drawn into 16:9 sizes, so no bars appear and every pixel of the frame is red.
    const fs::path demo = WriteDemo(CurveDemo("<curve>" + Keys({{0, 200}}) + "</curve><curve/><curve/>", "16:9"));
    const fs::path out = m_temp / "sizes";
    const struct {
        const char* name;
        std::vector<std::string> args;
        uint32_t width, height;
    } cases[] = {
        {"capture 1080p", {"capture", demo.string(), "--frames", "1", "--size", "1920x1080"}, 1920, 1080},
        {"capture 2160p", {"capture", demo.string(), "--times", "0", "--size", "3840x2160"}, 3840, 2160},
        {"play", {"play", demo.string(), "--frames", "1", "--size", "1920x1080"}, 1920, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", out.string()});
        // RunTool is used because each case names its own command.
        const CommandResult result = RunTool(args);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const SFrame frame = ReadFrame(out / FrameName(0));
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        // A 16:9 picture fills a 16:9 frame, corner to corner.
        for (const auto& [x, y] : {std::pair{0u, 0u}, {c.width - 1, c.height - 1}, {c.width / 2, c.height / 2}})
            EXPECT_EQ(frame.At(x, y), (SRgb{200, 0, 0})) << x << ", " << y;
    }
}

// Pixels are square unless --aspect names another screen: a 16:9 demo fills
// a 1280 x 720 frame; a 4:3 one sits in the middle of 1920 x 1080, 1440
// pixels wide; for a 4:3 screen the 16:9 demo is letterboxed to 1280 x 540
// (stretched to that screen, it shows 16:9 again).
TEST_F(CaptureTool, PicturesKeepTheirShape)
{
    const struct {
        const char* aspect;  // the script's
        std::vector<std::string> options;
        uint32_t width, height, pictureWidth, pictureHeight;
    } cases[] = {
        {"16:9", {"--size", "1280x720"}, 1280, 720, 1280, 720},
        {"4:3", {"--size", "1920x1080"}, 1920, 1080, 1440, 1080},
        {"16:9", {"--size", "1280x720", "--aspect", "4:3"}, 1280, 720, 1280, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.aspect) + " script, " + testing::PrintToString(c.options));
        const fs::path demo = WriteDemo(CurveDemo("<curve>" + Keys({{0, 200}}) + "</curve><curve/><curve/>", c.aspect));
        const fs::path out = m_temp / "shape";
        fs::remove_all(out);
        std::vector<std::string> args = {demo.string(), "--frames", "1", "--out", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult result = Capture(args);
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const SFrame frame = ReadFrame(out / FrameName(0));
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        // The picture never exceeds the frame, so these unsigned subtractions do not wrap.
        const uint32_t left = (c.width - c.pictureWidth) / 2, top = (c.height - c.pictureHeight) / 2;
        int wrong = 0;
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x) {
                const bool inside = x >= left && x < left + c.pictureWidth && y >= top && y < top + c.pictureHeight;
                wrong += frame.At(x, y) != (inside ? SRgb{200, 0, 0} : SRgb{0, 0, 0});
            }
        // Every pixel is counted, so even one blended or misplaced pixel at the picture's border
        // fails the case.
        EXPECT_EQ(wrong, 0);
    }
}

// --supersample 2 gives frames of the size asked whose pixels along a hard
// edge (a turned red square on blue) lie between the two colours; without it
// every pixel is one or the other.
TEST_F(CaptureTool, SupersamplingSmoothsEdgesAtTheSameSize)
{
    // The shader fills whatever it draws with solid red.
    TestSupport::WriteFile(m_temp / "red.fx", "shared float4x4 WorldViewProjection;\n"
                                              "float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), "
                                              "WorldViewProjection); }\nfloat4 PS() : COLOR0 { return float4(1, 0, 0, 1); }\n"
                                              "technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); "
                                              "PixelShader = compile ps_2_0 PS(); } }\n");
    // The shader's path is embedded in the Python source as a raw string (r'...'), so backslashes
    // in the path are kept as written.
    TestSupport::WriteFile(m_temp / "effects.py", "import demo, render\nRED = r'" + (m_temp / "red.fx").string() + R"('
class Square:
    def create(self):
        self.red = render.Material(RED)
    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 0.0, 1.0, 1.0))
        render.drawQuad(0.0, 0.0, 0.4, 0.4, self.red, 30.0)
demo.registerEffect(Square, "square")
)");
    const fs::path demo = WriteDemo("<script><config name='s' aspectRatio='4:3'/><resources>"
                                    "<resource id='0' type='script' file='effects.py'/></resources><timeline>"
                                    "<effect id='0' type='square' start='0' length='10'/></timeline></script>");
    // Index n - 1 holds the counts for --supersample n. "mixed" counts pixels that are neither
    // pure red nor pure blue. "between" counts those with green 0 and r + b within 1 of 255, i.e.
    // a blend of the two colours; a pixel half covered might read r = 128, b = 127.
    int mixed[2] = {0, 0}, between[2] = {0, 0};
    for (int n : {1, 2}) {
        const fs::path out = m_temp / ("n" + std::to_string(n));
        const CommandResult result = Capture({demo.string(), "--times", "1", "--size", "64x48", "--supersample",
                                              std::to_string(n), "--out", out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const SFrame frame = ReadFrame(out / FrameName(0));
        ASSERT_EQ(frame.width, 64u);
        ASSERT_EQ(frame.height, 48u);
        // The centre inside the square and a pixel near the corner on the background pin down both
        // pure colours at either setting.
        EXPECT_EQ(frame.At(32, 24), (SRgb{255, 0, 0}));
        EXPECT_EQ(frame.At(1, 1), (SRgb{0, 0, 255}));
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const SRgb c = frame.At(x, y);
                if (c == SRgb{255, 0, 0} || c == SRgb{0, 0, 255})
                    continue;
                ++mixed[n - 1];
                // The bool adds 0 or 1.
                between[n - 1] += c.g == 0 && std::abs(c.r + c.b - 255) <= 1;
            }
    }
    EXPECT_EQ(mixed[0], 0) << "edges without supersampling are hard";
    // The 40-pixel floor requires a smoothed edge along the square, not just a few stray pixels.
    EXPECT_GT(mixed[1], 40) << "too few smoothed edge pixels";
    EXPECT_EQ(between[1], mixed[1]) << "smoothed pixels that are not between red and blue";
}

// A well-formed size the graphics device cannot render is refused before
// any frame is written, with the limit named in one line.
TEST_F(CaptureTool, SizesBeyondTheDeviceAreRefused)
{
    // Empty curves are enough here; the size is refused before anything is drawn.
    const fs::path demo = WriteDemo(CurveDemo("<curve/><curve/><curve/>"));
    const fs::path out = m_temp / "refused";
    const struct {
        std::vector<std::string> options;
        const char* size;  // what the message names
    } cases[] = {
        {{"--size", "100000x100000"}, "100000x100000"},
        {{"--size", "8192x8192", "--supersample", "4"}, "32768x32768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::string> args = {demo.string(), "--frames", "2", "--out", out.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandResult result = Capture(args);
        EXPECT_EQ(result.exitCode, 1);
        // The pattern is anchored at both ends, so stderr must be exactly one line, ending with
        // GL_MAX_TEXTURE_SIZE in parentheses.
        EXPECT_TRUE(std::regex_search(result.errors, std::regex(std::string("^showrunner-tool: capture: cannot render at ") +
                                                                c.size + ": .*GL_MAX_TEXTURE_SIZE\\)\n$")))
            << result.errors;
        // Two frames were asked for, but none may be written.
        EXPECT_FALSE(fs::exists(out / FrameName(0)));
    }
}

} // namespace
