// NScene::CScene: a run-time scene, built by scripts and tools: a draw list
// (the device's area of models) and a root node below which every node is
// added. The root puts each geometry node that enters it into the draw list.
//
//   auto scene = TRef<CScene>::Adopt(new CScene(device));
//   scene->AddNode(scene->GetRoot(), node);    // the scene now holds the node
//   scene->Advance(time, elapsed);             // every bound node animates
//   RenderScene(camera, *scene);               // see Scene/SceneCamera.h
//
// The scene holds one reference on the draw list and one on the root, the
// root one on each child, and so on down. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Rtl/RefObject.h"
#include "Scene/SceneGraphNode.h"

namespace Gr {
class IArea;
class IDevice;
}

namespace NScene {

class CScene;

// The root of a scene ("root", kind 3): attaches every geometry node that is
// added below it, with all their descendants, to the scene's draw list.
class CSceneRoot final : public CNode {
public:
    explicit CSceneRoot(CScene* scene) : CNode("root", NODE_KIND_ROOT), m_scene(scene) {}
    void OnChildAdded(CNode* parent, CNode* node) override;
    void OnChildRemoved(CNode* parent, CNode* node) override;

    CScene* GetScene() const { return m_scene; }
    // The scene is going: later additions reach no draw list.
    void ForgetScene() { m_scene = nullptr; }

private:
    CScene* m_scene;
};

class CScene final : public CRefObject {
public:
    explicit CScene(Gr::IDevice& device);
    ~CScene() override;

    // Appends `node` below `parent` (see CNode::AddChild); false when refused.
    bool AddNode(CNode* parent, CNode* node) { return parent && parent->AddChild(node); }
    // Advances every node below the root.
    void Advance(float time, float elapsed) { m_root->Advance(time, elapsed); }

    // Keeps `holder` (what owns the scene images that nodes of this scene
    // point into) alive as long as the scene; holding it twice keeps one.
    void KeepAlive(std::shared_ptr<const void> holder);

    Gr::IArea* GetArea() const { return m_area; }
    CSceneRoot* GetRoot() const { return m_root; }
    Gr::IDevice& GetDevice() const { return m_device; }

private:
    Gr::IDevice& m_device;
    Gr::IArea* m_area;     // one reference
    CSceneRoot* m_root;    // one reference
    std::vector<std::shared_ptr<const void>> m_kept;  // released after the nodes
};

} // namespace NScene
