// Out-of-memory path, assertion stop and memory reports.
#include "Heap/Fatal.h"

#include <SDL.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "Heap/Heap.h"
#include "Log/Log.h"

namespace {

std::atomic<int> g_outOfMemoryEntered{0};
std::atomic<bool> g_fatalError{false};
std::atomic<FatalHook> g_fatalHook{nullptr};

void ShowErrorBox(const char* title, const char* text)
{
    // Also on standard error: headless runs have no screen to show a box on.
    std::fprintf(stderr, "%s: %s\n", title, text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void NewHandler()
{
    FatalOutOfMemory("operator new", 0);
}

} // namespace

void FatalOutOfMemory(const char* file, int line)
{
    if (g_outOfMemoryEntered.exchange(1) != 0) {
        // Another thread is already reporting; this one stops here.
        pthread_exit(reinterpret_cast<void*>(1));
    }
    const std::string directory = ModuleDirectory();
    CMemReportWriter report(directory + "/MemError.log", false);
    ProcessHeap().EnumBlocks(CMemReportWriter::Callback, &report);

    char text[512];
    std::snprintf(text, sizeof text, "Out of memory\r\n%s(%d)\r\n", file ? file : "", line);
    ShowErrorBox("Error", text);
    g_fatalError = true;
    std::fflush(stderr);
    _exit(1);
}

void FatalAssertStop(const char* expression, const char* file, int line)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s\n%s\n%s:%d\n\nPress OK to exit\nPress Cancel to debug\n",
                  "Assertion failed", expression, file, line);
    std::fprintf(stderr, "%s", text);
    std::fflush(stderr);
    g_fatalError = true;
    if (FatalHook hook = g_fatalHook.load())
        hook(1);
    __builtin_trap();
}

bool FatalErrorFlag()
{
    return g_fatalError;
}

void SetFatalHook(FatalHook hook)
{
    g_fatalHook = hook;
}

void InstallOutOfMemoryHandler()
{
    std::set_new_handler(NewHandler);
}

std::string ModuleDirectory()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        LogPrintW(LOG_ERROR, "GetModuleName() failed %#x", static_cast<unsigned>(ec.value()));
        return {};
    }
    return exe.parent_path().string();
}

void HeapReportAtExit()
{
    if (!FatalErrorFlag()) {
        CMemReportWriter report(ModuleDirectory() + "/MemLeak.log", true);
        ProcessHeap().EnumBlocks(CMemReportWriter::Callback, &report);
    }
}

CMemReportWriter::~CMemReportWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void CMemReportWriter::Callback(void* context, void* block, size_t size, const char* file, int line)
{
    static_cast<CMemReportWriter*>(context)->Write(block, size, file, line);
}

void CMemReportWriter::Write(void* block, size_t size, const char* file, int line)
{
    if (!m_triedCreate) {
        m_triedCreate = true;
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file)
            LogPrint(LOG_ERROR, "Unable to create file '%s' (%u)", m_path.c_str(), static_cast<unsigned>(errno));
    }
    char text[1024];
    std::snprintf(text, sizeof text, "offset %p size %u %s:%d\r\n", block, static_cast<unsigned>(size),
                  file ? file : "", line);
    if (m_file)
        std::fputs(text, m_file);
    if (!m_interactive)
        return;
    if (!m_boxesShown) {
        m_boxesShown = true;
        // A full-screen window would hide the boxes.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            if (SDL_Window* window = SDL_GetGrabbedWindow())
                SDL_HideWindow(window);
    }
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, nullptr, "Memory error", text, 2, buttons, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0 || pressed != 1)
        m_interactive = false;
}
