// The check of a scene image before anything reads it in place: every
// reference is resolved by position and proven to fit, with 64-bit arithmetic
// so that no count or offset can wrap round. The first fault found is reported.
#include <cmath>
#include <cstdarg>
#include <unordered_set>
#include <vector>

#include "Log/Log.h"
#include "Scene/SceneImage.h"

namespace NScene {

namespace {

// Walks a scene image once, resolving each self-relative offset and proving that what it points to
// lies wholly inside the bytes. Each helper returns false on the first fault, after Fail has
// recorded why, so checks chain with && and stop there. Nodes are walked with an explicit stack,
// each mesh index is checked once however many models name it, and the highest mesh index sets
// meshCount, which UnreferencedMeshes uses to check the rest of the mesh table.
class CChecker {
public:
    CChecker(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    SceneCheckResult Run();

private:
    bool Fail(const char* format, ...);
    // Reads a little-endian 32-bit value. Callers must already have proven that at + 4 lies inside
    // the image.
    uint32_t U32(size_t at) const { return ReadLe<uint32_t>(m_bytes + at); }
    // Written as length <= size - at, tested only after at <= size, so no sum can overflow. For
    // example, at 90 with length 20 in a 100-byte image fails because 20 > 10.
    bool Fits(uint64_t at, uint64_t length) const { return at <= m_size && length <= m_size - at; }
    // Resolves the offset field at `field` (inside the image) to a position
    // with `length` bytes behind it. Absent (0) is allowed when `optional`.
    bool Follow(size_t field, uint64_t length, bool optional, size_t& target, const char* what);
    bool String(size_t field, const char* what);
    // An array of `count` elements of `size` bytes; absent is allowed when count is 0.
    bool Array(size_t field, uint64_t count, uint64_t size, size_t& target, const char* what);

    bool Header();
    bool Textures();
    bool Materials();
    bool Nodes();
    bool Node(size_t at, unsigned depth, std::vector<std::pair<size_t, unsigned>>& pending);
    bool Track(size_t field, unsigned valueSize, bool required, const char* what);
    bool Keys(size_t times, size_t values, uint32_t keys, unsigned components, const char* what);
    bool Camera(size_t at);
    bool Model(size_t at);
    bool Mesh(uint32_t index);
    bool Splines(size_t at);
    bool UnreferencedMeshes();

    const uint8_t* m_bytes;
    size_t m_size;
    // The status, reason and counts that Run returns. Fail overwrites the status and reason.
    SceneCheckResult m_result;
    // A node position that turns up twice means a cycle or a shared branch.
    std::unordered_set<size_t> m_nodes;    // node records seen
    // Lets a mesh named by many models be validated only once.
    std::unordered_set<uint32_t> m_meshes; // mesh indices checked
};

// Always returns false, so callers can write return Fail(...). The reason is formatted from
// printf-style arguments.
bool CChecker::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_result.status = ESceneCheck::Damaged;
    m_result.reason = LogFormatV(format, args);
    va_end(args);
    return false;
}

bool CChecker::Follow(size_t field, uint64_t length, bool optional, size_t& target, const char* what)
{
    // Offsets are signed and counted from the field's own position. For example, a field at byte
    // 100 holding -40 points at byte 60.
    const int32_t offset = ReadLe<int32_t>(m_bytes + field);
    if (offset == 0) {
        target = 0;
        return optional || Fail("%s is missing", what);
    }
    // Computed in 64 bits, so a large negative offset gives a negative position instead of
    // wrapping round to a huge size_t.
    const int64_t at = int64_t(field) + offset;
    if (at < 0 || !Fits(uint64_t(at), length))
        return Fail("%s (offset %d at byte %zu) lies outside the file", what, offset, field);
    target = size_t(at);
    return true;
}

bool CChecker::String(size_t field, const char* what)
{
    size_t at = 0;
    if (!Follow(field, 1, true, at, what))
        return false;
    // Follow proved at < size. A terminating zero must lie between at and the end, or reading the
    // name in place would run off the image.
    if (at && !std::memchr(m_bytes + at, 0, m_size - at))
        return Fail("%s at byte %zu runs past the end of the file", what, at);
    return true;
}

bool CChecker::Array(size_t field, uint64_t count, uint64_t size, size_t& target, const char* what)
{
    // count is below 2^32 and element sizes are small, so the 64-bit product cannot overflow. A
    // zero count allows an absent array; a present one must still point inside the image.
    return Follow(field, count * size, count == 0, target, what);
}

bool CChecker::Header()
{
    // Fields are checked in the order they lie, so each read is proven in bounds first: 4 bytes
    // for the signature, 8 for the version, then the full header before any other header field is
    // read.
    if (m_size < 4 || U32(Header::kSignature) != kSceneSignature) {
        // Signature and version failures set only the status and leave no reason text.
        m_result.status = ESceneCheck::BadSignature;
        return false;
    }
    if (m_size < 8)
        return Fail("the file ends inside its header");
    m_result.version = U32(Header::kVersion);
    if (m_result.version != kSceneVersion) {
        m_result.status = ESceneCheck::BadVersion;
        return false;
    }
    if (m_size < kSceneHeaderSize)
        return Fail("the file ends inside its header");
    return true;
}

bool CChecker::Textures()
{
    const uint32_t count = U32(Header::kTextureCount);
    size_t table = 0;
    // Each table entry is a 4-byte offset field leading to a texture record.
    if (!Array(Header::kTextureTable, count, 4, table, "the texture table"))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t record = 0;
        if (!Follow(table + 4 * size_t(i), TextureRec::kSize, false, record, "a texture record") ||
            !String(record + TextureRec::kName, "a texture file name"))
            return false;
    }
    return true;
}

bool CChecker::Materials()
{
    const uint32_t count = U32(Header::kMaterialCount);
    // Material texture indices are checked against this count, so later lookups by index stay
    // inside the texture table.
    const uint32_t textures = U32(Header::kTextureCount);
    size_t table = 0;
    if (!Array(Header::kMaterialTable, count, 4, table, "the material table"))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t record = 0, indices = 0;
        if (!Follow(table + 4 * size_t(i), MaterialRec::kSize, false, record, "a material record") ||
            !String(record + MaterialRec::kName, "a material name") ||
            !String(record + MaterialRec::kEffect, "a material's effect file name") ||
            !Array(record + MaterialRec::kTextures, U32(record + MaterialRec::kTextureCount), 4, indices,
                   "a material's texture indices"))
            return false;
        // The indices array was proven just above to hold TextureCount entries, so each read here
        // is in bounds.
        for (uint32_t t = 0; t < U32(record + MaterialRec::kTextureCount); ++t)
            if (U32(indices + 4 * size_t(t)) >= textures)
                return Fail("material %u names texture %u of %u", i, U32(indices + 4 * size_t(t)), textures);
    }
    return true;
}

