// showrunner-tool launch-window and cpu, run as a user would: the launch
// window's pixels with and without a splash, the preselected mode, the
// buttons, the close box, the scheme button, bad packages and bad arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"
#include "Img/ImgWrite.h"
#include "Rtl/Package.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::BuiltProgram;
using TestSupport::CommandResult;
using TestSupport::RunCommand;

// The tool's windows load SDL's offscreen EGL and unload it at exit; what
// Mesa leaves behind then cannot be told apart by name, so LeakSanitizer is
// off for the tool (the toolkit's own tests run in-process with it on).
std::vector<std::string> Tool(const std::vector<std::string>& args)
{
    // Going through env sets the sanitizer options only for the child tool process, not for this
    // test process.
    std::vector<std::string> argv = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0", BuiltProgram("showrunner-tool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Client() adds these offsets, so tests can give positions inside the client area.
constexpr int kLeft = 8, kTop = 40;  // the client area's place in the window
constexpr uint32_t kLabelBack = 0xFF1E1E1E, kBackground = 0xFF000000;  // scheme 0

// Red is x * 5 and green is y * 7, each taken mod 256; blue is fixed and alpha opaque. For
// example, (17, 11) gives 0xFF554D99.
uint32_t SplashPixel(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>((x * 5) & 0xFF) << 16 | static_cast<uint32_t>((y * 7) & 0xFF) << 8 | 0x99;
}

// Rows are addressed through Pitch(0), which may exceed width * 4. The TGA bytes are returned as a
// string so Package() can store them as splash.tga.
std::string SplashTga(int width, int height)
{
    CImgMem image;
    EXPECT_TRUE(image.Create(GR_FMT_ARGB8888, static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(image.Pixels() + static_cast<size_t>(y) * image.Pitch(0))[x] = SplashPixel(x, y);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(GrImageWriteTga(image, bytes));
    return std::string(bytes.begin(), bytes.end());
}

struct SShot {
    CommandResult run;
    CImgMem image;  // ARGB 8888
    uint32_t At(int x, int y) const
    {
        // Alpha is forced to 0xFF so comparisons depend only on colour, whatever alpha the decoded
        // window image carries.
        return reinterpret_cast<const uint32_t*>(image.Pixels() + static_cast<size_t>(y) * image.Pitch(0))[x] | 0xFF000000;
    }
    uint32_t Client(int x, int y) const { return At(kLeft + x, kTop + y); }
};

class LaunchWindowTool : public testing::Test {
protected:
    // The writes go into the package opened by PackageCreate, so the order create, write, unmount
    // must hold. An empty splash writes no splash.tga at all.
    std::string Package(const std::string& name, const std::string& script, const std::string& splash)
    {
        const std::string path = (m_dir / name).string();
        EXPECT_TRUE(PackageCreate(path));
        PackageWriteFile("script.xml", script.data(), script.size());
        if (!splash.empty())
            PackageWriteFile("splash.tga", splash.data(), splash.size());
        EXPECT_TRUE(PackageUnmount());
        return path;
    }

    SShot Run(std::vector<std::string> args)
    {
        SShot shot;
        const std::string out = (m_dir / "window.png").string();
        // The old picture is removed first, so a run that exits 0 without writing cannot pass on
        // the previous test's pixels.
        fs::remove(out);
        std::vector<std::string> argv = {"launch-window", "--out", out};
        argv.insert(argv.end(), args.begin(), args.end());
        shot.run = RunCommand(Tool(argv));
        // On a non-zero exit no image is decoded, and shot.image stays empty; callers must check
        // the exit code before reading pixels.
        if (shot.run.exitCode == 0) {
            const std::string bytes = TestSupport::ReadFile(out);
            CImgMem decoded;
            EXPECT_TRUE(GrImageDecodeAny(bytes.data(), bytes.size(), decoded));
            // Whatever format the tool wrote is converted to ARGB 8888, so At() can read 32-bit
            // pixels.
            EXPECT_TRUE(GrImageConvertTo(shot.image, decoded, GR_FMT_ARGB8888));
        }
        return shot;
    }

    TestSupport::TempDir m_dir;
};

const char kScript[] = "<script><config name='Launch'/></script>";
// The list holds 1024x768x32 at two rates. With no selection, the first test expects 1024x768x32
// as the preselected mode; mode index 0 gives 640x480x32.
const std::vector<std::string> kModes = {"--modes", "640x480x32,1024x768x32@60,1024x768x32@75,800x600x32"};

TEST_F(LaunchWindowTool, SplashOnTopAndControlsBelowIt)
{
    const std::string package = Package("demo.dat", kScript, SplashTga(40, 30));
    std::vector<std::string> args = kModes;
    args.insert(args.end(), {"--package", package});
    const SShot shot = Run(args);
    ASSERT_EQ(shot.run.exitCode, 0) << shot.run.errors;
    // The window is 376 x 344: the 360 x 296 client area plus 8 pixels on each side, 40 above and
    // 8 below.
    EXPECT_EQ(shot.image.Width(), 376u);
    EXPECT_EQ(shot.image.Height(), 344u);
    // The four corners and one inner point of the 40 x 30 splash must appear unscaled at the
    // client origin.
    for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {17, 11}})
        EXPECT_EQ(shot.Client(x, y), SplashPixel(x, y)) << x << "," << y;
    EXPECT_EQ(shot.Client(40, 0), kBackground);  // the picture ends at its width
    // The CPU line starts at y0 = 30 + 6.
    EXPECT_EQ(shot.Client(10, 35), kBackground);
    EXPECT_EQ(shot.Client(10, 36), kLabelBack);
    // With no clicks the result is 0, and aspect index 0 prints 4/3 as 1.3333334.
    EXPECT_EQ(shot.run.output, "result: 0\nmode: 1024x768x32\naspect: 1.3333334\nwindowed: 0\nvsync: 0\n");
}

TEST_F(LaunchWindowTool, WithoutSplashTheControlsMoveUp)
{
    // Both a package without splash.tga and one whose splash.tga is not a picture are drawn as
    // having no splash, with the CPU line at y = 6.
    for (const std::string& splash : {std::string(), std::string("not a picture at all")}) {
        const std::string package = Package("demo.dat", kScript, splash);
        const SShot shot = Run({"--package", package, "--modes", "800x600x32,640x480x16"});
        ASSERT_EQ(shot.run.exitCode, 0) << shot.run.errors;
        EXPECT_EQ(shot.Client(10, 5), kBackground);
        EXPECT_EQ(shot.Client(10, 6), kLabelBack);
        EXPECT_EQ(shot.Client(3, 6), kBackground);  // the label starts at x = 4
        // With only 800x600x32 and 640x480x16 listed, the preselected mode is 640x480x16.
        EXPECT_NE(shot.run.output.find("mode: 640x480x16\n"), std::string::npos) << shot.run.output;
    }
}

TEST_F(LaunchWindowTool, DemoStartsWithTheChosenSettings)
{
    std::vector<std::string> args = kModes;
    // Aspect 2 prints as 1.7777778 (16/9) and mode 0 as 640x480x32. The windowed and vrt clicks
    // turn windowed and vsync to 1, and start gives result 1.
    args.insert(args.end(), {"--select", "aspect=2", "--select", "mode=0", "--click", "windowed", "--click", "vrt",
                             "--click", "start"});
    const SShot shot = Run(args);
    ASSERT_EQ(shot.run.exitCode, 0) << shot.run.errors;
    EXPECT_EQ(shot.run.output, "result: 1\nmode: 640x480x32\naspect: 1.7777778\nwindowed: 1\nvsync: 1\n");
    // Aspect 1 prints as 1.6 (16/10). Clicking exit first leaves result 2 and mode none, and the
    // later start click does not change that to 1.
    const SShot sixteenTen = Run({"--select", "aspect=1", "--click", "exit", "--click", "start"});
    EXPECT_EQ(sixteenTen.run.output, "result: 2\nmode: none\naspect: 1.6\nwindowed: 0\nvsync: 0\n");
}

TEST_F(LaunchWindowTool, CloseBoxEndsTheWindowWithoutAStart)
{
    const SShot shot = Run({"--click", "close", "--click", "start"});
    ASSERT_EQ(shot.run.exitCode, 0) << shot.run.errors;
    // Only the first line is compared; close followed by start still gives result 0.
    EXPECT_EQ(shot.run.output.substr(0, 10), "result: 0\n");  // the player quits unless it is 1
}

TEST_F(LaunchWindowTool, SchemeButtonRecoloursTheWindow)
{
    // With no --scheme the window uses scheme 0; scheme 2 changes the title bar, the frame and the
    // client background, checked below.
    const SShot scheme0 = Run({});
    const SShot scheme2 = Run({"--scheme", "2"});
    ASSERT_EQ(scheme2.run.exitCode, 0) << scheme2.run.errors;
    EXPECT_EQ(scheme0.At(200, 20), 0xFF000000u);  // title bar, role 10
    EXPECT_EQ(scheme2.At(200, 20), 0xFF789070u);
    EXPECT_EQ(scheme2.At(2, 100), 0xFF485743u);   // frame, role 7
    EXPECT_EQ(scheme2.Client(200, 100), 0xFF789070u);
}

TEST_F(LaunchWindowTool, AbsurdSplashesAreClippedToTheWindow)
{
    // One splash far wider and one far taller than the window; the window keeps its width of 376
    // in both cases.
    for (const auto& [w, h] : {std::pair{4000, 3}, {3, 4000}}) {
        const std::string package = Package("big.dat", kScript, SplashTga(w, h));
        const SShot shot = Run({"--package", package});
        ASSERT_EQ(shot.run.exitCode, 0) << w << "x" << h << ": " << shot.run.errors;
        EXPECT_EQ(shot.image.Width(), 376u);
        EXPECT_EQ(shot.Client(2, 2), SplashPixel(2, 2));
        // Column 359 is the client area's last: the 4000-wide splash reaches it, while the 3-wide
        // one leaves background there.
        EXPECT_EQ(shot.Client(359, 2), w > 360 ? SplashPixel(359, 2) : kBackground);
    }
}

// A package the player cannot start, and one without its music: the reason
// is a line at the top in place of the splash (the controls move down by 18
// pixels), and only the package that cannot start greys Demo and refuses it.
TEST_F(LaunchWindowTool, TheReasonAPackageCannotStartIsShownAndDemoRefused)
{
    std::string noScript;
    {
        // Built by hand because Package() always writes a script.xml, and this package must lack
        // one.
        const std::string path = (m_dir / "noscript.dat").string();
        ASSERT_TRUE(PackageCreate(path));
        PackageWriteFile("other.txt", "x", 1);
        ASSERT_TRUE(PackageUnmount());
        noScript = path;
    }
    // The missing file is resolved against the package's folder, which is why the expected warning
    // names m_dir / gone.ogg.
    const std::string noMusic =
        Package("nomusic.dat", "<script><resources><resource type='mp3' file='gone.ogg'/></resources></script>", "");
    struct Case {
        std::string package;
        std::string line;  // printed after the settings
        const char* result;
    };
    const Case cases[] = {
        {noScript, "problem: " + noScript + " is damaged: it holds no readable script.xml\n", "result: 0\n"},
        {noMusic, "warning: No music: " + (m_dir / "gone.ogg").string() + " is missing; the demo plays without sound\n",
         "result: 1\n"},
    };
    constexpr int kWidth = 360, kHeight = 296;
    for (const Case& c : cases) {
        const SShot shown = Run({"--package", c.package});
        ASSERT_EQ(shown.run.exitCode, 0) << shown.run.errors;
        EXPECT_EQ(shown.Client(10, 5), kBackground) << c.package;
        EXPECT_EQ(shown.Client(10, 6), kLabelBack) << c.package;  // the message line
        EXPECT_EQ(shown.Client(10, 23), kBackground) << c.package;
        EXPECT_EQ(shown.Client(10, 24), kLabelBack) << c.package;  // the CPU line, 18 pixels down
        EXPECT_NE(shown.run.output.find(c.line), std::string::npos) << shown.run.output;
        // Demo's text is white when it can start and grey when it cannot.
        int white = 0;
        // The strip covers rows 266 to 293 and columns 2 to 178, the lower left of the client area
        // where Demo is drawn.
        for (int y = kHeight - 30; y < kHeight - 2; ++y)
            for (int x = 2; x < kWidth / 2 - 1; ++x)
                white += shown.Client(x, y) == 0xFFFFFFFFu;
        EXPECT_EQ(white > 0, std::string(c.result) == "result: 1\n") << c.package << ": " << white;
        // Clicking start gives result 0 for the damaged package and 1 for the one without music,
        // which still starts.
        const SShot clicked = Run({"--package", c.package, "--click", "start"});
        EXPECT_EQ(clicked.run.output.substr(0, 10), c.result) << clicked.run.output;
    }
}

TEST_F(LaunchWindowTool, RefusesWhatItCannotDo)
{
    // Arguments that parse but cannot be applied exit 1: an unknown button, windowed as a select
    // id, aspect index 3 (only 0 to 2 exist) and a missing package. Malformed arguments exit 2: a
    // mode without depth, scheme 4, select without =INDEX and a missing --out.
    EXPECT_EQ(Run({"--click", "nothing"}).run.exitCode, 1);
    EXPECT_EQ(Run({"--select", "windowed=1"}).run.exitCode, 1);
    EXPECT_EQ(Run({"--select", "aspect=3"}).run.exitCode, 1);
    EXPECT_EQ(Run({"--package", (m_dir / "missing.dat").string()}).run.exitCode, 1);
    EXPECT_EQ(Run({"--modes", "640x480"}).run.exitCode, 2);
    EXPECT_EQ(Run({"--scheme", "4"}).run.exitCode, 2);
    EXPECT_EQ(Run({"--select", "aspect"}).run.exitCode, 2);
    EXPECT_EQ(RunCommand(Tool({"launch-window"})).exitCode, 2);  // no --out
    const CommandResult help = RunCommand(Tool({"launch-window", "--help"}));
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--select ID=INDEX"), std::string::npos);
}

TEST(CpuTool, PrintsTheScanOfThisMachine)
{
    const CommandResult result = RunCommand({BuiltProgram("showrunner-tool"), "cpu"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // regex_match must cover the whole output, so exactly these four lines are allowed, with a
    // status of 0 or 1.
    const std::regex format("text: (.*)\ncores: ([0-9]+)\npackages: ([0-9]+)\nstatus: ([01])\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(result.output, match, format)) << result.output;
    // Only a scan with status 1 must report at least one core and one of the two known openings;
    // status 0 leaves text and counts unchecked.
    if (match[4] == "1") {
        EXPECT_GE(std::stoi(match[2]), 1);
        EXPECT_TRUE(match[1].str().starts_with("Detected") || match[1].str().starts_with("OMG")) << match[1];
    }
    EXPECT_EQ(RunCommand({BuiltProgram("showrunner-tool"), "cpu", "extra"}).exitCode, 2);
}

TEST(CpuTool, RestrictedAffinityCannotBeScanned)
{
    // Pinning to CPU 0 restricts nothing on a one-processor machine, so the test is skipped there
    // or when taskset is absent.
    if (!fs::exists("/usr/bin/taskset") || std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs taskset and two processors";
    const CommandResult result = RunCommand({"/usr/bin/taskset", "-c", "0", BuiltProgram("showrunner-tool"), "cpu"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // When the scan fails, the tool still exits 0 and prints the fallback text with zero counts
    // and status 0.
    EXPECT_EQ(result.output,
              "text: Unable to determine CPU info.  Assuming 1 CPU.  :(\ncores: 0\npackages: 0\nstatus: 0\n");
}

} // namespace
