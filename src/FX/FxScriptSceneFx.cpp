// The scene-effect node types of the scene module, added after scene.Model in
// this order: scene.ParticleField, scene.ParticleFlow, scene.PathDeform,
// scene.SplineGrow, scene.Water. Each wraps its CFxNode (FX/FxNode*.h); the six
// methods every node type has come from FX/FxScriptScene.cpp.
//
// Numbers a node cannot use (a negative density, a NaN ramp key, an unusable
// life time, period or tessellation) are not errors a script can see: the
// call is logged and changes nothing (or clamps), so the demo keeps running.
#include <memory>
#include <utility>
#include <vector>

#include "Dx9/GrMaterial.h"
#include "FX/FxNodeParticleField.h"
#include "FX/FxNodeParticleFlow.h"
#include "FX/FxNodePathDeform.h"
#include "FX/FxNodeSplineGrow.h"
#include "FX/FxNodeWater.h"
#include "FX/FxSceneResource.h"
#include "FX/FxScriptRender.h"
#include "FX/FxScriptScene.h"
#include "Log/Log.h"
#include "Rtl/RefObject.h"

namespace {

// Written only by ScriptAddSceneEffectTypes and cleared by ScriptForgetSceneEffectTypes. Nothing
// else in this file reads them.
PyTypeObject* g_particleFieldType = nullptr;
PyTypeObject* g_particleFlowType = nullptr;
PyTypeObject* g_pathDeformType = nullptr;
PyTypeObject* g_splineGrowType = nullptr;
PyTypeObject* g_waterType = nullptr;

// The object's node as its effect class; null with RuntimeError when the
// object was made by __new__ alone. Methods are bound to their own type, so
// the cast is safe.
template <class TNode>
TNode* NodeOf(PyObject* self)
{
    NScene::CNode* node = reinterpret_cast<SScriptNodeObject*>(self)->node;
    // The node pointer is null until __init__ succeeds. Every caller returns null at once, so the
    // RuntimeError set here is what the script sees.
    if (!node)
        PyErr_SetString(PyExc_RuntimeError, "The node object was not constructed.");
    return static_cast<TNode*>(node);
}

// The content a data object's record lies in, able to make device objects;
// null with RuntimeError otherwise.
std::shared_ptr<CSceneContent> ContentWithDevice(PyObject* data)
{
    // Two cases give the same RuntimeError: a missing content (the object is not scene data, or it
    // is a SceneResource whose resource has left the demo) and a content with no device.
    std::shared_ptr<CSceneContent> content = ScriptSceneDataContent(data);
    if (!content || !content->HasDevice()) {
        PyErr_SetString(PyExc_RuntimeError, "A scene node needs a graphics device.");
        return nullptr;
    }
    return content;
}

// The checks shared by ParticleField, ParticleFlow and Water: (scene, name,
// materialData) with their TypeErrors, named after the type. True when the
// arguments are usable.
bool ParseMaterialNodeArgs(PyObject* args, const char* format, const char* type, PyObject** scene, const char** name,
                           PyObject** data)
{
    // Argument-count and conversion errors come from ScriptParseArgs, under the name in the format
    // string. Only after it succeeds are the objects checked, scene first, so a call with both
    // wrong reports the scene.
    if (!ScriptParseArgs(args, format, scene, name, data))
        return false;
    if (!ScriptIsScene(*scene)) {
        ScriptRaise(PyExc_TypeError, type, "Expected SceneData not '%s'.", ScriptTypeName(*scene));
        return false;
    }
    if (!ScriptIsMaterialData(*data)) {
        ScriptRaise(PyExc_TypeError, type, "Expected MaterialData not '%s'.", ScriptTypeName(*data));
        return false;
    }
    return true;
}

// A referenced material made from the MaterialData's record.
TRef<Gr::IMaterial> MaterialOf(CSceneContent& content, PyObject* data)
{
    // Adopt takes over the reference MakeMaterial returns, so the caller's TRef releases it when
    // it goes out of scope. The node constructors are given only the raw pointer while the TRef
    // still holds it.
    return TRef<Gr::IMaterial>::Adopt(content.MakeMaterial(ScriptMaterialDataRecord(data)));
}

template <class TNode>
PyObject* GetMaterial(PyObject* self, PyObject*)
{
    // One template serves getMaterial for all five types. It returns null with the RuntimeError
    // from NodeOf when __init__ never ran.
    TNode* node = NodeOf<TNode>(self);
    return node ? ScriptSceneMaterialObject(node->GetMaterial()) : nullptr;
}

// ---------------------------------------------------------------- scene.ParticleField

int ParticleFieldInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *scene = nullptr, *data = nullptr;
    const char* name = nullptr;
    // Each failing step returns -1 with the Python error already set, as tp_init requires. The
    // material and the device both come from the MaterialData's own content.
    if (!ParseMaterialNodeArgs(args, "OsO:ParticleField", "ParticleField", &scene, &name, &data))
        return -1;
    const std::shared_ptr<CSceneContent> content = ContentWithDevice(data);
    if (!content)
        return -1;
    const TRef<Gr::IMaterial> material = MaterialOf(*content, data);
    auto* node = new CFxNodeParticleField(ScriptName(name), content->GetDevice(), material.Get());
    // The new node and the data object go to ScriptSceneAttachNode, and its result alone decides
    // between 0 and -1.
    return ScriptSceneAttachNode(self, scene, node, data) ? 0 : -1;
}

