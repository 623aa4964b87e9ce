// The embedded interpreter's life and the host state the script modules share.
#include "FX/FxScript.h"

#include <cstdio>
#include <memory>

#include "FX/FxScriptRender.h"
#include "FX/FxScriptResource.h"
#include "FX/FxScriptScene.h"
#include "FX/FxScriptWatchdog.h"
#include "Log/Log.h"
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
    std::unique_ptr<CScriptWatchdog> watchdog;
};
SHostState g_host;

// How long one call into a script may run before the watchdog stops it.
constexpr std::chrono::seconds kScriptCallLimit{5};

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
    ScriptInstallFenceHook();
    g_host.watchdog = std::make_unique<CScriptWatchdog>(kScriptCallLimit);
    for (const SModuleEntry& entry : kScriptModules)
        AddModule(entry);
}

// The text of a Python object (str()), or empty; leaves no exception behind.
std::string TextOf(PyObject* object)
{
    PyObject* text = object ? PyObject_Str(object) : nullptr;
    const char* utf8 = text ? PyUnicode_AsUTF8(text) : nullptr;
    std::string result = utf8 ? utf8 : "";
    Py_XDECREF(text);
    PyErr_Clear();
    return result;
}

// An attribute of a Python object as text / as a number; empty or -1 when missing.
std::string TextAttribute(PyObject* object, const char* name)
{
    PyObject* value = object ? PyObject_GetAttrString(object, name) : nullptr;
    std::string text = value && value != Py_None ? TextOf(value) : "";
    Py_XDECREF(value);
    PyErr_Clear();
    return text;
}

long NumberAttribute(PyObject* object, const char* name)
{
    PyObject* value = object ? PyObject_GetAttrString(object, name) : nullptr;
    const long number = value && PyLong_Check(value) ? PyLong_AsLong(value) : -1;
    Py_XDECREF(value);
    PyErr_Clear();
    return number;
}

// "FILE(LINE)", or empty when the file is not known.
std::string Place(const std::string& file, long line)
{
    if (file.empty())
        return {};
    return line > 0 ? file + "(" + std::to_string(line) + ")" : file;
}

// Where the innermost traceback entry points: the line that raised.
std::string PlaceOfTraceback(PyObject* traceback)
{
    PyObject* entry = traceback;
    Py_XINCREF(entry);
    while (entry) {
        PyObject* next = PyObject_GetAttrString(entry, "tb_next");
        PyErr_Clear();
        if (!next || next == Py_None) {
            Py_XDECREF(next);
            break;
        }
        Py_DECREF(entry);
        entry = next;
    }
    if (!entry)
        return {};
    PyObject* frame = PyObject_GetAttrString(entry, "tb_frame");
    PyObject* code = frame ? PyObject_GetAttrString(frame, "f_code") : nullptr;
    const std::string place = Place(TextAttribute(code, "co_filename"), NumberAttribute(entry, "tb_lineno"));
    Py_XDECREF(code);
    Py_XDECREF(frame);
    Py_DECREF(entry);
    PyErr_Clear();
    return place;
}

// Where the Python code that called into the host is: file and line of the innermost frame.
std::string PlaceOfRunningCode()
{
    PyFrameObject* frame = PyEval_GetFrame();  // borrowed
    if (!frame)
        return {};
    PyCodeObject* code = PyFrame_GetCode(frame);
    const std::string place = Place(TextAttribute(reinterpret_cast<PyObject*>(code), "co_filename"),
                                    PyFrame_GetLineNumber(frame));
    Py_XDECREF(code);
    return place;
}

// One line for the log: "FILE(LINE): Type: message". A syntax error is
// placed where the parser stopped, any other error at the line that raised.
std::string DescribeError(PyObject* type, PyObject* value, PyObject* traceback)
{
    const bool syntax = PyErr_GivenExceptionMatches(type, PyExc_SyntaxError);
    const std::string place = syntax ? Place(TextAttribute(value, "filename"), NumberAttribute(value, "lineno"))
                                     : PlaceOfTraceback(traceback);
    const std::string name = PyType_Check(type) ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "error";
    const std::string message = syntax ? TextAttribute(value, "msg") : TextOf(value);
    std::string line = place.empty() ? std::string() : place + ": ";
    line += name;
    if (!message.empty())
        line += ": " + message;
    return line;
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
    g_host.watchdog.reset();  // it holds Python objects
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

CScriptWatchdog* ScriptWatchdog()
{
    return g_host.watchdog.get();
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
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value && traceback)
        PyException_SetTraceback(value, traceback);
    const std::string summary = DescribeError(type, value, traceback);
    if (!PyErr_GivenExceptionMatches(type, PyExc_SystemExit)) {
        PyErr_Restore(type, value, traceback);
        PyErr_PrintEx(1);
    } else {
        // PyErr_PrintEx would end the process for SystemExit: show it like any error.
        PyErr_Display(type, value, traceback);
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
    }
    LogPrint(LOG_ERROR, "%s", summary.c_str());
}

void ScriptLogError(const std::string& message)
{
    const std::string place = PlaceOfRunningCode();
    LogPrint(LOG_ERROR, "%s%s", place.empty() ? "" : (place + ": ").c_str(), message.c_str());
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
