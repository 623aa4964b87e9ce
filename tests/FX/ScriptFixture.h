// What the tests that run scripts inside the embedded host share: evaluating
// an expression in __main__ and a demo owned by a unique_ptr.
#pragma once

#include <memory>

#include "Demo/Demo.h"
#include "FX/FxScript.h"

namespace ScriptTest {

// Evaluates an expression in __main__; a new reference, or null (error printed) when it fails.
inline PyObject* Evaluate(const char* expression)
{
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyRun_String(expression, Py_eval_input, globals, globals);
    if (!result)
        ScriptPrintError();
    return result;
}

struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};
using DemoPtr = std::unique_ptr<CDemo, DemoDeleter>;

} // namespace ScriptTest
