// showrunner-tool xml: placeholder until the XML reader lands.
#include "Commands.h"

int CmdXml(const ToolArgs&)
{
    return ToolFail("xml: not built yet");
}
