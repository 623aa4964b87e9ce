// glTF 2.0 animation samplers, cameras and node matching for the importer.
#include "SceneGltf.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "Rtl/File.h"

namespace SceneImport {

namespace {

using nlohmann::json;

// Stores the message when the caller asked for one and returns false, so a failing check can be
// written as `return Fail(error, ...)`.
bool Fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    IFile::ReadWholeFile(path.string(), bytes);  // empty when unreadable: the callers say so
    return bytes;
}

// Decodes both the standard and the URL-safe base64 alphabets. Each character adds six bits, and
// whenever eight or more bits are pending, the top eight of them become a byte. Four characters
// give 24 bits and three bytes. Two characters give 12 bits, one byte and four leftover bits that
// are dropped. Decoding stops at the first '=', and any other character outside the alphabets
// fails.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+' || c == '-') v = 62;
        else if (c == '/' || c == '_') v = 63;
        else if (c == '=') break;
        else return false;
        // Older bits shift out of the 32-bit accumulator. That does no harm, because at most 13
        // bits are ever pending (7 left over plus 6 new).
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Takes the eight bits just above the `count` bits still pending; the uint8_t cast
            // drops everything higher.
            out.push_back(uint8_t(bits >> count));
        }
    }
    return true;
}

// Where an accessor's elements lie, checked against its buffer view and buffer.
struct SAccessorLayout {
    unsigned components = 0;
    int type = 0;
    // `element` is the bytes of one element (components times component size), `stride` the
    // distance between elements, and `start` the byte offset of the first element in the buffer.
    size_t size = 0, count = 0, element = 0, stride = 0, start = 0;
    const std::vector<uint8_t>* buffer = nullptr;  // null: no buffer view (zeros)
};

// An accessor without data may not ask for more zeros than this: readers
// allocate its elements before they look at them.
constexpr size_t kMaxZeroElements = size_t(1) << 24;

// Load must succeed before Layout or Floats are called. It fills the JSON document and one byte
// vector per entry of "buffers", in the same order, so a buffer view's "buffer" index selects from
// m_buffers directly.
class CGltfReader {
public:
    bool Load(const std::string& path, std::string* error);
    bool Layout(size_t index, SAccessorLayout& out, std::string* error) const;
    bool Floats(int accessor, unsigned wantComponents, std::vector<float>& out, std::string* error) const;
    const json& Doc() const { return m_doc; }

private:
    json m_doc;
    std::vector<std::vector<uint8_t>> m_buffers;
};

// A file of at least 12 bytes that starts with the 4-byte "glTF" magic is walked as .glb chunks;
// anything else is taken whole as JSON text. A missing or unreadable file gives empty bytes, so it
// fails at parsing.
bool CGltfReader::Load(const std::string& path, std::string* error)
{
    const std::vector<uint8_t> file = ReadBytes(path);
    std::vector<uint8_t> bin;
    std::string text;
    if (file.size() >= 12 && std::memcmp(file.data(), "glTF", 4) == 0) {
        size_t at = 12;
        bool first = true;
        // Each chunk is an 8-byte header (length, then type, read in host byte order) followed by
        // `length` bytes. The walk stops when fewer than 8 bytes remain.
        while (at + 8 <= file.size()) {
            uint32_t length, type;
            std::memcpy(&length, &file[at], 4);
            std::memcpy(&type, &file[at + 4], 4);
            // Compared as length against the bytes remaining, rather than at + 8 + length against
            // the size, so a huge length cannot wrap the sum.
            if (length > file.size() - at - 8)
                return Fail(error, "a chunk of the .glb file runs past its end");
            // Only the very first chunk may supply the JSON text, and only the first chunk of the
            // other accepted type is kept as the binary buffer. Chunks of any other type are
            // stepped over.
            if (first && type == 0x4E4F534A)
                text.assign(reinterpret_cast<const char*>(&file[at + 8]), length);
            else if (type == 0x004E4942 && bin.empty())
                bin.assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
            first = false;
            at += 8 + length;
        }
    } else {
        text.assign(file.begin(), file.end());
    }
    // Parsing without exceptions returns a discarded value on bad JSON, which is checked next.
    m_doc = json::parse(text, nullptr, false);
    if (m_doc.is_discarded() || !m_doc.is_object())
        return Fail(error, "the glTF JSON does not parse");
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    // An entry without a "uri" takes the .glb binary chunk, which is empty for a .gltf file. A
    // data: URI is decoded from the text after its first comma. Any other URI is a file relative
    // to the model's directory.
    for (const json& buffer : m_doc.value("buffers", json::array())) {
        std::vector<uint8_t> bytes;
        const std::string uri = buffer.value("uri", "");
        if (uri.empty()) {
            bytes = bin;
        } else if (uri.rfind("data:", 0) == 0) {
            const size_t comma = uri.find(',');
            if (comma == std::string::npos || !DecodeBase64(uri.substr(comma + 1), bytes))
                return Fail(error, "a glTF buffer's data URI is not base64");
        } else {
            bytes = ReadBytes(dir / uri);
        }
        // A buffer shorter than it claims fails here, so Layout can check views against the bytes
        // actually held. A longer buffer is kept as it is.
        if (bytes.size() < buffer.value("byteLength", size_t(0)))
            return Fail(error, "a glTF buffer is shorter than its byteLength");
        m_buffers.push_back(std::move(bytes));
    }
    return true;
}