PyObject* ParticleFieldSetDensity(PyObject* self, PyObject* args)
{
    int count = 0;
    if (!ScriptParseArgs(args, "i:setDensity", &count))
        return nullptr;
    auto* node = NodeOf<CFxNodeParticleField>(self);
    if (!node)
        return nullptr;
    // A negative count is logged and set to 0. For example, setDensity(-5) logs "density -5
    // clamped to 0." and the call still returns None.
    if (count < 0) {
        LogPrint(LOG_ERROR, "Particle field '%s': density %d clamped to 0.", node->GetName().c_str(), count);
        count = 0;
    }
    node->SetDensity(static_cast<uint32_t>(count));
    return ScriptNone();
}

const PyMethodDef kParticleFieldMethods[] = {
    {"getMaterial", GetMaterial<CFxNodeParticleField>, METH_VARARGS,
     "getMaterial() -> material\n\nGets the material on the particle field."},
    {"setDensity", ParticleFieldSetDensity, METH_VARARGS, "setDensity(count)\n\nSets the number of particles per chunk."},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- scene.ParticleFlow

int ParticleFlowInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *scene = nullptr, *data = nullptr;
    const char* name = nullptr;
    if (!ParseMaterialNodeArgs(args, "OsO:ParticleFlow", "ParticleFlow", &scene, &name, &data))
        return -1;
    // Same steps as ParticleFieldInit; only the node class differs.
    const std::shared_ptr<CSceneContent> content = ContentWithDevice(data);
    if (!content)
        return -1;
    const TRef<Gr::IMaterial> material = MaterialOf(*content, data);
    auto* node = new CParticleFlowNode(ScriptName(name), content->GetDevice(), material.Get());
    return ScriptSceneAttachNode(self, scene, node, data) ? 0 : -1;
}

PyObject* ParticleFlowAddFlow(PyObject* self, PyObject* args)
{
    PyObject* spline = nullptr;
    if (!ScriptParseArgs(args, "O:addFlow", &spline))
        return nullptr;
    // The argument type is checked before the node, so a wrong argument raises TypeError even on
    // an object whose __init__ never ran.
    if (!ScriptIsSplineData(spline))
        return ScriptRaise(PyExc_TypeError, "addFlow", "Expected SplineData not '%s'.", ScriptTypeName(spline));
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    // The knots are copied: the flow keeps nothing of the record.
    return PyLong_FromLong(node->AddFlow(ScriptSplineDataRecord(spline)));
}

PyObject* ParticleFlowClear(PyObject* self, PyObject*)
{
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    // Goes through the node's simulation object, like every ParticleFlow setter below.
    node->Sim().Clear();
    return ScriptNone();
}

