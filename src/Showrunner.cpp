// Process entry of the player: `showrunner [PACKAGE.dat]`, `--help`,
// `--version`. Runs the runtime's event loop with the shell's handlers
// (Shell/Shell.h) behind the sandbox (Platform/Sandbox): the package's folder
// readable, the system's libraries, fonts and devices, nothing else;
// `--no-sandbox` leaves it down with a line saying so. Exit code 0 after a demo was played or the user chose to
// leave, 1 after a failed start (the reason on standard error) or a fatal
// out-of-memory error, 2 for a usage error.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FX/FxStartup.h"
#include "Heap/Fatal.h"
#include "Log/LogConsole.h"
#include "Platform/Os/EventLoop.h"
#include "Platform/Os/WaylandLog.h"
#include "Platform/Sandbox/Sandbox.h"
#include "Shell/Shell.h"

#ifndef SHOWRUNNER_VERSION
#define SHOWRUNNER_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: showrunner [PACKAGE.dat]\n"
    "       showrunner --no-sandbox [PACKAGE.dat]\n"
    "       showrunner --help | --version\n"
    "\n"
    "Plays a demo package. Without PACKAGE.dat (or given a folder) it plays the\n"
    "first *.dat of the current directory, else of the folder this program is in.\n"
    "The music the demo names lies beside the package.\n"
    "\n"
    "A launch window offers the display mode, the aspect ratio, windowed output\n"
    "and vertical sync; \"Demo\" starts, \"Die\" leaves. While the demo plays:\n"
    "Escape quits, Space pauses and resumes, Left and Right seek one second.\n"
    "\n"
    "Exit code: 0 after playing or leaving, 1 when the demo could not start\n"
    "(the reason is printed and shown in the launch window), 2 for bad arguments.\n"
    "Without a display, render frames with `showrunner-tool capture`.\n"
    "\n"
    "The demo's code runs fenced in: it reads only the package's folder and what\n"
    "the system needs, writes nothing, opens no network connection and starts\n"
    "no program (docs/security.md). --no-sandbox lets it do all you can.\n";

struct SArguments {
    std::string package;
    bool noSandbox = false;
    int exitNow = -1;  // >= 0: exit with this code at once
};

SArguments ParseArguments(int argc, char** argv)
{
    SArguments parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            parsed.exitNow = 0;
            return parsed;
        }
        if (arg == "--version") {
            std::printf("showrunner %s\n", SHOWRUNNER_VERSION);
            parsed.exitNow = 0;
            return parsed;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-sandbox") {
            parsed.noSandbox = true;
            continue;
        }
        if ((arg.size() > 1 && arg[0] == '-') || !parsed.package.empty()) {
            std::fprintf(stderr, "showrunner: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
            parsed.exitNow = 2;
            return parsed;
        }
        parsed.package = arg;
    }
    return parsed;
}

// Whether a window could be opened at all. Without an X or Wayland display
// (and no SDL video driver asked for by name) SDL would try the console's
// graphics devices, which the user rarely means and which can take long.
bool HaveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// The folders a package may be found in: the one given (or the folder of
// the file given), else the current directory and the program's own.
std::vector<std::filesystem::path> PackageFolders(const std::string& package)
{
    std::error_code code;
    if (!package.empty()) {
        const std::filesystem::path given = std::filesystem::absolute(package, code);
        return {std::filesystem::is_directory(given, code) ? given : given.parent_path()};
    }
    return {std::filesystem::current_path(code), std::filesystem::read_symlink("/proc/self/exe", code).parent_path()};
}

bool EnterSandbox(const SArguments& arguments)
{
    if (arguments.noSandbox) {
        std::fprintf(stderr, "showrunner: %s\n", Sandbox::OffNotice());
        return true;
    }
    Sandbox::SFence fence;
    fence.readable = PackageFolders(arguments.package);
    Sandbox::SEntered entered;
    std::string error;
    if (!Sandbox::Enter(fence, entered, error)) {
        std::fprintf(stderr, "showrunner: %s\n", error.c_str());
        return false;
    }
    if (!entered.warning.empty())
        std::fprintf(stderr, "showrunner: warning: %s\n", entered.warning.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const SArguments arguments = ParseArguments(argc, argv);
    if (arguments.exitNow >= 0)
        return arguments.exitNow;
    if (!HaveDisplay()) {
        std::fprintf(stderr, "showrunner: %s\n", Shell::kNoDisplayText);
        return 1;
    }
    InstallOutOfMemoryHandler();
    LogInstallConsoleHook();
    Os::RouteWaylandLog();
    RegisterEffectFramework();
    if (!EnterSandbox(arguments))
        return 1;
    int exitCode = 0;
    {
        Os::CEventLoop loop;
        Shell::SShellOptions options;
        options.package = arguments.package;
        Shell::CShell shell(loop, std::move(options));
        exitCode = loop.Run(shell);
        if (exitCode == 0)
            exitCode = shell.ExitCode();
    }
    HeapReportAtExit();
    SDL_Quit();
    return exitCode;
}
