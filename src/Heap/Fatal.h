// Fatal errors: the out-of-memory path, the assertion stop, the process-wide
// fatal-error flag and the memory report written at exit.
#pragma once

#include <cstdio>
#include <string>

// Ends the process with exit code 1 after one "Out of memory" message box.
// Only the first thread to arrive proceeds; later ones end themselves.
[[noreturn]] void FatalOutOfMemory(const char* file, int line);

// Prints "Assertion failed" with the expression and place to standard error,
// sets the fatal-error flag, calls the fatal hook with 1 and traps.
[[noreturn]] void FatalAssertStop(const char* expression, const char* file, int line);

#define SR_ASSERT(expression) \
    ((expression) ? (void)0 : FatalAssertStop(#expression, __FILE__, __LINE__))

bool FatalErrorFlag();
// Hook called by the assertion stop before the trap (for example to close the window).
using FatalHook = void (*)(int reason);
void SetFatalHook(FatalHook hook);

// Routes std::bad_alloc situations of operator new into FatalOutOfMemory.
void InstallOutOfMemoryHandler();

// Directory of the running executable; empty (and logged) when unknown.
std::string ModuleDirectory();

// At normal exit: unless the fatal flag is set, runs the heap's block
// enumeration into "MemLeak.log" in the module directory (interactive).
// The release heap lists no blocks, so no file appears.
void HeapReportAtExit();

// Writes one block line per call to a report file created on first use.
class CMemReportWriter {
public:
    CMemReportWriter(std::string path, bool interactive) : m_path(std::move(path)), m_interactive(interactive) {}
    ~CMemReportWriter();
    CMemReportWriter(const CMemReportWriter&) = delete;
    CMemReportWriter& operator=(const CMemReportWriter&) = delete;

    void Write(void* block, size_t size, const char* file, int line);
    static void Callback(void* context, void* block, size_t size, const char* file, int line);

private:
    std::string m_path;
    bool m_interactive;
    bool m_triedCreate = false;
    bool m_boxesShown = false;
    FILE* m_file = nullptr;
};
