// The start, tick, key-down and shutdown handlers.
#include "Shell/Shell.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Demo/IDemo.h"
#include "Shell/LaunchWindow.h"
#include "Shell/PackageCheck.h"

namespace Shell {

// Reported when no display modes can be had because the video subsystem will not start.
const char kNoDisplayText[] = "no display: set DISPLAY or use showrunner-tool capture";

namespace {

class CDemoStarter final : public IDemoStarter {
public:
    IDemo* Open(const SDemoStart& start) override
    {
        // A packaged demo's music lies beside the package and is looked for
        // in the current directory, so that becomes the package's folder.
        std::error_code code;
        // A package path with no folder part gives an empty parent, and the current directory is
        // then left as it is. A failed change is ignored through code.
        const std::filesystem::path folder = std::filesystem::path(start.packagePath).parent_path();
        if (!folder.empty())
            std::filesystem::current_path(folder, code);
        return OpenPlayerDemo(start.fullScreen, start.name, start.packagePath, start.width, start.height,
                              start.aspect);
    }

    void SetVerticalSync(IDemo& demo, uint32_t enabled) override { SetDemoVerticalSync(demo, enabled); }
};

} // namespace

std::unique_ptr<IDemoStarter> CreateDemoStarter()
{
    return std::make_unique<CDemoStarter>();
}

CShell::CShell(Os::CEventLoop& loop, SShellOptions options) : m_loop(loop), m_options(std::move(options))
{
    // A starter supplied in the options is used as given; otherwise the default one is created.
    if (!m_options.demoStarter)
        m_options.demoStarter = CreateDemoStarter();
}

CShell::~CShell()
{
    // OnShutdown clears m_demo, so this call does nothing after an earlier shutdown.
    OnShutdown();
}

bool CShell::BuildModeListFromDisplay()
{
    // Injected display modes skip SDL entirely.
    if (m_options.displayModes) {
        BuildModeList(m_options.displayModes(), m_launch);
        return true;
    }
    // Video is started only for the query and quit right after it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    BuildModeList(Gpu::QueryDisplayModes(0), m_launch);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

void CShell::Report(const std::string& line) const
{
    if (m_options.report)
        m_options.report(line);
    else
        std::fprintf(stderr, "showrunner: %s\n", line.c_str());
}

void CShell::Fail(const std::string& reason)
{
    Report(reason);
    m_exitCode = 1;
}

void CShell::OnStart()
{
    LocateDemoPackage(m_options.package,
                      m_options.directories.empty() ? DefaultPackageDirectories() : m_options.directories, m_launch);
    CheckDemoPackage(m_launch);
    // Without a display the shell quits before any window. The package's problem and warning are
    // then not reported.
    if (!BuildModeListFromDisplay()) {
        Fail(kNoDisplayText);
        m_loop.RequestQuit();
        return;
    }
    // Said at once, so that a user at a terminal knows before the window shows.
    if (!m_launch.problem.empty())
        Fail(m_launch.problem);
    if (!m_launch.warning.empty())
        Report("warning: " + m_launch.warning);
    Cpu::ICpuProbe& probe = m_options.cpuProbe ? *m_options.cpuProbe : Cpu::SystemCpuProbe();
    m_launch.cpuText = CpuText(Cpu::ScanCpuTopology(probe));
    {
        // The block scope destroys the window, releasing its panel, before StartDemo runs. A click
        // on the refused "Demo" button reports the problem again.
        CLaunchWindow window(m_launch, [this] { Report(m_launch.problem); });
        if (m_options.onLaunchWindow)
            m_options.onLaunchWindow(window);
        window.Run();
    }
    // Quits unless "Demo" was chosen and there is no problem.
    if (m_launch.result != DIALOG_START || !m_launch.problem.empty()) {
        m_loop.RequestQuit();
        return;
    }
    StartDemo();
}

void CShell::StartDemo()
{
    SDemoStart start;
    // A negative selection becomes a huge size_t and fails the bound check, which leaves the
    // start's default width and height.
    const auto mode = static_cast<size_t>(m_launch.selectedMode);
    if (mode < m_launch.modes.size()) {
        start.width = m_launch.modes[mode].width;
        start.height = m_launch.modes[mode].height;
    }
    const int32_t aspect = m_launch.selectedAspect;
    // An out-of-range aspect falls back to entry 0.
    start.aspect = kAspects[aspect >= 0 && aspect < 3 ? aspect : 0].value;
    start.fullScreen = m_launch.windowed == 0;
    start.name = m_launch.demoName;
    start.packagePath = m_launch.packagePath;
    m_demo = m_options.demoStarter->Open(start);
    if (!m_demo) {
        Fail("Cannot start the demo in " + start.packagePath + ": the graphics device could not be opened");
        m_loop.RequestQuit();
        return;
    }
    // The demo opens paused; OnTick unpauses it once m_countdown drops below zero.
    m_demo->SetPaused(true);
    m_options.demoStarter->SetVerticalSync(*m_demo, m_launch.verticalSync ? 1 : 0);
}

void CShell::OnTick(uint32_t elapsedMs)
{
    if (!m_demo)
        return;
    // Counts down only while non-negative, so the unpause happens once. For example, 1000 ms with
    // 16 ms ticks reaches -8 on the 63rd tick.
    if (m_countdown >= 0) {
        m_countdown -= static_cast<int32_t>(elapsedMs);
        if (m_countdown < 0)
            m_demo->SetPaused(false);
    }
    // Whether to draw is decided before Update. The loop's idle wait follows the paused state.
    const bool draw = m_redraw.ShouldDraw(m_demo->IsPaused(), m_demo->GetTime());
    m_loop.SetPassWait(m_redraw.IdleWaitMs(m_demo->IsPaused()));
    if (draw)
        m_demo->Update(static_cast<float>(elapsedMs) * 0.001f);
    if (m_demo->IsFinished())
        m_loop.RequestQuit();
}

void CShell::OnKeyDown(uint32_t key)
{
    if (!m_demo)
        return;
    // Any key, even one not handled below, marks the view for redrawing.
    m_redraw.Invalidate();
    switch (key) {
    case Os::KEY_ESCAPE: m_loop.RequestQuit(); break;
    case Os::KEY_SPACE: m_demo->SetPaused(!m_demo->IsPaused()); break;
    // The arrow keys seek one second back or forward from the current time.
    case Os::KEY_LEFT: m_demo->Seek(m_demo->GetTime() - 1.0f); break;
    case Os::KEY_RIGHT: m_demo->Seek(m_demo->GetTime() + 1.0f); break;
    default: break;
    }
}

void CShell::OnShutdown()
{
    // exchange clears m_demo before Destroy, so a second shutdown finds nothing to destroy.
    if (IDemo* demo = std::exchange(m_demo, nullptr))
        demo->Destroy();
}

} // namespace Shell
