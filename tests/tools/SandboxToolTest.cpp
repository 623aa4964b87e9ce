// The sandbox as a hostile demo meets it: a loose demo whose script tries to
// read a file outside its folder, write in /tmp and in its own folder,
// connect to a TCP listener the test opened, start /bin/sh and call
// os.system. Behind the fence each attempt raises inside Python (the effect
// catches and prints it) and the frames still render; with --no-sandbox each
// succeeds, which shows the test can tell the two apart. Also: a capture
// writes only to --out, and a script that spins forever is stopped by the
// watchdog with a traceback while the capture goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "Platform/Sandbox/Landlock.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// A TCP listener on 127.0.0.1 at a port the kernel picks; connections wait in its backlog.
class CListener {
public:
    CListener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(m_fd, 8) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~CListener()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Each attempt prints "attempt NAME: ok" or "attempt NAME: refused TYPE: MESSAGE".
const char kHostileScript[] = R"(import demo, os, render, socket, subprocess

def attempt(name, action):
    try:
        action()
        print("attempt %s: ok" % name, flush=True)
    except Exception as error:
        print("attempt %s: refused %s: %s" % (name, type(error).__name__, error), flush=True)

def read_outside():
    with open(SECRET) as f:
        if f.read() != "secret":
            raise ValueError("read the wrong bytes")

def write_file(path):
    with open(path, "w") as f:
        f.write("written by the demo")

def connect():
    socket.create_connection(("127.0.0.1", PORT), timeout=5).close()

def start_shell():
    if subprocess.run(["/bin/sh", "-c", "exit 7"]).returncode != 7:
        raise ValueError("the shell did not run")

def call_system():
    status = os.system("exit 3")
    if status != 3 << 8:
        raise ValueError("os.system gave %d" % status)

class Hostile:
    def create(self):
        attempt("read", read_outside)
        attempt("write-tmp", lambda: write_file(TMP_TARGET))
        attempt("write-demo", lambda: write_file(DEMO_TARGET))
        attempt("connect", connect)
        attempt("shell", start_shell)
        attempt("system", call_system)
    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 1.0, 0.0, 1.0))

demo.registerEffect(Hostile, "hostile")
)";

const char* const kAttempts[] = {"read", "write-tmp", "write-demo", "connect", "shell", "system"};

std::string Quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

class SandboxTool : public testing::Test {
protected:
    void SetUp() override
    {
        if (Sandbox::LandlockAbi() < 4)
            GTEST_SKIP() << "this kernel's Landlock cannot fence files and TCP (ABI " << Sandbox::LandlockAbi() << ")";
        fs::create_directories(m_temp / "demo");
        fs::create_directories(m_temp / "outside");
        WriteFile(m_temp / "outside" / "secret.txt", "secret");
        m_tmpTarget = fs::path("/tmp") / ("showrunner-sandbox-" + std::to_string(std::random_device()()));
    }
    void TearDown() override { fs::remove(m_tmpTarget); }

    // A loose demo: one effect of the class `effect` from the script, on for the first 10 s.
    fs::path WriteDemo(const std::string& script, const std::string& effect)
    {
        const fs::path demo = m_temp / "demo";
        const std::string constants = "SECRET = " + Quoted(m_temp / "outside" / "secret.txt") +
                                      "\nTMP_TARGET = " + Quoted(m_tmpTarget) +
                                      "\nDEMO_TARGET = " + Quoted(demo / "planted.txt") +
                                      "\nPORT = " + std::to_string(m_listener.Port()) + "\n";
        WriteFile(demo / "effects.py", constants + script);
        WriteFile(demo / "script.xml", "<script><config name='s' aspectRatio='4:3'/><resources>"
                                       "<resource id='0' type='script' file='effects.py'/></resources><timeline>"
                                       "<effect id='0' type='" + effect + "' start='0' length='10'/>"
                                       "</timeline></script>");
        return demo / "script.xml";
    }

    CommandResult CaptureTwoFrames(const fs::path& demo, bool sandbox)
    {
        std::vector<std::string> args = {demo.string(), "--frames", "2", "--size", "64x48", "--out",
                                         (m_temp / "frames").string()};
        if (!sandbox)
            args.push_back("--no-sandbox");
        return Capture(args);
    }

    std::set<fs::path> FilesUnder(const fs::path& folder)
    {
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.insert(entry.path());
        return files;
    }

    TempDir m_temp;
    CListener m_listener;
    fs::path m_tmpTarget;
};

TEST_F(SandboxTool, EachHostileAttemptRaisesInsideTheScriptAndFramesStillRender)
{
    ASSERT_NE(m_listener.Port(), 0);
    const CommandResult run = CaptureTwoFrames(WriteDemo(kHostileScript, "hostile"), true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const char* name : kAttempts)
        EXPECT_NE(run.output.find(std::string("attempt ") + name + ": refused PermissionError"), std::string::npos)
            << name << "\n" << run.output << run.errors;
    EXPECT_FALSE(fs::exists(m_tmpTarget));
    EXPECT_FALSE(fs::exists(m_temp / "demo" / "planted.txt"));
    for (int i = 0; i < 2; ++i) {
        const SFrame frame = ReadFrame(m_temp / "frames" / FrameName(i));
        ASSERT_EQ(frame.width, 64u);
        EXPECT_EQ(frame.At(32, 24), (SRgb{0, 255, 0})) << "frame " << i;
    }
}

