// What the scene importer reads from glTF 2.0 files itself, beside assimp:
// animation samplers with their interpolation (assimp drops STEP and the
// tangents of CUBICSPLINE), cameras as the file states them, and which glTF
// node each of assimp's nodes came from. Reads .gltf (JSON with data: URIs or
// .bin files beside it) and .glb (JSON and BIN chunks); every accessor is
// bounds-checked against its buffer.
#pragma once

#include <map>
#include <string>
#include <vector>

struct aiNode;

namespace SceneImport {

// One animated property of one node, keys as the file has them.
struct GltfChannel {
    int node = -1;
    int path = 0;             // 0 translation, 1 rotation, 2 scale
    std::string interpolation; // "LINEAR", "STEP" or "CUBICSPLINE"
    std::vector<float> times;
    std::vector<float> values; // per key: components (x3 for CUBICSPLINE: in-tangent, value, out-tangent)
};

struct GltfCamera {
    bool perspective = false;
    float yfov = 0, znear = 0, zfar = 0;  // zfar 0: infinite
};

struct GltfFile {
    std::vector<GltfChannel> channels;          // every channel of every animation, file order
    std::map<int, GltfCamera> nodeCameras;      // glTF node index -> its camera
    std::map<const aiNode*, int> nodeIndex;     // assimp node -> glTF node index
};

// Checks every accessor of a glTF file before assimp reads it (assimp trusts
// their counts and allocates by them): at least one element, and all of them
// inside the accessor's buffer view and buffer. False with a message naming
// the accessor.
bool CheckGltfAccessors(const std::string& path, std::string* error);

// Reads the animations and cameras of a glTF file and matches assimp's node
// tree (rooted at `root`) to the file's nodes. False with a message on error.
bool ReadGltf(const std::string& path, const aiNode* root, GltfFile& out, std::string* error);

} // namespace SceneImport
