// The embedded interpreter's life and the host state the script modules share.
#include "FX/FxScript.h"

#include <cstdio>

#include "FX/FxScriptRender.h"
#include "FX/FxScriptResource.h"
#include "FX/FxScriptScene.h"
#include "Rtl/Str.h"

namespace {

// The modules every interpreter start creates, in this order.
struct SModuleEntry {
    const char* name;
    PyObject* (*create)();
};
const SModuleEntry kScriptModules[] = {
    {"demo", ScriptCreateDemoModule},
    {"demoMath", ScriptCreateMathModule},
    {"render", ScriptCreateRenderModule},
    {"scene", ScriptCreateSceneModule},
};

struct SHostState {
    uint32_t resourceCount = 0;
    uint32_t generation = 0;
    CScriptResource* currentResource = nullptr;
    const FrameInfo* renderContext = nullptr;
    float paramTime = 0.0f;
    ScriptResourceWrapper sceneWrapper = nullptr;
};
SHostState g_host;

// Creates a module and makes it importable (Python 3 keeps modules made after
// start-up out of sys.modules until told).
void AddModule(const SModuleEntry& entry)
{
    PyObject* module = entry.create();
    if (!module) {
        ScriptPrintError();
        return;
    }
    if (PyDict_SetItemString(PyImport_GetModuleDict(), entry.name, module) < 0)
        ScriptPrintError();
    Py_DECREF(module);
}

void StartInterpreter()
{
    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.install_signal_handlers = 1;
    config.parse_argv = 0;
    config.buffered_stdio = 0;  // script output shows at once, as on a console
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status)) {
        std::fprintf(stderr, "Python could not start: %s\n", status.err_msg ? status.err_msg : "unknown error");
        return;
    }
    ++g_host.generation;
    for (const SModuleEntry& entry : kScriptModules)
        AddModule(entry);
}

} // namespace

// ---------------------------------------------------------------- life

void ScriptHostAcquire()
{
    if (g_host.resourceCount++ == 0)
        StartInterpreter();
}

void ScriptHostRelease()
{
    if (g_host.resourceCount == 0 || --g_host.resourceCount > 0)
        return;
    ScriptUnregisterClasses(nullptr);
    g_host.currentResource = nullptr;
    g_host.renderContext = nullptr;
    g_host.sceneWrapper = nullptr;
    ScriptForgetRenderTypes();
    ScriptForgetSceneTypes();
    if (Py_IsInitialized())
        Py_FinalizeEx();
    ++g_host.generation;  // objects of the stopped interpreter are gone
}

bool ScriptHostRunning()
{
    return g_host.resourceCount > 0 && Py_IsInitialized();
}

uint32_t ScriptHostGeneration()
{
    return g_host.generation;
}

// ---------------------------------------------------------------- state

CScriptResource* ScriptCurrentResource() { return g_host.currentResource; }
void ScriptSetCurrentResource(CScriptResource* resource) { g_host.currentResource = resource; }
const FrameInfo* ScriptRenderContext() { return g_host.renderContext; }
void ScriptSetRenderContext(const FrameInfo* frame) { g_host.renderContext = frame; }
float ScriptParamTime() { return g_host.paramTime; }
void ScriptSetParamTime(float time) { g_host.paramTime = time; }
void ScriptSetSceneResourceWrapper(ScriptResourceWrapper wrapper) { g_host.sceneWrapper = wrapper; }
ScriptResourceWrapper ScriptSceneResourceWrapper() { return g_host.sceneWrapper; }

// ---------------------------------------------------------------- conventions

void ScriptPrintError()
{
    if (!PyErr_Occurred())
        return;
    if (!PyErr_ExceptionMatches(PyExc_SystemExit)) {
        PyErr_PrintEx(1);
        return;
    }
    // PyErr_PrintEx would end the process for SystemExit: show it like any error.
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyErr_Display(type, value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

std::string ScriptName(const char* text, size_t maxUnits)
{
    return text ? Str::TruncateUtf16(text, maxUnits) : std::string();
}

std::string ScriptText(std::string_view text, size_t bufferBytes)
{
    return std::string(Str::TruncateUtf8Bytes(text, bufferBytes ? bufferBytes - 1 : 0));
}

PyObject* ScriptNone()
{
    Py_RETURN_NONE;
}
