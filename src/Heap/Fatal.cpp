// Out-of-memory path, assertion stop and memory reports.
#include "Heap/Fatal.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Heap/Heap.h"
#include "Log/Log.h"

namespace {

std::atomic<int> g_outOfMemoryEntered{0};
std::atomic<long> g_outOfMemoryThread{0};  // the thread that reports
std::atomic<bool> g_fatalError{false};
std::atomic<FatalHook> g_fatalHook{nullptr};
// Set aside at start-up and freed when memory runs out, so that the message
// box (which allocates inside SDL and the windowing libraries) has room.
std::atomic<void*> g_reserve{nullptr};
constexpr size_t kReserveBytes = 256 * 1024;

long ThisThread()
{
    return syscall(SYS_gettid);
}

// Standard error without stdio or allocation.
void WriteStandardError(const char* text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(2, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void ShowErrorBox(const char* title, const char* text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

// The block report of the out-of-memory path: the heap's blocks into
// "MemError.log" beside the program (the release heap lists none).
void WriteBlockReport()
{
    char directory[4096];
    char path[sizeof directory + 16];
    ModuleDirectoryInto(directory, sizeof directory);
    std::snprintf(path, sizeof path, "%s/MemError.log", directory);
    CMemReportWriter report(path, false);
    ProcessHeap().EnumBlocks(CMemReportWriter::Callback, &report);
}

void NewHandler()
{
    FatalOutOfMemory("operator new", 0);
}

} // namespace

void FatalOutOfMemory(const char* file, int line)
{
    const long self = ThisThread();
    if (g_outOfMemoryEntered.exchange(1) != 0) {
        // The report's own work ran out of memory and came back here: its
        // text is on standard error already, so end now.
        if (g_outOfMemoryThread.load() == self)
            _exit(1);
        // Another thread is already reporting; this one stops here.
        FatalEndThread();
    }
    g_outOfMemoryThread = self;
    std::free(g_reserve.exchange(nullptr));

    char text[512];
    std::snprintf(text, sizeof text, "Out of memory\r\n%s(%d)\r\n", file ? file : "", line);
    // Also on standard error, first: headless runs have no screen to show a
    // box on, and the box is the step most likely to fail.
    char echo[sizeof text + 16];
    std::snprintf(echo, sizeof echo, "Error: %s\n", text);
    WriteStandardError(echo);

    WriteBlockReport();
    ShowErrorBox("Error", text);
    g_fatalError = true;
    _exit(1);
}

void FatalEndThread()
{
    // The raw system call ends only this thread; pthread_exit would unwind
    // (and load libgcc_s to do it, which needs memory).
    for (;;)
        syscall(SYS_exit, 1);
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
    if (!g_reserve.load())
        g_reserve = std::malloc(kReserveBytes);
    std::set_new_handler(NewHandler);
}

bool ModuleDirectoryInto(char* out, size_t size)
{
    out[0] = '\0';
    const ssize_t length = size > 1 ? readlink("/proc/self/exe", out, size - 1) : -1;
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) {
        out[0] = '\0';
        LogPrintW(LOG_ERROR, "GetModuleName() failed %#x", static_cast<unsigned>(length < 0 ? errno : ENAMETOOLONG));
        return false;
    }
    out[length] = '\0';
    if (char* slash = std::strrchr(out, '/'))
        *(slash == out ? slash + 1 : slash) = '\0';
    return true;
}

std::string ModuleDirectory()
{
    char directory[4096];
    ModuleDirectoryInto(directory, sizeof directory);
    return directory;
}

void HeapReportAtExit()
{
    if (!FatalErrorFlag()) {
        CMemReportWriter report((ModuleDirectory() + "/MemLeak.log").c_str(), true);
        ProcessHeap().EnumBlocks(CMemReportWriter::Callback, &report);
    }
}

CMemReportWriter::CMemReportWriter(const char* path, bool interactive) : m_interactive(interactive)
{
    // Cut to the buffer by hand: GCC's -O3 flags snprintf("%s") of a longer
    // source as a truncation (an error in the release build).
    const size_t length = std::min(std::strlen(path), sizeof m_path - 1);
    std::memcpy(m_path, path, length);
    m_path[length] = '\0';
}

CMemReportWriter::~CMemReportWriter()
{
    if (m_fd >= 0)
        close(m_fd);
}

void CMemReportWriter::Callback(void* context, void* block, size_t size, const char* file, int line)
{
    static_cast<CMemReportWriter*>(context)->Write(block, size, file, line);
}

void CMemReportWriter::Write(void* block, size_t size, const char* file, int line)
{
    if (!m_triedCreate) {
        m_triedCreate = true;
        m_fd = open(m_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            LogPrint(LOG_ERROR, "Unable to create file '%s' (%u)", m_path, static_cast<unsigned>(errno));
    }
    char text[1024];
    const int length = std::snprintf(text, sizeof text, "offset %p size %u %s:%d\r\n", block,
                                     static_cast<unsigned>(size), file ? file : "", line);
    if (m_fd >= 0 && length > 0)
        (void)!write(m_fd, text, std::min(static_cast<size_t>(length), sizeof text - 1));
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
