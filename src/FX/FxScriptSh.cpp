// render.Sh: spherical-harmonic light as scripts hold it — three channel
// vectors (red, green, blue) of order² coefficients, built from directional
// and hemisphere lights or a cube map, rotated, scaled, and handed to scene
// models. All arithmetic is the D3DX spherical-harmonic functions'.
#include <cstring>
#include <vector>

#include "Dx9/GrTexture.h"
#include "FX/FxImageResource.h"
#include "FX/FxScriptRender.h"
#include "FX/FxScriptScene.h"
#include "Img/GrImage.h"
#include "Img/ImgMem.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Render/SharedTextures.h"
#include "Scene/SceneModelNode.h"

namespace {

// Order 6 gives 36 coefficients per channel. Each object's arrays are sized for this maximum,
// whatever order it uses.
constexpr unsigned kMaxOrder = 6;
constexpr unsigned kMaxCoefficients = kMaxOrder * kMaxOrder;

// PyObject_HEAD comes first so the reinterpret_cast in Sh() is valid, and sizeof(SShObject) is the
// instance size given in g_shSpec.
struct SShObject {
    PyObject_HEAD
    uint32_t order;                         // 0 to 6
    float channel[3][kMaxCoefficients];     // red, green, blue; order² of each in use
};

PyTypeObject* g_shType = nullptr;

SShObject* Sh(PyObject* self)
{
    return reinterpret_cast<SShObject*>(self);
}

unsigned Count(const SShObject* sh)
{
    // For order 3 this is 9 coefficients per channel, so getCoeff and setCoeff deal in 27 values.
    return sh->order * sh->order;
}

bool IsSh(PyObject* object)
{
    return object && g_shType && Py_IS_TYPE(object, g_shType);
}

// Adds three evaluated channel vectors to the object's channels.
void AddChannels(SShObject* sh, float added[3][kMaxCoefficients])
{
    for (int c = 0; c < 3; ++c)
        D3DXSHAdd(sh->channel[c], sh->order, sh->channel[c], added[c]);
}

// ---------------------------------------------------------------- construction

PyObject* ShNew(PyTypeObject* type, PyObject*, PyObject*)
{
    // tp_alloc zero-fills the instance, so an object whose init failed has order 0 and no
    // coefficients in use.
    return type->tp_alloc(type, 0);  // order 0, zeroed channels
}

int ShInit(PyObject* self, PyObject* args, PyObject* /*keywords: ignored*/)
{
    unsigned order = 0;
    if (!ScriptParseArgs(args, "I:Sh", &order))
        return -1;
    // "I" parses an unsigned value, so only the upper bound needs checking. Order 0 is accepted
    // and then makes getCoeff return an empty list.
    if (order >= 7) {
        PyErr_SetString(PyExc_RuntimeError, "Sh order must be <= 6");
        return -1;
    }
    Sh(self)->order = order;
    // All 6×36 floats are cleared, so a second init with a lower order keeps no old values.
    std::memset(Sh(self)->channel, 0, sizeof Sh(self)->channel);
    return 0;
}

void ShDealloc(PyObject* self)
{
    // The type is read before tp_free, because self's memory is gone afterwards. It is released
    // last because heap-type instances hold a reference to their type.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// ---------------------------------------------------------------- methods

PyObject* ShAssign(PyObject* self, PyObject* args)
{
    PyObject* other = nullptr;
    if (!ScriptParseArgs(args, "O:assign", &other))
        return nullptr;
    if (!IsSh(other))
        return PyErr_Format(PyExc_TypeError, "assign expected Sh not '%s'.", ScriptTypeName(other));
    // Copies all 36 entries of each channel and then the order, so the target takes on the
    // source's order as well. Assigning an object to itself does nothing.
    if (other != self) {
        std::memcpy(Sh(self)->channel, Sh(other)->channel, sizeof Sh(self)->channel);
        Sh(self)->order = Sh(other)->order;
    }
    return ScriptNone();
}

PyObject* ShAddDirLight(PyObject* self, PyObject* args)
{
    D3DXVECTOR3 dir;
    float r = 0, g = 0, b = 0;
    // Two three-item tuples, as in addDirLight((0, 0, -1), (1, 1, 1)).
    if (!ScriptParseArgs(args, "(fff)(fff):addDirLight", &dir.x, &dir.y, &dir.z, &r, &g, &b))
        return nullptr;
    // Zeroed first, so entries beyond the order that the evaluation writes add nothing.
    float light[3][kMaxCoefficients] = {};
    D3DXSHEvalDirectionalLight(Sh(self)->order, &dir, r, g, b, light[0], light[1], light[2]);
    AddChannels(Sh(self), light);
    return ScriptNone();
}

PyObject* ShAddHemiLight(PyObject* self, PyObject* args)
{
    D3DXVECTOR3 dir;
    D3DXCOLOR top, bottom;
    if (!ScriptParseArgs(args, "(fff)(fff)(fff):addHemiLight", &dir.x, &dir.y, &dir.z, &top.r, &top.g, &top.b,
                          &bottom.r, &bottom.g, &bottom.b))
        return nullptr;
    // Only RGB is parsed, so alpha is set here and is not left uninitialised.
    top.a = bottom.a = 1.0f;
    float light[3][kMaxCoefficients] = {};
    D3DXSHEvalHemisphereLight(Sh(self)->order, &dir, top, bottom, light[0], light[1], light[2]);
    AddChannels(Sh(self), light);
    return ScriptNone();
}

PyObject* ShApply(PyObject* self, PyObject* args)
{
    PyObject* model = nullptr;
    if (!ScriptParseArgs(args, "O:apply", &model))
        return nullptr;
    if (!ScriptIsSceneModel(model))
        return PyErr_Format(PyExc_TypeError, "apply expected model not '%s'.", ScriptTypeName(model));
    // The object is known to be a scene.Model, but its node is null if that Model's init failed.
    // Apply then returns None and changes nothing.
    if (NScene::CModelNode* node = ScriptSceneModelNode(model)) {
        const SShObject* sh = Sh(self);
        node->ApplyLight(sh->order, sh->channel[0], sh->channel[1], sh->channel[2]);
    }
    return ScriptNone();
}

PyObject* ShGetCoeff(PyObject* self, PyObject*)
{
    const SShObject* sh = Sh(self);
    const unsigned count = Count(sh);
    // The layout is all red, then all green, then all blue. For order 2 that is [r0..r3, g0..g3,
    // b0..b3], with item c*count+i. If the list cannot be made, the loop stops at once and null is
    // returned.
    PyObject* list = PyList_New(3 * count);
    for (unsigned c = 0; list && c < 3; ++c)
        for (unsigned i = 0; i < count; ++i) {
            PyObject* value = PyFloat_FromDouble(sh->channel[c][i]);
            if (!value) {
                // Releases the partly filled list. Slots not yet set are still null, which list
                // deallocation accepts.
                Py_CLEAR(list);
                return nullptr;
            }
            PyList_SET_ITEM(list, c * count + i, value);
        }
    return list;
}

// The top level of each face of a cube texture as RGBA floats (D3DX face order).
bool ReadCubeFaces(Gr::ITexture* texture, std::vector<float> faces[6], unsigned* size)
{
    // Each face's top level is copied into its own one-level image, converted to ARGB8888, and
    // unpacked to floats in 0..1.
    CImgMem image;
    if (!texture || !Gr::ReadTextureImage(*texture, image) || !image.IsCube())
        return false;
    *size = image.Width();
    for (uint32_t face = 0; face < 6; ++face) {
        CImgMem one, argb;
        if (!one.Create(image.Format(), image.Width(), image.Height()) ||
            !argb.Create(GR_FMT_ARGB8888, image.Width(), image.Height()))
            return false;
        std::memcpy(one.Pixels(), image.Pixels(0, face), image.LevelBytes(0));
        if (!GrImageBlt(argb, one))
            return false;
        const size_t texels = size_t(image.Width()) * image.Height();
        faces[face].resize(4 * texels);
        for (size_t t = 0; t < texels; ++t) {
            const uint8_t* bgra = argb.Pixels() + 4 * t;
            // The converted texels are read with byte 2 as red and byte 0 as blue, so for example
            // a byte of 255 gives 1.0.
            const float rgba[4] = {bgra[2] / 255.0f, bgra[1] / 255.0f, bgra[0] / 255.0f, bgra[3] / 255.0f};
            std::memcpy(&faces[face][4 * t], rgba, sizeof rgba);
        }
    }
    return true;
}

PyObject* ShProjectCubeMap(PyObject* self, PyObject* args)
{
    PyObject* image = nullptr;
    if (!ScriptParseArgs(args, "O:projectCubeMap", &image))
        return nullptr;
    if (!ScriptIsImage(image))
        return PyErr_Format(PyExc_TypeError, "projectCubeMap expected imageResource not '%s'.", ScriptTypeName(image));
    CImageResource* resource = ScriptImageResource(image);
    // With no resource there is no texture, ReadCubeFaces fails, and the channels stay as they
    // were.
    Gr::ITexture* texture = resource ? LoadSharedCubeTexture(resource->GetFileName()) : nullptr;
    std::vector<float> faces[6];
    D3DXSHCubeMap cube;
    // When the faces cannot be read, nothing changes and no error is raised. On success the
    // projection writes the channels rather than adding to them.
    if (ReadCubeFaces(texture, faces, &cube.size)) {
        for (int f = 0; f < 6; ++f)
            cube.faces[f] = faces[f].data();
        SShObject* sh = Sh(self);
        D3DXSHProjectCubeMap(sh->order, cube, sh->channel[0], sh->channel[1], sh->channel[2]);
    }
    if (texture)
        texture->Release();  // the shared table keeps its own
    return ScriptNone();
}

PyObject* ShRotate(PyObject* self, PyObject* args)
{
    D3DXVECTOR3 axis;
    float angle = 0.0f;
    if (!ScriptParseArgs(args, "(fff)f:rotate", &axis.x, &axis.y, &axis.z, &angle))
        return nullptr;
    D3DXMATRIX rotation;
    // 0.017453292 is π/180, so 90 degrees becomes about 1.5708 radians.
    D3DXMatrixRotationAxis(&rotation, &axis, angle * 0.017453292f);
    SShObject* sh = Sh(self);
    for (auto& channel : sh->channel) {
        float copy[kMaxCoefficients];
        // Each channel is rotated from a copy, so D3DXSHRotate's input and output never share a
        // buffer.
        std::memcpy(copy, channel, sizeof copy);
        D3DXSHRotate(channel, sh->order, &rotation, copy);
    }
    return ScriptNone();
}

PyObject* ShScale(PyObject* self, PyObject* args)
{
    float amount = 0.0f;
    if (!ScriptParseArgs(args, "f:scale", &amount))
        return nullptr;
    SShObject* sh = Sh(self);
    for (auto& channel : sh->channel)
        D3DXSHScale(channel, sh->order, channel, amount);
    return ScriptNone();
}

PyObject* ShSetCoeff(PyObject* self, PyObject* args)
{
    PyObject* list = nullptr;
    if (!ScriptParseArgs(args, "O:setCoeff", &list))
        return nullptr;
    // The argument must be a list. A tuple is rejected.
    if (!PyList_Check(list))
        return ScriptFail("setCoeff", "Expected list not '%s'.", ScriptTypeName(list));
    SShObject* sh = Sh(self);
    const unsigned count = Count(sh);
    // The length must match exactly: order 3 needs 3 × 9 = 27 items.
    if (PyList_Size(list) != Py_ssize_t(3 * count))
        return PyErr_Format(PyExc_RuntimeError, "setCoeff requires (%u * 3) coefficients for order %u SH'.", count,
                            sh->order);
    // Converted first, stored after: an item that is no number raises and changes nothing.
    float values[3 * kMaxCoefficients];
    for (unsigned i = 0; i < 3 * count; ++i) {
        // PyList_GetItem returns a borrowed reference. PyFloat_AsDouble signals failure as -1.0
        // with an error set, which is why both are checked.
        const double value = PyFloat_AsDouble(PyList_GetItem(list, i));
        if (value == -1.0 && PyErr_Occurred())
            return nullptr;
        values[i] = static_cast<float>(value);
    }
    for (unsigned c = 0; c < 3; ++c)
        std::memcpy(sh->channel[c], values + c * count, count * sizeof(float));
    return ScriptNone();
}

PyObject* ShZero(PyObject* self, PyObject*)
{
    // Only the coefficients are cleared. The order is kept.
    std::memset(Sh(self)->channel, 0, sizeof Sh(self)->channel);
    return ScriptNone();
}

PyMethodDef g_shMethods[] = {
    {"assign", ShAssign, METH_VARARGS, "assign(sh)\n\nCopy values from another SH"},
    {"addDirLight", ShAddDirLight, METH_VARARGS, "addDirLight(dir, color)\n\nAdd a directional light"},
    {"addHemiLight", ShAddHemiLight, METH_VARARGS,
     "addHemiLight(dir, top, bottom)\n\nAdd a hemisphere light with top and bottom colors"},
    {"apply", ShApply, METH_VARARGS, "apply(model)\n\nApply the SH to a scene model"},
    {"getCoeff", ShGetCoeff, METH_VARARGS, "getCoeff() -> list\n\nGets the SH coefficients"},
    {"projectCubeMap", ShProjectCubeMap, METH_VARARGS, "projectCubeMap(imageResource)\n\nProjects a cubemap into SH"},
    {"rotate", ShRotate, METH_VARARGS, "rotate(axis, angle)\n\nRotates SH 'angle' degrees about the axis."},
    {"scale", ShScale, METH_VARARGS, "scale(amount)\n\nApply scaling to the SH"},
    {"setCoeff", ShSetCoeff, METH_VARARGS, "setCoeff(list)\n\nSets the SH coefficients"},
    {"zero", ShZero, METH_VARARGS, "zero()\n\nReset/zero the SH"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_shSlots[] = {
    {Py_tp_doc, const_cast<char*>("Sh objects")},
    {Py_tp_methods, g_shMethods},
    {Py_tp_new, reinterpret_cast<void*>(ShNew)},
    {Py_tp_init, reinterpret_cast<void*>(ShInit)},
    {Py_tp_dealloc, reinterpret_cast<void*>(ShDealloc)},
    {0, nullptr},
};

// The immutable flag stops scripts from changing the type's attributes.
PyType_Spec g_shSpec = {"render.Sh", sizeof(SShObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, g_shSlots};

} // namespace

bool ScriptAddShType(PyObject* module)
{
    // PyType_FromSpec returns a new reference. That reference stays in g_shType until
    // ScriptForgetShType releases it.
    PyObject* type = PyType_FromSpec(&g_shSpec);
    if (!type) {
        ScriptPrintError();
        return false;
    }
    g_shType = reinterpret_cast<PyTypeObject*>(type);  // our reference
    // PyModule_AddObject steals a reference only on success, so the extra reference is dropped
    // again on failure.
    Py_INCREF(type);
    if (PyModule_AddObject(module, "Sh", type) < 0) {
        Py_DECREF(type);
        ScriptPrintError();
    }
    return true;
}

void ScriptForgetShType()
{
    // XDECREF accepts null, so this also works when the type was never created.
    Py_XDECREF(g_shType);
    g_shType = nullptr;
}
