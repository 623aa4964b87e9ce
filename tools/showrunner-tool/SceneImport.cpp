// The scene importer: assimp's scene turned into scene-file records. Meshes
// get the vertex elements their data has (plus the colour that carries the
// material's base colour), textures and effects are copied beside the output,
// nodes keep their tree and names with world-space tracks, line primitives
// become splines nodes.
#include "SceneImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Rtl/Str.h"
#include "Scene/SceneFile.h"
#include "SceneBake.h"
#include "SceneGltf.h"
#include "ScenePrt.h"

namespace fs = std::filesystem;

namespace SceneImport {

namespace {

using namespace NScene;

// Warnings go to stderr and never stop the import.
void Warn(const std::string& message)
{
    std::fprintf(stderr, "showrunner-tool: warning: %s\n", message.c_str());
}

// Truncates any existing file. The stream's state after the write reports a failure either to open
// the file or to write all the bytes.
bool WriteBytes(const fs::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

// fs::copy_file treats a copy onto the same file as an error, so an output that is already the
// source counts as done. Errors come back as false through the error_code.
bool CopyFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec))
        return true;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
}

// Replaces each '%' followed by two hex digits with the byte they give, e.g. "%41" becomes byte
// 0x41. A '%' without two hex digits after it is kept as it is.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uint8_t(text[i + 1])) &&
            std::isxdigit(uint8_t(text[i + 2]))) {
            out.push_back(char(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Each import runs once through Run, in this order: Load, ReadAnimation, Materials, Meshes, Node
// from the root, the optional PRT transfer and WriteFiles. Each step fills tables the next one
// reads. Materials provides colours and material indices for Meshes. Meshes provides mesh indices
// for Node, and ReadAnimation provides the animation and glTF cameras that Node uses.
class CImporter {
public:
    CImporter(const ImportOptions& options, std::string* error) : m_options(options), m_error(error) {}
    bool Run();

private:
    bool Fail(const std::string& message)
    {
        if (m_error)
            *m_error = message;
        return false;
    }
    bool Load();
    bool ReadAnimation();
    std::string UniqueName(const std::string& wanted, const std::string& source);
    bool Texture(const aiString& path, uint32_t& index);
    bool Materials();
    void Meshes();
    void Splines(const aiMesh& mesh, std::vector<SceneSplineData>& out);
    bool Node(const aiNode* node, SceneNodeData& out, unsigned depth);
    bool Camera(const aiNode* node, SceneNodeData& out);
    bool WriteFiles(const SceneData& scene);

    const ImportOptions& m_options;
    std::string* m_error;
    Assimp::Importer m_importer;
    const aiScene* m_scene = nullptr;
    fs::path m_modelDir, m_outDir;
    GltfFile m_gltf;
    bool m_isGltf = false;
    AnimationMap m_animation;
    SceneData m_data;
    std::vector<int> m_meshIndex;            // assimp mesh -> mesh table index (-1: not triangles)
    std::vector<std::array<float, 4>> m_baseColour;  // per assimp material
    std::vector<int> m_materialIndex;  // assimp material -> material table index (-1: no triangle mesh uses it)
    std::map<std::string, std::string> m_nameSource;  // written bare name -> source it came from
    std::map<std::string, uint32_t> m_textureIndex;   // source -> texture table index
    std::set<std::string> m_effectsUsed;
};

// The extension is compared case-folded. .gltf and .glb files get every accessor checked before
// assimp opens them.
bool CImporter::Load()
{
    const std::string extension = Str::FoldAscii(fs::path(m_options.model).extension().string());
    if (extension != ".gltf" && extension != ".glb" && extension != ".obj")
        return Fail("scene import: " + m_options.model + " is not a .gltf, .glb or .obj file");
    m_isGltf = extension != ".obj";
    if (!fs::exists(m_options.model))
        return Fail("scene import: cannot open " + m_options.model);
    if (std::string error; m_isGltf && !CheckGltfAccessors(m_options.model, &error))
        return Fail("scene import: " + m_options.model + ": " + error);
    // Triangulate together with SortByPType leaves each mesh with one primitive kind, so triangle
    // meshes and line meshes can be told apart by mPrimitiveTypes.
    m_scene = m_importer.ReadFile(m_options.model, aiProcess_Triangulate | aiProcess_SortByPType |
                                                       aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                                                       aiProcess_FlipUVs | aiProcess_ValidateDataStructure);
    if (!m_scene || !m_scene->mRootNode)
        return Fail("scene import: " + m_options.model + ": " + m_importer.GetErrorString());
    m_modelDir = fs::path(m_options.model).parent_path();
    // Textures and effects are written beside the output, and an output without a directory means
    // the current directory.
    m_outDir = fs::path(m_options.output).parent_path();
    if (m_outDir.empty())
        m_outDir = ".";
    return true;
}

// glTF animation read by ourselves (assimp keeps neither STEP nor cubic tangents).
bool CImporter::ReadAnimation()
{
    // OBJ files carry no animation to read. glTF channels are resampled into linear tracks per
    // assimp node and path, through the node matching that ReadGltf made.
    if (!m_isGltf)
        return true;
    std::string error;
    if (!ReadGltf(m_options.model, m_scene->mRootNode, m_gltf, &error))
        return Fail("scene import: " + m_options.model + ": " + error);
    // Inverts nodeIndex so each channel's glTF node index can find its assimp node.
    std::map<int, const aiNode*> byIndex;
    for (const auto& [node, index] : m_gltf.nodeIndex)
        byIndex[index] = node;
    for (const GltfChannel& channel : m_gltf.channels) {
        const auto node = byIndex.find(channel.node);
        if (node == byIndex.end()) {
            Warn("the animation of glTF node " + std::to_string(channel.node) + " has no matching node; skipped");
            continue;
        }
        // A node keeps at most one track per path: the first channel in file order wins, and later
        // ones only warn.
        auto& slot = m_animation[node->second].track[channel.path];
        if (slot) {
            Warn(std::string("node '") + node->second->mName.C_Str() +
                 "' is animated by several animations; the first is kept");
            continue;
        }
        // A channel without keys leaves the slot empty.
        if (!channel.times.empty())
            slot = ResampleChannel(channel);
    }
    return true;
}

// A bare file name beside the output that no other source has taken.
std::string CImporter::UniqueName(const std::string& wanted, const std::string& source)
{
    // Names that differ only in case count as the same name. A source gets back the name it
    // already holds. A name held by another source gets _2, _3 and so on before the extension,
    // e.g. wood.png, then wood_2.png.
    std::string name = wanted;
    for (int n = 2;; ++n) {
        const auto found = m_nameSource.find(Str::FoldAscii(name));
        if (found == m_nameSource.end() || found->second == source)
            break;
        const fs::path p(wanted);
        name = p.stem().string() + "_" + std::to_string(n) + p.extension().string();
    }
    m_nameSource[Str::FoldAscii(name)] = source;
    return name;
}

// Each source path becomes one texture-table entry, which later calls reuse. A skipped texture
// returns false without setting an error, while a write failure returns false with one; Materials
// tells the two apart by the error text.
bool CImporter::Texture(const aiString& path, uint32_t& index)
{
    const std::string source = path.C_Str();
    if (const auto found = m_textureIndex.find(source); found != m_textureIndex.end()) {
        index = found->second;
        return true;
    }
    std::string name;
    if (const aiTexture* embedded = m_scene->GetEmbeddedTexture(path.C_Str())) {
        // A height of 0 marks an embedded texture stored as a compressed file of mWidth bytes.
        // Other embedded textures hold raw texels and are skipped.
        if (embedded->mHeight != 0) {
            Warn("texture " + source + " is embedded as raw texels; not written");
            return false;
        }
        std::string hint = embedded->achFormatHint;
        // The format hint picks the extension: "jpeg" is shortened to "jpg", and an empty hint is
        // taken as png. The file is named after the output's stem and the number of textures so
        // far.
        hint = hint == "jpeg" ? "jpg" : hint.empty() ? "png" : hint;
        const std::string stem = fs::path(m_options.output).stem().string();
        name = UniqueName(stem + "_texture" + std::to_string(m_textureIndex.size()) + "." + hint, source);
        if (!WriteBytes(m_outDir / name, embedded->pcData, embedded->mWidth))
            return Fail("scene import: cannot write " + (m_outDir / name).string());
    } else {
        fs::path file = m_modelDir / source;
        // The percent-decoded form of the path is tried when the literal one does not exist.
        if (!fs::exists(file))
            file = m_modelDir / PercentDecoded(source);
        // The file's full path is the key for UniqueName, so the same file reached twice keeps one
        // name.
        name = UniqueName(std::string(Str::FileNamePart(file.string())), file.string());
        // A missing texture still gets its entry, so the material keeps its texture slot.
        if (!fs::exists(file))
            Warn("texture " + file.string() + " was not found; the scene names it all the same");
        else if (!CopyFile(file, m_outDir / name))
            return Fail("scene import: cannot write " + (m_outDir / name).string());
    }
    const std::string extension = Str::FoldAscii(fs::path(name).extension().string());
    if (extension != ".png" && extension != ".jpg" && extension != ".jpeg" && extension != ".dds" && extension != ".tga")
        Warn("texture " + name + " is not a .png, .jpg, .dds or .tga file; the player cannot read it");
    index = uint32_t(m_data.textures.size());
    m_data.textures.push_back({name, false});
    m_textureIndex[source] = index;
    return true;
}

// Only meshes with triangles are written as meshes, and only their materials.
bool HasTriangles(const aiMesh& mesh)
{
    return (mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) != 0;
}

// Fills m_baseColour and m_materialIndex for every assimp material, used or not. Records are
// written only for materials that triangle meshes use, so table indices are dense over those.
// Example: with materials 0 and 2 used, they get indices 0 and 1, and material 1 gets -1.
bool CImporter::Materials()
{
    const std::string customEffect =
        m_options.effect.empty() ? std::string() : std::string(Str::FileNamePart(m_options.effect));
    // Importers add a default material whether or not a mesh uses it; only
    // used ones are written, so no unused texture or effect is copied either.
    std::vector<bool> used(m_scene->mNumMaterials, false);
    for (unsigned m = 0; m < m_scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *m_scene->mMeshes[m];
        if (HasTriangles(mesh) && mesh.mMaterialIndex < used.size())
            used[mesh.mMaterialIndex] = true;
    }
    for (unsigned i = 0; i < m_scene->mNumMaterials; ++i) {
        const aiMaterial& material = *m_scene->mMaterials[i];
        aiColor4D colour(1, 1, 1, 1);
        // The base colour is preferred, the diffuse colour is used otherwise, and opaque white is
        // kept when neither exists.
        if (material.Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
            material.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        m_baseColour.push_back({colour.r, colour.g, colour.b, colour.a});
        m_materialIndex.push_back(used[i] ? int(m_data.materials.size()) : -1);
        if (!used[i])
            continue;
        SceneMaterialData record;
        aiString name;
        record.name = material.Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length ? name.C_Str()
                                                                                       : "material" + std::to_string(i);
        aiString path;
        uint32_t texture = 0;
        const bool hasDiffuse = material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
                                material.GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS;
        // A failed Texture call with a non-empty error is a write failure and ends the import.
        // ImportScene clears the error first, so an empty error means the texture was only
        // skipped.
        if (hasDiffuse && Texture(path, texture))
            record.textures.push_back(texture);
        else if (m_error && !m_error->empty())
            return false;
        // A normal map is added only when a custom effect is given.
        if (!customEffect.empty() && material.GetTexture(aiTextureType_NORMALS, 0, &path) == AI_SUCCESS &&
            Texture(path, texture))
            record.textures.push_back(texture);
        const bool prt = m_options.prtOrder != 0;
        // A custom effect is used for every material. Otherwise each material gets the textured or
        // the colour-only effect, in its PRT form when a PRT order is set.
        record.effectFile = !customEffect.empty() ? customEffect
                            : record.textures.empty() ? (prt ? kPrtColourEffectFile : kDefaultColourEffectFile)
                                                      : (prt ? kPrtEffectFile : kDefaultEffectFile);
        m_effectsUsed.insert(record.effectFile);
        m_data.materials.push_back(record);
    }
    return true;
}

// The floats are appended in host byte order.
void PutFloats(std::vector<uint8_t>& out, const float* values, size_t count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(values);
    out.insert(out.end(), bytes, bytes + count * 4);
}

void PutZUp(std::vector<uint8_t>& out, const aiVector3D& v)
{
    float p[3] = {v.x, v.y, v.z};
    ToZUp(p[0], p[1], p[2]);
    PutFloats(out, p, 3);
}

// Clamps to [0, 1] and rounds to the nearest of 256 levels: 0.5 gives 127.5, which lround makes
// 128.
uint8_t Channel(float value)
{
    return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// Writes one mesh record per triangle mesh, in assimp's order, and records its table index in
// m_meshIndex for Node. Materials must have run first, because each mesh reads its material's base
// colour and table index.
void CImporter::Meshes()
{
    m_meshIndex.assign(m_scene->mNumMeshes, -1);
    for (unsigned m = 0; m < m_scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *m_scene->mMeshes[m];
        if (!HasTriangles(mesh))
            continue;
        const std::array<float, 4>& base = m_baseColour[mesh.mMaterialIndex];
        const bool white = base[0] == 1 && base[1] == 1 && base[2] == 1 && base[3] == 1;
        // The default effects read the colour; a custom one gets it when it says something.
        const bool colour = m_options.effect.empty() || mesh.HasVertexColors(0) || !white;
        // At most eight texture-coordinate sets are written.
        const unsigned sets = std::min(mesh.GetNumUVChannels(), 8u);
        SceneMeshData record;
        record.material = uint32_t(m_materialIndex[mesh.mMaterialIndex]);
        record.vertexFlags = SCENE_VF_POSITION | SceneTexCoordFlag(sets);
        record.vertexFlags |= mesh.HasNormals() ? uint32_t(SCENE_VF_NORMAL) : 0u;
        record.vertexFlags |= colour ? uint32_t(SCENE_VF_COLOR) : 0u;
        record.vertexFlags |= mesh.HasTangentsAndBitangents() ? uint32_t(SCENE_VF_TANGENT | SCENE_VF_BINORMAL) : 0u;
        // Elements are appended per vertex in this order: position, normal, colour, tangent,
        // binormal, then each texture set. The reserve uses the stride for the same flags.
        record.vertices.reserve(size_t(mesh.mNumVertices) * SceneVertexStride(record.vertexFlags));
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            PutZUp(record.vertices, mesh.mVertices[v]);
            if (mesh.HasNormals())
                PutZUp(record.vertices, mesh.mNormals[v]);
            if (colour) {
                // Each vertex colour is multiplied by the material's base colour, so a mesh
                // without vertex colours carries the base colour alone.
                aiColor4D c(1, 1, 1, 1);
                if (mesh.HasVertexColors(0))
                    c = mesh.mColors[0][v];
                // D3DCOLOR: 0xAARRGGBB, stored little-endian as B, G, R, A.
                const uint8_t bgra[4] = {Channel(c.b * base[2]), Channel(c.g * base[1]), Channel(c.r * base[0]),
                                         Channel(c.a * base[3])};
                record.vertices.insert(record.vertices.end(), bgra, bgra + 4);
            }
            if (mesh.HasTangentsAndBitangents()) {
                PutZUp(record.vertices, mesh.mTangents[v]);
                PutZUp(record.vertices, mesh.mBitangents[v]);
            }
            for (unsigned s = 0; s < sets; ++s) {
                // Texture coordinates are 2D and are not turned to z-up.
                const float uv[2] = {mesh.mTextureCoords[s][v].x, mesh.mTextureCoords[s][v].y};
                PutFloats(record.vertices, uv, 2);
            }
        }
        // Faces of other sizes are skipped, and the indices refer to this mesh's vertex array.
        for (unsigned f = 0; f < mesh.mNumFaces; ++f)
            if (mesh.mFaces[f].mNumIndices == 3)
                record.indices.insert(record.indices.end(), mesh.mFaces[f].mIndices, mesh.mFaces[f].mIndices + 3);
        m_meshIndex[m] = int(m_data.meshes.size());
        m_data.meshes.push_back(std::move(record));
    }
}

// Line segments chained into splines where one ends at the next one's start;
// a chain that comes back to its first knot is closed.
void CImporter::Splines(const aiMesh& mesh, std::vector<SceneSplineData>& out)
{
    // Segments are taken in face order. A segment continues the current chain only when its start
    // equals the chain's last knot exactly; anything else starts a new chain.
    const auto knot = [&](unsigned index) {
        aiVector3D v = mesh.mVertices[index];
        ToZUp(v.x, v.y, v.z);
        return v;
    };
    std::vector<aiVector3D> chain;
    const auto finish = [&]() {
        if (chain.size() < 2)
            return;
        SceneSplineData spline;
        // Closing needs at least three distinct knots. A chain a, b, c, a closes as a, b, c, while
        // a, b, a stays open.
        if (chain.size() > 3 && chain.front() == chain.back()) {
            spline.closed = true;
            chain.pop_back();
        }
        // A chain is cut into runs of at most 0xFFFF knots, and each run is written as its own
        // spline.
        for (size_t start = 0; start < chain.size(); start += 0xFFFF) {
            const size_t end = std::min(chain.size(), start + 0xFFFF);
            for (size_t k = start; k < end; ++k)
                spline.knots.insert(spline.knots.end(), {chain[k].x, chain[k].y, chain[k].z});
            out.push_back(spline);
            spline.knots.clear();
        }
    };
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 2)
            continue;
        const aiVector3D a = knot(face.mIndices[0]), b = knot(face.mIndices[1]);
        if (chain.empty() || !(chain.back() == a)) {
            finish();
            chain = {a};
        }
        chain.push_back(b);
    }
    finish();
}

// A glTF camera matched through nodeIndex is used as the file states it. Otherwise an assimp
// camera of the same name gives the clip planes and a field of view of its horizontal FOV divided
// by its aspect. With neither, 0.8 is kept and the clip planes stay as they were.
bool CImporter::Camera(const aiNode* node, SceneNodeData& out)
{
    out.type = SCENE_NODE_CAMERA;
    float yfov = 0.8f;
    const auto index = m_gltf.nodeIndex.find(node);
    const auto gltf = index == m_gltf.nodeIndex.end() ? m_gltf.nodeCameras.end() : m_gltf.nodeCameras.find(index->second);
    if (gltf != m_gltf.nodeCameras.end()) {
        if (!gltf->second.perspective)
            Warn(std::string("camera '") + node->mName.C_Str() + "' is orthographic; imported as a perspective one");
        yfov = gltf->second.yfov;
        out.nearClip = gltf->second.znear;
        // An infinite far plane (zfar 0) becomes 10000.
        out.farClip = gltf->second.zfar > 0 ? gltf->second.zfar : 10000.0f;
    } else {
        for (unsigned c = 0; c < m_scene->mNumCameras; ++c) {
            const aiCamera& camera = *m_scene->mCameras[c];
            if (camera.mName != node->mName)
                continue;
            yfov = camera.mAspect > 0 ? camera.mHorizontalFOV / camera.mAspect : camera.mHorizontalFOV;
            out.nearClip = camera.mClipPlaneNear;
            out.farClip = camera.mClipPlaneFar;
        }
    }
    // The field of view is written as a one-key track at time 0.
    out.fov = SceneTrackData{{0.0f}, {yfov}};
    return true;
}

// Converts one assimp node, and then its children recursively, into `out`, keeping the tree. Depth
// starts at 1 for the root, and a deeper tree than the limit fails.
bool CImporter::Node(const aiNode* node, SceneNodeData& out, unsigned depth)
{
    if (depth > kMaxNodeDepth)
        return Fail("scene import: the node tree is deeper than " + std::to_string(kMaxNodeDepth) + " levels");
    out.name = node->mName.C_Str();
    bool camera = false;
    // A node is a camera when an assimp camera shares its name or its matched glTF node has a
    // camera.
    for (unsigned c = 0; c < m_scene->mNumCameras; ++c)
        camera = camera || m_scene->mCameras[c]->mName == node->mName;
    const auto index = m_gltf.nodeIndex.find(node);
    camera = camera || (index != m_gltf.nodeIndex.end() && m_gltf.nodeCameras.count(index->second));
    std::vector<SceneSplineData> splines;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned m = node->mMeshes[i];
        // Meshes that were not written as triangle meshes are read for line segments instead.
        if (m_meshIndex[m] >= 0)
            out.meshes.push_back(uint32_t(m_meshIndex[m]));
        else if (m_scene->mMeshes[m]->mPrimitiveTypes & aiPrimitiveType_LINE)
            Splines(*m_scene->mMeshes[m], splines);
    }
    BakedTracks tracks;
    std::string error;
    // Each node's tracks are baked in world space from its ancestors' animation as well as its
    // own.
    if (!BakeWorldTracks(node, m_animation, camera, tracks, &error))
        return Fail("scene import: " + error);
    out.position = tracks.position;
    out.rotation = tracks.rotation;
    out.scale = tracks.scale;
    // A camera drops any meshes. A node with meshes becomes a model, and one with only lines
    // becomes a splines node. Any other node keeps the type `out` was constructed with.
    if (camera) {
        Camera(node, out);
        out.meshes.clear();
    } else if (!out.meshes.empty()) {
        out.type = SCENE_NODE_MODEL;
    } else if (!splines.empty()) {
        out.type = SCENE_NODE_SPLINES;
        out.splines = std::move(splines);
    }
    // This covers lines beside meshes and lines on a camera node.
    if (!splines.empty() && out.type != SCENE_NODE_SPLINES) {
        // Lines beside triangles: a splines node of their own, with the same world tracks.
        SceneNodeData lines;
        lines.type = SCENE_NODE_SPLINES;
        lines.name = out.name + "_lines";
        lines.position = out.position;
        lines.rotation = out.rotation;
        lines.scale = out.scale;
        lines.splines = std::move(splines);
        out.children.push_back(std::move(lines));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) {
        // The child is added before the recursion and filled in place. Only the child's own
        // children vector grows below it, so the reference from back() stays valid.
        out.children.emplace_back();
        if (!Node(node->mChildren[c], out.children.back(), depth + 1))
            return false;
    }
    return true;
}

// Writes the encoded scene to the output. It then either copies the custom effect beside the scene
// or writes each default effect that some material used.
bool CImporter::WriteFiles(const SceneData& scene)
{
    std::vector<uint8_t> image;
    std::string error;
    if (!SceneWrite(scene, image, &error))
        return Fail("scene import: " + error);
    const std::vector<uint8_t> stored = SceneEncodeFile(image, m_options.compress);
    if (!WriteBytes(m_options.output, stored.data(), stored.size()))
        return Fail("scene import: cannot write " + m_options.output);
    if (!m_options.effect.empty()) {
        if (!CopyFile(m_options.effect, m_outDir / Str::FileNamePart(m_options.effect)))
            return Fail("scene import: cannot copy " + m_options.effect + " beside the scene");
        return true;
    }
    const bool prt = m_options.prtOrder != 0;
    // Both the textured and the colour-only variant are checked, and each is written only when a
    // material chose it.
    for (bool textured : {true, false}) {
        const std::string name = prt ? (textured ? kPrtEffectFile : kPrtColourEffectFile)
                                     : (textured ? kDefaultEffectFile : kDefaultColourEffectFile);
        const std::string text = prt ? PrtEffectText(textured, m_options.prtBasis) : DefaultEffectText(textured);
        if (m_effectsUsed.count(name) && !WriteBytes(m_outDir / name, text.data(), text.size()))
            return Fail("scene import: cannot write " + (m_outDir / name).string());
    }
    return true;
}

// The effect file is checked before anything is read. The PRT transfer runs only after the whole
// node tree exists.
bool CImporter::Run()
{
    if (!m_options.effect.empty() && !fs::is_regular_file(m_options.effect))
        return Fail("scene import: cannot open the effect " + m_options.effect);
    if (!Load() || !ReadAnimation() || !Materials())
        return false;
    Meshes();
    // The root record is created first and then filled in place by Node.
    m_data.root.emplace();
    if (!Node(m_scene->mRootNode, *m_data.root, 1))
        return false;
    if (m_options.prtOrder) {
        std::string error;
        if (!ComputeTransfer(m_data, m_options.prtOrder, m_options.prtBasis, &error))
            return Fail("scene import: " + error);
    }
    return WriteFiles(m_data);
}

} // namespace

// The error is cleared first because Materials reads any non-empty error as a failure from
// Texture.
bool ImportScene(const ImportOptions& options, std::string* error)
{
    if (error)
        error->clear();
    return CImporter(options, error).Run();
}

} // namespace SceneImport
