// The fence a process puts up around itself before it reads or runs anything
// of a demo: Landlock limits which files it may read, write or run and
// refuses TCP connect and bind; a seccomp filter refuses starting programs
// and what else a demo never needs. What every run needs stays open: the
// system's libraries, Python's standard library, fonts, the GPU and sound
// devices, the display's and sound server's sockets. See docs/security.md.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Sandbox {

// What this run may reach beyond what every run needs.
struct SFence {
    std::vector<std::filesystem::path> readable;  // the demo's folder (its music beside it), scripts given
    std::vector<std::filesystem::path> writable;  // where the run was told to write
    std::vector<std::filesystem::path> programs;  // programs it may still start (ffmpeg for a video)
};

enum class EFenced {
    Full,          // Landlock and seccomp
    SeccompOnly,   // the kernel has no Landlock: files and TCP are not fenced
};

struct SEntered {
    EFenced state = EFenced::Full;
    std::string warning;  // one line to show when the fence is weaker than asked; empty otherwise
};

// Puts the fence up for this process, its threads and children, for good.
// False, with the reason in error, when a rule or the filter is refused (the
// caller should not go on to open the demo).
bool Enter(const SFence& fence, SEntered& entered, std::string& error);

// True when this process runs behind a seccomp filter (the fence, or one of
// whoever started it): starting programs then fails.
bool Fenced();

// The line a run prints when its user turned the fence off.
const char* OffNotice();

} // namespace Sandbox
