// The demo module: effect set-up (parameters, resource slots, registration),
// parameter values, resources, the final tint and the output's shape.
#include <vector>

#include "Demo/Demo.h"
#include "Demo/ResourceTypes.h"
#include "Demo/TimelineEffect.h"
#include "FX/FxImageResource.h"
#include "FX/FxMaterialResource.h"
#include "FX/FxScript.h"
#include "FX/FxScriptRender.h"
#include "FX/FxScriptResource.h"
#include "Rtl/Str.h"

namespace {

// ---------------------------------------------------------------- lookups

// The first parameter of that name (ASCII case folded), or null.
CParam* FindParam(const CDemoEffect& effect, const std::string& name)
{
    // A linear scan in parameter order that skips null entries, so with duplicate names the
    // earliest parameter wins.
    for (uint32_t i = 0; i < effect.GetParamCount(); ++i)
        if (CParam* param = effect.GetParam(i); param && Str::EqualsNoCase(param->GetName(), name))
            return param;
    return nullptr;
}

// The first slot of that name, or -1.
int FindSlot(const CDemoEffect& effect, const std::string& name)
{
    // Slots that GetResourceSlot cannot describe are skipped; the first slot whose name matches
    // wins.
    for (uint32_t slot = 0; slot < effect.GetResourceSlotCount(); ++slot) {
        const char* slotName = nullptr;
        if (effect.GetResourceSlot(slot, &slotName, nullptr) && Str::EqualsNoCase(slotName, name))
            return static_cast<int>(slot);
    }
    return -1;
}

// A slot of a type no resource has can never be bound usefully: the slot
// stays, as declared, and the script's line is logged as an error.
void CheckSlotType(const char* type)
{
    // Walks ResourceTypeAt until it yields null; a match returns silently, otherwise the names
    // gathered along the way go into the message, e.g. types A and B give "known types: A, B".
    std::string known;
    for (size_t i = 0; const NDemo::ResourceType* entry = NDemo::ResourceTypeAt(i); ++i) {
        if (Str::EqualsNoCase(entry->name, type))
            return;
        // The separator goes before every name except the first.
        known += (i ? ", " : "") + entry->name;
    }
    ScriptLogError(std::string("addResource: unknown resource type '") + type + "' (known types: " + known + ")");
}

// Wraps a resource as the type name says; null with an exception set when
// the type is not handled (the message is made by the caller's function).
PyObject* WrapResource(IResource* resource, const std::string& typeName, bool* unhandled)
{
    *unhandled = false;
    // dynamic_cast gives null when the resource is not of the class the name promises, and that
    // null is what the wrapper receives.
    if (Str::EqualsNoCase(typeName, "image"))
        return ScriptNewImage(dynamic_cast<CImageResource*>(resource));
    if (Str::EqualsNoCase(typeName, "material")) {
        auto* material = dynamic_cast<CMaterialResource*>(resource);
        return ScriptNewMaterial(material ? material->GetMaterial() : nullptr);
    }
    // "scene" counts as handled only after the scene module has installed its wrapper; before that
    // it falls through to unhandled.
    if (Str::EqualsNoCase(typeName, "scene"))
        if (ScriptResourceWrapper wrap = ScriptSceneResourceWrapper())
            return wrap(resource);
    *unhandled = true;
    // Callers test the flag rather than the returned pointer to tell an unhandled type apart from
    // a wrapper's own result.
    return nullptr;
}

// ---------------------------------------------------------------- functions

PyObject* AddParam(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char *name = nullptr, *type = nullptr;
    // Arguments are the effect object, the parameter name and its type name.
    if (!ScriptParseArgs(args, "Oss:addParam", &object, &name, &type))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("addParam", object);
    if (!effect)
        return nullptr;
    // The type name is matched with ASCII case folding; "enum" is refused here because enum
    // parameters need labels.
    int32_t kind;
    if (Str::EqualsNoCase(type, "bool"))
        kind = PARAM_BOOL;
    else if (Str::EqualsNoCase(type, "float"))
        kind = PARAM_FLOAT;
    else if (Str::EqualsNoCase(type, "string"))
        kind = PARAM_STRING;
    else
        return ScriptFail("addParam", "Unknown parameter type '%s' (bool, float or string; enums through addEnumParam)",
                          type);
    // The parameter is created with its default value; only the name is cut to the engine's
    // length.
    effect->AddParam(kind, ScriptName(name));
    return ScriptNone();
}

PyObject* AddEnumParam(PyObject*, PyObject* args)
{
    PyObject *object = nullptr, *list = nullptr;
    const char* name = nullptr;
    int defaultIndex = 0;
    // Argument order is effect, name, default index, then the label list.
    if (!ScriptParseArgs(args, "OsiO:addEnumParam", &object, &name, &defaultIndex, &list))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("addEnumParam", object);
    if (!effect)
        return nullptr;
    if (!PyList_Check(list))
        return ScriptFail("addEnumParam", "Expected a list of strings not '%s'", Py_TYPE(list)->tp_name);
    std::vector<std::string> labels;
    // Labels are taken up to the first item that is not a usable string, each cut to 63 units; for
    // example ["a", "b", 3, "c"] yields the labels a and b.
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
        PyObject* item = PyList_GetItem(list, i);
        if (!PyUnicode_Check(item))
            break;
        const char* text = PyUnicode_AsUTF8(item);
        if (!text) {
            PyErr_Clear();  // a string that is not valid UTF-8 ends the list like a non-string
            break;
        }
        labels.push_back(ScriptName(text, 63));
    }
    // Only a list that yields no label fails, e.g. [3, "a"] or [].
    if (labels.empty())
        return ScriptFail("addEnumParam", "The value list of '%s' starts with no string", name);
    auto* param = static_cast<CParamEnum*>(effect->AddParam(PARAM_ENUM, ScriptName(name)));
    param->AddLabels(labels);
    // The default index is stored after the labels exist, and SignalChange then announces the new
    // value.
    param->value = defaultIndex;
    param->SignalChange();
    return ScriptNone();
}

