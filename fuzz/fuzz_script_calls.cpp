// libFuzzer target: the script modules' arguments. script_calls.py, loaded as
// the demo's script in the real host on a headless device, turns each input
// into calls of demo, demoMath, render and scene functions (and of the
// objects they return) with arguments of every type, made while an effect is
// created, while it renders and outside any effect. A crash, a sanitizer
// report, or a SystemError that the interpreter raised for one of our
// functions (script_calls.py aborts on it) is a finding. The effect has an
// image, a scene and a material bound, from the seed corpora.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Demo/Demo.h"
#include "Demo/FrameInfo.h"
#include "Dx9/Dx9Dev.h"
#include "FX/FxScript.h"
#include "FX/FxStartup.h"
#include "Platform/Audio/Audio.h"
#include "Render/Post.h"

#ifndef FUZZ_SOURCE_DIR
#error "FUZZ_SOURCE_DIR names the fuzz folder (script_calls.py and the corpora)"
#endif

extern "C" const char* __lsan_default_suppressions()
{
    // The interpreter's and Mesa's own blocks, kept until exit by design.
    return "leak:libpython3\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\nleak:libfontconfig\n";
}

namespace {

struct SHost {
    Dx9::CDxDevice* device = nullptr;
    CDemo* demo = nullptr;
};

Dx9::CDxDevice* MakeDevice()
{
    auto* device = new Dx9::CDxDevice();
    if (!device->Init())
        return nullptr;
    device->SetMode(Gr::GR_MODE_WINDOWED);
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 64);
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, 64);
    device->ShowStatistics(false);
    device->ApplySettings();
    PostInit(*device);
    PostPrepareSurfaces(32, 24);
    return device;
}

SHost g_host;

// At exit the sound device closes first: its mixing thread would otherwise
// run on while the sound system's state is destroyed. The demo itself stays
// (reachable) to the end, as a player's does until it quits.
void CloseSound()
{
    Audio::Free();
}

SHost& Host()
{
    // One device, one demo and one interpreter for the whole run.
    static const bool made = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("LP_NUM_THREADS", "0", 0);  // llvmpipe draws on this thread
        RegisterEffectFramework();
        g_host.device = MakeDevice();
        if (!g_host.device) {
            std::fprintf(stderr, "fuzz_script_calls: no graphics device\n");
            std::abort();
        }
        g_host.demo = new CDemo();
        const std::string dir = FUZZ_SOURCE_DIR;
        const std::pair<const char*, std::string> resources[] = {
            {"script", dir + "/script_calls.py"},
            {"image", dir + "/corpus/img_png/ga16.png"},
            {"scene", dir + "/corpus/scene/sample.ds2"},
            {"material", dir + "/corpus/fx/material.fx"},
        };
        for (const auto& [type, path] : resources)
            g_host.demo->AddResource(g_host.demo->CreateResource(type, path));
        if (!ScriptHostRunning()) {
            std::fprintf(stderr, "fuzz_script_calls: the script host did not start\n");
            std::abort();
        }
        std::atexit(CloseSound);
        return true;
    }();
    (void)made;
    return g_host;
}

// Runs `statement` in __main__; a failure is the driver's own fault, not the input's.
void RunDriver(const char* statement)
{
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyRun_String(statement, Py_single_input, globals, globals);
    if (!result) {
        ScriptPrintError();
        std::abort();
    }
    Py_DECREF(result);
}

void BindSlots(CDemo& demo, IEffect& effect)
{
    for (uint32_t slot = 0; slot < effect.GetResourceSlotCount(); ++slot) {
        const char* type = nullptr;
        effect.GetResourceSlot(slot, nullptr, &type);
        for (uint32_t r = 0; r < demo.GetResourceCount(); ++r)
            if (demo.GetResource(r)->GetType() == type) {
                effect.SetResource(slot, demo.GetResource(r));
                break;
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SHost& host = Host();
    PyObject* bytes = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(data), Py_ssize_t(size));
    PyObject_SetAttrString(PyImport_AddModule("__main__"), "INPUT", bytes);
    Py_DECREF(bytes);
    RunDriver("prepare()");

    IEffect* effect = host.demo->CreateEffect("fuzz");
    if (!effect)
        std::abort();  // the driver's class is registered at load
    effect->SetId(0);
    host.demo->AddEffect(effect);
    BindSlots(*host.demo, *effect);
    FrameInfo frame;
    frame.localTime = 1.5f;
    frame.step = 0.04f;
    frame.time = 2.0f;
    effect->Render(frame);
    host.demo->RemoveEffect(effect);
    effect->Release();

    RunDriver("run_outside()");
    return 0;
}
