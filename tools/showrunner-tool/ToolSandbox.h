// The tools' side of the sandbox (src/Platform/Sandbox): each subcommand that
// opens a demo makes one call, after reading its options and before the demo
// is read, naming what the run may read, write and start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct SToolFence {
    bool off = false;                                 // --no-sandbox
    std::vector<std::filesystem::path> demos;         // files given: their folders become readable
    std::vector<std::filesystem::path> writable;      // folders or files the run writes
    std::vector<std::filesystem::path> programs;      // programs the run starts (ffmpeg)
};

// The option's lines in each fencing subcommand's --help (a literal, so it
// joins the usage text where it stands).
#define TOOL_SANDBOX_USAGE                                                         \
    "  --no-sandbox       run the demo's code with all your rights (for authors\n" \
    "                     whose demo needs more than the sandbox allows; see\n"    \
    "                     docs/security.md)\n"

// Puts the fence up (or, with off, says that it stays down). False, with the
// reason printed as "showrunner-tool: COMMAND: ...", when it cannot be put
// up: the caller then exits 1 without opening the demo.
bool ToolEnterSandbox(const std::string& command, const SToolFence& fence);
