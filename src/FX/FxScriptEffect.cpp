// Script effects: the live list, the calls into the script, the shared quad.
#include "FX/FxScriptEffect.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "Dx9/GrDevice.h"
#include "Dx9/GrScene.h"
#include "FX/FxScriptResource.h"
#include "Render/RenderDevice.h"
#include "FX/FxScriptWatchdog.h"
#include "Rtl/Str.h"

namespace {

// Construction order makes ScriptFindEffect return the oldest effect when two could match.
std::vector<CScriptEffect*> g_liveEffects;  // in construction order
// One quad shared by every script effect; it is created with the first live effect and released
// with the last.
SScriptQuad g_quad;

// The slot is set to null after release, so releasing the same slot again does nothing.
template <class T>
void ReleaseSlot(T*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}

void CreateQuadResources()
{
    // Without a device the quad stays empty, and every member remains null.
    Gr::IDevice* device = RenderDevice();
    if (!device)
        return;
    static const int32_t kQuadFormat[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_FLOAT2,
                                          Gr::GR_VU_TEXCOORD, Gr::GR_VT_END};
    Gr::IArea* area = device->CreateArea();
    // A camera is made only when an area was created.
    g_quad.camera = area ? device->CreateCamera(area) : nullptr;
    if (area)
        area->Release();  // the camera keeps it
    // Dynamic geometry of position plus texture coordinate, 12 + 8 = 20 bytes per vertex.
    g_quad.geometry = device->CreateGeometry(kQuadFormat, 0, Gr::GR_GEOM_DYNAMIC);
}

void ReleaseQuadResources()
{
    // The model is taken out of its area before its reference is dropped.
    if (g_quad.model)
        g_quad.model->RemoveFromArea();
    ReleaseSlot(g_quad.model);
    ReleaseSlot(g_quad.geometry);
    ReleaseSlot(g_quad.camera);
}

} // namespace

SScriptQuad& ScriptQuad()
{
    return g_quad;
}

CDemoEffect* ScriptFindEffect(PyObject* instance)
{
    for (CScriptEffect* effect : g_liveEffects)
        if (instance && effect->Instance() == instance)
            return effect;
    return nullptr;
}

// ---------------------------------------------------------------- life

CScriptEffect::CScriptEffect(const ScriptEffectClass& scriptClass)
{
    if (g_liveEffects.empty())
        CreateQuadResources();
    // Every effect is registered, even one whose script cannot run, so the destructor's find
    // always locates it before erasing.
    g_liveEffects.push_back(this);
    if (!ScriptHostRunning() || !scriptClass.scriptClass)
        return;
    m_generation = ScriptHostGeneration();
    // The class keeps a reference of its own for as long as the effect holds it.
    Py_INCREF(scriptClass.scriptClass);
    m_scriptClass = scriptClass.scriptClass;
    {
        // The timer covers the constructor call, so a constructor that runs too long is
        // interrupted like any other script call.
        CScriptCallTimer timer;
        m_instance = PyObject_CallNoArgs(m_scriptClass);
    }
    if (!m_instance) {
        ScriptPrintError();
        return;
    }
    CallScript("create", nullptr);
}

CScriptEffect::~CScriptEffect()
{
    g_liveEffects.erase(std::find(g_liveEffects.begin(), g_liveEffects.end(), this));
    if (g_liveEffects.empty())
        ReleaseQuadResources();
    // Objects of a stopped interpreter are gone with it.
    if (ScriptHostRunning() && m_generation == ScriptHostGeneration()) {
        Py_XDECREF(m_instance);
        Py_XDECREF(m_scriptClass);
    }
}

PyObject* CScriptEffect::Instance() const
{
    // A stale generation yields null, so every path that goes through Instance skips objects of a
    // stopped interpreter.
    return ScriptHostRunning() && m_generation == ScriptHostGeneration() ? m_instance : nullptr;
}

// ---------------------------------------------------------------- calls

