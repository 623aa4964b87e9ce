// CSceneImage: one scene file's plain image (version 11), owned as one byte
// block and read in place through the views of SceneRecords.h. Install checks
// the whole image first: every offset, count and string is proven to lie inside
// the block, mesh, material and texture indices to name existing records, and
// the node tree to be a tree (no record reached twice, so no cycle) at most
// kMaxNodeDepth levels deep. A refused image is reported through the log and
// leaves the empty image: 43 zero bytes, read as a scene without meshes,
// textures, materials or nodes.
//
//   CSceneImage image;
//   if (image.Install(std::move(bytes), "logo.ds2")) image.FindNode("camera01") ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Scene/SceneRecords.h"

namespace NScene {

// What the check of an image found.
enum class ESceneCheck {
    Ok,
    BadSignature,  // does not begin with "SCEN"
    BadVersion,    // another version than 11
    Damaged,       // an offset, count, index or string leaves the image, or the tree is not a tree
};

struct SceneCheckResult {
    ESceneCheck status = ESceneCheck::Ok;
    uint32_t version = 0;   // the version found (BadVersion)
    std::string reason;     // what is wrong (Damaged)
    uint32_t meshCount = 0; // 1 + the highest mesh index a model node names
    uint32_t nodeCount = 0;
};

// Checks a plain image without keeping it.
SceneCheckResult SceneCheckImage(const uint8_t* bytes, size_t size);
// The message a refused image is reported with (empty for Ok).
std::string SceneCheckMessage(const SceneCheckResult& result, std::string_view fileName);

class CSceneImage {
public:
    CSceneImage() { Reset(); }

    // Back to the empty image.
    void Reset();
    // Checks `bytes` (a plain image, signature first) and keeps it. On refusal
    // logs, as an error, "Scene file %S has incorrect file signature!", "Scene
    // file %S has incorrect version %u!  The current version is %u." or "Scene
    // file %S is damaged: <reason>" with `fileName`, and stays empty.
    bool Install(std::vector<uint8_t> bytes, std::string_view fileName);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    uint32_t Version() const { return ReadLe<uint32_t>(&m_bytes[Header::kVersion]); }

    SceneNode Root() const { return SceneNode(FollowOffset(&m_bytes[Header::kRoot])); }
    uint32_t NodeCount() const { return m_nodeCount; }
    uint32_t TextureCount() const { return ReadLe<uint32_t>(&m_bytes[Header::kTextureCount]); }
    uint32_t MaterialCount() const { return ReadLe<uint32_t>(&m_bytes[Header::kMaterialCount]); }
    // The mesh table has no count of its own: this is 1 + the highest index
    // any model node names (every slot below it was checked).
    uint32_t MeshCount() const { return m_meshCount; }
    // Records by table index; empty views for indices past the tables (and
    // for mesh slots that hold no record).
    SceneTexture Texture(uint32_t i) const { return SceneTexture(TableEntry(Header::kTextureTable, i, TextureCount())); }
    SceneMaterial Material(uint32_t i) const
    {
        return SceneMaterial(TableEntry(Header::kMaterialTable, i, MaterialCount()));
    }
    SceneMesh Mesh(uint32_t i) const { return SceneMesh(TableEntry(Header::kMeshTable, i, m_meshCount)); }

    // The first material whose name matches, ignoring the case of A-Z.
    SceneMaterial FindMaterial(std::string_view name) const;
    // Depth-first below the root (the root itself is never compared): each
    // child is compared, then its subtree searched, before the next child.
    SceneNode FindNode(std::string_view name) const;

private:
    const uint8_t* TableEntry(size_t tableField, uint32_t i, uint32_t count) const;

    std::vector<uint8_t> m_bytes;
    uint32_t m_meshCount = 0;
    uint32_t m_nodeCount = 0;
};

// Names compare byte-wise, ignoring the case of the ASCII letters A-Z.
bool SceneNamesMatch(std::string_view a, std::string_view b);

} // namespace NScene