bool CChecker::Track(size_t field, unsigned valueSize, bool required, const char* what)
{
    size_t track = 0, times = 0, values = 0;
    // An optional track may be absent, in which case nothing more is checked.
    if (!Follow(field, TrackRec::kSize, !required, track, what))
        return false;
    if (!track)
        return true;
    const uint32_t keys = U32(track + TrackRec::kKeyCount);
    // A required track must be present and must have at least one key.
    if (required && keys == 0)
        return Fail("%s has no key", what);
    if (!Array(track + TrackRec::kTimes, keys, 4, times, "a track's key times") ||
        !Array(track + TrackRec::kValues, keys, valueSize, values, "a track's key values"))
        return false;
    // The value size is in bytes and each component is a 4-byte float, so a value size of 12 gives
    // three components per key.
    return Keys(times, values, keys, valueSize / 4, what);
}

// Sampling searches the key times and interpolates the values: times must be
// finite and ascending (equal neighbours allowed), values finite.
bool CChecker::Keys(size_t times, size_t values, uint32_t keys, unsigned components, const char* what)
{
    for (uint32_t k = 0; k < keys; ++k) {
        const float time = ReadLe<float>(m_bytes + times + 4 * size_t(k));
        if (!std::isfinite(time))
            return Fail("%s has a key time that is not a finite number (key %u)", what, k);
        // Equal neighbouring times pass; only a strictly smaller time counts as out of order.
        if (k > 0 && time < ReadLe<float>(m_bytes + times + 4 * size_t(k - 1)))
            return Fail("%s has key times out of order (key %u comes before key %u)", what, k, k - 1);
        for (unsigned c = 0; c < components; ++c)
            if (!std::isfinite(ReadLe<float>(m_bytes + values + 4 * (size_t(k) * components + c))))
                return Fail("%s has a value that is not a finite number (key %u)", what, k);
    }
    return true;
}

