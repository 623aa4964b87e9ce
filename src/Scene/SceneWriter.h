// The scene writer: turns in-memory records into a version-11 scene image
// exactly as the reader expects it (packed little-endian records, self-relative
// offsets, tables as reference arrays, 16-bit indices below 65535 vertices and
// 32-bit ones from there on). Used by the importer and by tests for fixtures.
//
//   SceneData scene; scene.meshes.push_back(...); scene.root = SceneNodeData{...};
//   std::string error; std::vector<uint8_t> image;
//   if (!SceneWrite(scene, image, &error)) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scene/SceneFormat.h"

namespace NScene {

// Key times (ascending) and values: times.size() x the value's float count.
struct SceneTrackData {
    std::vector<float> times;
    std::vector<float> values;
};

struct SceneTextureData {
    std::string fileName;  // relative to the scene file's directory
    bool cube = false;
};

struct SceneMaterialData {
    std::string name;
    std::string effectFile;
    std::vector<uint32_t> textures;  // indices into the texture table
};

struct SceneMeshData {
    uint32_t vertexFlags = SCENE_VF_POSITION;
    std::vector<uint8_t> vertices;  // vertex count x stride bytes, interleaved
    std::vector<uint32_t> indices;  // three per triangle; stored 16- or 32-bit by the vertex count
    uint32_t material = 0;          // index into the material table

    uint32_t VertexCount() const;
};

struct SceneSplineData {
    bool closed = false;
    std::vector<float> knots;  // x, y, z per knot (at most 65535 knots)
};

struct SceneTransferData {
    uint8_t order = 0;       // N
    uint8_t basisCount = 0;  // P
    std::vector<float> floats;  // (1 + P) x 3 x N x N
};

struct SceneNodeData {
    uint8_t type = SCENE_NODE_TRANSFORM;
    std::string name;
    std::optional<SceneTrackData> position, rotation, scale;  // 3, 4 and 1 floats per key
    std::vector<SceneNodeData> children;
    // Camera (type 0): the field-of-view track needs at least one key.
    float nearClip = 0.1f, farClip = 10000.0f;
    SceneTrackData fov;
    // Model (type 2).
    std::vector<uint32_t> meshes;  // indices into the mesh table
    std::optional<SceneTransferData> transfer;
    // Splines (type 14).
    std::vector<SceneSplineData> splines;
};

struct SceneData {
    std::vector<SceneMeshData> meshes;
    std::vector<SceneTextureData> textures;
    std::vector<SceneMaterialData> materials;
    std::optional<SceneNodeData> root;
};

// Writes the image. False, with what is wrong in *error, for data the format
// cannot carry or the reader would refuse (an index past its table, vertex
// bytes that do not match the flags, a tree deeper than kMaxNodeDepth...).
bool SceneWrite(const SceneData& scene, std::vector<uint8_t>& image, std::string* error);

} // namespace NScene
