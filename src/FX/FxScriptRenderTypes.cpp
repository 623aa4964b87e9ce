// The render module's types: render.Image, render.Material, render.Texture.
// They are heap types made anew at every interpreter start (so nothing of a
// stopped interpreter is reused), immutable and not subclassable.
#include <string>

#include "Demo/Demo.h"
#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrToken.h"
#include "FX/FxImageResource.h"
#include "FX/FxMaterialResource.h"
#include "FX/FxScriptRender.h"
#include "Render/RenderDevice.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"

namespace {

// Layout of render.Image instances. Only ScriptNewImage sets resource, and readers go through
// ScriptImageResource, which hands it out only while the current demo still lists it.
struct SImageObject {
    PyObject_HEAD
    CImageResource* resource;  // not owned, no reference
};
// Layout of render.Material instances. The material is null when ScriptNewMaterial was given null
// or when __init__ got no material from the device; the methods then return None.
struct SMaterialObject {
    PyObject_HEAD
    Gr::IMaterial* material;  // one reference
};
// Layout of render.Texture instances, made only by ScriptNewTexture. The texture is null when it
// was given null, and TextureDealloc releases it when set.
struct STextureObject {
    PyObject_HEAD
    Gr::ITexture* texture;  // one reference
};

// The types of the running interpreter. They are null before ScriptAddRenderTypes and after
// ScriptForgetRenderTypes, so Allocate then refuses to make objects and the ScriptIs* checks
// answer false.
struct STypes {
    PyTypeObject* image = nullptr;
    PyTypeObject* material = nullptr;
    PyTypeObject* texture = nullptr;
};
STypes g_types;

// A heap type's instances keep their type alive: drop that reference last.
template <class T>
void FreeObject(PyObject* self)
{
    // Read the type first: once tp_free has run, self's memory can no longer be read.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// Shared by the three ScriptNew* factories. tp_alloc zero-fills the instance, so every pointer
// field starts null until the factory sets it.
template <class T>
PyObject* Allocate(PyTypeObject* type)
{
    if (!type) {
        PyErr_SetString(PyExc_RuntimeError, "the render module is not available");
        return nullptr;
    }
    return type->tp_alloc(type, 0);
}

// ---------------------------------------------------------------- render.Image

PyObject* ImageGetDims(PyObject* self, PyObject*)
{
    // Going through ScriptImageResource means an image whose resource left the demo gives None
    // instead of touching that resource. A resource without a texture also gives None.
    CImageResource* resource = ScriptImageResource(self);
    Gr::ITexture* texture = resource ? resource->GetTexture() : nullptr;
    if (!texture)
        return ScriptNone();
    int width = 0, height = 0;
    texture->GetSize(&width, &height);
    // A Python tuple of two ints such as (512, 256).
    return Py_BuildValue("(ii)", width, height);
}

PyObject* ImageGetFilename(PyObject* self, PyObject*)
{
    CImageResource* resource = ScriptImageResource(self);
    if (!resource)
        return ScriptNone();
    // Only the file name part of the path is kept and passed through ScriptText with 260. The
    // "replace" handler turns any invalid UTF-8 byte into U+FFFD instead of raising.
    const std::string name = ScriptText(Str::FileNamePart(resource->GetFileName()), 260);
    return PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "replace");
}

void ImageDealloc(PyObject* self)
{
    // The object holds no reference on its resource, so there is nothing to release.
    FreeObject<SImageObject>(self);
}

// Both methods ignore their argument tuple, so extra arguments are accepted without error.
PyMethodDef g_imageMethods[] = {
    {"getDims", ImageGetDims, METH_VARARGS, "getDims()\n\nGet image dimensions"},
    {"getFilename", ImageGetFilename, METH_VARARGS, "getFilename()\n\nGet image filename"},
    {nullptr, nullptr, 0, nullptr},
};

// There is no tp_new slot. Together with Py_TPFLAGS_DISALLOW_INSTANTIATION this means Python code
// cannot call render.Image(), and instances come only from ScriptNewImage.
PyType_Slot g_imageSlots[] = {
    {Py_tp_doc, const_cast<char*>("Image objects")},
    {Py_tp_methods, g_imageMethods},
    {Py_tp_dealloc, reinterpret_cast<void*>(ImageDealloc)},
    {0, nullptr},
};

// The type has no Py_TPFLAGS_BASETYPE flag, so Python cannot subclass it. Being immutable, its
// attributes cannot be reassigned from scripts.
PyType_Spec g_imageSpec = {"render.Image", sizeof(SImageObject), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                           g_imageSlots};

// ---------------------------------------------------------------- render.Material

Gr::IMaterial*& MaterialSlot(PyObject* self)
{
    // Returns a reference to the field, so callers can both read it and assign it.
    return reinterpret_cast<SMaterialObject*>(self)->material;
}

// Takes over the caller's reference on material and releases the one held before. Passing null
// only releases, which is what dealloc uses.
void ReplaceMaterial(PyObject* self, Gr::IMaterial* material)
{
    Gr::IMaterial*& slot = MaterialSlot(self);
    if (slot)
        slot->Release();
    slot = material;
}

// Every object made from Python starts with the default material. That material stays in place
// when __init__ finds no graphics device.
PyObject* MaterialNew(PyTypeObject* type, PyObject*, PyObject*)
{
    PyObject* self = type->tp_alloc(type, 0);
    if (self)
        MaterialSlot(self) = CreateDefaultMaterial();
    return self;
}

// The format "s:Material" takes exactly one str, the file name. Any other argument fails with a
// TypeError that names Material.
int MaterialInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    const char* fileName = nullptr;
    if (!ScriptParseArgs(args, "s:Material", &fileName))
        return -1;
    // The name is passed through ScriptName with 259 before it is read.
    const std::string path = ScriptName(fileName, 259);
    std::string bytes;
    Gr::IDevice* device = RenderDevice();
    // A missing file raises through ScriptFail and returns -1, so the construction fails. The file
    // is read even when there is no device, in which case its bytes are not used.
    if (!ReadDemoFile(bytes, path)) {
        ScriptFail("Material", "Could not find material '%s'", path.c_str());
        return -1;
    }
    if (device)
        ReplaceMaterial(self, device->CreateMaterial(static_cast<uint32_t>(bytes.size()), bytes.data(), DemoFileName(path)));
    return 0;
}

