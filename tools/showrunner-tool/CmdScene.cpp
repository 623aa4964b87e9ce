// showrunner-tool scene SUBCOMMAND: scene files (*.ds2).
#include <cstdio>
#include <cstring>

#include "Commands.h"

namespace {

const ToolCommand kSubcommands[] = {
    {"import", "turn a glTF 2.0 or OBJ model into a scene file", CmdSceneImport},
    {"info", "print what a scene file holds", CmdSceneInfo},
};

void Usage(FILE* out)
{
    std::fprintf(out, "usage: showrunner-tool scene SUBCOMMAND [ARGS...]\n\nsubcommands:\n");
    for (const ToolCommand& command : kSubcommands)
        std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
}

} // namespace

int CmdScene(const ToolArgs& args)
{
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        Usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    for (const ToolCommand& command : kSubcommands)
        if (args[0] == command.name)
            return command.run(ToolArgs(args.begin() + 1, args.end()));
    Usage(stderr);
    return 2;
}
