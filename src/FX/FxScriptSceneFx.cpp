// The scene-effect node types of the scene module (scene.ParticleField,
// scene.ParticleFlow, scene.PathDeform, scene.SplineGrow, scene.Water), added
// after scene.Model. None is made yet: the module ends with Model.
#include "FX/FxScriptScene.h"

bool ScriptAddSceneEffectTypes(PyObject*)
{
    return true;
}

void ScriptForgetSceneEffectTypes() {}
