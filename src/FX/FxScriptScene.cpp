// The scene module: its creation, scene.Scene, and what every node type shares
// (the instance layout, the six common methods and the making of node types).
#include "FX/FxScriptScene.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "FX/FxSceneResource.h"
#include "FX/FxScriptRender.h"
#include "Render/RenderDevice.h"
#include "Scene/Scene.h"
#include "Scene/SceneMatrix.h"

namespace {

// Layout of scene.Scene instances; the scene is set by SceneNew or ScriptNewScene.
struct SSceneObject {
    PyObject_HEAD
    NScene::CScene* scene;  // one reference
};

// Holds one reference while the interpreter runs and is null otherwise, which makes ScriptIsScene
// false and ScriptNewScene fail.
PyTypeObject* g_sceneType = nullptr;
// Every node type of this interpreter (the slots hold the references).
std::vector<PyTypeObject*> g_nodeTypes;

// The cast is only valid for instances of types made through ScriptAddSceneNodeType, which all use
// SScriptNodeObject.
SScriptNodeObject* Node(PyObject* self)
{
    return reinterpret_cast<SScriptNodeObject*>(self);
}

void FreeHeapObject(PyObject* self)
{
    // Read the type before tp_free, then drop the reference the instance held on its heap type.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// ---------------------------------------------------------------- scene.Scene

// Any arguments are accepted and ignored: demo scripts already written pass some.
PyObject* SceneNew(PyTypeObject* type, PyObject*, PyObject*)
{
    // The device is checked before allocating, so a failure leaves no half-made object.
    Gr::IDevice* device = RenderDevice();
    if (!device) {
        PyErr_SetString(PyExc_RuntimeError, "A scene needs a graphics device.");
        return nullptr;
    }
    PyObject* self = type->tp_alloc(type, 0);
    if (self)
        reinterpret_cast<SSceneObject*>(self)->scene = new NScene::CScene(*device);
    return self;
}

void SceneDealloc(PyObject* self)
{
    if (NScene::CScene* scene = reinterpret_cast<SSceneObject*>(self)->scene)
        scene->Release();
    FreeHeapObject(self);
}

PyObject* SceneAdvance(PyObject* self, PyObject* args)
{
    float time = 0.0f, elapsed = 0.0f;
    // "ff" takes two floats, for example advance(2.5, 0.016).
    if (!ScriptParseArgs(args, "ff:advance", &time, &elapsed))
        return nullptr;
    // ScriptSceneOf tests the exact type, which a bound Scene method always passes. It also guards
    // against a null scene.
    if (NScene::CScene* scene = ScriptSceneOf(self))
        scene->Advance(time, elapsed);
    return ScriptNone();
}

PyMethodDef g_sceneMethods[] = {
    {"advance", SceneAdvance, METH_VARARGS, "advance(time, elapsed)\n\nAdvance animation on the scene nodes"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_sceneSlots[] = {
    {Py_tp_doc, const_cast<char*>("Scene objects")},
    {Py_tp_methods, g_sceneMethods},
    {Py_tp_new, reinterpret_cast<void*>(SceneNew)},
    {Py_tp_dealloc, reinterpret_cast<void*>(SceneDealloc)},
    {0, nullptr},
};

PyType_Spec g_sceneSpec = {"scene.Scene", sizeof(SSceneObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
                           g_sceneSlots};

// ---------------------------------------------------------------- the six node methods

// The constructed node, or null with RuntimeError (an object made by __new__ alone).
NScene::CNode* Constructed(PyObject* self)
{
    // PyType_GenericNew zero-fills the instance, so node stays null until ScriptSceneAttachNode
    // succeeds in __init__.
    NScene::CNode* node = Node(self)->node;
    if (!node)
        PyErr_SetString(PyExc_RuntimeError, "The node object was not constructed.");
    return node;
}

PyObject* NodeAdvance(PyObject* self, PyObject* args)
{
    float time = 0.0f, elapsed = 0.0f;
    if (!ScriptParseArgs(args, "ff:advance", &time, &elapsed))
        return nullptr;
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    node->Advance(time, elapsed);
    return ScriptNone();
}

PyObject* NodeBindAnimation(PyObject* self, PyObject* args)
{
    PyObject* data = nullptr;
    if (!ScriptParseArgs(args, "O:bindAnimation", &data))
        return nullptr;
    // The argument's type is checked before construction, so a wrong type raises TypeError even on
    // an unconstructed node.
    if (!ScriptIsNodeData(data))
        return ScriptRaise(PyExc_TypeError, "bindAnimation", "Expected scene node data not '%s'.", ScriptTypeName(data));
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    // The content is kept before binding, so the bound record never outlives the bytes it lies in.
    ScriptSceneKeep(Node(self)->scene, data);  // the node now reads the record's image
    node->Bind(ScriptNodeDataRecord(data));
    return ScriptNone();
}

PyObject* NodeGetPosition(PyObject* self, PyObject*)
{
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    const float* m = node->GetMatrix();
    // The position is read from matrix elements 3, 7 and 11, the same ones setRotation keeps as
    // the position.
    return Py_BuildValue("(fff)", m[3], m[7], m[11]);
}

PyObject* NodeSetPosition(PyObject* self, PyObject* args)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // "(fff)" takes one 3-tuple argument, for example setPosition((1, 2, 3)).
    if (!ScriptParseArgs(args, "(fff):setPosition", &x, &y, &z))
        return nullptr;
    // A NaN or infinite position would reach every vertex drawn below the node.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        PyErr_SetString(PyExc_ValueError, "setPosition: the position must be finite");
        return nullptr;
    }
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    node->SetPosition(x, y, z);
    return ScriptNone();
}

PyObject* NodeSetRotation(PyObject* self, PyObject* args)
{
    float q[4] = {};
    if (!ScriptParseArgs(args, "(ffff):setRotation", &q[0], &q[1], &q[2], &q[3]))
        return nullptr;
    // Normalising a zero or non-finite quaternion gives a NaN matrix.
    const float lengthSquared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // (0, 0, 0, 1) gives 1 and passes. (0, 0, 0, 0) gives 0 and is refused. A component such as
    // 1e20 squares to infinity in float and is refused too.
    if (!std::isfinite(lengthSquared) || lengthSquared == 0.0f) {
        PyErr_SetString(PyExc_ValueError, "setRotation: the rotation must be a finite, non-zero quaternion");
        return nullptr;
    }
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    // The current position is read first, so the new rotation matrix keeps the node where it was.
    const float* m = node->GetMatrix();
    const float p[3] = {m[3], m[7], m[11]};
    float matrix[NScene::kMatrixFloats];
    NScene::SceneMatrixFromRotation(q, p, matrix);
    node->SetMatrix(matrix);
    return ScriptNone();
}

PyObject* NodeSetVisible(PyObject* self, PyObject* args)
{
    int visible = 0;
    // Any non-zero int shows the node, and 0 hides it.
    if (!ScriptParseArgs(args, "i:setVisible", &visible))
        return nullptr;
    NScene::CNode* node = Constructed(self);
    if (!node)
        return nullptr;
    node->SetVisible(visible != 0);
    return ScriptNone();
}

// The table has no terminator: MethodTable appends the type's own methods and then the terminator.
const PyMethodDef kNodeMethods[] = {
    {"advance", NodeAdvance, METH_VARARGS,
     "advance(time, elapsed)\n\nManually advance the node. Useful for example to reset a particle system then "
     "advance all the way up to the current time."},
    {"bindAnimation", NodeBindAnimation, METH_VARARGS,
     "bindAnimation(nodeData)\n\nBind animation data to this node so the node automatically animates when the "
     "scene is advanced."},
    {"getPosition", NodeGetPosition, METH_VARARGS, "getPosition() -> position\n\nGets the position of the node"},
    {"setPosition", NodeSetPosition, METH_VARARGS, "setPosition(position)\n\nSets the position of the node"},
    {"setRotation", NodeSetRotation, METH_VARARGS, "setRotation(rotation)\n\nSets the rotation of the node"},
    {"setVisible", NodeSetVisible, METH_VARARGS, "setVisible(visible)\n\nShows or hides the node"},
};

// The six common methods followed by the type's own, terminated; made once
// per type name and kept for the life of the process (types point at it).
PyMethodDef* MethodTable(const SScriptNodeType& type)
{
    // Static, so each table lives for the whole process. Keyed by type name, the first call for a
    // name fixes its table, and later interpreter starts reuse it.
    static std::unordered_map<std::string, std::vector<PyMethodDef>> tables;
    std::vector<PyMethodDef>& table = tables[type.name];
    if (table.empty()) {
        table.assign(std::begin(kNodeMethods), std::end(kNodeMethods));
        for (const PyMethodDef* own = type.methods; own && own->ml_name; ++own)
            table.push_back(*own);
        table.push_back({nullptr, nullptr, 0, nullptr});
    }
    // The vector is never changed after it is filled, so this pointer stays valid.
    return table.data();
}

void NodeDealloc(PyObject* self)
{
    // Node objects made by __new__ alone have both pointers null and release nothing.
    SScriptNodeObject* object = Node(self);
    if (object->node)
        object->node->Release();
    if (object->scene)
        object->scene->Release();  // after the node: the scene may own the last other reference
    object->node = nullptr;
    object->scene = nullptr;
    FreeHeapObject(self);
}

// An m_size of -1 marks a module that keeps its state in globals.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "scene", "Scene module.", -1, nullptr,
                        nullptr, nullptr, nullptr, nullptr};

} // namespace

// ---------------------------------------------------------------- shared helpers

bool ScriptSceneAddType(PyObject* module, PyType_Spec& typeSpec, const char* attribute, PyTypeObject** slot)
{
    // A new heap type on every call. The slot keeps one reference, and PyModule_AddObject steals
    // the other when it succeeds.
    PyObject* type = PyType_FromSpec(&typeSpec);
    if (!type) {
        ScriptPrintError();
        return false;
    }
    *slot = reinterpret_cast<PyTypeObject*>(type);  // our reference
    Py_INCREF(type);
    // When adding fails, the extra reference is dropped, but the slot keeps the type and true is
    // returned.
    if (PyModule_AddObject(module, attribute, type) < 0) {
        Py_DECREF(type);
        ScriptPrintError();
    }
    return true;
}

void ScriptSceneForgetType(PyTypeObject** slot)
{
    Py_XDECREF(*slot);
    *slot = nullptr;
}

const char* ScriptTypeName(PyObject* object)
{
    // Gives "NULL" for a null object, so error messages never read through null.
    return object ? Py_TYPE(object)->tp_name : "NULL";
}

PyObject* ScriptSceneMaterialObject(Gr::IMaterial* material)
{
    // ScriptNewMaterial takes its own reference on the material.
    return material ? ScriptNewMaterial(material) : ScriptNone();
}

// ---------------------------------------------------------------- node objects

bool ScriptAddSceneNodeType(PyObject* module, const SScriptNodeType& type, PyTypeObject** slot)
{
    // Python copies what it needs while making the type, so the description
    // and its slot list may live on this stack frame.
    PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char*>(type.doc)},
        {Py_tp_methods, MethodTable(type)},
        {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)},
        {Py_tp_init, reinterpret_cast<void*>(type.init)},
        {Py_tp_dealloc, reinterpret_cast<void*>(NodeDealloc)},
        {0, nullptr},
    };
    // There is no Py_TPFLAGS_BASETYPE, so Python cannot subclass node types and the exact type
    // checks hold.
    PyType_Spec typeSpec = {type.name, sizeof(SScriptNodeObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
                            slots};
    if (!ScriptSceneAddType(module, typeSpec, type.attribute, slot))
        return false;
    // Recorded without a reference (the slot holds it) so that ScriptIsSceneNode can recognise
    // instances.
    g_nodeTypes.push_back(*slot);
    return true;
}

