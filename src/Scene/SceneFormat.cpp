// Node type names and the vertex layout of mesh records.
#include "Scene/SceneFormat.h"

namespace NScene {

namespace {

// Maps node type codes to the names scripts see, and turns a mesh record's vertex flag word into
// its layout: the number of texture-coordinate sets, the interleaved stride and a device vertex
// description. Stride and description visit the same elements in the same order: position, normal,
// color, tangent, binormal, then the texture sets.
const char* const kTypeNames[kSceneNodeTypeCount] = {
    "Camera", "Light", "Model", "Morpher", "Plugin", "Meta object", "Meta system", "Transform",
    "Reflection", "Particle emitter", "Particle system", "Cloud", "Splines v1", "Spline grow", "Splines",
    "Sprite model",
};

// Element type and usage codes of the device's vertex descriptions.
enum : int32_t { kFloat2 = 4, kFloat3 = 5, kColor = 2, kEnd = 8 };
enum : int32_t { kPosition = 0, kColorUsage = 3, kNormal = 4, kTangent = 5, kBinormal = 6, kTexCoord = 7 };

} // namespace

const char* SceneNodeTypeName(unsigned type)
{
    return type < kSceneNodeTypeCount ? kTypeNames[type] : nullptr;
}

unsigned SceneTexCoordSets(uint32_t flags)
{
    const uint32_t bits = (flags & SCENE_VF_TEXCOORD_MASK) >> SCENE_VF_TEXCOORD_SHIFT;
    unsigned sets = 0;
    // Only the highest set bit counts. Flags 0x0500 give bits 0x05, so sets is 3 and the lower bit
    // is ignored.
    for (unsigned bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit))
            sets = bit + 1;
    return sets;
}

uint32_t SceneTexCoordFlag(unsigned sets)
{
    // Three sets give 1 << 10 = 0x400, which SceneTexCoordSets reads back as 3.
    return sets == 0 || sets > 8 ? 0 : 1u << (SCENE_VF_TEXCOORD_SHIFT + sets - 1);
}

unsigned SceneVertexStride(uint32_t flags)
{
    unsigned stride = 0;
    stride += (flags & SCENE_VF_POSITION) ? 12 : 0;
    stride += (flags & SCENE_VF_NORMAL) ? 12 : 0;
    stride += (flags & SCENE_VF_COLOR) ? 4 : 0;
    stride += (flags & SCENE_VF_TANGENT) ? 12 : 0;
    stride += (flags & SCENE_VF_BINORMAL) ? 12 : 0;
    // Each set is two floats. Position, normal, color and two sets give 12 + 12 + 4 + 16 = 44.
    return stride + 8 * SceneTexCoordSets(flags);
}

size_t SceneVertexDescription(uint32_t flags, int32_t* out)
{
    size_t n = 0;
    const auto add = [&](int32_t type, int32_t usage) {
        out[n++] = type;
        out[n++] = usage;
    };
    if (flags & SCENE_VF_POSITION)
        add(kFloat3, kPosition);
    if (flags & SCENE_VF_NORMAL)
        add(kFloat3, kNormal);
    if (flags & SCENE_VF_COLOR)
        add(kColor, kColorUsage);
    if (flags & SCENE_VF_TANGENT)
        add(kFloat3, kTangent);
    if (flags & SCENE_VF_BINORMAL)
        add(kFloat3, kBinormal);
    for (unsigned set = SceneTexCoordSets(flags); set > 0; --set)
        add(kFloat2, kTexCoord);
    // With all five fixed flags and eight sets, n reaches 27, so out must hold
    // kMaxSceneVertexDescription values.
    out[n++] = kEnd;
    return n;
}

} // namespace NScene
