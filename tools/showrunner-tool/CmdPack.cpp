// showrunner-tool pack: placeholder until the package layer lands.
#include "Commands.h"

int CmdPack(const ToolArgs&)
{
    return ToolFail("pack: not built yet");
}
