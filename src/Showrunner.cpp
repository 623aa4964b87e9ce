// Process entry of the player. Takes no arguments (and ignores any given):
// runs the runtime's event loop with the shell's handlers.
//
// Until the launch flow lands, the start handler opens a plain window and the
// player waits there until Escape or the window is closed.
#include <SDL.h>

#include "Heap/Fatal.h"
#include "Log/Log.h"
#include "Log/LogConsole.h"
#include "Platform/Os/EventLoop.h"

namespace {

class CShell final : public Os::IEventHandler {
public:
    explicit CShell(Os::CEventLoop& loop) : m_loop(loop) {}
    ~CShell() override { CloseWindow(); }

    void OnStart() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            LogPrint(LOG_ERROR, "Unable to open a window: %s", SDL_GetError());
            m_loop.RequestQuit();
            return;
        }
        m_window = SDL_CreateWindow("Showrunner", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 360, 0);
        if (!m_window) {
            LogPrint(LOG_ERROR, "Unable to open a window: %s", SDL_GetError());
            m_loop.RequestQuit();
            return;
        }
        m_loop.SetPassWait(10);
        LogPrint(LOG_INFO, "Showrunner is running; press Escape or close the window to quit");
    }

    void OnTick(uint32_t) override
    {
        if (!m_window)
            return;
        if (SDL_Surface* surface = SDL_GetWindowSurface(m_window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 16, 16, 24));
            SDL_UpdateWindowSurface(m_window);
        }
    }

    void OnKeyDown(uint32_t key) override
    {
        if (key == Os::KEY_ESCAPE)
            m_loop.RequestQuit();
    }

    void OnShutdown() override { CloseWindow(); }

private:
    void CloseWindow()
    {
        if (m_window) {
            SDL_DestroyWindow(m_window);
            m_window = nullptr;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    Os::CEventLoop& m_loop;
    SDL_Window* m_window = nullptr;
};

} // namespace

int main(int, char**)
{
    InstallOutOfMemoryHandler();
    LogInstallConsoleHook();
    int exitCode = 0;
    {
        Os::CEventLoop loop;
        CShell shell(loop);
        exitCode = loop.Run(shell);
    }
    HeapReportAtExit();
    SDL_Quit();
    return exitCode;
}