void MaterialDealloc(PyObject* self)
{
    // Release before the memory that holds the slot is freed.
    ReplaceMaterial(self, nullptr);
    FreeObject<SMaterialObject>(self);
}

PyObject* MaterialGetTechniques(PyObject* self, PyObject*)
{
    Gr::IMaterial* material = MaterialSlot(self);
    if (!material)
        return ScriptNone();
    // On any failure the partial list is dropped and null is returned with the Python error
    // already set. The `list &&` test in the loop also covers PyList_New failing.
    PyObject* list = PyList_New(0);
    for (uint32_t i = 0; list && i < material->GetTechniqueCount(); ++i) {
        PyObject* name = PyUnicode_FromString(Gr::TokenSpelling(material->GetTechniqueToken(i)).c_str());
        // PyList_Append does not steal the reference, so name is dropped on both the failure path
        // and the success path.
        if (!name || PyList_Append(list, name) < 0) {
            Py_XDECREF(name);
            Py_CLEAR(list);
            break;
        }
        Py_DECREF(name);
    }
    return list;
}

// A float is spread over all four components, so 0.75 becomes {0.75, 0.75, 0.75, 0.75}. A 4-tuple
// is copied item by item, so (1, 0, 0, 1) becomes {1, 0, 0, 1}. A plain int such as 1 fails
// PyFloat_Check and reaches the TypeError branch.
PyObject* MaterialSetConstant(PyObject* self, PyObject* args)
{
    Gr::IMaterial* material = MaterialSlot(self);
    // The material is checked before the arguments are parsed, so an object without a material
    // returns None even for bad arguments.
    if (!material)
        return ScriptNone();
    const char* name = nullptr;
    PyObject* value = nullptr;
    if (!ScriptParseArgs(args, "sO:setConstant", &name, &value))
        return nullptr;
    float vector[4] = {};
    if (PyFloat_Check(value)) {
        vector[0] = vector[1] = vector[2] = vector[3] = static_cast<float>(PyFloat_AsDouble(value));
    } else if (PyTuple_Check(value) && PyTuple_Size(value) == 4) {
        for (Py_ssize_t i = 0; i < 4; ++i) {
            // A borrowed reference: it is not released.
            PyObject* item = PyTuple_GetItem(value, i);
            if (!PyFloat_Check(item) && !PyLong_Check(item))
                return PyErr_Format(PyExc_TypeError, "setConstant tuple item %u is not a float.", static_cast<unsigned>(i));
            // PyFloat_AsDouble also converts int items, which is why ints pass the check above.
            const double number = PyFloat_AsDouble(item);
            if (number == -1.0 && PyErr_Occurred())
                return nullptr;  // an int too large for a double
            vector[i] = static_cast<float>(number);
        }
    } else {
        return PyErr_Format(PyExc_TypeError, "setConstant does not accept type '%s'.", Py_TYPE(value)->tp_name);
    }
    material->SetConstant(Gr::NameToken(name), vector);
    return ScriptNone();
}