// Returns 0 for anything that is not a scalar or vector type, and callers treat 0 as unknown.
unsigned ComponentsOf(const std::string& type)
{
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0;
}

// One component as a float: floats as they are, normalised integers mapped as glTF says.
float Component(const uint8_t* at, int type)
{
    switch (type) {
    case 5126: { float v; std::memcpy(&v, at, 4); return v; }
    // The signed cases clamp at -1 because the most negative stored value divided by the positive
    // maximum falls slightly below it, e.g. -128 / 127.
    case 5120: return std::max(float(int8_t(*at)) / 127.0f, -1.0f);
    case 5121: return float(*at) / 255.0f;
    case 5122: { int16_t v; std::memcpy(&v, at, 2); return std::max(float(v) / 32767.0f, -1.0f); }
    case 5123: { uint16_t v; std::memcpy(&v, at, 2); return float(v) / 65535.0f; }
    // Unlisted types read as 0. Floats refuses the one type that ComponentBytes sizes but this
    // switch does not convert.
    default: return 0;
    }
}

// Bytes per component of a componentType; 0 for an unknown one.
size_t ComponentBytes(int type)
{
    switch (type) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    case 5125: case 5126: return 4;
    default: return 0;
    }
}

// Counts matrix types by their total components, so CheckGltfAccessors can size every accessor and
// not only the ones animation reads.
unsigned AllComponentsOf(const std::string& type)
{
    if (type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return ComponentsOf(type);
}

// Fills `out` for accessor `index` and checks it: a known type and componentType, an unsigned
// count of at least one, and either no buffer view (zeros, with a capped count) or every element
// inside both its view and its buffer.
bool CGltfReader::Layout(size_t index, SAccessorLayout& out, std::string* error) const
{
    const json& accessors = m_doc.value("accessors", json::array());
    if (index >= accessors.size())
        return Fail(error, "a glTF object names a missing accessor");
    const json& accessor = accessors[index];
    const std::string name = "accessor " + std::to_string(index);
    out.components = AllComponentsOf(accessor.value("type", ""));
    out.type = accessor.value("componentType", 0);
    out.size = ComponentBytes(out.type);
    if (out.components == 0 || out.size == 0)
        return Fail(error, name + " has an unknown type or componentType");
    // A count that is missing, negative or not an integer is rejected before it is read as size_t.
    if (!accessor.value("count", json()).is_number_unsigned() || accessor.value("count", size_t(0)) == 0)
        return Fail(error, name + " has no elements (its count must be 1 or more)");
    out.count = accessor.value("count", size_t(0));
    out.element = out.components * out.size;
    // Reset because CheckGltfAccessors reuses one layout object for every accessor.
    out.buffer = nullptr;
    if (!accessor.contains("bufferView")) {
        // All zeros (or sparse values over zeros): as large as the file could have filled.
        if (out.count > kMaxZeroElements)
            return Fail(error, name + " has no data and more than " + std::to_string(kMaxZeroElements) + " elements");
        return true;
    }
    const json& views = m_doc.value("bufferViews", json::array());
    const size_t viewIndex = accessor.value("bufferView", size_t(0));
    if (viewIndex >= views.size())
        return Fail(error, name + " names a missing buffer view");
    const json& view = views[viewIndex];
    const size_t bufferIndex = view.value("buffer", size_t(0));
    if (bufferIndex >= m_buffers.size())
        return Fail(error, "a buffer view names a missing buffer");
    out.buffer = &m_buffers[bufferIndex];
    // A zero or absent byteStride means the elements are tightly packed.
    out.stride = view.value("byteStride", size_t(0)) ? view.value("byteStride", size_t(0)) : out.element;
    out.start = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
    const size_t viewEnd = view.value("byteOffset", size_t(0)) + view.value("byteLength", size_t(0));
    // The tests run in an order that avoids unsigned wrap. The start must lie within the view
    // before viewEnd - start is taken, and count - 1 is compared with the number of whole strides
    // that fit before it is multiplied. Example: start 0, view length 48, stride 12, element 12
    // and count 4 give 3 ≤ 4 and 3 * 12 + 12 = 48 ≤ 48, so the accessor passes. With count 5, 4 *
    // 12 + 12 = 60 fails.
    if (viewEnd > out.buffer->size() || out.start > viewEnd || (out.count - 1) > (viewEnd - out.start) / out.stride ||
        (out.count - 1) * out.stride + out.element > viewEnd - out.start)
        return Fail(error, name + " reads past its buffer view");
    return true;
}

// Reads the accessor as floats, `want` per element, converting every component. An accessor with
// no buffer view yields all zeros.
bool CGltfReader::Floats(int index, unsigned want, std::vector<float>& out, std::string* error) const
{
    SAccessorLayout layout;
    // A sampler missing "input" or "output" arrives here as -1.
    if (index < 0)
        return Fail(error, "an animation names a missing accessor");
    if (!Layout(size_t(index), layout, error))
        return false;
    const json& accessor = m_doc["accessors"][size_t(index)];
    // Sparse values are not applied, so sparse accessors are refused rather than read as their
    // base values.
    if (layout.components != want || layout.type == 5125 || accessor.contains("sparse"))
        return Fail(error, "an animation accessor has an unsupported type or layout");
    out.assign(layout.count * layout.components, 0.0f);
    if (!layout.buffer)
        return true;
    // Elements lie `stride` bytes apart, and the components within one element lie `size` bytes
    // apart.
    for (size_t i = 0; i < layout.count; ++i)
        for (unsigned c = 0; c < layout.components; ++c)
            out[i * layout.components + c] =
                Component(&(*layout.buffer)[layout.start + i * layout.stride + c * layout.size], layout.type);
    return true;
}

// Collects every translation, rotation or scale channel that targets a node, from every animation
// in file order, with its sampler's key times and values read as floats. A sampler index is looked
// up only within its own animation.
bool ReadChannels(const CGltfReader& reader, GltfFile& out, std::string* error)
{
    static const char* const kPaths[] = {"translation", "rotation", "scale"};
    for (const json& animation : reader.Doc().value("animations", json::array())) {
        const json& samplers = animation.value("samplers", json::array());
        for (const json& channel : animation.value("channels", json::array())) {
            const json& target = channel.value("target", json::object());
            const std::string path = target.value("path", "");
            int p = 0;
            // p ends as 0, 1 or 2 for a known path and 3 otherwise.
            while (p < 3 && path != kPaths[p])
                ++p;
            if (p == 3 || !target.contains("node"))
                continue;  // weights and pointers have no place in a scene file
            const size_t s = channel.value("sampler", size_t(0));
            if (s >= samplers.size())
                return Fail(error, "an animation channel names a missing sampler");
            GltfChannel result;
            result.node = target.value("node", -1);
            result.path = p;
            // A sampler that names no interpolation is read as LINEAR.
            result.interpolation = samplers[s].value("interpolation", "LINEAR");
            if (!reader.Floats(samplers[s].value("input", -1), 1, result.times, error) ||
                !reader.Floats(samplers[s].value("output", -1), p == 1 ? 4 : 3, result.values, error))
                return false;
            // Rotation keys have 4 components and the others 3, and CUBICSPLINE stores an
            // in-tangent, a value and an out-tangent per key. So 5 rotation keys with CUBICSPLINE
            // need 5 * 4 * 3 = 60 values.
            const size_t perKey = (p == 1 ? 4 : 3) * (result.interpolation == "CUBICSPLINE" ? 3 : 1);
            if (result.values.size() != result.times.size() * perKey)
                return Fail(error, "an animation sampler has " + std::to_string(result.times.size()) +
                                       " key times but a different number of values");
            out.channels.push_back(std::move(result));
        }
    }
    return true;
}

// Records a camera for each node whose "camera" index names one. The default of cameras.size()
// marks a node without a camera, so missing and out-of-range indices are both skipped. Absent
// fields fall back to a yfov of 0.8, a znear of 0.1 and a zfar of 0 (infinite).
void ReadCameras(const CGltfReader& reader, GltfFile& out)
{
    const json& cameras = reader.Doc().value("cameras", json::array());
    const json& nodes = reader.Doc().value("nodes", json::array());
    for (size_t n = 0; n < nodes.size(); ++n) {
        const size_t c = nodes[n].value("camera", cameras.size());
        if (c >= cameras.size())
            continue;
        GltfCamera camera;
        const json& perspective = cameras[c].value("perspective", json::object());
        camera.perspective = cameras[c].value("type", "") == "perspective";
        camera.yfov = perspective.value("yfov", 0.8f);
        camera.znear = perspective.value("znear", 0.1f);
        camera.zfar = perspective.value("zfar", 0.0f);
        out.nodeCameras[int(n)] = camera;
    }
}

// assimp builds its tree from the scene's root nodes in file order (under an
// extra root when there are several), children in file order.
void MatchNodes(const json& nodes, const aiNode* node, int index, GltfFile& out)
{
    // Pairs an assimp node with its glTF index, then its children by position. The node itself is
    // recorded even when its children cannot be matched.
    out.nodeIndex[node] = index;
    const json& children = nodes[size_t(index)].value("children", json::array());
    // Differing child counts mean assimp's tree does not mirror the file here, so the whole
    // subtree is left unmatched rather than paired by position.
    if (children.size() != node->mNumChildren)
        return;
    // An invalid child index skips just that child.
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (children[i].is_number_integer() && children[i].get<int>() >= 0 && size_t(children[i].get<int>()) < nodes.size())
            MatchNodes(nodes, node->mChildren[i], children[i].get<int>(), out);
}

// Uses the file's "scene", or scene 0 when none is given. With one root node, assimp's root is
// that node. Otherwise assimp's root's children are paired with the scene's roots by position, but
// only when their counts agree.
void MatchTree(const CGltfReader& reader, const aiNode* root, GltfFile& out)
{
    const json& doc = reader.Doc();
    const json& nodes = doc.value("nodes", json::array());
    const json& scenes = doc.value("scenes", json::array());
    const size_t sceneIndex = doc.value("scene", size_t(0));
    if (!root || sceneIndex >= scenes.size())
        return;
    const json& roots = scenes[sceneIndex].value("nodes", json::array());
    const auto valid = [&](const json& n) { return n.is_number_integer() && n.get<int>() >= 0 && size_t(n.get<int>()) < nodes.size(); };
    if (roots.size() == 1 && valid(roots[0])) {
        MatchNodes(nodes, root, roots[0].get<int>(), out);
    } else if (roots.size() == root->mNumChildren) {
        for (unsigned i = 0; i < root->mNumChildren; ++i)
            if (valid(roots[i]))
                MatchNodes(nodes, root->mChildren[i], roots[i].get<int>(), out);
    }
}

} // namespace

