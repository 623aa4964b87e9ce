// Script resources and the script classes they register.
#include "FX/FxScriptResource.h"

#include <memory>
#include <string>
#include <vector>

#include "Demo/EffectRegistry.h"
#include "FX/FxScriptEffect.h"
#include "FX/FxScriptSyntax.h"
#include "Rtl/Package.h"
#include "FX/FxScriptWatchdog.h"

namespace {

// Every registration in the order made.
std::vector<std::unique_ptr<ScriptEffectClass>> g_classes;

// Runs the text as the body of __main__; false when it raised (printed).
// The code carries the file's name, so tracebacks and syntax errors name it.
bool RunInMain(const std::string& text, const std::string& fileName)
{
    // __main__ is shared, so every script file runs in the same globals, and a later file sees or
    // overwrites the names of an earlier one.
    PyObject* main = PyImport_AddModule("__main__");  // borrowed
    if (!main) {
        ScriptPrintError();
        return false;
    }
    PyObject* globals = PyModule_GetDict(main);  // borrowed
    // The timer is kept alive across both the compile and the run.
    CScriptCallTimer timer;
    // Py_file_input compiles the text as a module body. An optimize value of -1 uses the
    // interpreter's own setting.
    PyObject* code = Py_CompileStringExFlags(text.c_str(), fileName.c_str(), Py_file_input, nullptr, -1);
    PyObject* result = code ? PyEval_EvalCode(code, globals, globals) : nullptr;
    Py_XDECREF(code);
    if (!result) {
        ScriptPrintError();
        return false;
    }
    Py_DECREF(result);
    return true;
}

} // namespace

// ---------------------------------------------------------------- registrations

bool ScriptRegisterClass(PyObject* scriptClass, const std::string& name)
{
    CScriptResource* owner = ScriptCurrentResource();
    if (!owner)
        return false;
    auto record = std::make_unique<ScriptEffectClass>();
    record->name = name;
    record->owner = owner;
    // The record's reference, dropped in ScriptUnregisterClasses.
    Py_INCREF(scriptClass);
    record->scriptClass = scriptClass;
    // The registry keeps pointers to record->name and to the record itself. Both stay valid while
    // the unique_ptr owns the record, even when the vector grows.
    RegisterEffect(&record->name, EFFECT_KIND_SCRIPT, CreateScriptEffect, record.get());
    g_classes.push_back(std::move(record));
    return true;
}

void ScriptUnregisterClasses(const CScriptResource* owner)
{
    // Class references are dropped only while the interpreter runs. Otherwise the records are
    // removed without touching Python.
    const bool live = ScriptHostRunning();
    // The index moves on only when a record is kept, because erase shifts the later records down
    // into place i.
    for (size_t i = 0; i < g_classes.size();) {
        ScriptEffectClass& record = *g_classes[i];
        if (owner && record.owner != owner) {
            ++i;
            continue;
        }
        UnregisterEffect(&record.name);
        if (live)
            Py_XDECREF(record.scriptClass);
        g_classes.erase(g_classes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---------------------------------------------------------------- the resource

CScriptResource::CScriptResource(std::string_view fileName) : CDemoResource(fileName)
{
    // The host is acquired before Reload, so the first script resource starts the interpreter
    // before its file runs.
    ScriptHostAcquire();
    Reload();
}

CScriptResource::~CScriptResource()
{
    // Clears the current-resource pointer so that it never points at a destroyed resource.
    if (ScriptCurrentResource() == this)
        ScriptSetCurrentResource(nullptr);
    ScriptHostRelease();
}

void CScriptResource::Reload()
{
    // Withdrawing first lets the run register the same names again without duplicates.
    ScriptUnregisterClasses(this);
    std::string text;
    // When this returns early, m_lastRunSucceeded keeps its previous value.
    if (!ScriptHostRunning() || !ScriptReadText(GetFileName(), text))
        return;  // an unreadable script is skipped silently
    // The outer resource is restored afterwards, so a run started inside another run hands back
    // the right current resource.
    CScriptResource* outer = ScriptCurrentResource();
    ScriptSetCurrentResource(this);
    m_lastRunSucceeded = RunInMain(text, DemoFileName(GetFileName()));
    ScriptSetCurrentResource(outer);
}

IResource* CreateScriptResource(std::string_view fileName)
{
    auto* resource = new CScriptResource(fileName);
    resource->SetType("script");
    return resource;
}
