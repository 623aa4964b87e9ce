// Building a run-time graph that mirrors the node tree of a scene file: one
// node per record, bound to it, below the node made for its parent record,
// so that advancing the graph animates every record along its tracks (each
// relative to its parent). The caller decides what node each record becomes.
#pragma once

#include <functional>

#include "Scene/SceneGraphNode.h"

namespace NScene {

// Makes the node for a record (one reference for the caller), or null for a
// plain node.
using SceneNodeMaker = std::function<CNode*(SceneNode record)>;

// Adds a node for every record below `record` (not for `record` itself)
// under `parent`, depth first in child order. Checked images are at most
// kMaxNodeDepth deep, which bounds the recursion.
void SceneAddRecordTree(CNode& parent, SceneNode record, const SceneNodeMaker& make);

} // namespace NScene
