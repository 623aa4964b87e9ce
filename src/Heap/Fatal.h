// Fatal errors: the out-of-memory path, the assertion stop, the process-wide
// fatal-error flag and the memory report written at exit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Ends the process with exit code 1 after one "Out of memory" message box.
// Only the first thread to arrive proceeds; later ones end themselves
// (FatalEndThread). Memory has run out, so after its once-only flag the path
// allocates nothing of its own: fixed buffers, the report on standard error
// through write(2) before anything else, and a reserve block released for
// the message box. Should the box still run out, its allocation comes back
// here on the same thread, which then ends the process at once.
[[noreturn]] void FatalOutOfMemory(const char* file, int line);

// Ends the calling thread at once with exit code 1, without unwinding its
// stack: no destructor runs and no exception passes a noexcept function
// (which would terminate the process). Used by the threads that lose the
// out-of-memory race.
[[noreturn]] void FatalEndThread();

// Prints "Assertion failed" with the expression and place to standard error,
// sets the fatal-error flag, calls the fatal hook with 1 and traps.
[[noreturn]] void FatalAssertStop(const char* expression, const char* file, int line);

#define SR_ASSERT(expression) \
    ((expression) ? (void)0 : FatalAssertStop(#expression, __FILE__, __LINE__))

bool FatalErrorFlag();
// Hook called by the assertion stop before the trap (for example to close the window).
using FatalHook = void (*)(int reason);
void SetFatalHook(FatalHook hook);

// Routes std::bad_alloc situations of operator new into FatalOutOfMemory,
// and sets aside the reserve the out-of-memory path frees for its box.
void InstallOutOfMemoryHandler();

// Directory of the running executable; empty (and logged) when unknown.
std::string ModuleDirectory();
// The same into a caller's buffer, without allocating; false (logged, and
// the buffer empty) when unknown or too long.
bool ModuleDirectoryInto(char* out, size_t size);

// At normal exit: unless the fatal flag is set, runs the heap's block
// enumeration into "MemLeak.log" in the module directory (interactive).
// The release heap lists no blocks, so no file appears.
void HeapReportAtExit();

// Writes one block line per call to a report file created on first use.
// Holds the path in a fixed buffer and writes through a file descriptor, so
// the out-of-memory path can run it (paths that do not fit are cut).
class CMemReportWriter {
public:
    CMemReportWriter(const char* path, bool interactive);
    ~CMemReportWriter();
    CMemReportWriter(const CMemReportWriter&) = delete;
    CMemReportWriter& operator=(const CMemReportWriter&) = delete;

    void Write(void* block, size_t size, const char* file, int line);
    static void Callback(void* context, void* block, size_t size, const char* file, int line);

private:
    char m_path[4096];
    bool m_interactive;
    bool m_triedCreate = false;
    bool m_boxesShown = false;
    int m_fd = -1;
};
