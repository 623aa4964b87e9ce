// The scene file (*.ds2) format, version 11: constants, field positions of the
// packed little-endian records, node type codes and the vertex layout that a
// mesh record's flags describe. Shared by the reader, the writer and the tools.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NScene {

constexpr uint32_t kSceneSignature = 0x4E454353;  // "SCEN" read as a little-endian word
constexpr uint32_t kSceneVersion = 11;
constexpr size_t kSceneHeaderSize = 43;

// A node tree deeper than this is refused: every consumer walks the tree
// recursively, and real scenes stay far below it.
constexpr unsigned kMaxNodeDepth = 256;
// Mesh vertex counts from this one on use 32-bit indices (16-bit below it).
constexpr uint32_t kIndex32VertexCount = 65535;
// Most basis vectors a transfer record may carry.
constexpr unsigned kMaxTransferBasis = 8;
// Highest spherical-harmonic order a transfer record may carry (the rotation
// of light is defined up to order 6).
constexpr unsigned kMaxTransferOrder = 6;

// Header fields (positions in the image).
namespace Header {
constexpr size_t kSignature = 0;
constexpr size_t kVersion = 4;
constexpr size_t kMeshTable = 19;
constexpr size_t kTextureCount = 23;
constexpr size_t kTextureTable = 27;
constexpr size_t kMaterialCount = 31;
constexpr size_t kMaterialTable = 35;
constexpr size_t kRoot = 39;
} // namespace Header

// Record sizes and field positions inside each record.
namespace TextureRec {
constexpr size_t kName = 0, kFlags = 4, kSize = 5;
constexpr uint8_t kCubeFlag = 1;
} // namespace TextureRec
namespace MaterialRec {
constexpr size_t kName = 0, kEffect = 4, kTextureCount = 8, kTextures = 12, kSize = 16;
}
namespace MeshRec {
constexpr size_t kFlags = 4, kIndexCount = 8, kIndices = 12, kVertexCount = 16, kVertices = 20, kMaterial = 24,
                 kSize = 28;
}
namespace NodeRec {
constexpr size_t kType = 0, kName = 1, kPosition = 5, kRotation = 9, kScale = 13, kChildCount = 21, kChildren = 25,
                 kSize = 29;
// Camera part.
constexpr size_t kNear = 29, kFar = 33, kFov = 37, kCameraSize = 41;
// Model part.
constexpr size_t kMeshCount = 29, kMeshes = 33, kTransfer = 37, kModelSize = 41;
// Splines part.
constexpr size_t kSplineCount = 29, kSplines = 33, kSplinesSize = 37;
} // namespace NodeRec
namespace TrackRec {
constexpr size_t kKeyCount = 0, kTimes = 4, kValues = 8, kSize = 12;
}
namespace SplineRec {
constexpr size_t kClosed = 0, kKnotCount = 2, kKnots = 4, kSize = 8;
}
namespace TransferRec {
constexpr size_t kOrder = 0, kBasisCount = 1, kFloatCount = 4, kFloats = 8, kSize = 12;
}

// Node type codes.
enum ESceneNodeType : uint8_t {
    SCENE_NODE_CAMERA = 0,
    SCENE_NODE_LIGHT = 1,
    SCENE_NODE_MODEL = 2,
    SCENE_NODE_MORPHER = 3,
    SCENE_NODE_PLUGIN = 4,
    SCENE_NODE_META_OBJECT = 5,
    SCENE_NODE_META_SYSTEM = 6,
    SCENE_NODE_TRANSFORM = 7,
    SCENE_NODE_REFLECTION = 8,
    SCENE_NODE_PARTICLE_EMITTER = 9,
    SCENE_NODE_PARTICLE_SYSTEM = 10,
    SCENE_NODE_CLOUD = 11,
    SCENE_NODE_SPLINES_V1 = 12,
    SCENE_NODE_SPLINE_GROW = 13,
    SCENE_NODE_SPLINES = 14,
    SCENE_NODE_SPRITE_MODEL = 15,
};
constexpr unsigned kSceneNodeTypeCount = 16;

// The name scripts see for a node type code; null for codes past the table.
const char* SceneNodeTypeName(unsigned type);

// Bytes per key value of each kind of track.
constexpr unsigned kPositionValueSize = 12, kRotationValueSize = 16, kScalarValueSize = 4;

// Vertex format flags of a mesh record.
enum ESceneVertexFlags : uint32_t {
    SCENE_VF_POSITION = 1u << 0,
    SCENE_VF_NORMAL = 1u << 2,
    SCENE_VF_COLOR = 1u << 3,
    SCENE_VF_TANGENT = 1u << 4,
    SCENE_VF_BINORMAL = 1u << 5,
    SCENE_VF_TEXCOORD_SHIFT = 8,     // bits 8-15: texture-coordinate sets
    SCENE_VF_TEXCOORD_MASK = 0xFF00,
};

// Texture-coordinate sets a flag word gives: the highest set bit of 8-15, minus 7.
unsigned SceneTexCoordSets(uint32_t flags);
// The flag bit that asks for k texture-coordinate sets (0 for none, k <= 8).
uint32_t SceneTexCoordFlag(unsigned sets);
// Bytes per vertex of the interleaved layout the flags give.
unsigned SceneVertexStride(uint32_t flags);
// Longest element list a description can have: 5 fixed elements, 8 sets, end.
constexpr size_t kMaxSceneVertexDescription = 2 * (5 + 8) + 1;
// Writes the (type, usage) pairs ended by the end marker; returns the number
// of int32 values written (at most kMaxSceneVertexDescription).
size_t SceneVertexDescription(uint32_t flags, int32_t* out);

} // namespace NScene
