// showrunner-tool play --watch, run as an author would: the player keeps
// running while the script and its Python are edited on disk; a good edit
// shows at once (a burst of saves reloads once), a broken one is logged with
// its file and line and the running demo kept, and files the demo does not
// use (frames, logs) change nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Img/GrImage.h"
#include "Img/ImgMem.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using TestSupport::BuiltProgram;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

std::string ClearScript(const std::string& red)
{
    return "<script><config/><timeline><effect id='0' type='colorClear' length='1000'>"
           "<param name='color_r' value='" + red + "'/></effect></timeline></script>";
}

// Saves the way editors do: a new file renamed over the old one, so the
// player never reads a half-written script.
void SaveOver(const fs::path& path, const std::string& text)
{
    const fs::path temporary = path.string() + ".new";
    WriteFile(temporary, text);
    fs::rename(temporary, path);
}

// A child process with its standard error in a file, ended with the holder.
class CChild {
public:
    CChild(const std::vector<std::string>& argv, const fs::path& errors)
    {
        m_pid = fork();
        if (m_pid == 0) {
            freopen(errors.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~CChild()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Index of the newest frame written, -1 when none.
int NewestFrame(const fs::path& dir)
{
    int newest = -1;
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(dir, code)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) == 0)
            newest = std::max(newest, std::stoi(name.substr(6, 6)));
    }
    return newest;
}

// Red byte at the centre of a finished frame (the one before the newest), -1 when none can be read.
int LatestRed(const fs::path& dir)
{
    const int newest = NewestFrame(dir);
    if (newest < 1)
        return -1;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", newest - 1);
    const std::string bytes = ReadFile(dir / name);
    CImgMem image, argb;
    if (!GrImageDecodeAny(bytes.data(), bytes.size(), image) || !argb.Create(GR_FMT_ARGB8888, image.Width(), image.Height()) ||
        !GrImageConvertTo(argb, image, GR_FMT_ARGB8888))
        return -1;
    const uint8_t* pixel = argb.Pixels() + (argb.Height() / 2) * argb.Pitch(0) + (argb.Width() / 2) * 4;
    return pixel[2];
}

// Waits until the latest frame's red byte is `red`; the time it took, or -1 s after the deadline.
double WaitForRed(const fs::path& dir, int red, double deadlineSeconds)
{
    const auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < deadlineSeconds) {
        if (LatestRed(dir) == red)
            return std::chrono::duration<double>(Clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1.0;
}

TEST(PlayTool, WatchReloadsAnEditedScriptAndKeepsTheDemoOnABrokenOne)
{
    TempDir temp;
    const fs::path script = temp / "script.xml", frames = temp / "frames", errors = temp / "errors.txt";
    WriteFile(script, ClearScript("10"));
    CChild player({BuiltProgram("showrunner-tool"), "play", script.string(), "--watch", "--size", "32x24", "--frames",
                   "200000", "--out", frames.string()},
                  errors);
    ASSERT_GE(WaitForRed(frames, 10, 60.0), 0.0) << ReadFile(errors);

    SaveOver(script, ClearScript("200"));
    const double seconds = WaitForRed(frames, 200, 10.0);
    ASSERT_GE(seconds, 0.0) << ReadFile(errors);
    RecordProperty("reload_seconds", std::to_string(seconds));
    // Within a second on an idle machine; the bound leaves room for a loaded test machine.
    EXPECT_LT(seconds, 3.0);

    SaveOver(script, "<script><config/><timeline>");
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (ReadFile(errors).find("parse error") == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string log = ReadFile(errors);
    EXPECT_NE(log.find("parse error"), std::string::npos) << log;
    EXPECT_NE(log.find("the running one is kept"), std::string::npos) << log;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(WaitForRed(frames, 200, 5.0), 0.0);
    EXPECT_TRUE(player.Running());
}

// Waits until the log holds the text; false at the deadline.
bool WaitForLog(const fs::path& log, const std::string& text, double deadlineSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(deadlineSeconds);
    while (ReadFile(log).find(text) == std::string::npos) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(PlayTool, WatchReloadsOnlyForTheDemosOwnFilesAndOnceForABurst)
{
    TempDir temp;
    // The player's log and the frames an author captures land beside the demo.
    const fs::path script = temp / "script.xml", frames = temp / "frames", log = temp / "play.log";
    WriteFile(script, ClearScript("10"));
    CChild player({BuiltProgram("showrunner-tool"), "play", script.string(), "--watch", "--size", "32x24", "--frames",
                   "200000", "--out", frames.string()},
                  log);
    ASSERT_GE(WaitForRed(frames, 10, 60.0), 0.0) << ReadFile(log);

    // Files the demo does not use, written into its folder, then a quiet spell.
    for (int i = 0; i < 5; ++i) {
        WriteFile(temp / ("frame_00000" + std::to_string(i) + ".png"), "not read by the demo");
        WriteFile(temp / "notes.txt", "edited " + std::to_string(i));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(CountOf(ReadFile(log), "reloaded"), 0u) << ReadFile(log);
    ASSERT_TRUE(player.Running());

    // A burst of saves of the script reloads once, with the last one.
    for (const char* red : {"100", "150", "200"})
        SaveOver(script, ClearScript(red));
    ASSERT_GE(WaitForRed(frames, 200, 10.0), 0.0) << ReadFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(CountOf(ReadFile(log), "reloaded"), 1u) << ReadFile(log);
    EXPECT_TRUE(player.Running());
}

// A flat material whose colour is its constant "tint".
std::string TintMaterial(const std::string& red)
{
    return "shared float4x4 WorldViewProjection;\n"
           "float4 tint = {" + red + ", 0, 0, 1};\n"
           "float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), WorldViewProjection); }\n"
           "float4 PS() : COLOR0 { return tint; }\n"
           "technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

// A Python effect that fills the screen with a quad of the material it
// loads itself (a file no resource names); RED, when given, overrides the tint.
std::string FillEffect(const fs::path& material, const std::string& red)
{
    return "import demo, render\n"
           "RED = " + red + "\n"
           "class Fill:\n"
           "    def create(self): self.material = render.Material(" + testing::PrintToString(material.string()) + ")\n"
           "    def setResource(self, name): pass\n"
           "    def executeCommand(self, command): pass\n"
           "    def render(self, time, step):\n"
           "        if RED is not None: self.material.setConstant('tint', (RED, 0.0, 0.0, 1.0))\n"
           "        render.drawQuad(0.0, 0.0, 1.0, 1.0, self.material)\n"
           "demo.registerEffect(Fill, 'fill')\n";
}

TEST(PlayTool, WatchFollowsThePythonAndWhatItLoadsAndKeepsTheDemoOnABrokenEdit)
{
    TempDir temp;
    const fs::path script = temp / "script.xml", effects = temp / "effects.py", material = temp / "fill.fx",
                   frames = temp / "frames", log = temp / "play.log";
    WriteFile(material, TintMaterial("0.2"));
    WriteFile(effects, FillEffect(material, "None"));
    WriteFile(script, "<script><config/><resources><resource id='0' type='script' file='effects.py'/></resources>"
                      "<timeline><effect id='0' type='fill' length='1000'/></timeline></script>");
    CChild player({BuiltProgram("showrunner-tool"), "play", script.string(), "--watch", "--size", "32x24", "--frames",
                   "200000", "--out", frames.string()},
                  log);
    ASSERT_GE(WaitForRed(frames, 51, 60.0), 0.0) << ReadFile(log);  // 0.2 x 255

    // The effect file only the Python names is watched too.
    SaveOver(material, TintMaterial("0.4"));
    ASSERT_GE(WaitForRed(frames, 102, 10.0), 0.0) << ReadFile(log);
    // So is the Python file.
    SaveOver(effects, FillEffect(material, "0.6"));
    ASSERT_GE(WaitForRed(frames, 153, 10.0), 0.0) << ReadFile(log);

    // A Python file that does not compile: logged with file and line, the running demo kept.
    SaveOver(effects, "import demo, render\nRED = 1.0\nclass Fill(:\n    pass\n");
    ASSERT_TRUE(WaitForLog(log, "the running one is kept", 10.0)) << ReadFile(log);
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("play: " + effects.string() + ":3: SyntaxError: "), std::string::npos) << text;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(WaitForRed(frames, 153, 5.0), 0.0) << "the effect left the running demo";
    EXPECT_TRUE(player.Running());

    // Fixed again, it reloads.
    SaveOver(effects, FillEffect(material, "1.0"));
    EXPECT_GE(WaitForRed(frames, 255, 10.0), 0.0) << ReadFile(log);
}

TEST(PlayTool, WrongArguments)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"x.xml", "--loop", "5,2"}, {"x.xml", "--frames", "3"}, {"x.xml", "--speed", "0"}}) {
        std::vector<std::string> argv = {BuiltProgram("showrunner-tool"), "play"};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = TestSupport::RunCommand(argv);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(result.errors.find("usage: showrunner-tool play"), std::string::npos);
    }
}

} // namespace
