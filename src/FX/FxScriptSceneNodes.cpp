// The scene module's camera and model node types: scene.Camera (a camera
// below the scene's root that renders its scene) and scene.Model (a model
// node built from a Model record of a scene file).
#include <memory>

#include "Demo/IDemo.h"
#include "FX/FxSceneResource.h"
#include "FX/FxScriptScene.h"
#include "Render/RenderDevice.h"
#include "Scene/Scene.h"
#include "Scene/SceneCamera.h"
#include "Scene/SceneModelNode.h"

namespace {

PyTypeObject* g_cameraType = nullptr;
PyTypeObject* g_modelType = nullptr;

// Casts a Python object to the node wrapper. Callers pass only instances of the registered node
// types, whose layout is SScriptNodeObject.
SScriptNodeObject* Node(PyObject* self)
{
    return reinterpret_cast<SScriptNodeObject*>(self);
}

// The device new nodes are made on; null with RuntimeError.
Gr::IDevice* Device()
{
    Gr::IDevice* device = RenderDevice();
    if (!device)
        PyErr_SetString(PyExc_RuntimeError, "A scene node needs a graphics device.");
    return device;
}

// ---------------------------------------------------------------- scene.Camera

NScene::CCamera* CameraOf(PyObject* self)
{
    // The node pointer is null when construction never got as far as attaching a camera. The
    // RuntimeError is set here, so each method only has to return nullptr.
    auto* camera = static_cast<NScene::CCamera*>(Node(self)->node);
    if (!camera)
        PyErr_SetString(PyExc_RuntimeError, "The node object was not constructed.");
    return camera;
}

// Takes (scene, name) and ignores keywords. Following tp_init, it returns 0 on success, or -1 with
// a Python error set.
int CameraInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject* sceneObject = nullptr;
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "Os:Camera", &sceneObject, &name))
        return -1;
    Gr::IDevice* device = Device();
    if (!device)
        return -1;
    // The node is made before the checks (a failed check leaves it unused).
    auto* camera = new NScene::CCamera(*device, "", CurrentDemoAspectRatio);
    if (!ScriptIsScene(sceneObject)) {
        // The camera was never attached, so the reference from new is released here before the
        // error is raised.
        camera->Release();
        ScriptFail("Camera", "Expected Scene not '%s'.", ScriptTypeName(sceneObject));
        return -1;
    }
    camera->SetName(ScriptName(name));
    // The wrapper, its scene and the camera are joined here. Its boolean result becomes tp_init's
    // 0 or -1.
    return ScriptSceneAttachNode(self, sceneObject, camera) ? 0 : -1;
}

PyObject* CameraGetTarget(PyObject* self, PyObject*)
{
    NScene::CCamera* camera = CameraOf(self);
    if (!camera)
        return nullptr;
    // Only three floats are read through the returned pointer, and they become one Python tuple
    // such as (0.0, 1.0, 5.0).
    const float* target = camera->GetTarget();
    return Py_BuildValue("(fff)", target[0], target[1], target[2]);
}

PyObject* CameraReflectZ(PyObject* self, PyObject* args)
{
    float z = 0.0f;
    // The argument is parsed before the camera is looked up, so a non-number raises from parsing
    // even on an unconstructed node.
    if (!ScriptParseArgs(args, "f:reflectZ", &z))
        return nullptr;
    NScene::CCamera* camera = CameraOf(self);
    if (!camera)
        return nullptr;
    camera->ReflectZ(z);
    return ScriptNone();
}

PyObject* CameraRender(PyObject* self, PyObject*)
{
    NScene::CCamera* camera = CameraOf(self);
    if (!camera)
        return nullptr;
    // Renders with the scene stored on the same wrapper as the camera.
    NScene::RenderScene(*camera, *Node(self)->scene);
    return ScriptNone();
}

PyObject* CameraSet(PyObject* self, PyObject* args)
{
    PyObject* data = nullptr;
    float time = 0.0f;
    if (!ScriptParseArgs(args, "Of:set", &data, &time))
        return nullptr;
    // The node data and its record are checked before the camera lookup, so passing the wrong data
    // raises TypeError or RuntimeError whatever state the camera is in.
    if (!ScriptIsNodeData(data))
        return PyErr_Format(PyExc_TypeError, "Camera.set expected scene node data not '%s'.", ScriptTypeName(data));
    const NScene::SceneNode record = ScriptNodeDataRecord(data);
    if (!record.IsCamera())
        return ScriptRaise(PyExc_RuntimeError, "Camera.set", "Node '%s' is not a camera.", record.Name());
    NScene::CCamera* camera = CameraOf(self);
    if (!camera)
        return nullptr;
    // The time picks the point on the record's animation curves that the camera is set from.
    camera->SetFromRecord(record, time);
    return ScriptNone();
}