PyObject* AddFloatParam(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char* name = nullptr;
    float value = 0.0f, low = 0.0f, high = 0.0f;
    // Argument order is effect, name, value, low, high.
    if (!ScriptParseArgs(args, "Osfff:addFloatParam", &object, &name, &value, &low, &high))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("addFloatParam", object);
    if (!effect)
        return nullptr;
    auto* param = static_cast<CParamFloat*>(effect->AddParam(PARAM_FLOAT, ScriptName(name)));
    param->value = value;
    // The change is signalled with the value alone; the range fields are filled afterwards, and
    // the value is not clamped to low..high.
    param->SignalChange();
    param->rangeMin = low;
    param->rangeMax = high;
    return ScriptNone();
}

PyObject* AddResource(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char *name = nullptr, *type = nullptr;
    if (!ScriptParseArgs(args, "Oss:addResource", &object, &name, &type))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("addResource", object);
    if (!effect)
        return nullptr;
    // The slot is added with the cut name and type, while CheckSlotType compares the type string
    // as the script passed it.
    effect->AddResourceSlot(ScriptName(name), ScriptName(type));
    CheckSlotType(type);
    return ScriptNone();
}

PyObject* FindResource(PyObject*, PyObject* args)
{
    const char* fileName = nullptr;
    if (!ScriptParseArgs(args, "s:findResource", &fileName))
        return nullptr;
    CDemo* demo = CDemo::Current();
    // The wanted name is compared with the file-name part of each resource's file name, case
    // folded.
    const std::string wanted = ScriptName(fileName);
    // With no current demo the loop does not run and the function returns None.
    for (uint32_t i = 0; demo && i < demo->GetResourceCount(); ++i) {
        IResource* resource = demo->GetResource(i);
        if (!resource || !Str::EqualsNoCase(Str::FileNamePart(resource->GetFileName()), wanted))
            continue;
        bool unhandled = false;
        // The resource's own type chooses the wrapper here, whereas getResource uses the type the
        // slot was declared with.
        PyObject* wrapped = WrapResource(resource, resource->GetType(), &unhandled);
        // The first match decides the result: an unhandled type raises NotImplementedError instead
        // of searching further.
        if (unhandled)
            return PyErr_Format(PyExc_NotImplementedError, "findResource: Unhandled resource type '%s' for '%s'",
                                ScriptText(resource->GetType(), 64).c_str(), fileName);
        return wrapped;
    }
    // No matching file is not an error: the script receives None.
    return ScriptNone();
}

PyObject* GetAspectRatio(PyObject*, PyObject*)
{
    CDemo* demo = CDemo::Current();
    if (!demo)
        return ScriptFail("getAspectRatio", "No demo is open");
    return PyFloat_FromDouble(demo->GetAspectRatio());
}

PyObject* GetBaseRes(PyObject*, PyObject*)
{
    CDemo* demo = CDemo::Current();
    if (!demo)
        return ScriptFail("getBaseRes", "No demo is open");
    uint32_t width = 0, height = 0;
    demo->GetBaseResolution(&width, &height);
    // The unsigned width and height are cast to int for the "(ii)" tuple.
    return Py_BuildValue("(ii)", static_cast<int>(width), static_cast<int>(height));
}

