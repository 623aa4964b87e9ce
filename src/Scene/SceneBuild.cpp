// Mirroring a scene file's node tree in a run-time graph.
#include "Scene/SceneBuild.h"

namespace NScene {

void SceneAddRecordTree(CNode& parent, SceneNode record, const SceneNodeMaker& make)
{
    for (uint32_t i = 0; i < record.ChildCount(); ++i) {
        const SceneNode child = record.Child(i);
        CNode* node = make ? make(child) : nullptr;
        if (!node)
            node = new CNode(child.Name());
        node->Bind(child);
        if (parent.AddChild(node))
            SceneAddRecordTree(*node, child, make);
        node->Release();
    }
}

} // namespace NScene
