// CScriptEffect: a timeline effect whose behaviour is a Python object. It is
// made from a registered script class (the instance is created, then its
// create() declares parameters and resource slots through the demo module)
// and forwards SetResource, ExecuteCommand and Render to the methods
// setResource, executeCommand and render. A script error is printed and the
// same call is made again next time; an instance that could not be made
// leaves an effect that does nothing.
//
// While any script effect lives, the host keeps the shared quad camera and
// geometry (and the quad model drawQuad makes) for the render module.
#pragma once

#include "Demo/TimelineEffect.h"
#include "FX/FxScript.h"

namespace Gr {
class ICamera;
class IGeometry;
class IModel;
}

struct ScriptEffectClass;

class CScriptEffect final : public CDemoEffect {
public:
    explicit CScriptEffect(const ScriptEffectClass& scriptClass);
    ~CScriptEffect() override;
    void SetResource(uint32_t slot, IResource* resource) override;
    void ExecuteCommand(std::string_view text) override;
    void Render(const FrameInfo& frame) override;

    // The script object; null when it could not be made or its interpreter stopped.
    PyObject* Instance() const;

private:
    // Calls a method and prints what it raised; ignored without a live instance.
    void CallScript(const char* method, const char* format, ...);
    // After the watchdog stopped a call, the script is not called again.
    void StopWhenInterrupted(const class CScriptCallTimer& timer, const char* method);

    PyObject* m_instance = nullptr;     // one reference
    PyObject* m_scriptClass = nullptr;  // one reference
    uint32_t m_generation = 0;          // the interpreter the objects belong to
    bool m_stopped = false;             // a call ran too long: the script is left alone
};

// The factory of every script-registered class (userData: its ScriptEffectClass).
IEffect* CreateScriptEffect(void* userData);

// The shared quad resources while script effects live (null without a device).
struct SScriptQuad {
    Gr::ICamera* camera = nullptr;
    Gr::IGeometry* geometry = nullptr;
    Gr::IModel* model = nullptr;  // made by the first drawQuad
};
SScriptQuad& ScriptQuad();
