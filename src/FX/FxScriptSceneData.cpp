// The scene module's read-only data types: scene.SceneResource,
// scene.MaterialData, scene.NodeData, scene.ModelData, scene.Splines and
// scene.Spline. Scripts cannot make them; each holds the content its record
// lies in, so the record stays readable whatever happens to the resource.
#include <string>

#include "Demo/Demo.h"
#include "FX/FxSceneResource.h"
#include "FX/FxScriptScene.h"
#include "Scene/SceneSample.h"

namespace {

using NScene::SceneMaterial;
using NScene::SceneNode;
using NScene::SceneSpline;

// Common layout of all six types: every spec below uses sizeof(SDataObject), so Data() can
// reinterpret any of them. tp_alloc zero-fills the memory and runs no C++ constructor, which is
// why the content is held through a heap-allocated shared_ptr pointer rather than a shared_ptr
// member.
struct SDataObject {
    PyObject_HEAD
    std::shared_ptr<CSceneContent>* content;  // owned holder; null for a SceneResource
    // Every use that dereferences it goes through LiveResource first, so a stale pointer is only
    // compared with the demo's list.
    CSceneResource* resource;                 // no reference: checked against the current demo
    // Null for a SceneResource. The record wrappers (SceneNode, SceneMaterial, SceneSpline) are
    // built straight from it, so it has to point at a record of the kind its Python type reads.
    const uint8_t* record;                    // inside *content's image
};

// One slot per Python type, filled by ScriptAddSceneDataTypes and cleared by
// ScriptForgetSceneDataTypes. While a slot is null, NewData raises RuntimeError for that type and
// IsExactly is false for it.
struct SDataTypes {
    PyTypeObject* resource = nullptr;
    PyTypeObject* material = nullptr;
    PyTypeObject* node = nullptr;
    PyTypeObject* model = nullptr;
    PyTypeObject* splines = nullptr;
    PyTypeObject* spline = nullptr;
};
SDataTypes g_types;

SDataObject* Data(PyObject* self)
{
    return reinterpret_cast<SDataObject*>(self);
}

// Exact match with no subclass test. The null checks make every test false before the types are
// added and after they are forgotten.
bool IsExactly(PyObject* object, PyTypeObject* type)
{
    return object && type && Py_IS_TYPE(object, type);
}

// NodeData, ModelData and Splines are all made by Recast on the same node record, so any of the
// three can be read as a SceneNode.
bool IsNodeLike(PyObject* object)
{
    return IsExactly(object, g_types.node) || IsExactly(object, g_types.model) || IsExactly(object, g_types.splines);
}

// The resource while the current demo still has it.
CSceneResource* LiveResource(CSceneResource* resource)
{
    CDemo* demo = CDemo::Current();
    // Compares addresses against each resource the current demo lists. A null pointer, no current
    // demo, or a resource that is no longer listed all give null, so a data object that outlives
    // its resource turns its resource-based calls into None.
    for (uint32_t i = 0; resource && demo && i < demo->GetResourceCount(); ++i)
        if (demo->GetResource(i) == static_cast<IResource*>(resource))
            return resource;
    return nullptr;
}

// Copies nothing from the record. The new object points into the content that its shared_ptr keeps
// alive.
PyObject* NewData(PyTypeObject* type, std::shared_ptr<CSceneContent> content, CSceneResource* resource,
                  const uint8_t* record)
{
    // A null type means this type was never added or has been forgotten.
    if (!type) {
        PyErr_SetString(PyExc_RuntimeError, "the scene module is not available");
        return nullptr;
    }
    // tp_alloc returns zeroed memory, so the three fields are set explicitly below.
    PyObject* self = type->tp_alloc(type, 0);
    if (!self)
        return nullptr;
    SDataObject* data = Data(self);
    // An empty content stays a null holder instead of becoming a heap holder of an empty pointer.
    // This is the SceneResource path, which passes nullptr.
    data->content = content ? new std::shared_ptr<CSceneContent>(std::move(content)) : nullptr;
    data->resource = resource;
    data->record = record;
    return self;
}

// A data object of another type on the same content and record.
PyObject* Recast(PyObject* self, PyTypeObject* type, const uint8_t* record)
{
    SDataObject* data = Data(self);
    // The copy of the shared_ptr gives the new object its own holder, so the content lives until
    // the last data object on it is freed. The resource pointer is carried over without a liveness
    // check.
    return NewData(type, data->content ? *data->content : nullptr, data->resource, record);
}

void DataDealloc(PyObject* self)
{
    // Releases this object's share of the content. Deleting a null holder (SceneResource) does
    // nothing.
    delete Data(self)->content;
    Data(self)->content = nullptr;
    // The type is read before tp_free and released after it, because each instance of a heap type
    // made from a spec holds a reference to that type.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* Text(const char* text)
{
    // Bytes that are not valid UTF-8 in a record's name become U+FFFD, so a badly encoded name
    // does not make a getter raise UnicodeDecodeError.
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::char_traits<char>::length(text)), "replace");
}