PyObject* MaterialSetTechnique(PyObject* self, PyObject* args)
{
    Gr::IMaterial* material = MaterialSlot(self);
    if (!material)
        return ScriptNone();
    const char* name = nullptr;
    if (!ScriptParseArgs(args, "s:setTechnique", &name))
        return nullptr;  // the parser's error names the function and what was wrong
    material->SetTechnique(Gr::NameToken(name));
    return ScriptNone();
}

// Three sources are accepted: a file name, loaded and made into a new texture; a render.Image,
// whose texture is bound; or a render.Texture, whose texture is bound. The slot name is turned
// into a token once, before the branch.
PyObject* MaterialSetTexture(PyObject* self, PyObject* args)
{
    Gr::IMaterial* material = MaterialSlot(self);
    if (!material)
        return ScriptNone();
    const char* name = nullptr;
    PyObject* value = nullptr;
    if (!ScriptParseArgs(args, "sO:setTexture", &name, &value))
        return nullptr;
    const uint32_t token = Gr::NameToken(name);
    if (PyUnicode_Check(value)) {
        // The UTF-8 buffer belongs to value. The result is null, with an exception set, when the
        // string cannot be encoded.
        const char* fileName = PyUnicode_AsUTF8(value);
        if (!fileName)
            return nullptr;
        std::string bytes;
        Gr::IDevice* device = RenderDevice();
        if (!ReadDemoFile(bytes, ScriptName(fileName, 259)))
            return ScriptRaise(PyExc_IOError, "setTexture", "Error loading texture '%s'", fileName);
        // With no device, or when creation fails, nothing is bound and the call still returns
        // None.
        if (Gr::ITexture* texture = device ? device->CreateTextureFromMemory(static_cast<uint32_t>(bytes.size()), bytes.data()) : nullptr) {
            material->SetTexture(token, texture);
            texture->Release();  // the material holds the only reference
        }
    } else if (ScriptIsImage(value)) {
        CImageResource* resource = ScriptImageResource(value);
        // An image whose resource is no longer in the demo binds null to the slot.
        material->SetTexture(token, resource ? resource->GetTexture() : nullptr);
    } else if (ScriptIsTexture(value)) {
        material->SetTexture(token, ScriptTexture(value));
    } else {
        PyErr_SetString(PyExc_TypeError, "setTexture must be given a texture, filename, or image resource.");
        return nullptr;
    }
    return ScriptNone();
}

PyMethodDef g_materialMethods[] = {
    {"getTechniques", MaterialGetTechniques, METH_VARARGS,
     "getTechniques() -> list\n\nGets list of names of the techniques the material exposes."},
    {"setConstant", MaterialSetConstant, METH_VARARGS,
     "setConstant(name, image)\n\nSet shader constant.\nEx: material.setConstant(\"opacity\", .75)\nEx: "
     "material.setConstant(\"tint\", (1, 0, 0, 1))"},
    {"setTechnique", MaterialSetTechnique, METH_VARARGS, "setTechnique(name)"},
    {"setTexture", MaterialSetTexture, METH_VARARGS,
     "setTexture(name, image)\n\nBinds image resource to a named texture slot.\nEx: material.setTexture(\"base\", image)"},
    {nullptr, nullptr, 0, nullptr},
};

// Unlike Image and Texture, Material has tp_new and tp_init, so scripts can call
// render.Material(fileName).
PyType_Slot g_materialSlots[] = {
    {Py_tp_doc, const_cast<char*>("Material objects")},
    {Py_tp_methods, g_materialMethods},
    {Py_tp_new, reinterpret_cast<void*>(MaterialNew)},
    {Py_tp_init, reinterpret_cast<void*>(MaterialInit)},
    {Py_tp_dealloc, reinterpret_cast<void*>(MaterialDealloc)},
    {0, nullptr},
};

PyType_Spec g_materialSpec = {"render.Material", sizeof(SMaterialObject), 0,
                              Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, g_materialSlots};

// ---------------------------------------------------------------- render.Texture

void TextureDealloc(PyObject* self)
{
    // Releases the reference ScriptNewTexture took. A texture object made with null has nothing to
    // release.
    auto* object = reinterpret_cast<STextureObject*>(self);
    if (object->texture)
        object->texture->Release();
    object->texture = nullptr;
    FreeObject<STextureObject>(self);
}

