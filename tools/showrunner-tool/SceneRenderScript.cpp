// 'scene render --script': the script's run and its setup call.
#include "SceneRenderScript.h"

#include <filesystem>

#include "Demo/Demo.h"
#include "FX/FxScript.h"
#include "FX/FxScriptResource.h"
#include "FX/FxScriptScene.h"
#include "Scene/SceneCamera.h"

namespace {

// Owns one Python reference.
struct SPyRef {
    // Owns the reference it is given and drops it with Py_XDECREF when it leaves scope, so a null
    // from a failed call needs no check, and every early return still releases it. Copying is
    // deleted so that one reference is never released twice.
    PyObject* object;
    explicit SPyRef(PyObject* o) : object(o) {}
    ~SPyRef() { Py_XDECREF(object); }
    SPyRef(const SPyRef&) = delete;
    SPyRef& operator=(const SPyRef&) = delete;
};

// setup's result: None, or a scene.Camera taken into `camera`.
bool TakeCamera(PyObject* result, TRef<NScene::CCamera>& camera, std::string& error)
{
    // None means setup chose no camera, and `camera` is left as the caller passed it.
    if (result == Py_None)
        return true;
    NScene::CNode* node = ScriptSceneNodeOf(result);
    // Refuses both an object that wraps no scene node and a node of another kind. The cast further
    // down is reached only after this kind check.
    if (!node || node->GetKind() != NScene::NODE_KIND_CAMERA) {
        error = std::string("setup returned '") + ScriptTypeName(result) + "', neither None nor a scene.Camera";
        return false;
    }
    camera = TRef<NScene::CCamera>::Share(static_cast<NScene::CCamera*>(node));
    return true;
}

} // namespace

bool SceneRenderRunScript(CDemo& demo, const std::string& file, CSceneResource& resource, NScene::CScene& scene,
                          TRef<NScene::CCamera>& camera, std::string& error)
{
    std::error_code code;
    // The error_code overloads report failures in `code` instead of throwing, and a path that
    // exists but is not a regular file is refused the same way.
    const std::filesystem::path path = std::filesystem::absolute(file, code);
    if (code || !std::filesystem::is_regular_file(path, code)) {
        error = "cannot read the script '" + file + "'";
        return false;
    }
    // The resource is created and handed to the demo before its success is checked; the demo keeps
    // it even when the script failed.
    IResource* script = demo.CreateResource("script", path.string());
    demo.AddResource(script);  // the demo keeps it, and with it the interpreter
    const auto* run = dynamic_cast<const CScriptResource*>(script);
    // Three checks: the resource must be a script resource, its run must have succeeded, and the
    // embedded host must still be up before any Python call is made.
    if (!run || !run->LastRunSucceeded() || !ScriptHostRunning()) {
        error = "the script '" + file + "' failed";
        return false;
    }
    // PyDict_GetItemString returns a borrowed reference, so setup is not wrapped in an SPyRef.
    // Only a callable named setup in __main__ is accepted.
    PyObject* setup = PyDict_GetItemString(PyModule_GetDict(PyImport_AddModule("__main__")), "setup");
    if (!setup || !PyCallable_Check(setup)) {
        error = "the script '" + file + "' defines no setup(resource, world)";
        return false;
    }
    // Both wrappers are made before either is checked, so that each holder releases whichever one
    // did get made.
    SPyRef data(ScriptNewSceneResource(&resource));
    SPyRef world(ScriptNewScene(&scene));
    if (!data.object || !world.object) {
        ScriptPrintError();
        error = "the scene module cannot wrap the scene";
        return false;
    }
    // The argument list ends with nullptr. A null result means setup raised, and the traceback is
    // printed before returning.
    SPyRef result(PyObject_CallFunctionObjArgs(setup, data.object, world.object, nullptr));
    if (!result.object) {
        ScriptPrintError();
        error = "setup of '" + file + "' raised";
        return false;
    }
    return TakeCamera(result.object, camera, error);
}
