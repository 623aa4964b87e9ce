// CScriptResource: a Python script file (type "script", "*.py"). Creating the
// first one starts the interpreter; loading runs the file as the body of the
// shared __main__ module, during which demo.registerEffect adds effect
// classes (ScriptEffectClass records) to the registry. Loading again first
// withdraws the classes this resource registered; destroying the last script
// resource withdraws every class and stops the interpreter.
#pragma once

#include <string>
#include <string_view>

#include "Demo/Resource.h"
#include "FX/FxScript.h"

class CScriptResource final : public CDemoResource {
public:
    explicit CScriptResource(std::string_view fileName);
    ~CScriptResource() override;
    // Withdraws this resource's classes and runs the file again.
    void Reload() override;
    // False when the last run's module-level code raised (the file ran, or failed to run).
    bool LastRunSucceeded() const { return m_lastRunSucceeded; }

private:
    bool m_lastRunSucceeded = true;
};

// The "script" resource type's factory.
IResource* CreateScriptResource(std::string_view fileName);

// One class a script registered: the userData of its registry entry.
struct ScriptEffectClass {
    std::string name;               // the effect name (at most 127 UTF-16 units); the registry points here
    CScriptResource* owner = nullptr;
    PyObject* scriptClass = nullptr;  // one reference
};

// Registers a class under a name for the current script resource; false
// (nothing changed) outside a script run.
bool ScriptRegisterClass(PyObject* scriptClass, const std::string& name);
// Withdraws the classes of one owner, or of every owner when null.
void ScriptUnregisterClasses(const CScriptResource* owner);