bool CChecker::Mesh(uint32_t index)
{
    // A repeated index returns at once as already checked. Only the first visit does the full
    // check.
    if (!m_meshes.insert(index).second)
        return true;
    size_t table = 0, record = 0, indices = 0, vertices = 0;
    // Demanding 4 * (index + 1) bytes proves the table reaches this slot. For example, index 9
    // needs 40 bytes from the table's start.
    if (!Follow(Header::kMeshTable, 4 * (uint64_t(index) + 1), false, table, "the mesh table") ||
        !Follow(table + 4 * size_t(index), MeshRec::kSize, false, record, "a mesh record"))
        return false;
    const uint32_t indexCount = U32(record + MeshRec::kIndexCount);
    const uint32_t vertexCount = U32(record + MeshRec::kVertexCount);
    // Index width follows the vertex count: meshes with at least kIndex32VertexCount vertices
    // store 32-bit indices, others 16-bit.
    const unsigned indexSize = vertexCount >= kIndex32VertexCount ? 4 : 2;
    // Vertices of no bytes would let a tiny file claim billions of them.
    if (vertexCount > 0 && SceneVertexStride(U32(record + MeshRec::kFlags)) == 0)
        return Fail("mesh %u has %u vertices but its flags give them no elements", index, vertexCount);
    if (!Array(record + MeshRec::kIndices, indexCount, indexSize, indices, "a mesh's index data") ||
        !Array(record + MeshRec::kVertices, vertexCount, SceneVertexStride(U32(record + MeshRec::kFlags)), vertices,
               "a mesh's vertex data"))
        return false;
    // An index past the vertices would make the device read outside its buffer.
    for (uint32_t i = 0; i < indexCount; ++i) {
        const uint8_t* at = m_bytes + indices + size_t(i) * indexSize;
        const uint32_t value = indexSize == 4 ? ReadLe<uint32_t>(at) : ReadLe<uint16_t>(at);
        if (value >= vertexCount)
            return Fail("mesh %u has index %u but %u vertices", index, value, vertexCount);
    }
    // Meshes name their material by index, bounded by the header's material count.
    if (U32(record + MeshRec::kMaterial) >= U32(Header::kMaterialCount))
        return Fail("mesh %u names material %u of %u", index, U32(record + MeshRec::kMaterial),
                    U32(Header::kMaterialCount));
    // meshCount ends as one more than the highest mesh index seen. For example, indices 2 and 7
    // give 8.
    if (index >= m_result.meshCount)
        m_result.meshCount = index + 1;
    return true;
}

bool CChecker::Camera(size_t at)
{
    // Type-specific records are larger than the base record that Follow proved for the node, so
    // their full size is checked here.
    if (!Fits(at, NodeRec::kCameraSize))
        return Fail("a camera record at byte %zu runs past the end of the file", at);
    // A camera without a field-of-view track with keys makes the image damaged.
    return Track(at + NodeRec::kFov, kScalarValueSize, true, "a camera's field-of-view track");
}

bool CChecker::Model(size_t at)
{
    if (!Fits(at, NodeRec::kModelSize))
        return Fail("a model record at byte %zu runs past the end of the file", at);
    const uint32_t meshes = U32(at + NodeRec::kMeshCount);
    size_t indices = 0, transfer = 0, floats = 0;
    if (!Array(at + NodeRec::kMeshes, meshes, 4, indices, "a model's mesh indices"))
        return false;
    for (uint32_t i = 0; i < meshes; ++i)
        if (!Mesh(U32(indices + 4 * size_t(i))))
            return false;
    // Transfer data is optional; when it is absent the model is done.
    if (!Follow(at + NodeRec::kTransfer, TransferRec::kSize, true, transfer, "a transfer record"))
        return false;
    if (!transfer)
        return true;
    const unsigned order = m_bytes[transfer + TransferRec::kOrder];
    const unsigned basis = m_bytes[transfer + TransferRec::kBasisCount];
    const uint32_t count = U32(transfer + TransferRec::kFloatCount);
    // Bounding order and basis first keeps the product below small. Each of the 1 + basis sets
    // needs 3 times order squared floats; for example, order 3 with 2 basis vectors needs 3 * 3 *
    // 9 = 81.
    if (order > kMaxTransferOrder || basis > kMaxTransferBasis)
        return Fail("a transfer record has order %u and %u basis vectors (at most %u and %u)", order, basis,
                    kMaxTransferOrder, kMaxTransferBasis);
    if (count < (1 + basis) * 3 * order * order)
        return Fail("a transfer record holds %u floats, fewer than its %u", count, (1 + basis) * 3 * order * order);
    return Array(transfer + TransferRec::kFloats, count, 4, floats, "a transfer record's floats");
}

bool CChecker::Splines(size_t at)
{
    if (!Fits(at, NodeRec::kSplinesSize))
        return Fail("a splines record at byte %zu runs past the end of the file", at);
    const uint32_t count = U32(at + NodeRec::kSplineCount);
    size_t table = 0;
    if (!Array(at + NodeRec::kSplines, count, 4, table, "a node's splines"))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        size_t spline = 0, knots = 0;
        // Knot counts are 16-bit and each knot takes 12 bytes.
        if (!Follow(table + 4 * size_t(i), SplineRec::kSize, false, spline, "a spline record") ||
            !Array(spline + SplineRec::kKnots, ReadLe<uint16_t>(m_bytes + spline + SplineRec::kKnotCount), 12, knots,
                   "a spline's knots"))
            return false;
    }
    return true;
}

