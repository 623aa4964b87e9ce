// Fencing a subcommand: the demo files' folders readable, the outputs writable.
#include "ToolSandbox.h"

#include <cstdio>
#include <system_error>

#include "Commands.h"
#include "Platform/Sandbox/Sandbox.h"

namespace fs = std::filesystem;

namespace {

fs::path Absolute(const fs::path& path)
{
    std::error_code code;
    const fs::path absolute = fs::absolute(path, code);
    // When absolute fails, the path is kept as given. lexically_normal folds "." and ".." segments
    // without touching the disk.
    return code ? path : absolute.lexically_normal();
}

} // namespace

bool ToolEnterSandbox(const std::string& command, const SToolFence& fence)
{
    // With the fence off, only the notice is printed, and the call succeeds without entering the
    // sandbox.
    if (fence.off) {
        std::fprintf(stderr, "showrunner-tool: %s: %s\n", command.c_str(), Sandbox::OffNotice());
        return true;
    }
    Sandbox::SFence rules;
    // Each demo file makes its parent folder readable; empty entries are skipped.
    for (const fs::path& demo : fence.demos)
        if (!demo.empty())
            rules.readable.push_back(Absolute(demo).parent_path());
    for (const fs::path& path : fence.writable)
        if (!path.empty())
            rules.writable.push_back(Absolute(path));
    for (const fs::path& program : fence.programs) {
        if (program.empty())
            continue;
        std::error_code code;
        // canonical resolves links and needs the program to exist; when it fails, the path is
        // passed on as given.
        const fs::path resolved = fs::canonical(program, code);
        rules.programs.push_back(code ? program : resolved);
    }
    Sandbox::SEntered entered;
    std::string error;
    if (!Sandbox::Enter(rules, entered, error)) {
        // ToolFail's exit code is ignored here; only its message is used, and the caller decides
        // the exit.
        ToolFail(command + ": " + error);
        return false;
    }
    // A warning does not stop the run: the fence is up and the call still succeeds.
    if (!entered.warning.empty())
        std::fprintf(stderr, "showrunner-tool: %s: warning: %s\n", command.c_str(), entered.warning.c_str());
    return true;
}
