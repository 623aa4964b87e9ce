// The scene script module ("scene"): what its files share and what the
// scene-effect types (FxScriptSceneFx.cpp) build on.
//
// Types, in the order the module adds them: the six read-only data types
// (SceneResource, MaterialData, NodeData, ModelData, SplinesData, SplineData),
// Scene, the node types Camera and Model, then the scene-effect node types
// that ScriptAddSceneEffectTypes adds. Types are heap types made anew at each
// interpreter start and checked exactly (a ModelData is no NodeData).
//
// Ownership: a Scene object holds one reference on its NScene::CScene. A node
// object holds one reference on its scene and one on its node, so its methods
// keep working after the Scene object is gone. Data objects hold the scene
// content (FX/FxSceneResource.h) whose image their record lies in, so a reload
// of the resource never leaves them pointing at freed bytes; a scene whose
// nodes are bound to records keeps those contents too (ScriptSceneKeep).
//
// A node type of an effect is made like this:
//
//   int WaterInit(PyObject* self, PyObject* args, PyObject*)
//   {
//       ... parse, check (ScriptIsScene, ScriptIsMaterialData), build the node ...
//       return ScriptSceneAttachNode(self, sceneObject, node, materialData) ? 0 : -1;
//   }
//   const PyMethodDef kWaterMethods[] = {{"getMaterial", ...}, ..., {nullptr, nullptr, 0, nullptr}};
//   ScriptAddSceneNodeType(module, {"scene.Water", "Water", "Water object", WaterInit, kWaterMethods}, &g_water);
//
// Main thread only, like the interpreter.
#pragma once

#include <memory>

#include "FX/FxScript.h"
#include "Scene/SceneRecords.h"

namespace Gr {
class IMaterial;
}
namespace NScene {
class CModelNode;
class CNode;
class CScene;
}
class CSceneContent;
class CSceneResource;

// ---------------------------------------------------------------- node objects

// The instance layout of every node type (Camera, Model and the effects).
struct SScriptNodeObject {
    PyObject_HEAD
    NScene::CScene* scene;  // one reference; null until the constructor succeeded
    NScene::CNode* node;    // one reference; null until the constructor succeeded
};

// What a node type is made of. `methods` (null-terminated, may be null) come
// after the six methods every node type has: advance, bindAnimation,
// getPosition, setPosition, setRotation, setVisible.
struct SScriptNodeType {
    const char* name;            // "scene.Water"
    const char* attribute;       // "Water": the module attribute
    const char* doc;             // "Water object"
    initproc init;               // the constructor: parses, checks, builds, ScriptSceneAttachNode
    const PyMethodDef* methods;  // the type's own methods, in table order
};

// Makes a node type (not subclassable, with SScriptNodeObject instances) and
// adds it to the module; *slot receives the type (one reference, forgotten
// when the interpreter stops). False when the type cannot be made: the
// module then adds no further types.
bool ScriptAddSceneNodeType(PyObject* module, const SScriptNodeType& type, PyTypeObject** slot);

// True for an instance of any node type made through ScriptAddSceneNodeType.
bool ScriptIsSceneNode(PyObject* object);
// The object's node (no new reference); null when not a constructed node object.
NScene::CNode* ScriptSceneNodeOf(PyObject* object);
// True for a scene.Model object (constructed or not).
bool ScriptIsSceneModel(PyObject* object);
// A scene.Model's model node; null for anything else.
NScene::CModelNode* ScriptSceneModelNode(PyObject* object);

// Ends a constructor: adds `node` directly below the root of the Scene
// object's scene and stores scene and node in `self` (which takes over the
// creator's reference on node). When `data` is a data object, the scene keeps
// its content alive (the node may point into it). False (node released) when
// sceneObject is no Scene.
bool ScriptSceneAttachNode(PyObject* self, PyObject* sceneObject, NScene::CNode* node, PyObject* data = nullptr);

// ---------------------------------------------------------------- Scene

bool ScriptIsScene(PyObject* object);
// The Scene object's scene (no new reference); null for anything else.
NScene::CScene* ScriptSceneOf(PyObject* object);
// The scene keeps the content the data object points into (nothing for
// other objects).
void ScriptSceneKeep(NScene::CScene* scene, PyObject* data);
// A new Scene object for a scene made elsewhere (a tool's): it takes one
// more reference. Null with an exception set when it cannot be made.
PyObject* ScriptNewScene(NScene::CScene* scene);

// ---------------------------------------------------------------- data objects

// Exactly-typed checks.
bool ScriptIsSceneResource(PyObject* object);
bool ScriptIsMaterialData(PyObject* object);
bool ScriptIsNodeData(PyObject* object);
bool ScriptIsModelData(PyObject* object);
bool ScriptIsSplinesData(PyObject* object);
bool ScriptIsSplineData(PyObject* object);

// The records data objects read; empty views for other objects. The node
// record is that of a NodeData, ModelData or SplinesData.
NScene::SceneNode ScriptNodeDataRecord(PyObject* object);
NScene::SceneMaterial ScriptMaterialDataRecord(PyObject* object);
NScene::SceneSpline ScriptSplineDataRecord(PyObject* object);
// The content the record of a data object lies in (its assets make geometry
// and materials from that record and enter the scene's directory); null for
// other objects. A SceneResource object gives its resource's current content.
std::shared_ptr<CSceneContent> ScriptSceneDataContent(PyObject* object);
// The resource a data object came from while the current demo still has it;
// null otherwise.
CSceneResource* ScriptSceneDataResource(PyObject* object);

// New data objects (null with an exception set when they cannot be made).
PyObject* ScriptNewSceneResource(CSceneResource* resource);
PyObject* ScriptNewMaterialData(std::shared_ptr<CSceneContent> content, CSceneResource* resource,
                                NScene::SceneMaterial record);
PyObject* ScriptNewNodeData(std::shared_ptr<CSceneContent> content, CSceneResource* resource, NScene::SceneNode record);

// ---------------------------------------------------------------- helpers

// A render.Material object for the material (one more reference); None for null.
PyObject* ScriptSceneMaterialObject(Gr::IMaterial* material);
// The type name an error message quotes for an object.
const char* ScriptTypeName(PyObject* object);

// ---------------------------------------------------------------- the module's parts

// Makes a heap type from its Python type description and adds it to the module under `attribute`;
// *slot receives the type (one reference). False when it cannot be made.
bool ScriptSceneAddType(PyObject* module, PyType_Spec& typeSpec, const char* attribute, PyTypeObject** slot);
// Drops a type slot's reference.
void ScriptSceneForgetType(PyTypeObject** slot);

// Adds the six data types in table order; false when one cannot be made.
bool ScriptAddSceneDataTypes(PyObject* module);
// Adds Camera and Model; false when one cannot be made.
bool ScriptAddSceneNodeTypes(PyObject* module);
// Adds ParticleField, ParticleFlow, PathDeform, SplineGrow and Water in this
// order (FxScriptSceneFx.cpp); false when one cannot be made.
bool ScriptAddSceneEffectTypes(PyObject* module);
// Each part forgets its types when the interpreter stops.
void ScriptForgetSceneDataTypes();
void ScriptForgetSceneNodeTypes();
void ScriptForgetSceneEffectTypes();
// Forgets every type of the module (called by the host).
void ScriptForgetSceneTypes();

// The module itself (a new reference, or null).
PyObject* ScriptCreateSceneModule();