bool CChecker::Node(size_t at, unsigned depth, std::vector<std::pair<size_t, unsigned>>& pending)
{
    // A revisited node fails before its children are queued again, so the walk ends even on a
    // cyclic file.
    if (!m_nodes.insert(at).second)
        return Fail("the node record at byte %zu is reached twice (the node tree has a cycle or a shared branch)", at);
    // The root starts at depth 1, and each child is one level deeper than its parent.
    if (depth > kMaxNodeDepth)
        return Fail("the node tree is deeper than %u levels", kMaxNodeDepth);
    // The type byte lies inside the base record that the parent's Follow proved.
    const unsigned type = m_bytes[at + NodeRec::kType];
    if (type >= kSceneNodeTypeCount)
        return Fail("a node at byte %zu has the unknown type %u", at, type);
    if (!String(at + NodeRec::kName, "a node name") ||
        !Track(at + NodeRec::kPosition, kPositionValueSize, false, "a position track") ||
        !Track(at + NodeRec::kRotation, kRotationValueSize, false, "a rotation track") ||
        !Track(at + NodeRec::kScale, kScalarValueSize, false, "a scale track"))
        return false;
    const uint32_t children = U32(at + NodeRec::kChildCount);
    size_t table = 0;
    if (!Array(at + NodeRec::kChildren, children, 4, table, "a node's children"))
        return false;
    // Children are pushed last to first, so the stack pops them in child order, giving a
    // depth-first walk in file order. Their offsets are resolved now; their contents are checked
    // when popped.
    for (uint32_t i = children; i-- > 0;) {
        size_t child = 0;
        if (!Follow(table + 4 * size_t(i), NodeRec::kSize, false, child, "a child node record"))
            return false;
        pending.emplace_back(child, depth + 1);
    }
    // Camera, model and splines records carry extra data and get further checks; other types are
    // done.
    if (type == SCENE_NODE_CAMERA)
        return Camera(at);
    if (type == SCENE_NODE_MODEL)
        return Model(at);
    if (type == SCENE_NODE_SPLINES)
        return Splines(at);
    return true;
}

bool CChecker::Nodes()
{
    size_t root = 0;
    if (!Follow(Header::kRoot, NodeRec::kSize, true, root, "the root node record"))
        return false;
    if (!root)
        return true;
    // An explicit stack: a hostile file must not exhaust the call stack here.
    std::vector<std::pair<size_t, unsigned>> pending = {{root, 1}};
    while (!pending.empty()) {
        // The pair is copied before pop_back, because Node pushes onto the same vector while it
        // runs.
        const auto [at, depth] = pending.back();
        pending.pop_back();
        if (!Node(at, depth, pending))
            return false;
    }
    // Taken from the set of visited positions, so each record counts once.
    m_result.nodeCount = uint32_t(m_nodes.size());
    return true;
}

// Slots below the highest referenced mesh that no model names are still
// reachable through the image's mesh table: they must be empty or valid too.
bool CChecker::UnreferencedMeshes()
{
    if (m_result.meshCount == 0)
        return true;
    size_t table = 0;
    // Mesh already proved 4 * (index + 1) bytes of this table for the highest index, which is
    // exactly 4 * meshCount, so this Follow cannot fail here.
    Follow(Header::kMeshTable, 4 * uint64_t(m_result.meshCount), false, table, "the mesh table");
    // Zero slots are empty and skipped. Indices already checked return at once from Mesh.
    for (uint32_t i = 0; i < m_result.meshCount; ++i)
        if (ReadLe<int32_t>(m_bytes + table + 4 * size_t(i)) != 0 && !Mesh(i))
            return false;
    return true;
}

SceneCheckResult CChecker::Run()
{
    // Each stage relies on the ones before it: header fields are read only after Header proved
    // them, and UnreferencedMeshes needs the meshCount gathered by Nodes. Its return value can be
    // ignored because Fail has already written any damage into the result.
    if (Header() && Textures() && Materials() && Nodes())
        UnreferencedMeshes();
    return m_result;
}

} // namespace

SceneCheckResult SceneCheckImage(const uint8_t* bytes, size_t size)
{
    // One checker per call; its sets of seen nodes and meshes last only for this check.
    return CChecker(bytes, size).Run();
}

} // namespace NScene
