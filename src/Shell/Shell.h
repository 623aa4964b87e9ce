// The shell's handlers of the runtime's main event context: start (find the
// package, read its name and splash, list the display modes, scan the
// processors, run the launch window, start the demo), tick (the 3000 ms
// countdown, then one demo frame per tick), key-down (Escape, Space, Left,
// Right) and shutdown (destroy the demo).
//
// The demo is reached through IDemo only; an IDemoStarter makes it. The
// display modes, the processor probe and a look at the launch window before
// its loop runs can be supplied, so that tests and headless runs drive the
// real flow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Cpu/CpuTopology.h"
#include "Platform/Gpu/DisplayModes.h"
#include "Platform/Os/EventLoop.h"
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
    std::string directory;  // searched for the package; empty: the current directory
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
    void OnShutdown() override;

    IDemo* RunningDemo() const { return m_demo; }
    int32_t Countdown() const { return m_countdown; }
    const SLaunchState& Launch() const { return m_launch; }

private:
    bool BuildModeListFromDisplay();
    void StartDemo();

    Os::CEventLoop& m_loop;
    SShellOptions m_options;
    SLaunchState m_launch;
    IDemo* m_demo = nullptr;
    int32_t m_countdown = kStartCountdownMs;
};

} // namespace Shell