PyObject* CameraSetTarget(PyObject* self, PyObject* args)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // "(fff)" takes one three-item sequence, as in setTarget((0, 1, 0)), not three separate
    // arguments.
    if (!ScriptParseArgs(args, "(fff):setTarget", &x, &y, &z))
        return nullptr;
    NScene::CCamera* camera = CameraOf(self);
    if (!camera)
        return nullptr;
    camera->SetTarget(x, y, z);
    return ScriptNone();
}

// Every entry uses METH_VARARGS, so methods without arguments still receive a tuple, which they
// ignore. The all-null entry ends the table.
const PyMethodDef kCameraMethods[] = {
    {"getTarget", CameraGetTarget, METH_VARARGS, "getTarget() -> target\n\nGet the look at position for the camera"},
    {"reflectZ", CameraReflectZ, METH_VARARGS, "reflectZ(z)\n\nReflects camera about Z"},
    {"render", CameraRender, METH_VARARGS, "render()\n\nRenders the scene from the camera"},
    {"set", CameraSet, METH_VARARGS, "set(nodeData, time)\n\nSets camera state from camera animation curves"},
    {"setTarget", CameraSetTarget, METH_VARARGS, "setTarget(target)\n\nSet the look at position for the camera"},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- scene.Model

int ModelInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *sceneObject = nullptr, *data = nullptr;
    const char* name = nullptr;
    // Takes (scene, name, nodeData). The node data supplies both the record and the scene content
    // the model is built from.
    if (!ScriptParseArgs(args, "OsO:Model", &sceneObject, &name, &data))
        return -1;
    // The node is made before the checks (a failed check leaves it unused).
    auto model = TRef<NScene::CModelNode>::Adopt(new NScene::CModelNode(""));
    // Model adopts the reference from new, so each early return below releases the node with no
    // explicit Release call.
    if (!ScriptIsScene(sceneObject)) {
        ScriptFail("Model", "Expected Scene not '%s'.", ScriptTypeName(sceneObject));
        return -1;
    }
    if (!ScriptIsNodeData(data)) {
        ScriptFail("Model", "Expected NodeData not '%s'.", ScriptTypeName(data));
        return -1;
    }
    const NScene::SceneNode record = ScriptNodeDataRecord(data);
    if (!record.IsModel()) {
        ScriptRaise(PyExc_RuntimeError, "Model", "Node '%s' is not a model.", record.Name());
        return -1;
    }
    // Unlike Camera, which asks RenderDevice, the model checks its device through the content of
    // the scene file the node data came from.
    const std::shared_ptr<CSceneContent> content = ScriptSceneDataContent(data);
    if (!content || !content->HasDevice()) {
        PyErr_SetString(PyExc_RuntimeError, "A scene node needs a graphics device.");
        return -1;
    }
    // The content's scene directory is entered before Build reads the record.
    content->EnterSceneDirectory();
    model->SetName(ScriptName(name));
    model->Build(*content, record);
    // Detach passes the reference on to the attach call. The node data goes along too, which
    // Camera does not pass.
    return ScriptSceneAttachNode(self, sceneObject, model.Detach(), data) ? 0 : -1;
}

PyObject* ModelGetMaterial(PyObject* self, PyObject*)
{
    // Null both for an object that is not a scene.Model and for one whose init did not attach a
    // node.
    NScene::CModelNode* model = ScriptSceneModelNode(self);
    if (!model) {
        PyErr_SetString(PyExc_RuntimeError, "The node object was not constructed.");
        return nullptr;
    }
    return ScriptSceneMaterialObject(model->GetFirstMaterial());
}

const PyMethodDef kModelMethods[] = {
    {"getMaterial", ModelGetMaterial, METH_VARARGS, "getMaterial() -> material\n\nGets the material on the model."},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

bool ScriptIsSceneModel(PyObject* object)
{
    // Py_IS_TYPE tests the exact type pointer, so subclass instances answer false. It also answers
    // false before registration and after ScriptForgetSceneNodeTypes.
    return object && g_modelType && Py_IS_TYPE(object, g_modelType);
}

NScene::CModelNode* ScriptSceneModelNode(PyObject* object)
{
    return ScriptIsSceneModel(object) ? static_cast<NScene::CModelNode*>(Node(object)->node) : nullptr;
}

bool ScriptAddSceneNodeTypes(PyObject* module)
{
    // && short-circuits, so when Camera fails to register, Model is never added and the result is
    // false.
    return ScriptAddSceneNodeType(module, {"scene.Camera", "Camera", "Camera objects", CameraInit, kCameraMethods},
                                  &g_cameraType) &&
           ScriptAddSceneNodeType(module, {"scene.Model", "Model", "Model objects", ModelInit, kModelMethods},
                                  &g_modelType);
}

void ScriptForgetSceneNodeTypes()
{
    // Both pointers are reset, after which ScriptIsSceneModel answers false for every object.
    ScriptSceneForgetType(&g_cameraType);
    ScriptSceneForgetType(&g_modelType);
}
