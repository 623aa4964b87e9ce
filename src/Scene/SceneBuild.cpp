// Nodes for the records of a scene file.
#include "Scene/SceneBuild.h"

namespace NScene {

void SceneAddRecordNodes(CNode& parent, SceneNode record, const SceneNodeMaker& make)
{
    if (!record)
        return;
    if (CNode* node = make(record)) {
        node->Bind(record);
        parent.AddChild(node);
        node->Release();
    }
    for (uint32_t i = 0; i < record.ChildCount(); ++i)
        SceneAddRecordNodes(parent, record.Child(i), make);
}

} // namespace NScene
