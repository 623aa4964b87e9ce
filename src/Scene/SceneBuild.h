// Showing the records of a scene file in a run-time graph: a node for each
// record the caller wants one for, bound to it, directly below one parent
// (the scene's root), as scripts add them. Track data in our scene files is
// in world space, so advancing such a graph puts every node where the file
// says.
#pragma once

#include <functional>

#include "Scene/SceneGraphNode.h"

namespace NScene {

// Makes the node for a record (one reference for the caller), or null for
// a record that gets none.
using SceneNodeMaker = std::function<CNode*(SceneNode record)>;

// Adds the nodes `make` gives for `record` and every record below it, depth
// first in child order, below `parent`, each bound to its record. Checked
// images are at most kMaxNodeDepth deep, which bounds the recursion.
void SceneAddRecordNodes(CNode& parent, SceneNode record, const SceneNodeMaker& make);

} // namespace NScene