// The type has no methods: scripts only pass its objects on, for example to Material.setTexture.
PyType_Slot g_textureSlots[] = {
    {Py_tp_doc, const_cast<char*>("Texture objects")},
    {Py_tp_dealloc, reinterpret_cast<void*>(TextureDealloc)},
    {0, nullptr},
};

PyType_Spec g_textureSpec = {"render.Texture", sizeof(STextureObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                             g_textureSlots};

// Makes a type and adds it to the module under its short name; false when it cannot be made.
bool AddType(PyObject* module, PyType_Spec& spec, const char* name, PyTypeObject*& slot)
{
    // Each call makes a new heap type, which is why a restarted interpreter never sees a type from
    // an earlier run.
    PyObject* type = PyType_FromSpec(&spec);
    if (!type) {
        ScriptPrintError();
        return false;
    }
    // Two references are needed: one kept in the slot, and one that PyModule_AddObject steals when
    // it succeeds.
    slot = reinterpret_cast<PyTypeObject*>(type);  // our reference
    Py_INCREF(type);
    // When adding fails, the module's extra reference is dropped. The slot still holds the type
    // and true is returned, so C code can still make objects of it.
    if (PyModule_AddObject(module, name, type) < 0) {
        Py_DECREF(type);
        ScriptPrintError();
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- for the modules

PyObject* ScriptNewImage(CImageResource* resource)
{
    // The resource is stored with no reference taken.
    PyObject* self = Allocate<SImageObject>(g_types.image);
    if (self)
        reinterpret_cast<SImageObject*>(self)->resource = resource;
    return self;
}

PyObject* ScriptNewMaterial(Gr::IMaterial* material)
{
    PyObject* self = Allocate<SMaterialObject>(g_types.material);
    // A null material leaves the zero-filled slot null.
    if (self && material) {
        // AddRef matches the release that ReplaceMaterial makes in MaterialDealloc.
        material->AddRef();
        MaterialSlot(self) = material;
    }
    return self;
}

PyObject* ScriptNewTexture(Gr::ITexture* texture)
{
    PyObject* self = Allocate<STextureObject>(g_types.texture);
    if (self && texture) {
        texture->AddRef();
        reinterpret_cast<STextureObject*>(self)->texture = texture;
    }
    return self;
}

// These are exact type tests. Each answers false while the types are not made.
bool ScriptIsImage(PyObject* object) { return object && g_types.image && Py_IS_TYPE(object, g_types.image); }
bool ScriptIsMaterial(PyObject* object) { return object && g_types.material && Py_IS_TYPE(object, g_types.material); }
bool ScriptIsTexture(PyObject* object) { return object && g_types.texture && Py_IS_TYPE(object, g_types.texture); }

CImageResource* ScriptImageResource(PyObject* image)
{
    if (!ScriptIsImage(image))
        return nullptr;
    CImageResource* resource = reinterpret_cast<SImageObject*>(image)->resource;
    // The object holds no reference: use the resource only while the demo still has it.
    CDemo* demo = CDemo::Current();
    // A linear scan over the current demo's resources, comparing the pointers as IResource. The
    // result is null when there is no current demo.
    for (uint32_t i = 0; resource && demo && i < demo->GetResourceCount(); ++i)
        if (demo->GetResource(i) == static_cast<IResource*>(resource))
            return resource;
    return nullptr;
}

// No new reference is taken for the caller.
Gr::IMaterial* ScriptMaterial(PyObject* material)
{
    return ScriptIsMaterial(material) ? MaterialSlot(material) : nullptr;
}

Gr::ITexture* ScriptTexture(PyObject* texture)
{
    return ScriptIsTexture(texture) ? reinterpret_cast<STextureObject*>(texture)->texture : nullptr;
}

// A failed Image type does not stop the rest. A failed Material type skips ScriptAddShType and
// Texture, and a failed ScriptAddShType skips Texture.
void ScriptAddRenderTypes(PyObject* module)
{
    AddType(module, g_imageSpec, "Image", g_types.image);
    if (!AddType(module, g_materialSpec, "Material", g_types.material))
        return;
    if (!ScriptAddShType(module))
        return;
    AddType(module, g_textureSpec, "Texture", g_types.texture);
}

// Drops the slot references and nulls them. Objects that are still alive keep their type alive
// through their own reference on it.
void ScriptForgetRenderTypes()
{
    ScriptForgetShType();
    for (PyTypeObject** slot : {&g_types.image, &g_types.material, &g_types.texture}) {
        Py_XDECREF(*slot);
        *slot = nullptr;
    }
}