// Reads a ramp list: a list of (time, value) tuples of exactly two items.
// False with TypeError (naming the function, and the list's or the element's
// type) otherwise, or with the conversion's own error when an item is not a number.
template <typename T, typename Read>
bool ReadRamp(const char* function, PyObject* list, std::vector<std::pair<float, T>>& keys, Read read)
{
    // Only a real list is accepted. A tuple or any other sequence raises TypeError.
    if (!PyList_Check(list)) {
        ScriptRaise(PyExc_TypeError, function, "Expected list not '%s'.", ScriptTypeName(list));
        return false;
    }
    const Py_ssize_t count = PyList_Size(list);
    // An empty list gives no keys and returns true, leaving it to the setter to accept or refuse
    // an empty ramp. Keys keep the list's order; nothing here sorts them.
    keys.reserve(static_cast<size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        // PyList_GetItem and PyTuple_GetItem return borrowed references, so nothing in this loop
        // needs a DECREF.
        PyObject* item = PyList_GetItem(list, i);
        if (!PyTuple_Check(item) || PyTuple_Size(item) != 2) {
            ScriptRaise(PyExc_TypeError, function, "Expected tuple of two elements, got '%s'.", ScriptTypeName(item));
            return false;
        }
        const double time = PyFloat_AsDouble(PyTuple_GetItem(item, 0));
        // -1.0 is also a valid time, so only an error set by PyFloat_AsDouble counts as failure.
        if (time == -1.0 && PyErr_Occurred())
            return false;
        // The value starts zeroed for each key. read either fills it or leaves a Python error set
        // and returns false.
        T value{};
        if (!read(PyTuple_GetItem(item, 1), value))
            return false;
        // The time is narrowed to float. For example, the tuple (1, 2.5) in a scale ramp becomes
        // the key (1.0f, 2.5f).
        keys.emplace_back(static_cast<float>(time), value);
    }
    return true;
}

bool ReadColour(PyObject* item, uint32_t& colour)
{
    // The mask conversion wraps instead of raising OverflowError, so negative and oversized ints
    // are accepted. For example, -1 gives 0xFFFFFFFF.
    const unsigned long value = PyLong_AsUnsignedLongMask(item);
    // An input of -1 also yields this value, so only a pending error counts as failure.
    if (value == static_cast<unsigned long>(-1) && PyErr_Occurred())
        return false;
    colour = static_cast<uint32_t>(value);  // 0xAARRGGBB, higher bits dropped
    return true;
}

bool ReadScale(PyObject* item, float& scale)
{
    // Accepts ints and anything with __float__. NaN and infinities are not rejected here; the
    // setter's false result is what gets logged.
    const double value = PyFloat_AsDouble(item);
    if (value == -1.0 && PyErr_Occurred())
        return false;
    scale = static_cast<float>(value);
    return true;
}

// Shared by both ramp setters, which log the same message whenever the simulation refuses their
// keys.
void LogRefusedRamp(const CParticleFlowNode& node)
{
    LogPrint(LOG_ERROR, "Particle flow '%s': ramp refused, its times and scales must be finite.", node.GetName().c_str());
}

PyObject* ParticleFlowSetColorRamp(PyObject* self, PyObject* args)
{
    PyObject* list = nullptr;
    if (!ScriptParseArgs(args, "O:setColorRamp", &list))
        return nullptr;
    std::vector<std::pair<float, uint32_t>> keys;
    // The whole list is read before the node is checked, so a malformed ramp raises TypeError even
    // on an unconstructed object. A refused ramp is only logged.
    if (!ReadRamp("setColorRamp", list, keys, ReadColour))
        return nullptr;
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    if (!node->Sim().SetColourRamp(keys))
        LogRefusedRamp(*node);
    return ScriptNone();
}

PyObject* ParticleFlowSetScaleRamp(PyObject* self, PyObject* args)
{
    PyObject* list = nullptr;
    if (!ScriptParseArgs(args, "O:setScaleRamp", &list))
        return nullptr;
    std::vector<std::pair<float, float>> keys;
    // Same order as setColorRamp: parse the ramp, then check the node, then log if the simulation
    // refuses it.
    if (!ReadRamp("setScaleRamp", list, keys, ReadScale))
        return nullptr;
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    if (!node->Sim().SetScaleRamp(keys))
        LogRefusedRamp(*node);
    return ScriptNone();
}

PyObject* ParticleFlowSetLifeTime(PyObject* self, PyObject* args)
{
    float minimum = 0.0f, maximum = 0.0f;
    if (!ScriptParseArgs(args, "ff:setLifeTime", &minimum, &maximum))
        return nullptr;
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    // Whether the range is refused is decided by SetLifeTime's result. For example, setLifeTime(2,
    // 1) logs "life time range (2, 1) refused" and changes nothing.
    if (!node->Sim().SetLifeTime(minimum, maximum))
        LogPrint(LOG_ERROR, "Particle flow '%s': life time range (%g, %g) refused, it must be 0 <= min <= max.",
                 node->GetName().c_str(), static_cast<double>(minimum), static_cast<double>(maximum));
    return ScriptNone();
}

