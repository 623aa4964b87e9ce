// The scene: its draw list and root, and the root's attaching of geometry.
#include "Scene/Scene.h"

#include "Dx9/GrDevice.h"
#include "Dx9/GrScene.h"

namespace NScene {

namespace {

// Calls fn on each geometry node of the subtree.
template <class Fn>
void ForEachGeometryNode(CNode* node, Fn&& fn)
{
    ForEachNode(node, [&](CNode* at) {
        if (at->GetKind() == NODE_KIND_GEOMETRY)
            fn(static_cast<CGeometryNode*>(at));
    });
}

} // namespace

void CSceneRoot::OnChildAdded(CNode*, CNode* node)
{
    if (m_scene)
        ForEachGeometryNode(node, [this](CGeometryNode* geometry) { geometry->Attach(m_scene->GetArea()); });
}

void CSceneRoot::OnChildRemoved(CNode*, CNode* node)
{
    ForEachGeometryNode(node, [](CGeometryNode* geometry) { geometry->Detach(); });
}

CScene::CScene(Gr::IDevice& device) : m_device(device), m_area(device.CreateArea()), m_root(new CSceneRoot(this)) {}

CScene::~CScene()
{
    m_root->ForgetScene();
    m_root->Release();
    m_area->Release();
}

void CScene::KeepAlive(std::shared_ptr<const void> holder)
{
    for (const auto& kept : m_kept)
        if (kept == holder)
            return;
    m_kept.push_back(std::move(holder));
}

} // namespace NScene
