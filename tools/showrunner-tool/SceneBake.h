// Animation for scene files: glTF samplers turned into linear keys (STEP as
// pairs of keys at one time, CUBICSPLINE sampled along its Hermite curve),
// and world-space position, rotation and uniform-scale tracks baked from a
// node's chain of ancestors. Scripts put the nodes they animate directly below
// their scene's root, so a file's tracks must carry the whole transform. The
// scene's z is up: glTF and OBJ are y-up, so everything is turned by +90
// degrees about x on the way.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Scene/SceneWriter.h"
#include "SceneGltf.h"

struct aiNode;

namespace SceneImport {

// Linear keys; two keys at one time make a step (the first holds until that
// time, the second from just after it), as the player samples them.
struct KeyTrack {
    unsigned components = 3;
    std::vector<float> times;
    std::vector<float> values;
};

// Cubic segments become this many linear pieces each.
constexpr unsigned kCubicSteps = 8;

KeyTrack ResampleChannel(const GltfChannel& channel);

// The animated parts of one node's local transform: translation, rotation, scale.
struct NodeChannels {
    std::optional<KeyTrack> track[3];
};
using AnimationMap = std::map<const aiNode*, NodeChannels>;

struct BakedTracks {
    std::optional<NScene::SceneTrackData> position, rotation, scale;
};

// The world tracks of `node` (its ancestors' animation included). Cameras keep
// their own frame (they look along -z with y up in glTF and in the scene);
// other nodes have their contents turned to z-up, so their frame is turned too.
// False, with a message, for non-uniform or mirroring scale.
bool BakeWorldTracks(const aiNode* node, const AnimationMap& animation, bool camera, BakedTracks& out,
                     std::string* error);

// Turns a y-up direction or point into the scene's z-up one.
inline void ToZUp(float& x, float& y, float& z)
{
    const float up = y;
    y = -z;
    z = up;
    (void)x;
}

} // namespace SceneImport