PyObject* ParticleFlowSetPeriod(PyObject* self, PyObject* args)
{
    float period = 0.0f;
    if (!ScriptParseArgs(args, "f:setPeriod", &period))
        return nullptr;
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    // The log message prints kParticleFlowMinPeriod as the lower bound the period failed to meet.
    if (!node->Sim().SetPeriod(period))
        LogPrint(LOG_ERROR, "Particle flow '%s': period %g refused, it must be at least %g.", node->GetName().c_str(),
                 static_cast<double>(period), static_cast<double>(kParticleFlowMinPeriod));
    return ScriptNone();
}

PyObject* ParticleFlowSetSort(PyObject* self, PyObject* args)
{
    int sort = 0;
    if (!ScriptParseArgs(args, "i:setSort", &sort))
        return nullptr;
    auto* node = NodeOf<CParticleFlowNode>(self);
    if (!node)
        return nullptr;
    // Any nonzero int turns sorting on, so setSort(2) does the same as setSort(1).
    node->Sim().SetSort(sort != 0);
    return ScriptNone();
}

const PyMethodDef kParticleFlowMethods[] = {
    {"addFlow", ParticleFlowAddFlow, METH_VARARGS, "addFlow(spline) -> index\n\nAdds a flow spline to the system."},
    {"clear", ParticleFlowClear, METH_VARARGS, "clear()\n\nKills all the particles."},
    {"getMaterial", GetMaterial<CParticleFlowNode>, METH_VARARGS,
     "getMaterial() -> material\n\nGets the material on the particle flow."},
    {"setColorRamp", ParticleFlowSetColorRamp, METH_VARARGS,
     "setColorRamp(ramp)\n\nRamp is a list of (time, color) tuples."},
    {"setScaleRamp", ParticleFlowSetScaleRamp, METH_VARARGS,
     "setScaleRamp(ramp)\n\nRamp is a list of (time, scale) tuples."},
    {"setLifeTime", ParticleFlowSetLifeTime, METH_VARARGS,
     "setLifeTime(min, max)\n\nSets the range of particle life times."},
    {"setPeriod", ParticleFlowSetPeriod, METH_VARARGS,
     "setPeriod(period)\n\nSets the emission period for the particle flow system"},
    {"setSort", ParticleFlowSetSort, METH_VARARGS, "setSort(sort)\n\nSets whether particles should be sorted."},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- scene.PathDeform

int PathDeformInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *scene = nullptr, *model = nullptr, *splines = nullptr;
    const char* name = nullptr;
    // Four arguments: the scene, a name, a NodeData whose record is a model, and a Splines object.
    if (!ScriptParseArgs(args, "OsOO:PathDeform", &scene, &name, &model, &splines))
        return -1;
    // The scene and model checks go through ScriptFail, while the splines check raises TypeError
    // through ScriptRaise, so the reported error depends on which argument is wrong.
    if (!ScriptIsScene(scene)) {
        ScriptFail("PathDeform", "Expected Scene not '%s'.", ScriptTypeName(scene));
        return -1;
    }
    // Only an exact NodeData passes, so a ModelData from asModel is refused here even though its
    // record is a model. The record's own type is checked next.
    if (!ScriptIsNodeData(model)) {
        ScriptFail("PathDeform", "Expected NodeData not '%s'.", ScriptTypeName(model));
        return -1;
    }
    if (!ScriptIsSplinesData(splines)) {
        ScriptRaise(PyExc_TypeError, "PathDeform", "Expected SplinesData not '%s'.", ScriptTypeName(splines));
        return -1;
    }
    const NScene::SceneNode record = ScriptNodeDataRecord(model);
    if (!record.IsModel()) {
        ScriptRaise(PyExc_RuntimeError, "PathDeform", "Node '%s' is not a model.", record.Name());
        return -1;
    }
    // The content and device come from the model's data, not from the splines object.
    const std::shared_ptr<CSceneContent> content = ContentWithDevice(model);
    if (!content)
        return -1;
    // Called right before the node constructor, which receives the whole content together with
    // both records.
    content->EnterSceneDirectory();
    // The splines record may lie in another file's content; the node copies its knots.
    auto* node = new CFxNodePathDeform(ScriptName(name), *content, record, ScriptNodeDataRecord(splines));
    return ScriptSceneAttachNode(self, scene, node, model) ? 0 : -1;
}

