// showrunner-tool new: writes the starter demo (StarterDemo.h) into a new or
// empty folder, so that an author starts from something that plays.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Commands.h"
#include "StarterDemo.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool new DIR\n"
    "\n"
    "Writes a starter demo into DIR (created when missing; an existing DIR must be\n"
    "empty, nothing is overwritten):\n"
    "  script.xml   the timeline: a blue background and the effect \"picture\"\n"
    "  first.py     the effect: draws picture.png as a square with quad.fx\n"
    "  quad.fx      the material: the picture as it is\n"
    "  picture.png  a 64 x 64 picture of four squares\n"
    "docs/authoring.md (\"Your first effect\") explains each line. Then:\n"
    "  showrunner-tool play DIR/script.xml\n"
    "  showrunner-tool capture DIR/script.xml --times 2 --out frames\n"
    "Exits 1 when DIR is not an empty folder or cannot be written, 2 on wrong\n"
    "arguments.\n";

} // namespace

// Exit codes: 0 after writing, 1 when the folder is unusable or cannot be written, and 2 for wrong
// arguments.
int CmdNew(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Takes exactly one argument. Anything longer than one character that starts with '-' is
    // treated as an option and rejected, so a lone "-" is still taken as a folder name.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        std::fputs(kUsage, stderr);
        return ToolFail(args.empty() ? "new: needs DIR" : "new: needs exactly one DIR", 2);
    }
    namespace fs = std::filesystem;
    const std::string& folder = args[0];
    std::error_code code;
    // The error_code overloads report failures instead of throwing. A path whose existence cannot
    // be checked goes on to create_directories, which then reports the failure.
    if (fs::exists(folder, code)) {
        if (!fs::is_directory(folder, code))
            return ToolFail("new: '" + folder + "' exists and is not a folder");
        if (!fs::is_empty(folder, code))
            return ToolFail("new: '" + folder + "' is not empty; choose a new or empty folder");
    } else if (!fs::create_directories(folder, code)) {
        return ToolFail("new: cannot create the folder '" + folder + "': " + code.message());
    }
    // WriteStarterDemo returns an error text, which is empty on success.
    if (const std::string error = WriteStarterDemo(folder); !error.empty())
        return ToolFail("new: " + error);
    std::printf("new: wrote script.xml, first.py, quad.fx and %s into %s\n", kStarterPictureName, folder.c_str());
    return 0;
}