bool ReadGltf(const std::string& path, const aiNode* root, GltfFile& out, std::string* error)
{
    // nlohmann::json throws when a value has the wrong kind for get or value, so this entry point
    // turns that into an error message instead of letting it escape.
    try {
        CGltfReader reader;
        // A channel error stops the read. Cameras and node matching cannot fail, so they run only
        // after the channels have been read.
        if (!reader.Load(path, error) || !ReadChannels(reader, out, error))
            return false;
        ReadCameras(reader, out);
        MatchTree(reader, root, out);
        return true;
    } catch (const json::exception& problem) {
        return Fail(error, std::string("a glTF value has the wrong kind: ") + problem.what());
    }
}

bool CheckGltfAccessors(const std::string& path, std::string* error)
{
    try {
        CGltfReader reader;
        if (!reader.Load(path, error))
            return false;
        // One layout object is reused for every accessor; Layout resets its buffer pointer each
        // time.
        SAccessorLayout layout;
        for (size_t i = 0; i < reader.Doc().value("accessors", json::array()).size(); ++i)
            if (!reader.Layout(i, layout, error))
                return false;
        return true;
    } catch (const json::exception& problem) {
        return Fail(error, std::string("a glTF value has the wrong kind: ") + problem.what());
    }
}

} // namespace SceneImport
