// Standard-error sink for the log.
#include "Log/LogConsole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Log/Log.h"

namespace {

bool DebugWanted()
{
    const char* setting = std::getenv("SHOWRUNNER_LOG");
    return setting && std::strcmp(setting, "debug") == 0;
}

void ConsoleHook(int level, const char* message)
{
    // The environment is read once, on the first message that reaches the hook, so later changes
    // to SHOWRUNNER_LOG have no effect.
    static const bool debug = DebugWanted();
    if (level <= LOG_DEBUG && !debug)
        return;
    // Levels above LOG_ERROR are tagged "error". Negative levels are at most LOG_DEBUG, so they
    // are filtered and tagged like debug.
    const char* tag = level >= LOG_ERROR ? "error" : (level == LOG_INFO ? "info" : "debug");
    std::fprintf(stderr, "showrunner: %s: %s\n", tag, message);
}

} // namespace

void LogInstallConsoleHook()
{
    // LogAddHook refuses a hook that is already installed, so repeated calls add nothing; the
    // result is ignored.
    LogAddHook(ConsoleHook);
}
