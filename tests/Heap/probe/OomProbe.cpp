// A child program for the out-of-memory tests: it caps its own address
// space, fills the heap until not even 16 bytes can be had, then allocates
// once more, as the player would when memory really runs out. The
// out-of-memory path must then report and end the process with exit code 1;
// any other ending (a return, an abort) is a failure the test sees.
//
//   oom_probe new       operator new fails (through the new-handler)
//   oom_probe heap      the heap's Alloc fails (file and line in the report)
//   oom_probe threads   two threads fail at once, one inside a noexcept function
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "Heap/Fatal.h"
#include "Heap/Heap.h"

namespace {

// Room above what the program has mapped so far.
constexpr rlim_t kHeadroomBytes = 64u << 20;

// Size of the address space in use, from /proc/self/statm (pages).
rlim_t MappedBytes()
{
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages) * 4096;
}

// Takes every block malloc still hands out, halving the size on each
// refusal, down to 16 bytes. The blocks are never freed.
void Exhaust()
{
    for (size_t size = 1u << 20; size >= 16;) {
        if (!std::malloc(size))
            size /= 2;
    }
}

std::atomic<bool> g_go{false};
// Where allocations go, so that no compiler leaves them out.
char* volatile g_sink = nullptr;

// Allocates from a noexcept frame: the losing thread must end without an
// exception or unwinding passing through it.
void AllocateWithoutExceptions() noexcept
{
    while (!g_go.load())
        std::this_thread::yield();
    try {
        g_sink = new char[64];
    } catch (...) {
        std::fputs("probe: operator new threw\n", stderr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    InstallOutOfMemoryHandler();
    std::thread other;
    if (mode == "threads")
        other = std::thread(AllocateWithoutExceptions);  // its stack exists before memory runs out
    const rlimit limit = {MappedBytes() + kHeadroomBytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::perror("probe: setrlimit");
        return 3;
    }
    Exhaust();
    if (mode == "new") {
        g_sink = new char[64];
    } else if (mode == "heap") {
        g_sink = static_cast<char*>(HEAP_ALLOC(64, 0));
    } else if (mode == "threads") {
        g_go = true;
        g_sink = new char[64];
        other.join();
    }
    std::fputs("probe: the allocation did not end the process\n", stderr);
    return 4;
}