PyObject* PathDeformSetCurvePos(PyObject* self, PyObject* args)
{
    float position = 0.0f;
    if (!ScriptParseArgs(args, "f:setCurvePos", &position))
        return nullptr;
    auto* node = NodeOf<CFxNodePathDeform>(self);
    if (!node)
        return nullptr;
    node->SetCurvePosition(position);  // clamped to [0, 1]
    return ScriptNone();
}

const PyMethodDef kPathDeformMethods[] = {
    {"getMaterial", GetMaterial<CFxNodePathDeform>, METH_VARARGS,
     "getMaterial() -> material\n\nGets the material on the pathDeform."},
    {"setCurvePos", PathDeformSetCurvePos, METH_VARARGS, "SetCurvePos(t)\n\nSets position along the curve from 0 to 1."},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- scene.SplineGrow

int SplineGrowInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *scene = nullptr, *model = nullptr;
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "OsO:SplineGrow", &scene, &name, &model))
        return -1;
    if (!ScriptIsScene(scene)) {
        ScriptRaise(PyExc_TypeError, "SplineGrow", "Expected SceneData not '%s'.", ScriptTypeName(scene));
        return -1;
    }
    // Here the model has to be an exact ModelData (from asModel), unlike PathDeform, which wants a
    // NodeData. ScriptNodeDataRecord accepts ModelData, so the record is read the same way.
    if (!ScriptIsModelData(model)) {
        ScriptRaise(PyExc_TypeError, "SplineGrow", "Expected ModelData not '%s'.", ScriptTypeName(model));
        return -1;
    }
    const std::shared_ptr<CSceneContent> content = ContentWithDevice(model);
    if (!content)
        return -1;
    // The constructor gets the whole content and the model's record, not a device and a material.
    auto* node = new CFxNodeSplineGrow(ScriptName(name), *content, ScriptNodeDataRecord(model));
    return ScriptSceneAttachNode(self, scene, node, model) ? 0 : -1;
}

PyObject* SplineGrowSetTesselation(PyObject* self, PyObject* args)
{
    int u = 0, v = 0;
    if (!ScriptParseArgs(args, "ii:setTesselation", &u, &v))
        return nullptr;
    auto* node = NodeOf<CFxNodeSplineGrow>(self);
    if (!node)
        return nullptr;
    // A negative u or v is refused before the cast, so it cannot wrap to a huge uint32_t. Both
    // kinds of refusal share one log line that quotes the limits.
    if (u < 0 || v < 0 || !node->SetTessellation(static_cast<uint32_t>(u), static_cast<uint32_t>(v)))
        LogPrint(LOG_ERROR, "Spline grow '%s': tessellation %d x %d refused (u 1 to 256, v at least 1, u x v at most 65536).",
                 node->GetName().c_str(), u, v);
    return ScriptNone();
}

const PyMethodDef kSplineGrowMethods[] = {
    {"getMaterial", GetMaterial<CFxNodeSplineGrow>, METH_VARARGS, "getMaterial() -> material\n\nGets the material."},
    {"setTesselation", SplineGrowSetTesselation, METH_VARARGS, "setTesselation(u, v)"},
    {nullptr, nullptr, 0, nullptr},
};

// ---------------------------------------------------------------- scene.Water

int WaterInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    PyObject *scene = nullptr, *data = nullptr;
    const char* name = nullptr;
    if (!ParseMaterialNodeArgs(args, "OsO:Water", "Water", &scene, &name, &data))
        return -1;
    const std::shared_ptr<CSceneContent> content = ContentWithDevice(data);
    if (!content)
        return -1;
    // Unlike ParticleField and ParticleFlow, Water enters the scene directory before its material
    // is made from the record.
    content->EnterSceneDirectory();
    const TRef<Gr::IMaterial> material = MaterialOf(*content, data);
    auto* node = new CFxNodeWater(ScriptName(name), content->GetDevice(), material.Get());
    return ScriptSceneAttachNode(self, scene, node, data) ? 0 : -1;
}

PyObject* WaterGetTexture(PyObject* self, PyObject*)
{
    auto* water = NodeOf<CFxNodeWater>(self);
    // Wraps the node's normal texture in a new script object on each call.
    return water ? ScriptNewTexture(water->GetNormalTexture()) : nullptr;
}

