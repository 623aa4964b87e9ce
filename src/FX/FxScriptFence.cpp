// The sandbox as a script sees it. The kernel already refuses starting a
// program; os.system would only return a failing status, so behind the fence
// every way to start one raises PermissionError first, where the script (and
// its author, in the traceback) can see it.
#include "FX/FxScript.h"

#include <cstring>

#include "Platform/Sandbox/Sandbox.h"

namespace {

// Audit events of the standard library that start a program or a process.
const char* const kStartingEvents[] = {
    "os.system", "os.exec", "os.posix_spawn", "os.spawn", "os.fork", "os.forkpty", "subprocess.Popen", "pty.spawn",
};

int RefuseStartingPrograms(const char* event, PyObject*, void*)
{
    for (const char* refused : kStartingEvents)
        if (!std::strcmp(event, refused)) {
            PyErr_Format(PyExc_PermissionError, "%s: the player's sandbox does not let a demo start programs", event);
            return -1;
        }
    return 0;
}

} // namespace

void ScriptInstallFenceHook()
{
    if (Sandbox::Fenced())
        PySys_AddAuditHook(RefuseStartingPrograms, nullptr);
}