bool ScriptIsSceneNode(PyObject* object)
{
    // A linear scan comparing exact types over every node type of this interpreter.
    for (PyTypeObject* type : g_nodeTypes)
        if (object && Py_IS_TYPE(object, type))
            return true;
    return false;
}

NScene::CNode* ScriptSceneNodeOf(PyObject* object)
{
    return ScriptIsSceneNode(object) ? Node(object)->node : nullptr;
}

bool ScriptSceneAttachNode(PyObject* self, PyObject* sceneObject, NScene::CNode* node, PyObject* data)
{
    // The caller's reference on node passes in with the call, so on failure it is released here
    // rather than leaked.
    NScene::CScene* scene = ScriptSceneOf(sceneObject);
    if (!scene || !node) {
        if (node)
            node->Release();
        return false;
    }
    // Kept before the node is added, since the node may point into the data's content.
    ScriptSceneKeep(scene, data);
    scene->AddNode(scene->GetRoot(), node);
    SScriptNodeObject* object = Node(self);
    // The old pointers are saved and released only after the new ones are stored, so the object
    // never holds a released pointer.
    NScene::CNode* oldNode = object->node;  // a second __init__ replaces the first node
    NScene::CScene* oldScene = object->scene;
    // Each node object holds its own reference on the scene, so node methods keep working after
    // the Scene object is gone.
    scene->AddRef();
    object->scene = scene;
    object->node = node;  // the creator's reference
    if (oldNode)
        oldNode->Release();
    if (oldScene)
        oldScene->Release();
    return true;
}

