// showrunner-tool xml FILE: reads an XML file exactly as the player reads the
// demo script and writes the tree back to standard output, so an author sees
// what the player understood (or the line where it gave up).
#include <cstdio>

#include "Commands.h"
#include "xml/Xml.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool xml FILE\n"
    "\n"
    "Parses FILE as the player reads the demo script and writes the tree back\n"
    "to standard output, indented by four spaces per level, with values and\n"
    "text escaped. On a parse error the log line \"Xml: FILE(LINE) : parse error\"\n"
    "is printed on standard error and the exit code is 1 (lines count carriage\n"
    "returns, so a file with LF-only line ends reports every error on line 1).\n";

} // namespace

int CmdXml(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const XmlNodePtr root = XmlLoadFile(args[0]);
    if (!root)
        return ToolFail("xml: " + args[0] + " was not loaded (missing, unreadable or not valid XML)");
    std::string text;
    root->Write(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : ToolFail("xml: cannot write standard output");
}
