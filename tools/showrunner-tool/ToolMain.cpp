// showrunner-tool: everything a demo author or a test needs from the command
// line (packages, XML, images, music, effects, capture...), one subcommand each.
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "FX/FxStartup.h"
#include "Log/LogConsole.h"
#include "Platform/Os/WaylandLog.h"

namespace {

// Commands are found by exact name. This order is the order the overview lists them in.
const ToolCommand kCommands[] = {
    {"capture", "render frames of a demo headless and write them as PNG files", CmdCapture},
    {"cpu", "print the processor scan behind the launch window's CPU line", CmdCpu},
    {"fx", "compile effect files (.fx), print what they declare, write the compiled form", CmdFx},
    {"gpu", "print the graphics device's renderer, capabilities and display modes", CmdGpu},
    {"image", "print what an image file holds, or convert it to another format or file type", CmdImage},
    {"launch-window", "build the launch window headless, click it and save what it shows", CmdLaunchWindow},
    {"music", "print a music file's rate, length and spectrum bands at a time", CmdMusic},
    {"new", "write a starter demo (script, effect, material, picture) into a new folder", CmdNew},
    {"pack", "list, extract or create demo packages (*.dat)", CmdPack},
    {"play", "play a demo in a window for its author: seek, speed, reload on change", CmdPlay},
    {"post", "run one post-processing operation on an image and write the result", CmdPost},
    {"scene", "scene files (*.ds2): compress, decompress, import models, print what a file holds", CmdScene},
    {"script", "check a demo's script.xml, or load and save it again", CmdScript},
    {"texture", "load an image file as a texture and save it as the player does", CmdTexture},
    {"video", "join chunk videos of one capture range into one video with its music", CmdVideo},
    {"xml", "parse an XML file and write it back as the player reads it", CmdXml},
};

void PrintOverview(FILE* out)
{
    std::fprintf(out, "usage: showrunner-tool COMMAND [ARGS...]\n\ncommands:\n");
    for (const ToolCommand& command : kCommands)
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "\n'showrunner-tool COMMAND --help' describes a command.\n");
}

} // namespace

bool ToolWantsHelp(const ToolArgs& args)
{
    // Any argument in any position counts as a help request, including one given as an option's
    // value.
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

int ToolFail(const std::string& message, int code)
{
    // Returns `code` so that callers can write `return ToolFail(...)`.
    std::fprintf(stderr, "showrunner-tool: %s\n", message.c_str());
    return code;
}

void ToolInitLog()
{
    LogInstallConsoleHook();
    Os::RouteWaylandLog();
}

int main(int argc, char** argv)
{
    // Logging is hooked up and the effect framework registered before any command runs, so every
    // subcommand starts in the same state.
    ToolInitLog();
    RegisterEffectFramework();
    // With no command, the usage goes to standard error and the exit code is 2; an explicit --help
    // or -h prints it to standard output and exits 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintOverview(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    for (const ToolCommand& command : kCommands)
        if (!std::strcmp(argv[1], command.name))
            return command.run(ToolArgs(argv + 2, argv + argc));
    PrintOverview(stderr);
    return ToolFail(std::string("unknown command '") + argv[1] + "'", 2);
}
