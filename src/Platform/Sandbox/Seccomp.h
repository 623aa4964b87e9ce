// A seccomp filter that refuses, with an error the caller sees, what a demo
// never needs: starting programs and processes, datagram and raw sockets,
// kernel and namespace administration, io_uring. Everything else passes.
#pragma once

#include <string>

namespace Sandbox {

struct SSeccompRules {
    bool allowExec = false;         // new processes and execve stay possible (Landlock then says which programs)
    bool allowTcpSockets = true;    // false: no IPv4/IPv6 socket at all (when Landlock cannot fence TCP)
    // The leak checker stops the threads at exit from a process of its own
    // (a clone without CLONE_THREAD) that attaches to them with ptrace.
    bool allowLeakChecker = false;
};

// Puts the filter on the calling thread and every thread and child it makes
// from now on. Needs no_new_privs set first.
bool ApplySeccomp(const SSeccompRules& rules, std::string& error);

} // namespace Sandbox
