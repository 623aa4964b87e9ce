// Process entry of the player. Takes no arguments (and ignores any given):
// runs the runtime's event loop with the shell's handlers (Shell/Shell.h)
// and returns 0; only a fatal out-of-memory error ends the process with 1.
#include <SDL.h>

#include "FX/FxStartup.h"
#include "Heap/Fatal.h"
#include "Log/LogConsole.h"
#include "Platform/Os/EventLoop.h"
#include "Shell/Shell.h"

int main(int, char**)
{
    InstallOutOfMemoryHandler();
    LogInstallConsoleHook();
    RegisterEffectFramework();
    int exitCode = 0;
    {
        Os::CEventLoop loop;
        Shell::CShell shell(loop);
        exitCode = loop.Run(shell);
    }
    HeapReportAtExit();
    SDL_Quit();
    return exitCode;
}
