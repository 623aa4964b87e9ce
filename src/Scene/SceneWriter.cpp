// The scene writer: checks the records against what the format can carry,
// then lays them out behind the header. Each record is written with zero
// placeholders for its references, which are linked once their targets land.
#include "Scene/SceneWriter.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "Log/Log.h"

namespace NScene {

namespace {

// The growing image and its self-relative links.
class CImageBuilder {
public:
    size_t Pos() const { return m_bytes.size(); }
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        // Appending may reallocate m_bytes, so the builder keeps positions, never pointers,
        // between calls.
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    template <typename T>
    void Put(T value) { Bytes(&value, sizeof value); }
    // A zero offset field to be linked later; returns its position.
    size_t Slot() { Put<int32_t>(0); return Pos() - 4; }
    void Link(size_t field, size_t target)
    {
        // The offset is taken from the field's own position, matching FollowOffset; for example, a
        // field at 40 and a target at 100 store 60.
        const int32_t offset = int32_t(int64_t(target) - int64_t(field));
        // The field must already exist (made by Slot), and memcpy writes it at any alignment.
        std::memcpy(&m_bytes[field], &offset, 4);
    }
    void PutAt(size_t at, uint32_t value) { std::memcpy(&m_bytes[at], &value, 4); }
    // Appends a NUL-terminated string and links `field` to it.
    void String(size_t field, const std::string& text)
    {
        // The link is made before appending because Pos() is where the string will begin.
        Link(field, Pos());
        Bytes(text.c_str(), text.size() + 1);
    }
    // Appends floats and links `field` to them (left absent when there are none).
    void Floats(size_t field, const std::vector<float>& values)
    {
        // An empty vector leaves the slot zero, which readers treat as absent.
        if (values.empty())
            return;
        Link(field, Pos());
        Bytes(values.data(), values.size() * 4);
    }
    std::vector<uint8_t>& Image() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class CWriter {
public:
    // error may be null; Fail then only returns false.
    CWriter(const SceneData& scene, std::string* error) : m_scene(scene), m_error(error) {}
    bool Check();
    std::vector<uint8_t> Write();

private:
    bool Fail(const char* format, ...);
    bool CheckTrack(const std::optional<SceneTrackData>& track, unsigned components, const std::string& node);
    bool CheckNode(const SceneNodeData& node, unsigned depth);
    void WriteTextures(size_t countField, size_t tableField);
    void WriteMaterials(size_t countField, size_t tableField);
    void WriteMeshes(size_t tableField);
    void WriteTrack(size_t field, const SceneTrackData& track);
    size_t WriteNode(const SceneNodeData& node);

    const SceneData& m_scene;
    std::string* m_error;
    CImageBuilder m_out;
};

// Fail always returns false so that checks can end with return Fail(...).
bool CWriter::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (m_error)
        *m_error = LogFormatV(format, args);
    va_end(args);
    return false;
}

bool CWriter::CheckTrack(const std::optional<SceneTrackData>& track, unsigned components, const std::string& node)
{
    // A track needs keys x components values; for example, a rotation track with 5 keys needs 20.
    if (track && track->values.size() != track->times.size() * components)
        return Fail("node '%s': a track has %zu keys but %zu values", node.c_str(), track->times.size(),
                    track->values.size());
    return true;
}

bool CWriter::CheckNode(const SceneNodeData& node, unsigned depth)
{
    const char* name = node.name.c_str();
    // The root is checked at depth 1, so the limit counts levels including the root.
    if (depth > kMaxNodeDepth)
        return Fail("the node tree is deeper than %u levels", kMaxNodeDepth);
    if (node.type >= kSceneNodeTypeCount)
        return Fail("node '%s' has the unknown type %u", name, node.type);
    if (!CheckTrack(node.position, 3, node.name) || !CheckTrack(node.rotation, 4, node.name) ||
        !CheckTrack(node.scale, 1, node.name))
        return false;
    // An empty field-of-view track fails before CheckTrack runs, because WriteNode always writes a
    // camera's fov track.
    if (node.type == SCENE_NODE_CAMERA && (node.fov.times.empty() || !CheckTrack(node.fov, 1, node.name)))
        return Fail("camera '%s' needs a field-of-view track with keys", name);
    if (node.type == SCENE_NODE_MODEL) {
        for (uint32_t mesh : node.meshes)
            if (mesh >= m_scene.meshes.size())
                return Fail("model '%s' names mesh %u of %zu", name, mesh, m_scene.meshes.size());
        const auto& transfer = node.transfer;
        // The float count must equal the reader's UsedFloatCount formula; for example, order 2
        // with one basis vector needs 2 x 3 x 4 = 24 floats. Order and basis count are each
        // written as one byte.
        if (transfer && (transfer->order > kMaxTransferOrder || transfer->basisCount > kMaxTransferBasis ||
                         transfer->floats.size() != size_t(1 + transfer->basisCount) * 3 * transfer->order * transfer->order))
            return Fail("model '%s' has a transfer record of the wrong shape", name);
    }
    for (const SceneSplineData& spline : node.splines)
        if (spline.knots.size() % 3 != 0 || spline.knots.size() / 3 > 0xFFFF)
            return Fail("node '%s' has a spline of %zu floats (three per knot, at most 65535 knots)", name,
                        spline.knots.size());
    for (const SceneNodeData& child : node.children)
        if (!CheckNode(child, depth + 1))
            return false;
    return true;
}

bool CWriter::Check()
{
    // Texture indices are checked here so that the written tables never point past the texture
    // table.
    for (size_t m = 0; m < m_scene.materials.size(); ++m)
        for (uint32_t texture : m_scene.materials[m].textures)
            if (texture >= m_scene.textures.size())
                return Fail("material %zu names texture %u of %zu", m, texture, m_scene.textures.size());
    for (size_t i = 0; i < m_scene.meshes.size(); ++i) {
        const SceneMeshData& mesh = m_scene.meshes[i];
        const unsigned stride = SceneVertexStride(mesh.vertexFlags);
        // A stride of 0 allows no vertex bytes at all; otherwise the bytes must be whole vertices,
        // so 100 bytes at stride 32 fail.
        if (stride == 0 ? !mesh.vertices.empty() : mesh.vertices.size() % stride != 0)
            return Fail("mesh %zu has %zu vertex bytes, not a whole number of %u-byte vertices", i,
                        mesh.vertices.size(), stride);
        if (mesh.material >= m_scene.materials.size())
            return Fail("mesh %zu names material %u of %zu", i, mesh.material, m_scene.materials.size());
        // Every index must name an existing vertex, which also keeps VertexCount below the
        // index-width threshold meaningful for the reader.
        for (uint32_t index : mesh.indices)
            if (index >= mesh.VertexCount())
                return Fail("mesh %zu has index %u but %u vertices", i, index, mesh.VertexCount());
    }
    // A scene without a root passes, and Write then leaves the root slot zero.
    return !m_scene.root || CheckNode(*m_scene.root, 1);
}

// The texture table is a run of offset slots written first; each slot is linked as its record
// (name offset, flag byte, then the string) is appended.
void CWriter::WriteTextures(size_t countField, size_t tableField)
{
    const auto& textures = m_scene.textures;
    // The count goes into the fixed header bytes that Write reserved, even when it is zero.
    m_out.PutAt(countField, uint32_t(textures.size()));
    if (textures.empty())
        return;
    m_out.Link(tableField, m_out.Pos());
    std::vector<size_t> slots;
    for (size_t i = 0; i < textures.size(); ++i)
        slots.push_back(m_out.Slot());
    for (size_t i = 0; i < textures.size(); ++i) {
        m_out.Link(slots[i], m_out.Pos());
        const size_t name = m_out.Slot();
        m_out.Put<uint8_t>(textures[i].cube ? TextureRec::kCubeFlag : 0);
        m_out.String(name, textures[i].fileName);
    }
}

void CWriter::WriteMaterials(size_t countField, size_t tableField)
{
    const auto& materials = m_scene.materials;
    m_out.PutAt(countField, uint32_t(materials.size()));
    if (materials.empty())
        return;
    m_out.Link(tableField, m_out.Pos());
    std::vector<size_t> slots;
    for (size_t i = 0; i < materials.size(); ++i)
        slots.push_back(m_out.Slot());
    for (size_t i = 0; i < materials.size(); ++i) {
        const SceneMaterialData& material = materials[i];
        m_out.Link(slots[i], m_out.Pos());
        // The material record is laid out as name offset, effect offset, texture count and
        // texture-index offset, followed by the two strings and the index array.
        const size_t name = m_out.Slot(), effect = m_out.Slot();
        m_out.Put<uint32_t>(uint32_t(material.textures.size()));
        const size_t textures = m_out.Slot();
        m_out.String(name, material.name);
        m_out.String(effect, material.effectFile);
        if (!material.textures.empty()) {
            m_out.Link(textures, m_out.Pos());
            m_out.Bytes(material.textures.data(), material.textures.size() * 4);
        }
    }
}

void CWriter::WriteMeshes(size_t tableField)
{
    const auto& meshes = m_scene.meshes;
    if (meshes.empty())
        return;
    m_out.Link(tableField, m_out.Pos());
    std::vector<size_t> slots;
    for (size_t i = 0; i < meshes.size(); ++i)
        slots.push_back(m_out.Slot());
    for (size_t i = 0; i < meshes.size(); ++i) {
        const SceneMeshData& mesh = meshes[i];
        m_out.Link(slots[i], m_out.Pos());
        // The mesh record begins with a zero word, followed by flags, index count and offset,
        // vertex count and offset, and material index.
        m_out.Put<uint32_t>(0);
        m_out.Put<uint32_t>(mesh.vertexFlags);
        m_out.Put<uint32_t>(uint32_t(mesh.indices.size()));
        const size_t indices = m_out.Slot();
        m_out.Put<uint32_t>(mesh.VertexCount());
        const size_t vertices = m_out.Slot();
        m_out.Put<uint32_t>(mesh.material);
        if (!mesh.indices.empty()) {
            m_out.Link(indices, m_out.Pos());
            // This uses the same threshold as SceneMesh::Has32BitIndices, so the writer and the
            // reader agree on the index width.
            if (mesh.VertexCount() >= kIndex32VertexCount)
                m_out.Bytes(mesh.indices.data(), mesh.indices.size() * 4);
            else
                for (uint32_t index : mesh.indices)
                    m_out.Put<uint16_t>(uint16_t(index));
        }
        if (!mesh.vertices.empty()) {
            m_out.Link(vertices, m_out.Pos());
            m_out.Bytes(mesh.vertices.data(), mesh.vertices.size());
        }
    }
}

void CWriter::WriteTrack(size_t field, const SceneTrackData& track)
{
    m_out.Link(field, m_out.Pos());
    m_out.Put<uint32_t>(uint32_t(track.times.size()));
    // Both slots come before the data; an empty times or values vector leaves its slot zero.
    const size_t times = m_out.Slot(), values = m_out.Slot();
    m_out.Floats(times, track.times);
    m_out.Floats(values, track.values);
}

size_t CWriter::WriteNode(const SceneNodeData& node)
{
    // The node record's fixed part is a type byte, offsets for the name and three tracks, a zero
    // word, a child count and a child-table offset, then the type's own fields.
    const size_t at = m_out.Pos();
    m_out.Put<uint8_t>(node.type);
    const size_t name = m_out.Slot(), position = m_out.Slot(), rotation = m_out.Slot(), scale = m_out.Slot();
    m_out.Put<uint32_t>(0);
    m_out.Put<uint32_t>(uint32_t(node.children.size()));
    const size_t children = m_out.Slot();
    // partA and partB hold the slot positions of the type-specific references; other types leave
    // them unused.
    size_t partA = 0, partB = 0;
    if (node.type == SCENE_NODE_CAMERA) {
        m_out.Put<float>(node.nearClip);
        m_out.Put<float>(node.farClip);
        partA = m_out.Slot();
    } else if (node.type == SCENE_NODE_MODEL) {
        m_out.Put<uint32_t>(uint32_t(node.meshes.size()));
        partA = m_out.Slot();
        partB = m_out.Slot();
    } else if (node.type == SCENE_NODE_SPLINES) {
        m_out.Put<uint32_t>(uint32_t(node.splines.size()));
        partA = m_out.Slot();
    }
    // Everything variable-length is appended after the fixed part, with each slot linked as its
    // data lands.
    m_out.String(name, node.name);
    if (node.position)
        WriteTrack(position, *node.position);
    if (node.rotation)
        WriteTrack(rotation, *node.rotation);
    if (node.scale)
        WriteTrack(scale, *node.scale);
    if (node.type == SCENE_NODE_CAMERA) {
        // The fov track is written unconditionally because Check required it to have keys.
        WriteTrack(partA, node.fov);
    } else if (node.type == SCENE_NODE_MODEL) {
        if (!node.meshes.empty()) {
            m_out.Link(partA, m_out.Pos());
            m_out.Bytes(node.meshes.data(), node.meshes.size() * 4);
        }
        if (node.transfer) {
            m_out.Link(partB, m_out.Pos());
            m_out.Put<uint8_t>(node.transfer->order);
            m_out.Put<uint8_t>(node.transfer->basisCount);
            m_out.Put<uint16_t>(0);
            // The transfer record is order and basis count as single bytes, two zero pad bytes,
            // the float count, and an offset to the floats.
            m_out.Put<uint32_t>(uint32_t(node.transfer->floats.size()));
            m_out.Floats(m_out.Slot(), node.transfer->floats);
        }
    } else if (node.type == SCENE_NODE_SPLINES && !node.splines.empty()) {
        m_out.Link(partA, m_out.Pos());
        std::vector<size_t> slots;
        for (size_t i = 0; i < node.splines.size(); ++i)
            slots.push_back(m_out.Slot());
        for (size_t i = 0; i < node.splines.size(); ++i) {
            m_out.Link(slots[i], m_out.Pos());
            m_out.Put<uint16_t>(node.splines[i].closed ? 1 : 0);
            m_out.Put<uint16_t>(uint16_t(node.splines[i].knots.size() / 3));
            m_out.Floats(m_out.Slot(), node.splines[i].knots);
        }
    }
    // The child table is written in full before any child, and each slot is linked to the position
    // WriteNode returns, so the tree is laid out depth-first.
    if (!node.children.empty()) {
        m_out.Link(children, m_out.Pos());
        std::vector<size_t> slots;
        for (size_t i = 0; i < node.children.size(); ++i)
            slots.push_back(m_out.Slot());
        for (size_t i = 0; i < node.children.size(); ++i)
            m_out.Link(slots[i], WriteNode(node.children[i]));
    }
    return at;
}

std::vector<uint8_t> CWriter::Write()
{
    // The header is signature, version, 11 zero bytes, then slots and zero words; WriteTextures
    // and WriteMaterials patch their counts at Header::kTextureCount and Header::kMaterialCount.
    m_out.Put<uint32_t>(kSceneSignature);
    m_out.Put<uint32_t>(kSceneVersion);
    for (int i = 0; i < 11; ++i)
        m_out.Put<uint8_t>(0);
    const size_t meshTable = m_out.Slot();
    m_out.Put<uint32_t>(0);
    const size_t textureTable = m_out.Slot();
    m_out.Put<uint32_t>(0);
    const size_t materialTable = m_out.Slot();
    const size_t root = m_out.Slot();
    // Every header slot exists before any table is appended, since PutAt and Link only overwrite
    // bytes that are already present.
    WriteTextures(Header::kTextureCount, textureTable);
    WriteMaterials(Header::kMaterialCount, materialTable);
    WriteMeshes(meshTable);
    if (m_scene.root)
        m_out.Link(root, WriteNode(*m_scene.root));
    return std::move(m_out.Image());
}

} // namespace

uint32_t SceneMeshData::VertexCount() const
{
    const unsigned stride = SceneVertexStride(vertexFlags);
    // A stride of 0 gives zero vertices rather than a division by zero.
    return stride ? uint32_t(vertices.size() / stride) : 0;
}

bool SceneWrite(const SceneData& scene, std::vector<uint8_t>& image, std::string* error)
{
    CWriter writer(scene, error);
    // Check runs before anything is written, so a rejected scene produces no bytes and leaves
    // image unchanged.
    if (!writer.Check())
        return false;
    std::vector<uint8_t> written = writer.Write();
    // Link truncates offsets to int32_t, so a larger image is discarded and image keeps its
    // previous contents.
    if (written.size() > size_t(INT32_MAX)) {
        if (error)
            *error = "the scene does not fit in 2 GiB (offsets are 32-bit)";
        return false;
    }
    image = std::move(written);
    return true;
}

} // namespace NScene