const NScene::CSceneImage* ImageOf(PyObject* self)
{
    // Null for a SceneResource, which has no holder. ModelGetMaterial treats a null image as "no
    // material".
    return Data(self)->content ? &(*Data(self)->content)->GetImage() : nullptr;
}

// ---------------------------------------------------------------- SceneResource

PyObject* ResourceGetFilename(PyObject* self, PyObject*)
{
    // Gives None rather than raising once the demo no longer lists the resource.
    CSceneResource* resource = LiveResource(Data(self)->resource);
    if (!resource)
        return ScriptNone();
    const std::string name = ScriptText(resource->GetFileName(), 260);
    return PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "replace");
}

PyObject* ResourceGetMaterial(PyObject* self, PyObject* args)
{
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "s:getMaterial", &name))
        return nullptr;
    CSceneResource* resource = LiveResource(Data(self)->resource);
    // A dead resource and a name that is not found both end in the false branch and give None. The
    // true branch is only reached with a live resource, whose current content is shared with the
    // new MaterialData.
    const SceneMaterial found = resource ? resource->FindMaterial(name) : SceneMaterial();
    return found ? ScriptNewMaterialData(resource->GetContent(), resource, found) : ScriptNone();
}

PyObject* ResourceGetNode(PyObject* self, PyObject* args)
{
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "s:getNode", &name))
        return nullptr;
    CSceneResource* resource = LiveResource(Data(self)->resource);
    // Same pattern as getMaterial: None for a dead resource or an unknown name, otherwise a
    // NodeData sharing the resource's current content.
    const SceneNode found = resource ? resource->FindNode(name) : SceneNode();
    return found ? ScriptNewNodeData(resource->GetContent(), resource, found) : ScriptNone();
}

PyObject* ResourceGetRoot(PyObject* self, PyObject*)
{
    CSceneResource* resource = LiveResource(Data(self)->resource);
    // Root() is only called on a live resource. A dead one gives an empty node and so None.
    const SceneNode root = resource ? resource->Root() : SceneNode();
    return root ? ScriptNewNodeData(resource->GetContent(), resource, root) : ScriptNone();
}

