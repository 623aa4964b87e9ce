// The shell's handlers of the runtime's main event context: start (find the
// package, read its name and splash and check it, list the display modes,
// scan the processors, run the launch window, start the demo), tick (the 3000 ms
// countdown, then one demo frame per tick), key-down (Escape, Space, Left,
// Right) and shutdown (destroy the demo).
//
// The demo is reached through IDemo only; an IDemoStarter makes it. The
// display modes, the processor probe and a look at the launch window before
// its loop runs can be supplied, so that tests and headless runs drive the
// real flow.
//
// A start that cannot succeed is said, not hidden: the launch window shows
// the reason in one line, the start button is off, the reason goes to the
// report (standard error) and the exit code becomes 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Cpu/CpuTopology.h"
#include "Platform/Gpu/DisplayModes.h"
#include "Platform/Os/EventLoop.h"
#include "Platform/Os/RedrawGate.h"
#include "Shell/LaunchState.h"

class IDemo;

namespace Shell {

class CLaunchWindow;

constexpr int32_t kStartCountdownMs = 3000;

// What opening a demo is given.
struct SDemoStart {
    bool fullScreen = true;
    std::string name;
    std::string packagePath;
    uint32_t width = 0;
    uint32_t height = 0;
    float aspect = 4.0f / 3.0f;
};

// Makes the running demo.
class IDemoStarter {
public:
    virtual ~IDemoStarter() = default;
    // Constructs and opens a demo; null when opening failed (the demo is then destroyed).
    virtual IDemo* Open(const SDemoStart& start) = 0;
    // Stores the vertical-sync setting of the demo's device for full screen and windowed.
    virtual void SetVerticalSync(IDemo& demo, uint32_t enabled) = 0;
};
// The player's starter: CDemo and its OpenDemo.
std::unique_ptr<IDemoStarter> CreateDemoStarter();

struct SShellOptions {
    std::string package;  // the package (or a folder to search) named on the command line; empty: none
    // Searched in order for "*.dat" when no package is named; empty: the
    // current directory, then the executable's.
    std::vector<std::string> directories;
    // Receives each line the player reports to its user (the reason a start
    // failed, a warning); default: standard error.
    std::function<void(const std::string&)> report;
    // The display's modes; by default what SDL reports for display 0.
    std::function<std::vector<Gpu::SDisplayMode>()> displayModes;
    Cpu::ICpuProbe* cpuProbe = nullptr;         // default: this machine's
    std::unique_ptr<IDemoStarter> demoStarter;  // default: CreateDemoStarter()
    // Called with the launch window once it is built, before its loop runs.
    std::function<void(CLaunchWindow&)> onLaunchWindow;
};

class CShell final : public Os::IEventHandler {
public:
    CShell(Os::CEventLoop& loop, SShellOptions options = {});
    ~CShell() override;
    CShell(const CShell&) = delete;
    CShell& operator=(const CShell&) = delete;

    void OnStart() override;
    void OnTick(uint32_t elapsedMs) override;
    void OnKeyDown(uint32_t key) override;
    void OnWindowEvent() override { m_redraw.Invalidate(); }
    void OnShutdown() override;

    IDemo* RunningDemo() const { return m_demo; }
    // 1 once a start has failed (no package, a damaged one, no display, a
    // demo that would not open, whatever the user clicked then), else 0.
    int ExitCode() const { return m_exitCode; }
    int32_t Countdown() const { return m_countdown; }
    const SLaunchState& Launch() const { return m_launch; }

private:
    bool BuildModeListFromDisplay();
    void StartDemo();
    // Reports a failed start: the line goes to the user and the exit code becomes 1.
    void Fail(const std::string& reason);
    void Report(const std::string& line) const;

    Os::CEventLoop& m_loop;
    SShellOptions m_options;
    SLaunchState m_launch;
    IDemo* m_demo = nullptr;
    int32_t m_countdown = kStartCountdownMs;
    int m_exitCode = 0;
    CRedrawGate m_redraw;  // a paused demo is drawn again only after a change
};

// The line shown when there is no display to open a window on.
extern const char kNoDisplayText[];

} // namespace Shell