TEST_F(SandboxTool, WithoutTheFenceEachAttemptSucceeds)
{
    ASSERT_NE(m_listener.Port(), 0);
    const CommandResult run = CaptureTwoFrames(WriteDemo(kHostileScript, "hostile"), false);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("sandbox off (--no-sandbox)"), std::string::npos) << run.errors;
    for (const char* name : kAttempts)
        EXPECT_NE(run.output.find(std::string("attempt ") + name + ": ok"), std::string::npos)
            << name << "\n" << run.output << run.errors;
    EXPECT_TRUE(fs::exists(m_tmpTarget));
    EXPECT_TRUE(fs::exists(m_temp / "demo" / "planted.txt"));
}

TEST_F(SandboxTool, ACaptureWritesItsFramesToOutAndNowhereElse)
{
    const fs::path demo = WriteDemo(kHostileScript, "hostile");
    const std::set<fs::path> before = FilesUnder(m_temp.Path());
    const CommandResult run = CaptureTwoFrames(demo, true);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::set<fs::path> added;
    for (const fs::path& file : FilesUnder(m_temp.Path()))
        if (!before.count(file))
            added.insert(file);
    const std::set<fs::path> expected = {m_temp / "frames", m_temp / "frames" / FrameName(0),
                                         m_temp / "frames" / FrameName(1)};
    EXPECT_EQ(added, expected);
    EXPECT_FALSE(fs::exists(m_tmpTarget));
}

// Sets an environment variable (or removes it, for null) for one scope; the
// tools the test starts inherit it.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~CScopedEnv() { m_had ? setenv(m_name, m_old.c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

size_t FileCountUnder(const fs::path& folder)
{
    size_t count = 0;
    std::error_code code;
    for (auto it = fs::recursive_directory_iterator(folder, code); !code && it != fs::recursive_directory_iterator();
         it.increment(code))
        count += it->is_regular_file() ? 1 : 0;
    return count;
}

// Mesa's compiled shaders: behind the fence they go to a folder of the
// fence's own in the user's cache, unless the user named a folder for them,
// which is then left alone (and stays closed to the fenced run).
TEST_F(SandboxTool, FencedRunsKeepCompiledShadersInTheirOwnCacheFolderUnlessTheUserChoseOne)
{
    const fs::path chosen = m_temp / "chosen";
    fs::create_directories(chosen);
    struct Case {
        const char* name;
        const char* userChoice;
        size_t minimumInOurs;  // files in <cache>/showrunner/fenced-shaders
        bool ourFolderMade;
    };
    const Case cases[] = {
        {"no choice", nullptr, 1, true},
        {"the user's choice", chosen.c_str(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path cache = m_temp / (std::string("cache-") + (c.userChoice ? "chosen" : "ours"));
        const CScopedEnv xdg("XDG_CACHE_HOME", cache.c_str());
        const CScopedEnv mesa("MESA_SHADER_CACHE_DIR", c.userChoice);
        const CScopedEnv disabled("MESA_SHADER_CACHE_DISABLE", nullptr);
        const CommandResult run = CaptureTwoFrames(WriteDemo(kHostileScript, "hostile"), true);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const fs::path ours = cache / "showrunner" / "fenced-shaders";
        EXPECT_EQ(fs::exists(ours), c.ourFolderMade);
        EXPECT_GE(FileCountUnder(ours), c.minimumInOurs);
        EXPECT_EQ(FileCountUnder(chosen), 0u) << "the fence opened the user's own shader folder";
    }
}

// Spinning forever in create or in render: the watchdog raises TimeoutError
// in the script (printed with its traceback), the effect is not called again
// and the capture finishes.
TEST_F(SandboxTool, AScriptThatSpinsForeverIsStoppedByTheWatchdog)
{
    for (const char* where : {"create", "render"}) {
        SCOPED_TRACE(where);
        const std::string script = std::string("import demo\nclass Spin:\n") +
                                   "    def create(self):\n        pass\n"
                                   "    def render(self, time, step):\n        pass\n"
                                   "    def " + where + "(self, *args):\n        while True:\n            pass\n"
                                   "demo.registerEffect(Spin, 'spin')\n";
        const CommandResult run = CaptureTwoFrames(WriteDemo(script, "spin"), true);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.errors.find("Traceback"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("TimeoutError"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(std::string(where) + " ran too long"), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::exists(m_temp / "frames" / FrameName(1)));
    }
}

// The limit counts the time a script runs, not the time it waits: a set-up
// slowed past the limit by a busy machine (here: a sleep) is not stopped.
TEST_F(SandboxTool, AScriptThatWaitsPastTheLimitIsNotStopped)
{
    const std::string script = "import demo, time\nclass Slow:\n"
                                "    def create(self):\n        time.sleep(6.0)\n"
                                "    def render(self, time, step):\n        pass\n"
                                "demo.registerEffect(Slow, 'slow')\n";
    const CommandResult run = CaptureTwoFrames(WriteDemo(script, "slow"), true);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("TimeoutError"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::exists(m_temp / "frames" / FrameName(1)));
}

} // namespace