PyObject* GetParam(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "Os:getParam", &object, &name))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("getParam", object);
    if (!effect)
        return nullptr;
    CParam* param = FindParam(*effect, ScriptName(name));
    if (!param)
        return ScriptFail("getParam", "No parameter with name '%s'", name);
    // Parameters are evaluated at the time Render stored through ScriptSetParamTime, so values
    // follow the timeline at the frame being drawn.
    const float time = ScriptParamTime();
    switch (param->GetType()) {
    case PARAM_BOOL: {
        CValueBool value;
        param->Evaluate(time, value);
        // A bool comes back as the int 0 or 1, not as a Python bool.
        return Py_BuildValue("i", value.value ? 1 : 0);
    }
    case PARAM_ENUM: {
        CValueEnum value;
        param->Evaluate(time, value);
        return Py_BuildValue("i", value.value);
    }
    case PARAM_FLOAT: {
        CValueFloat value;
        param->Evaluate(time, value);
        return Py_BuildValue("f", static_cast<double>(value.value));
    }
    case PARAM_STRING: {
        CValueString value;
        param->Evaluate(time, value);
        const std::string text = ScriptText(value.value);
        // The value is first cut by ScriptText to fit 128 bytes, then decoded with replacement so
        // bytes that are not UTF-8 do not raise.
        return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    }
    default:
        return ScriptFail("getParam", "Parameter '%s' has a kind (%d) that cannot be read", name,
                          static_cast<int>(param->GetType()));
    }
}

PyObject* GetResource(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "Os:getResource", &object, &name))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("getResource", object);
    if (!effect)
        return nullptr;
    const int slot = FindSlot(*effect, ScriptName(name));
    // A missing slot raises RuntimeError, unlike getParam's SystemError through ScriptFail.
    if (slot < 0)
        return PyErr_Format(PyExc_RuntimeError, "getResource: No resource with name '%s'", name);
    IResource* resource = effect->GetResource(static_cast<uint32_t>(slot));
    // A slot that exists but has no resource bound gives None.
    if (!resource)
        return ScriptNone();
    const char* type = "";
    // The declared slot type, not the resource's own type, chooses the wrapper.
    effect->GetResourceSlot(static_cast<uint32_t>(slot), nullptr, &type);
    bool unhandled = false;
    PyObject* wrapped = WrapResource(resource, type, &unhandled);
    if (unhandled)
        return PyErr_Format(PyExc_NotImplementedError, "getResource: Unhandled resource type '%s'",
                            ScriptText(type, 64).c_str());
    return wrapped;
}

PyObject* RegisterEffectFunction(PyObject*, PyObject* args)
{
    PyObject* scriptClass = nullptr;
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "Os:registerEffect", &scriptClass, &name))
        return nullptr;
    // Only a class is accepted; an instance or function fails here before registration is tried.
    if (!PyType_Check(scriptClass))
        return ScriptFail("registerEffect", "Expected a class not '%s'", Py_TYPE(scriptClass)->tp_name);
    if (!ScriptRegisterClass(scriptClass, ScriptName(name)))
        return ScriptFail("registerEffect", "'%s' can only be registered while its script file runs, not from an "
                                            "effect's methods", name);
    return ScriptNone();
}

PyObject* SetFinalTint(PyObject*, PyObject* args)
{
    float saturation = 1.0f, contrast = 1.0f, amount = 0.0f, colour[3] = {};
    // Scripts pass saturation before contrast, while SetFinalTint receives contrast first; the
    // colour is r, g, b.
    if (!ScriptParseArgs(args, "ffffff:setFinalTint", &saturation, &contrast, &amount, &colour[0], &colour[1],
                          &colour[2]))
        return nullptr;
    // Without a current demo the call does nothing and still returns None.
    if (CDemo* demo = CDemo::Current())
        demo->SetFinalTint(contrast, saturation, amount, colour);
    return ScriptNone();
}