// The water's one-float setters.
template <void (CFxNodeWater::*Set)(float)>
PyObject* WaterSetFloat(PyObject* self, PyObject* args, const char* format)
{
    // The setter is a template argument, so each wrapper below is its own function with its own
    // format string. The value is passed on unchecked.
    float value = 0.0f;
    if (!ScriptParseArgs(args, format, &value))
        return nullptr;
    auto* water = NodeOf<CFxNodeWater>(self);
    if (!water)
        return nullptr;
    (water->*Set)(value);
    return ScriptNone();
}

PyObject* WaterSetAmplitude(PyObject* self, PyObject* args)
{
    return WaterSetFloat<&CFxNodeWater::SetAmplitude>(self, args, "f:setAmplitude");
}

PyObject* WaterSetChoppiness(PyObject* self, PyObject* args)
{
    return WaterSetFloat<&CFxNodeWater::SetChoppiness>(self, args, "f:setChoppiness");
}

PyObject* WaterSetChunkRadius(PyObject* self, PyObject* args)
{
    return WaterSetFloat<&CFxNodeWater::SetChunkRadius>(self, args, "f:setChunkRadius");
}

PyObject* WaterSetScale(PyObject* self, PyObject* args)
{
    return WaterSetFloat<&CFxNodeWater::SetScale>(self, args, "f:setScale");
}

PyObject* WaterSetWind(PyObject* self, PyObject* args)
{
    float x = 0.0f, y = 0.0f;
    if (!ScriptParseArgs(args, "ff:setWind", &x, &y))
        return nullptr;
    auto* water = NodeOf<CFxNodeWater>(self);
    if (!water)
        return nullptr;
    // Both floats are passed as given, with no range check here.
    water->SetWind(x, y);
    return ScriptNone();
}

const PyMethodDef kWaterMethods[] = {
    {"getMaterial", GetMaterial<CFxNodeWater>, METH_VARARGS, "getMaterial() -> material\n\nGets the material on the water."},
    {"getTexture", WaterGetTexture, METH_VARARGS, "getTexture() -> texture\n\nGets the dynamic texture for water normals."},
    {"setAmplitude", WaterSetAmplitude, METH_VARARGS, "setAmplitude(amplitude)\n\nSets the Phillips amplitude."},
    {"setChoppiness", WaterSetChoppiness, METH_VARARGS, "setChoppiness(amount)\n\nSets how shart the wave crests are."},
    {"setChunkRadius", WaterSetChunkRadius, METH_VARARGS,
     "setChunkRadius(r)\n\nFor example setting 3 means there will be a grid of 3x3 chunks."},
    {"setScale", WaterSetScale, METH_VARARGS, "setScale(scale)"},
    {"setWind", WaterSetWind, METH_VARARGS, "setWind(speedX, speedY)\n\nSets the wind velocity vector."},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

bool ScriptAddSceneEffectTypes(PyObject* module)
{
    // Types are registered in this order, and && stops at the first failure, leaving the later
    // slots null. The result tells the module's init whether all five were added.
    return ScriptAddSceneNodeType(module,
                                  {"scene.ParticleField", "ParticleField", "ParticleField object", ParticleFieldInit,
                                   kParticleFieldMethods},
                                  &g_particleFieldType) &&
           ScriptAddSceneNodeType(module,
                                  {"scene.ParticleFlow", "ParticleFlow", "ParticleFlow object", ParticleFlowInit,
                                   kParticleFlowMethods},
                                  &g_particleFlowType) &&
           ScriptAddSceneNodeType(
               module, {"scene.PathDeform", "PathDeform", "PathDeform object", PathDeformInit, kPathDeformMethods},
               &g_pathDeformType) &&
           ScriptAddSceneNodeType(
               module, {"scene.SplineGrow", "SplineGrow", "SplineGrow object", SplineGrowInit, kSplineGrowMethods},
               &g_splineGrowType) &&
           ScriptAddSceneNodeType(module, {"scene.Water", "Water", "Water object", WaterInit, kWaterMethods},
                                  &g_waterType);
}

void ScriptForgetSceneEffectTypes()
{
    // Clears all five slots through ScriptSceneForgetType, the same helper the data types use.
    for (PyTypeObject** slot :
         {&g_particleFieldType, &g_particleFlowType, &g_pathDeformType, &g_splineGrowType, &g_waterType})
        ScriptSceneForgetType(slot);
}