PyMethodDef g_resourceMethods[] = {
    {"getFilename", ResourceGetFilename, METH_VARARGS, "getFilename()\n\nGets filename for scene resource"},
    {"getMaterial", ResourceGetMaterial, METH_VARARGS, "getMaterial(name)\n\nGets material with specified name"},
    {"getNode", ResourceGetNode, METH_VARARGS, "getNode(name)\n\nGets node with specified name"},
    {"getRoot", ResourceGetRoot, METH_VARARGS, "getRoot()\n\nGets the root node"},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- MaterialData

PyObject* MaterialGetName(PyObject* self, PyObject*)
{
    // Reads the name straight from the record. No liveness check is needed here, because this
    // object's holder keeps the content alive.
    return Text(SceneMaterial(Data(self)->record).Name());
}

PyMethodDef g_materialMethods[] = {
    {"getName", MaterialGetName, METH_VARARGS, "getName()\n\nGets the name of the material"},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- NodeData

SceneNode NodeOf(PyObject* self)
{
    // Used by NodeData, ModelData and Splines methods alike, since all three hold a node record.
    return SceneNode(Data(self)->record);
}

// The node's type name for messages.
const char* TypeNameOf(const SceneNode& node)
{
    // A null name from SceneNodeTypeName is replaced, so the %s in the ScriptFail messages always
    // gets a valid string.
    const char* name = NScene::SceneNodeTypeName(node.Type());
    return name ? name : "node of an unknown type";
}

PyObject* NodeAsModel(PyObject* self, PyObject*)
{
    const SceneNode node = NodeOf(self);
    // The check is on the record's own type, not on the Python type. So
    // getRoot().getChild(0).asModel() gives a ModelData over the same record when that child is a
    // model.
    if (!node.IsModel())
        return ScriptFail("asModel", "Node '%s' is a %s, not a model", node.Name(), TypeNameOf(node));
    return Recast(self, g_types.model, Data(self)->record);
}

PyObject* NodeAsSplines(PyObject* self, PyObject*)
{
    const SceneNode node = NodeOf(self);
    if (!node.IsSplines())
        return ScriptFail("asSplines", "Node '%s' is a %s, not splines", node.Name(), TypeNameOf(node));
    return Recast(self, g_types.splines, Data(self)->record);
}

PyObject* NodeGetChild(PyObject* self, PyObject* args)
{
    unsigned index = 0;
    if (!ScriptParseArgs(args, "I:getChild", &index))
        return nullptr;
    const SceneNode node = NodeOf(self);
    // The "I" format converts without overflow checking, so a negative Python int wraps to a large
    // value and fails this one upper-bound check. With zero children, every index raises.
    if (index >= node.ChildCount())
        return ScriptRaise(PyExc_RuntimeError, "getChild", "Bad child index for node '%s'.", node.Name());
    // The child always becomes a plain NodeData, even when it is a model. The script calls asModel
    // to get a ModelData.
    return Recast(self, g_types.node, node.Child(index).Record());
}

PyObject* NodeGetChildCount(PyObject* self, PyObject*)
{
    return PyLong_FromUnsignedLong(NodeOf(self).ChildCount());
}

PyObject* NodeGetName(PyObject* self, PyObject*)
{
    return Text(NodeOf(self).Name());
}

PyObject* NodeGetPosition(PyObject* self, PyObject* args)
{
    float time = 0.0f;
    if (!ScriptParseArgs(args, "f:getPosition", &time))
        return nullptr;
    float p[3];
    // Samples the node's position track at the given time into three floats, returned as a
    // 3-tuple.
    NScene::SamplePosition(NodeOf(self).PositionTrack(), time, p);
    return Py_BuildValue("(fff)", p[0], p[1], p[2]);
}

PyObject* NodeGetRotation(PyObject* self, PyObject* args)
{
    float time = 0.0f;
    if (!ScriptParseArgs(args, "f:getRotation", &time))
        return nullptr;
    float q[4];
    // Four floats from the rotation track, returned in the order SampleRotation writes them.
    NScene::SampleRotation(NodeOf(self).RotationTrack(), time, q);
    return Py_BuildValue("(ffff)", q[0], q[1], q[2], q[3]);
}

PyObject* NodeGetType(PyObject* self, PyObject*)
{
    // Unlike TypeNameOf, a type with no name gives an empty string here rather than a message
    // text.
    const char* name = NScene::SceneNodeTypeName(NodeOf(self).Type());
    return Text(name ? name : "");
}

// Shared method rows, so NodeData, ModelData and Splines expose the same node methods. The
// expansion ends without a trailing comma, so each table adds a comma, its own rows and the
// sentinel after it.
#define SCENE_NODE_DATA_METHODS                                                                                   \
    {"asModel", NodeAsModel, METH_VARARGS, "asModel()\n\nGet model data for the node"},                            \
        {"asSplines", NodeAsSplines, METH_VARARGS, "asSplines()\n\nGet splines data for the node"},                \
        {"getChild", NodeGetChild, METH_VARARGS, "getChild(index)\n\nGet child node"},                            \
        {"getChildCount", NodeGetChildCount, METH_VARARGS, "getChildCount()\n\nGet the number of children for this node"}, \
        {"getName", NodeGetName, METH_VARARGS, "getName()\n\nGets the name of the node"},                          \
        {"getPosition", NodeGetPosition, METH_VARARGS, "getPosition(time)\n\nGets the position of the node at specified time"}, \
        {"getRotation", NodeGetRotation, METH_VARARGS, "getRotation(time)\n\nGets the rotation of the node at specified time"}, \
        {"getType", NodeGetType, METH_VARARGS, "getType()\n\nGets the type of the node"}

PyMethodDef g_nodeMethods[] = {
    SCENE_NODE_DATA_METHODS,
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- ModelData

PyObject* ModelGetMaterial(PyObject* self, PyObject*)
{
    // Only the first mesh is consulted: the node's mesh index 0 selects an image mesh, whose
    // material index selects the material. No holder, or a model with no meshes, gives None.
    const NScene::CSceneImage* image = ImageOf(self);
    const SceneNode node = NodeOf(self);
    if (!image || node.MeshCount() == 0)
        return ScriptNone();
    const SceneMaterial material = image->Material(image->Mesh(node.MeshIndex(0)).MaterialIndex());
    // A material that tests false gives None. Otherwise the result is a MaterialData sharing this
    // object's content.
    return material ? Recast(self, g_types.material, material.Record()) : ScriptNone();
}

// ModelData is the node table plus getMaterial.
PyMethodDef g_modelMethods[] = {
    SCENE_NODE_DATA_METHODS,
    {"getMaterial", ModelGetMaterial, METH_VARARGS,
     "getMaterial() -> materialData\n\nGets the first material data assigned to the meshes of the model."},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- SplinesData

PyObject* SplinesGetCount(PyObject* self, PyObject*)
{
    return PyLong_FromUnsignedLong(NodeOf(self).SplineCount());
}

PyObject* SplinesGet(PyObject* self, PyObject* args)
{
    int index = 0;
    // The signed "i" format lets a negative index reach the range check. For example, get(3) on a
    // node with 3 splines raises "Index 3 out of range, only 3 splines."
    if (!ScriptParseArgs(args, "i:get", &index))
        return nullptr;
    const SceneNode node = NodeOf(self);
    const int count = static_cast<int>(node.SplineCount());
    if (index < 0 || index >= count)
        return ScriptRaise(PyExc_RuntimeError, "get", "Index %d out of range, only %d splines.", index, count);
    // The spline record is wrapped as scene.Spline on the same content as this node.
    return Recast(self, g_types.spline, node.Spline(static_cast<uint32_t>(index)).Record());
}

PyMethodDef g_splinesMethods[] = {
    SCENE_NODE_DATA_METHODS,
    {"getCount", SplinesGetCount, METH_VARARGS, "getCount()\n\nGets the number of splines"},
    {"get", SplinesGet, METH_VARARGS, "get(index)\n\nGets a spline by index"},
    {nullptr, nullptr, 0, nullptr},
};

#undef SCENE_NODE_DATA_METHODS

// ---------------------------------------------------------------- SplineData

PyObject* SplineGetKnotCount(PyObject* self, PyObject*)
{
    return PyLong_FromUnsignedLong(SceneSpline(Data(self)->record).KnotCount());
}

PyObject* SplineGetKnot(PyObject* self, PyObject* args)
{
    int index = 0;
    if (!ScriptParseArgs(args, "i:getKnot", &index))
        return nullptr;
    // Same signed range check as Splines.get, applied to the knot count.
    const SceneSpline spline(Data(self)->record);
    const int count = static_cast<int>(spline.KnotCount());
    if (index < 0 || index >= count)
        return ScriptRaise(PyExc_RuntimeError, "getKnot", "Index %d out of range, only %d knots.", index, count);
    const auto knot = static_cast<uint32_t>(index);
    // Each knot is read as three floats through component indices 0, 1 and 2.
    return Py_BuildValue("(fff)", spline.Knot(knot, 0), spline.Knot(knot, 1), spline.Knot(knot, 2));
}

PyMethodDef g_splineMethods[] = {
    {"getKnotCount", SplineGetKnotCount, METH_VARARGS, "getKnotCount()\n\nGets the number of knots"},
    {"getKnot", SplineGetKnot, METH_VARARGS, "getKnot(index)\n\nGets knot value by index"},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- type specs

constexpr unsigned kDataFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION;

// Each spec sets only doc, methods and dealloc, so no type has tp_new or tp_init. With
// Py_TPFLAGS_DISALLOW_INSTANTIATION, calling a type from a script raises TypeError, which leaves
// NewData as the only way to make these objects.
#define SCENE_DATA_SPEC(var, typeName, doc, methods)                                                             \
    PyType_Slot var##Slots[] = {                                                                                  \
        {Py_tp_doc, const_cast<char*>(doc)},                                                                      \
        {Py_tp_methods, methods},                                                                                 \
        {Py_tp_dealloc, reinterpret_cast<void*>(DataDealloc)},                                                    \
        {0, nullptr},                                                                                             \
    };                                                                                                            \
    PyType_Spec var = {typeName, sizeof(SDataObject), 0, kDataFlags, var##Slots};

// These strings are the types' qualified names. The module attribute names come from
// ScriptAddSceneDataTypes and differ for two of them: scene.Splines is added as SplinesData and
// scene.Spline as SplineData.
SCENE_DATA_SPEC(g_resourceSpec, "scene.SceneResource", "Scene resource objects", g_resourceMethods)
SCENE_DATA_SPEC(g_materialSpec, "scene.MaterialData", "Scene material data", g_materialMethods)
SCENE_DATA_SPEC(g_nodeSpec, "scene.NodeData", "Scene node data", g_nodeMethods)
SCENE_DATA_SPEC(g_modelSpec, "scene.ModelData", "Scene model data", g_modelMethods)
SCENE_DATA_SPEC(g_splinesSpec, "scene.Splines", "Scene splines data", g_splinesMethods)
SCENE_DATA_SPEC(g_splineSpec, "scene.Spline", "Scene spline data", g_splineMethods)

#undef SCENE_DATA_SPEC

// The SceneResource object for a "scene" resource (demo.getResource, findResource).
PyObject* WrapSceneResource(IResource* resource)
{
    // dynamic_cast gives null for a resource that is not a CSceneResource. The object is then made
    // with a null resource, which LiveResource treats as gone, so its methods return None.
    return ScriptNewSceneResource(dynamic_cast<CSceneResource*>(resource));
}

} // namespace

// ---------------------------------------------------------------- for the module

bool ScriptIsSceneResource(PyObject* object) { return IsExactly(object, g_types.resource); }
bool ScriptIsMaterialData(PyObject* object) { return IsExactly(object, g_types.material); }
bool ScriptIsNodeData(PyObject* object) { return IsExactly(object, g_types.node); }
bool ScriptIsModelData(PyObject* object) { return IsExactly(object, g_types.model); }
bool ScriptIsSplinesData(PyObject* object) { return IsExactly(object, g_types.splines); }
bool ScriptIsSplineData(PyObject* object) { return IsExactly(object, g_types.spline); }

NScene::SceneNode ScriptNodeDataRecord(PyObject* object)
{
    // Accepts any of the three node-like types. Anything else, including null, gives an empty
    // SceneNode without setting an error, so the caller raises its own TypeError.
    return IsNodeLike(object) ? SceneNode(Data(object)->record) : SceneNode();
}

NScene::SceneMaterial ScriptMaterialDataRecord(PyObject* object)
{
    return ScriptIsMaterialData(object) ? SceneMaterial(Data(object)->record) : SceneMaterial();
}

NScene::SceneSpline ScriptSplineDataRecord(PyObject* object)
{
    return ScriptIsSplineData(object) ? SceneSpline(Data(object)->record) : SceneSpline();
}

// A SceneResource has no holder, so its content is fetched from the live resource on each call.
// Data objects return the content they hold even when their resource has left the demo.
std::shared_ptr<CSceneContent> ScriptSceneDataContent(PyObject* object)
{
    if (ScriptIsSceneResource(object)) {
        CSceneResource* resource = LiveResource(Data(object)->resource);
        return resource ? resource->GetContent() : nullptr;
    }
    const bool isData = IsNodeLike(object) || ScriptIsMaterialData(object) || ScriptIsSplineData(object);
    return isData && Data(object)->content ? *Data(object)->content : nullptr;
}

CSceneResource* ScriptSceneDataResource(PyObject* object)
{
    // Unlike the content, the resource is always rechecked. A data object whose resource is gone
    // gives null here while ScriptSceneDataContent still returns its content.
    const bool isData = IsNodeLike(object) || ScriptIsMaterialData(object) || ScriptIsSplineData(object) ||
                        ScriptIsSceneResource(object);
    return isData ? LiveResource(Data(object)->resource) : nullptr;
}

PyObject* ScriptNewSceneResource(CSceneResource* resource)
{
    // No content and no record: a SceneResource object reaches its data only through the live
    // resource.
    return NewData(g_types.resource, nullptr, resource, nullptr);
}

PyObject* ScriptNewMaterialData(std::shared_ptr<CSceneContent> content, CSceneResource* resource,
                                NScene::SceneMaterial record)
{
    // The record wrapper is reduced to its raw pointer, and the shared_ptr is moved into the new
    // holder.
    return NewData(g_types.material, std::move(content), resource, record.Record());
}

PyObject* ScriptNewNodeData(std::shared_ptr<CSceneContent> content, CSceneResource* resource, NScene::SceneNode record)
{
    return NewData(g_types.node, std::move(content), resource, record.Record());
}

bool ScriptAddSceneDataTypes(PyObject* module)
{
    // Types are added in order and the first failure stops the rest, leaving the earlier slots
    // filled.
    if (!ScriptSceneAddType(module, g_resourceSpec, "SceneResource", &g_types.resource) ||
        !ScriptSceneAddType(module, g_materialSpec, "MaterialData", &g_types.material) ||
        !ScriptSceneAddType(module, g_nodeSpec, "NodeData", &g_types.node) ||
        !ScriptSceneAddType(module, g_modelSpec, "ModelData", &g_types.model) ||
        !ScriptSceneAddType(module, g_splinesSpec, "SplinesData", &g_types.splines) ||
        !ScriptSceneAddType(module, g_splineSpec, "SplineData", &g_types.spline))
        return false;
    // Installed only after all six types succeed, so the wrapper is not used while
    // g_types.resource is still null.
    ScriptSetSceneResourceWrapper(WrapSceneResource);
    return true;
}

void ScriptForgetSceneDataTypes()
{
    // After this, NewData raises RuntimeError and every type test is false. Objects that still
    // exist keep their type alive through the reference each instance holds.
    for (PyTypeObject** slot : {&g_types.resource, &g_types.material, &g_types.node, &g_types.model,
                                &g_types.splines, &g_types.spline})
        ScriptSceneForgetType(slot);
}
