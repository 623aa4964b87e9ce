// The render module's script types, for the modules that hand them out:
// render.Image (points at an image resource), render.Material (holds one
// material reference), render.Texture (holds one texture reference) and
// render.Sh (spherical-harmonic light). The types are made anew at every
// interpreter start; "exactly that type" checks go through these functions.
#pragma once

#include "FX/FxScript.h"

namespace Gr {
class IMaterial;
class ITexture;
}
class CImageResource;

// New script objects (null with an exception set on failure). The material
// and texture get one reference each for the object.
PyObject* ScriptNewImage(CImageResource* resource);
PyObject* ScriptNewMaterial(Gr::IMaterial* material);
PyObject* ScriptNewTexture(Gr::ITexture* texture);

// Exactly-typed checks.
bool ScriptIsImage(PyObject* object);
bool ScriptIsMaterial(PyObject* object);
bool ScriptIsTexture(PyObject* object);
// What an object of that type wraps (null when it wraps nothing). The image's
// resource is checked to be one of the current demo's image resources.
CImageResource* ScriptImageResource(PyObject* image);
Gr::IMaterial* ScriptMaterial(PyObject* material);
Gr::ITexture* ScriptTexture(PyObject* texture);

// Makes the types and adds Image, Material, Sh and Texture to the module in
// this order. A type that cannot be made is left out; a failure of Material
// or Sh also leaves out the types after it.
void ScriptAddRenderTypes(PyObject* module);
// Forgets the types (the interpreter stops).
void ScriptForgetRenderTypes();
// render.Sh (FxScriptSh.cpp): makes the type and adds it as Sh; false when it
// cannot be made. Forgotten with the other render types.
bool ScriptAddShType(PyObject* module);
void ScriptForgetShType();
