// The script of 'scene render --script': runs a Python file in the embedded
// host beside the scene being rendered and hands it that scene, so it can add
// nodes, light models and pick the camera.
//
//   TRef<NScene::CCamera> camera;
//   if (!SceneRenderRunScript(demo, "look.py", *resource, *scene, camera, error)) ...
#pragma once

#include <string>

#include "Rtl/RefObject.h"

class CDemo;
class CSceneResource;
namespace NScene {
class CCamera;
class CScene;
}

// Runs FILE (a script resource of `demo`, so the interpreter and its modules
// are those of the player), then its setup(resource, world) with the
// scene.SceneResource of `resource` and a scene.Scene for `scene`. When setup
// returns a scene.Camera, `camera` receives it. False with the reason in
// `error` when the file fails, has no setup, setup raises or returns
// anything else; tracebacks go to standard error.
bool SceneRenderRunScript(CDemo& demo, const std::string& file, CSceneResource& resource, NScene::CScene& scene,
                          TRef<NScene::CCamera>& camera, std::string& error);
