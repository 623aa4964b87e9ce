// The nodes of a run-time scene graph: NScene::CNode (a named, reference-
// counted node with a world matrix, a visible flag, an optional bound record
// of a scene file whose tracks animate it, and children it holds one reference
// on each) and NScene::CGeometryNode, the base of every node that puts models
// into a scene's draw list (model nodes and the scene effects).
//
// A node belongs to its parent; CScene (Scene/Scene.h) makes the root and
// adds nodes below it. Subclasses override the virtual operations below, kept
// in this order: Advance, Clone, OnChildAdded, OnChildRemoved,
// PrepareForCamera, Bind, SetPosition, SetMatrix, SetVisible, OnMatrixChanged
// (and Attach, Detach for geometry nodes). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Rtl/RefObject.h"
#include "Scene/SceneMatrix.h"
#include "Scene/SceneRecords.h"

namespace Gr {
class IArea;
class ICamera;
}

namespace NScene {

// A reference-counted object with an owned narrow name.
class CHashKeyStrRef : public CRefObject {
public:
    explicit CHashKeyStrRef(std::string_view name) : m_name(name) {}
    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = name; }

protected:
    std::string m_name;
};

// What a node is, fixed at construction.
enum ENodeKind : uint32_t {
    NODE_KIND_PLAIN = 0,
    NODE_KIND_CAMERA = 1,
    NODE_KIND_GEOMETRY = 2,
    NODE_KIND_ROOT = 3,
};

class CNode : public CHashKeyStrRef {
public:
    explicit CNode(std::string_view name, uint32_t kind = NODE_KIND_PLAIN);
    // Releases the children (a child that lives on loses its parent).
    ~CNode() override;

    // With a bound record: the record's transform at `time` below the
    // parent's matrix becomes the matrix (SetMatrix); then every child is
    // advanced in list order, visible or not.
    virtual void Advance(float time, float elapsed);
    // A plain node with this name and the same matrix and visible flag
    // (nothing else); the caller owns the one reference.
    virtual CNode* Clone(std::string_view name) const;
    // Called on the parent and each ancestor when `node` was added below `parent`.
    virtual void OnChildAdded(CNode* parent, CNode* node);
    virtual void OnChildRemoved(CNode* parent, CNode* node);
    // Prepares every visible child, in list order, for drawing through *camera.
    virtual void PrepareForCamera(Gr::ICamera** camera);
    // Binds a node record of a scene file (an empty view unbinds).
    virtual void Bind(SceneNode record);
    // Writes the translation column, then OnMatrixChanged.
    virtual void SetPosition(float x, float y, float z);
    // Copies the twelve floats, then OnMatrixChanged.
    virtual void SetMatrix(const float* matrix);
    virtual void SetVisible(bool visible);
    // Geometry nodes pass their matrix on to their models here.
    virtual void OnMatrixChanged();

    // Appends `node` (which must have no parent and must not be this node or
    // an ancestor of it), takes a reference, and calls OnChildAdded on this
    // node and each ancestor up to the root. False when refused.
    bool AddChild(CNode* node);

    uint32_t GetKind() const { return m_kind; }
    CNode* GetParent() const { return m_parent; }
    size_t GetChildCount() const { return m_children.size(); }
    CNode* GetChild(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    const float* GetMatrix() const { return m_matrix; }
    bool IsVisible() const { return m_visible; }
    SceneNode GetRecord() const { return m_record; }

protected:
    std::vector<CNode*> m_children;  // one reference each
    uint32_t m_kind;
    SceneNode m_record;              // into a scene image that outlives the node
    CNode* m_parent = nullptr;       // no reference
    float m_matrix[kMatrixFloats];
    bool m_visible = true;
};

// A node that shows models: it puts them into a scene's draw list when it
// enters the scene (Attach) and takes them out again (Detach).
class CGeometryNode : public CNode {
public:
    explicit CGeometryNode(std::string_view name) : CNode(name, NODE_KIND_GEOMETRY) {}
    virtual void Attach(Gr::IArea* area);
    virtual void Detach();
};

// Calls fn on `node` and every node below it, depth first, parents first.
template <class Fn>
void ForEachNode(CNode* node, Fn&& fn)
{
    fn(node);
    for (size_t i = 0; i < node->GetChildCount(); ++i)
        ForEachNode(node->GetChild(i), fn);
}

} // namespace NScene