void CScriptEffect::CallScript(const char* method, const char* format, ...)
{
    PyObject* instance = Instance();
    if (!instance || m_stopped)
        return;
    PyObject* arguments = nullptr;
    // No format means no arguments, a tuple is spread over the parameters, and any other single
    // value becomes one argument; for example "(ff)" from Render passes two floats.
    if (format) {
        va_list list;
        va_start(list, format);
        arguments = Py_VaBuildValue(format, list);
        va_end(list);
        if (!arguments) {
            ScriptPrintError();
            return;
        }
    }
    CScriptCallTimer timer;
    // A missing method makes the attribute lookup fail, and that failure is printed like any other
    // script error.
    PyObject* callable = PyObject_GetAttrString(instance, method);
    PyObject* result = nullptr;
    if (callable) {
        if (!arguments)
            result = PyObject_CallNoArgs(callable);
        else if (PyTuple_Check(arguments))
            result = PyObject_Call(callable, arguments, nullptr);
        else
            result = PyObject_CallOneArg(callable, arguments);
        Py_DECREF(callable);
    }
    Py_XDECREF(arguments);
    if (!result)
        ScriptPrintError();
    Py_XDECREF(result);
    // Errors are printed first, then the timer decides whether this effect is never called again.
    StopWhenInterrupted(timer, method);
}

void CScriptEffect::StopWhenInterrupted(const CScriptCallTimer& timer, const char* method)
{
    if (!timer.Interrupted())
        return;
    // Each further call would stall the player as long again.
    m_stopped = true;
    std::fprintf(stderr, "script effect: %s ran too long; its script is not called again\n", method);
}

void CScriptEffect::SetResource(uint32_t slot, IResource* resource)
{
    // The engine-side binding is made first; the script is told only for a slot that can be named.
    CDemoEffect::SetResource(slot, resource);
    const char* name = nullptr;
    if (!GetResourceSlot(slot, &name, nullptr))
        return;
    const std::string text = ScriptText(name);
    CallScript("setResource", "(s)", text.c_str());
}

void CScriptEffect::ExecuteCommand(std::string_view text)
{
    const std::string command(text);
    PyObject* instance = Instance();
    if (!instance || m_stopped)
        return;
    // The command as a str; bytes that are not UTF-8 are replaced rather than refused.
    PyObject* argument = PyUnicode_DecodeUTF8(command.data(), static_cast<Py_ssize_t>(command.size()), "replace");
    if (!argument) {
        ScriptPrintError();
        return;
    }
    CScriptCallTimer timer;
    // The method is looked up and called by name, with the decoded string as its single argument.
    PyObject* result = PyObject_CallMethod(instance, "executeCommand", "(O)", argument);
    Py_DECREF(argument);
    if (!result)
        ScriptPrintError();
    Py_XDECREF(result);
    StopWhenInterrupted(timer, "executeCommand");
}

void CScriptEffect::Render(const FrameInfo& frame)
{
    // The parameter time is set before the call so getParam inside render reads values at
    // frame.time.
    ScriptSetParamTime(frame.time);
    const FrameInfo* outer = ScriptRenderContext();
    ScriptSetRenderContext(&frame);
    CallScript("render", "(ff)", static_cast<double>(frame.localTime), static_cast<double>(frame.step));
    // The outer frame is restored, so a render nested inside another script's render hands the
    // caller's context back.
    ScriptSetRenderContext(outer);
    if (Gr::IDevice* device = RenderDevice()) {
        // The viewport and scissor are reset to the full target so anything the script changed
        // does not carry over to later drawing.
        device->SetViewportArea(Gr::SRectF{0.0f, 0.0f, 1.0f, 1.0f});
        device->SetScissorArea(Gr::SRectF{0.0f, 0.0f, 1.0f, 1.0f});
    }
}

IEffect* CreateScriptEffect(void* userData)
{
    // userData must point to the ScriptEffectClass that the effect was registered with.
    return new CScriptEffect(*static_cast<const ScriptEffectClass*>(userData));
}
