// Scene graph nodes: children, animation from bound records, matrices.
#include "Scene/SceneGraphNode.h"

#include <cstring>

#include "Scene/SceneSample.h"

namespace NScene {

// Implements the base scene graph node. A node starts with the identity matrix. AddChild links a
// child under one reference and then notifies every ancestor, and the destructor unlinks and
// releases the children. Advance works top-down, so a parent's matrix is current before its
// children multiply by it. Most virtual hooks are empty defaults for subclasses to override.
CNode::CNode(std::string_view name, uint32_t kind) : CHashKeyStrRef(name), m_kind(kind)
{
    std::memcpy(m_matrix, kIdentityMatrix, sizeof m_matrix);
}

CNode::~CNode()
{
    for (CNode* child : m_children) {
        // Cleared before Release, so a child kept alive by another reference does not point at a
        // destroyed parent.
        child->m_parent = nullptr;
        child->Release();
    }
}

void CNode::Advance(float time, float elapsed)
{
    if (m_record) {
        float local[kMatrixFloats];
        SceneNodeTransform(m_record, time, local);
        // The record's transform is relative to the parent: it applies first.
        if (m_parent)
            SceneMatrixMultiply(m_parent->m_matrix, local, local);
        SetMatrix(local);
    }
    // Children advance after this node's SetMatrix, so they read the new parent matrix.
    for (CNode* child : m_children)
        child->Advance(time, elapsed);
}

CNode* CNode::Clone(std::string_view name) const
{
    // The copy is a plain node with no record, parent or children.
    CNode* copy = new CNode(name);
    std::memcpy(copy->m_matrix, m_matrix, sizeof m_matrix);
    copy->m_visible = m_visible;
    return copy;
}

void CNode::OnChildAdded(CNode*, CNode*) {}

void CNode::OnChildRemoved(CNode*, CNode*) {}

void CNode::PrepareForCamera(Gr::ICamera** camera)
{
    for (CNode* child : m_children)
        if (child->m_visible)
            child->PrepareForCamera(camera);
}

void CNode::Bind(SceneNode record)
{
    m_record = record;
}

void CNode::SetPosition(float x, float y, float z)
{
    // In the twelve-float row-major layout, elements 3, 7 and 11 end each row and hold the
    // translation.
    m_matrix[3] = x;
    m_matrix[7] = y;
    m_matrix[11] = z;
    OnMatrixChanged();
}

void CNode::SetMatrix(const float* matrix)
{
    // memmove, because it tolerates a source that overlaps m_matrix.
    std::memmove(m_matrix, matrix, sizeof m_matrix);
    OnMatrixChanged();
}

void CNode::SetVisible(bool visible)
{
    m_visible = visible;
}

void CNode::OnMatrixChanged() {}

bool CNode::AddChild(CNode* node)
{
    // A root kind can never become a child, and a node that already has a parent cannot be added a
    // second time.
    if (!node || node->m_parent || node->m_kind == NODE_KIND_ROOT)
        return false;
    // Walking up from this node refuses the node itself or any of its ancestors, either of which
    // would make a cycle.
    for (const CNode* at = this; at; at = at->m_parent)
        if (at == node)
            return false;
    node->AddRef();
    m_children.push_back(node);
    node->m_parent = this;
    // Hooks run after linking, so they already see node's parent set to this.
    for (CNode* at = this; at; at = at->m_parent)
        at->OnChildAdded(this, node);
    return true;
}

void CGeometryNode::Attach(Gr::IArea*) {}

void CGeometryNode::Detach() {}

} // namespace NScene