PyObject* SetParam(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char* name = nullptr;
    float number = 0.0f;
    const char* text = nullptr;
    unsigned char byte = 0;
    bool isText = false;
    // Three readings are tried in order (number, text, byte), each clearing the previous failure;
    // when all fail, the last parser's exception is what the script sees. For example setParam(e,
    // "x", 2) is read as the number 2.0 and setParam(e, "x", "on") as text.
    if (ScriptParseArgs(args, "Osf:setParam", &object, &name, &number)) {
    } else if (PyErr_Clear(), ScriptParseArgs(args, "Oss:setParam", &object, &name, &text)) {
        isText = true;
    } else if (PyErr_Clear(), ScriptParseArgs(args, "Osb:setParam", &object, &name, &byte)) {
        number = byte;
    } else {
        return nullptr;
    }
    CDemoEffect* effect = ScriptEffectArgument("setParam", object);
    if (!effect)
        return nullptr;
    CParam* param = FindParam(*effect, ScriptName(name));
    if (!param)
        return PyErr_Format(PyExc_RuntimeError, "setParam: No parameter with name '%s'", name);
    switch (param->GetType()) {
    case PARAM_BOOL:
        // A bool becomes true only for a nonzero number, so 0.5 gives true and any text gives
        // false.
        static_cast<CParamBool*>(param)->value = !isText && number != 0.0f;
        param->SignalChange();
        break;
    case PARAM_FLOAT:
        // Text given to a float parameter stores 0.
        static_cast<CParamFloat*>(param)->value = isText ? 0.0f : number;
        param->SignalChange();
        break;
    case PARAM_STRING:
        // String parameters go through SetValue; a number given to one stores the empty string.
        param->SetValue(isText ? ScriptName(text) : std::string());
        break;
    default:
        break;  // enum parameters are not set this way
    }
    return ScriptNone();
}

PyObject* SetParamRange(PyObject*, PyObject* args)
{
    PyObject* object = nullptr;
    const char* name = nullptr;
    float low = 0.0f, high = 0.0f;
    if (!ScriptParseArgs(args, "Osff:setParamRange", &object, &name, &low, &high))
        return nullptr;
    CDemoEffect* effect = ScriptEffectArgument("setParamRange", object);
    if (!effect)
        return nullptr;
    CParam* param = FindParam(*effect, ScriptName(name));
    if (!param)
        return PyErr_Format(PyExc_RuntimeError, "setParamRange: No parameter with name '%s'", name);
    // Only float parameters carry a range; every other kind raises TypeError.
    if (param->GetType() != PARAM_FLOAT)
        return PyErr_Format(PyExc_TypeError, "setParamRange: '%s' is not a float", name);
    static_cast<CParamFloat*>(param)->rangeMin = low;
    static_cast<CParamFloat*>(param)->rangeMax = high;
    return ScriptNone();
}

// The table is closed by the all-null entry the interpreter looks for, and every function takes
// METH_VARARGS.
PyMethodDef g_functions[] = {
    {"addParam", AddParam, METH_VARARGS, "addParam(effect, paramName, type)\n\nAdd a parameter to an effect instance."},
    {"addEnumParam", AddEnumParam, METH_VARARGS,
     "addEnumParam(effect, paramName, default, valueList)\n\nAdds enum parameter where the possible values are given "
     "as strings in the valueList."},
    {"addFloatParam", AddFloatParam, METH_VARARGS,
     "addFloatParam(effect, paramName, default, min, max)\n\nConvenience function to add float parameter."},
    {"addResource", AddResource, METH_VARARGS, "addResource(effect, name, type)\n\nAdd a resource to an effect instance."},
    {"findResource", FindResource, METH_VARARGS,
     "findResource(fileName)\n\nFind a resource in the demo not necessarily bound to this effect."},
    {"getAspectRatio", GetAspectRatio, METH_VARARGS, "getAspectRatio()\n\nGets the aspect ratio (4/3, 16/9, or 16/10)."},
    {"getBaseRes", GetBaseRes, METH_VARARGS,
     "getBaseRes()\n\nGets the base resolution as tuple, for example: (1024, 768)"},
    {"getParam", GetParam, METH_VARARGS, "getParam(effect, paramName)\n\nGets the value of a parameter for an effect instance."},
    {"getResource", GetResource, METH_VARARGS, "getResource(effect, resourceName)\n\nGets a resource for an effect instance."},
    {"registerEffect", RegisterEffectFunction, METH_VARARGS,
     "registerEffect(effectClass, effectName)\n\nRegister a new effect with the demo system."},
    {"setFinalTint", SetFinalTint, METH_VARARGS, "setFinalTint(saturation, contrast, tintAmount, r, g, b)"},
    {"setParam", SetParam, METH_VARARGS,
     "setParam(effect, paramName, value)\n\nSets the value of a parameter for an effect instance."},
    {"setParamRange", SetParamRange, METH_VARARGS,
     "setParamRange(effect, paramName, min, max)\n\nSets the range of a float parameter."},
    {nullptr, nullptr, 0, nullptr},
};

// A size of -1 makes "demo" a module with no per-module state.
PyModuleDef g_module = {PyModuleDef_HEAD_INIT, "demo", nullptr, -1, g_functions, nullptr, nullptr, nullptr, nullptr};

} // namespace

// Every call builds a fresh module object from the same definition.
PyObject* ScriptCreateDemoModule()
{
    return PyModule_Create(&g_module);
}
