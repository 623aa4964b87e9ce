// showrunner-tool launch-window: builds the player's launch window headless,
// drives it with clicks and selections and saves what it shows.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "Img/ImgWrite.h"
#include "Panel/CtlDropList.h"
#include "Panel/PanelInput.h"
#include "Panel/PanelNonClient.h"
#include "Panel/PanelScheme.h"
#include "Platform/Cpu/CpuTopology.h"
#include "Platform/Gpu/DisplayModes.h"
#include "Shell/LaunchWindow.h"
#include "Shell/PackageCheck.h"

namespace {

// Printed to standard output when help is asked for, and to standard error when the arguments
// cannot be read.
const char kUsage[] =
    "usage: showrunner-tool launch-window [--package FILE] [--scheme N] [--modes WxHxB,...]\n"
    "                                     [--select ID=INDEX ...] [--click ID ...] --out FILE.png\n"
    "\n"
    "Builds the launch window as the player does (name and splash from the package,\n"
    "the reason it cannot start or the music it lacks, the display's modes or those\n"
    "of --modes, the CPU line of this machine) without showing it, then in the order\n"
    "given:\n"
    "  --scheme N          presses the frame's scheme button until scheme N (0..3) shows\n"
    "  --select ID=INDEX   focuses the drop list ID and picks entry INDEX with the keys\n"
    "  --click ID          clicks the centre of control ID, or of the frame's \"close\" or\n"
    "                      \"scheme\" button\n"
    "Actions after the window has been decided or closed are ignored. Writes the\n"
    "window as shown (frame included) to FILE.png and prints\n"
    "  result: N  (1 Demo, 2 Die, 0 undecided or closed: the player starts only on 1)\n"
    "  mode: WxHxB (or none)   aspect: VALUE\n"
    "  windowed: 0|1   vsync: 0|1\n"
    "and, when the package has them, \"problem: TEXT\" (the player will not start;\n"
    "\"Demo\" is greyed) and \"warning: TEXT\" (it starts without what is named).\n";

// One action from the command line, kept in the order it was given. For "scheme", value is the
// scheme number; for "select", it is the entry index; for "click", it stays 0 and only id counts.
struct SAction {
    std::string kind;  // "scheme", "select", "click"
    std::string id;
    int value = 0;
};

// haveModes records that --modes was given at all, so Run can tell that case apart from the
// display's own modes. Even an empty --modes text is then handed to ParseDisplayModes.
struct SOptions {
    std::string package;
    std::string modes;
    bool haveModes = false;
    std::string out;
    std::vector<SAction> actions;
};

// Accepts only a whole decimal text from 0 to 1000000. For example, "3" gives 3, while "3x" fails
// on the trailing character and "-1" fails on the range. Empty text is rejected explicitly,
// because strtol would read it as 0 with nothing left over.
bool ParseInt(const std::string& text, int& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || parsed < 0 || parsed > 1000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Every option takes exactly one value, and the loop consumes the pair together. Actions are
// appended in command-line order, so Apply later runs them in that order.
bool ParseArgs(const ToolArgs& args, SOptions& options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An argument with nothing after it fails here before its name is even looked at, whether
        // it is a known option or not.
        if (i + 1 >= args.size())
            return false;
        const std::string& value = args[++i];
        if (arg == "--package") {
            options.package = value;
        } else if (arg == "--modes") {
            options.modes = value;
            options.haveModes = true;
        } else if (arg == "--out") {
            options.out = value;
        } else if (arg == "--scheme") {
            SAction action{"scheme", "", 0};
            // The scheme number must be a valid index below Pn::kSchemeCount, checked here so the
            // pressing loop in Apply has a scheme to reach.
            if (!ParseInt(value, action.value) || action.value >= Pn::kSchemeCount)
                return false;
            options.actions.push_back(action);
        } else if (arg == "--select") {
            // "list=2" gives id "list" and index 2. Text without '=' is rejected on the next line,
            // even though substr with npos would take the whole text as the id.
            const size_t equals = value.find('=');
            SAction action{"select", value.substr(0, equals), 0};
            if (equals == std::string::npos || !ParseInt(value.substr(equals + 1), action.value))
                return false;
            options.actions.push_back(action);
        } else if (arg == "--click") {
            // The id is not checked here. Apply looks it up and reports an unknown one.
            options.actions.push_back({"click", value, 0});
        } else {
            return false;
        }
    }
    // --out is the only option that must be present; all others may be left out.
    return !options.out.empty();
}

// Clicks the centre of a frame button, whose box depends on the current window width. For example,
// a box from 100 to 120 across and 4 to 20 down is clicked at (110, 12). The pump makes the click
// take effect before the next action looks at the state.
void PressFrameButton(Pn::CPanel& panel, int hit)
{
    const Pn::SRect box = Pn::FrameButtonBox(hit, panel.WindowBitmap().Width());
    Pn::PostClick(panel, {(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    Pn::PumpPendingMessages();
}

// Carries out one action; an error message when it cannot.
std::string Apply(const SAction& action, Pn::CPanel& panel)
{
    // Presses the scheme button until the wanted scheme is current. If it is already current,
    // nothing is pressed; otherwise the loop ends only once a press shows it.
    if (action.kind == "scheme") {
        while (Pn::CurrentScheme() != action.value)
            PressFrameButton(panel, Pn::HIT_SCHEME);
        return {};
    }
    // These two names are handled as frame buttons before any control lookup, so a control with id
    // "close" or "scheme" can never be clicked through --click.
    if (action.kind == "click" && (action.id == "close" || action.id == "scheme")) {
        PressFrameButton(panel, action.id == "close" ? Pn::HIT_CLOSE : Pn::HIT_SCHEME);
        return {};
    }
    Pn::CControl* control = panel.Find(action.id.c_str());
    if (!control)
        return "launch-window: no control '" + action.id + "'";
    if (action.kind == "click") {
        Pn::PostClick(panel, Pn::ControlCentreInWindow(*control));
        Pn::PumpPendingMessages();
        return {};
    }
    // Only a drop list can take --select; any other control found under the id is reported as an
    // error.
    auto* dropList = dynamic_cast<Pn::CDropList*>(control);
    if (!dropList)
        return "launch-window: '" + action.id + "' is not a drop list";
    // The index must name an existing entry. With three labels, 0 to 2 pass and 3 is rejected.
    if (static_cast<size_t>(action.value) >= dropList->Labels().size())
        return "launch-window: '" + action.id + "' has no entry " + std::to_string(action.value);
    // Selects by keys, as a user would: Home goes to the first entry, then one Down per step. For
    // index 2, that is Home, Down, Down. Each key is posted as a press followed by a release, and
    // all of them are handled in the single pump at the end.
    Pn::SetFocus(dropList);
    Pn::PostKey(panel, SDL_SCANCODE_HOME, true);
    Pn::PostKey(panel, SDL_SCANCODE_HOME, false);
    for (int i = 0; i < action.value; ++i) {
        Pn::PostKey(panel, SDL_SCANCODE_DOWN, true);
        Pn::PostKey(panel, SDL_SCANCODE_DOWN, false);
    }
    Pn::PumpPendingMessages();
    return {};
}

// Copies the shown window row by row into a 4-bytes-per-pixel image. It goes row by row because
// the image's pitch may be wider than width times 4.
bool SaveWindow(const Pn::CPanel& panel, const std::string& path)
{
    const Paint::CBitmap& shown = panel.WindowBitmap();
    CImgMem image;
    if (!image.Create(GR_FMT_ARGB8888, static_cast<uint32_t>(shown.Width()), static_cast<uint32_t>(shown.Height())))
        return false;
    for (int y = 0; y < shown.Height(); ++y)
        std::memcpy(image.Pixels() + static_cast<size_t>(y) * image.Pitch(0), shown.Row(y),
                    static_cast<size_t>(shown.Width()) * 4);
    return GrImageWriteFile(path, image);
}

int Run(const SOptions& options)
{
    // The window needs the video subsystem. It is shut down again after the window's scope ends,
    // on success or error alike.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return ToolFail(std::string("launch-window: no video: ") + SDL_GetError());
    Shell::SLaunchState state;
    // The package is optional. When given, it must be a regular file, and its absolute path is
    // stored before CheckDemoPackage fills in the name, problem or warning.
    if (!options.package.empty()) {
        if (!std::filesystem::is_regular_file(options.package))
            return ToolFail("launch-window: no package '" + options.package + "'");
        state.packagePath = std::filesystem::absolute(options.package).string();
        Shell::CheckDemoPackage(state);
    }
    std::vector<Gpu::SDisplayMode> modes;
    if (options.haveModes && !Gpu::ParseDisplayModes(options.modes, modes))
        return ToolFail("launch-window: cannot read the modes '" + options.modes + "'", 2);
    // Modes given on the command line replace those queried from display 0.
    Shell::BuildModeList(options.haveModes ? modes : Gpu::QueryDisplayModes(0), state);
    state.cpuText = Shell::CpuText(Cpu::ScanCpuTopology(Cpu::SystemCpuProbe()));

    // The inner block destroys the window before the video subsystem is shut down.
    int code = 0;
    {
        Shell::CLaunchWindow window(state);
        Pn::CPanel& panel = *window.Panel();
        // Handles the messages from building the window, so the first action meets a settled
        // window.
        Pn::PumpPendingMessages();
        for (const SAction& action : options.actions) {
            // Once the window has been decided or closed, the remaining actions are skipped
            // without error.
            if (!window.IsRunning())
                break;
            if (const std::string error = Apply(action, panel); !error.empty()) {
                code = ToolFail(error);
                break;
            }
        }
        // A last pump, so the saved picture shows the effect of the final action.
        Pn::PumpPendingMessages();
        if (code == 0 && !SaveWindow(panel, options.out))
            code = ToolFail("launch-window: cannot write '" + options.out + "'");
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (code != 0)
        return code;
    // A selected mode outside the list is printed as "none".
    const bool haveMode = state.selectedMode >= 0 && static_cast<size_t>(state.selectedMode) < state.modes.size();
    // An aspect index outside 0 to 2 falls back to entry 0; for example, -1 prints kAspects[0].
    const int aspect = state.selectedAspect >= 0 && state.selectedAspect < 3 ? state.selectedAspect : 0;
    std::printf("result: %d\nmode: %s\naspect: %.8g\nwindowed: %d\nvsync: %d\n", state.result,
                haveMode ? state.modes[static_cast<size_t>(state.selectedMode)].label.c_str() : "none",
                static_cast<double>(Shell::kAspects[aspect].value), state.windowed, state.verticalSync);
    if (!state.problem.empty())
        std::printf("problem: %s\n", state.problem.c_str());
    if (!state.warning.empty())
        std::printf("warning: %s\n", state.warning.c_str());
    return 0;
}

} // namespace

// Help goes to standard output with exit code 0. Unreadable arguments print the usage to standard
// error and exit with 2. Otherwise, Run's code is returned.
int CmdLaunchWindow(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    SOptions options;
    if (!ParseArgs(args, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Run(options);
}