// ---------------------------------------------------------------- Scene

bool ScriptIsScene(PyObject* object)
{
    return object && g_sceneType && Py_IS_TYPE(object, g_sceneType);
}

NScene::CScene* ScriptSceneOf(PyObject* object)
{
    return ScriptIsScene(object) ? reinterpret_cast<SSceneObject*>(object)->scene : nullptr;
}

PyObject* ScriptNewScene(NScene::CScene* scene)
{
    // A null scene is refused with the same error as a missing type.
    if (!g_sceneType || !scene) {
        PyErr_SetString(PyExc_RuntimeError, "The scene module is not ready.");
        return nullptr;
    }
    PyObject* self = g_sceneType->tp_alloc(g_sceneType, 0);
    if (self) {
        // Shares the scene with its maker: the new object takes one more reference.
        scene->AddRef();
        reinterpret_cast<SSceneObject*>(self)->scene = scene;
    }
    return self;
}

void ScriptSceneKeep(NScene::CScene* scene, PyObject* data)
{
    if (!scene || !data)
        return;
    // Data objects without content give null, and the scene keeps nothing for them.
    if (std::shared_ptr<CSceneContent> content = ScriptSceneDataContent(data))
        scene->KeepAlive(std::move(content));
}

// ---------------------------------------------------------------- the module

void ScriptForgetSceneTypes()
{
    // Each part drops its own slot references first. g_nodeTypes holds none, so it is only
    // cleared.
    ScriptForgetSceneEffectTypes();
    ScriptForgetSceneNodeTypes();
    ScriptSceneForgetType(&g_sceneType);
    ScriptForgetSceneDataTypes();
    g_nodeTypes.clear();
}

PyObject* ScriptCreateSceneModule()
{
    PyObject* module = PyModule_Create(&g_module);
    if (!module)
        return nullptr;
    // Types in table order; one that cannot be made ends the list.
    if (ScriptAddSceneDataTypes(module) && ScriptSceneAddType(module, g_sceneSpec, "Scene", &g_sceneType) &&
        ScriptAddSceneNodeTypes(module))
        ScriptAddSceneEffectTypes(module);
    // The module is returned even when a type could not be made; it then lacks that type and every
    // type after it.
    return module;
}
