// showrunner-tool scene info FILE.ds2 [--json]: what a scene file holds, read
// exactly as the player reads it (plain or compressed, checked whole first).
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "SceneCommands.h"
#include "Rtl/File.h"
#include "Scene/SceneFile.h"

namespace {

using namespace NScene;
using Json = nlohmann::ordered_json;

// ordered_json keeps keys in the order they are inserted, so the key order of InfoJson and
// NodeJson is the order in this text.
const char kUsage[] =
    "usage: showrunner-tool scene info FILE.ds2 [--json]\n"
    "\n"
    "Prints the header (form, sizes, version), the counts, the node tree with\n"
    "names, types and track key counts, the meshes, materials, textures and\n"
    "transfer records of a scene file. A file the player would refuse (wrong\n"
    "signature or version, or damaged) prints the loader's message and exits 1.\n"
    "\n"
    "--json prints one object instead:\n"
    "  {\"file\": str, \"compressed\": bool, \"storedBytes\": int, \"imageBytes\": int,\n"
    "   \"version\": int,\n"
    "   \"counts\": {\"nodes\", \"meshes\", \"materials\", \"textures\": int},\n"
    "   \"root\": NODE or null,\n"
    "   \"meshes\": [{\"index\", \"vertexFlags\", \"stride\", \"vertices\", \"indices\": int,\n"
    "               \"indexBits\": 16 or 32, \"material\": int}],\n"
    "   \"materials\": [{\"name\", \"effect\": str, \"textures\": [int]}],\n"
    "   \"textures\": [{\"file\": str, \"cube\": bool}]}\n"
    "  NODE: {\"name\": str, \"type\": str, \"typeCode\": int,\n"
    "         \"keys\": {\"position\", \"rotation\", \"scale\": int (0: no track)},\n"
    "         camera:  \"near\", \"far\": float, \"fovKeys\": int,\n"
    "         model:   \"meshes\": [int], \"transfer\": {\"order\", \"basis\", \"floats\": int} or null,\n"
    "         splines: \"splines\": [{\"closed\": bool, \"knots\": int}],\n"
    "         \"children\": [NODE]}\n"
    "Names are UTF-8; bytes that are not are replaced by U+FFFD.\n";

// Builds the names into the caller's text and returns a pointer into it, or "none" when no element
// is set. That pointer is valid only until text changes. Example: position, normal and two
// coordinate sets give "position normal texcoord x2".
const char* VertexElements(uint32_t flags, std::string& text)
{
    text.clear();
    // Puts a single space before every name except the first.
    const auto add = [&](bool on, const char* name) {
        if (on)
            text += text.empty() ? name : std::string(" ") + name;
    };
    add(flags & SCENE_VF_POSITION, "position");
    add(flags & SCENE_VF_NORMAL, "normal");
    add(flags & SCENE_VF_COLOR, "colour");
    add(flags & SCENE_VF_TANGENT, "tangent");
    add(flags & SCENE_VF_BINORMAL, "binormal");
    // The number of coordinate sets is shown as one name. A count of zero adds nothing.
    if (unsigned sets = SceneTexCoordSets(flags))
        add(true, ("texcoord x" + std::to_string(sets)).c_str());
    // PrintText reuses one string for every mesh and uses each result in its printf before the
    // next call.
    return text.empty() ? "none" : text.c_str();
}

// Recurses once per child, so the output nests as deep as the node tree.
Json NodeJson(const SceneNode& node)
{
    Json j;
    j["name"] = node.Name();
    j["type"] = SceneNodeTypeName(node.Type());
    j["typeCode"] = node.Type();
    // A count of 0 means the node has no such track.
    j["keys"] = {{"position", node.PositionTrack().KeyCount()},
                 {"rotation", node.RotationTrack().KeyCount()},
                 {"scale", node.ScaleTrack().KeyCount()}};
    // The camera, model and splines checks are independent, so a node gets the fields of each
    // check that holds.
    if (node.IsCamera()) {
        j["near"] = node.NearClip();
        j["far"] = node.FarClip();
        j["fovKeys"] = node.FovTrack().KeyCount();
    }
    if (node.IsModel()) {
        Json meshes = Json::array();
        for (uint32_t i = 0; i < node.MeshCount(); ++i)
            meshes.push_back(node.MeshIndex(i));
        j["meshes"] = meshes;
        // A transfer that tests false is written as null.
        const SceneTransfer transfer = node.Transfer();
        j["transfer"] = transfer ? Json{{"order", transfer.Order()}, {"basis", transfer.BasisCount()},
                                        {"floats", transfer.FloatCount()}}
                                 : Json(nullptr);
    }
    if (node.IsSplines()) {
        Json splines = Json::array();
        for (uint32_t i = 0; i < node.SplineCount(); ++i)
            splines.push_back({{"closed", node.Spline(i).IsClosed()}, {"knots", node.Spline(i).KnotCount()}});
        j["splines"] = splines;
    }
    Json children = Json::array();
    for (uint32_t i = 0; i < node.ChildCount(); ++i)
        children.push_back(NodeJson(node.Child(i)));
    j["children"] = children;
    return j;
}

// "%*s" with an empty string prints 2 + 2 * depth spaces: the root is indented 2 and its children
// 4.
void PrintNode(const SceneNode& node, unsigned depth)
{
    std::printf("%*s%s [%s] keys: position %u, rotation %u, scale %u", int(2 + 2 * depth), "", node.Name(),
                SceneNodeTypeName(node.Type()), node.PositionTrack().KeyCount(), node.RotationTrack().KeyCount(),
                node.ScaleTrack().KeyCount());
    if (node.IsCamera())
        std::printf("; near %g, far %g, fov keys %u", double(node.NearClip()), double(node.FarClip()),
                    node.FovTrack().KeyCount());
    if (node.IsModel()) {
        std::printf("; meshes");
        for (uint32_t i = 0; i < node.MeshCount(); ++i)
            std::printf(" %u", node.MeshIndex(i));
        // The transfer appears only when it tests true.
        if (const SceneTransfer transfer = node.Transfer())
            std::printf("; transfer order %u, %u basis vectors, %u floats", transfer.Order(), transfer.BasisCount(),
                        transfer.FloatCount());
    }
    // Every spline is added to the node's one line, before the newline.
    if (node.IsSplines())
        for (uint32_t i = 0; i < node.SplineCount(); ++i)
            std::printf("; spline %u: %u knots%s", i, node.Spline(i).KnotCount(),
                        node.Spline(i).IsClosed() ? ", closed" : "");
    // The node's line is finished before its children are printed, so the tree reads depth-first
    // from top to bottom.
    std::printf("\n");
    for (uint32_t i = 0; i < node.ChildCount(); ++i)
        PrintNode(node.Child(i), depth + 1);
}

void PrintText(const CSceneImage& image, const std::string& file, bool compressed, size_t stored)
{
    std::printf("file: %s\nform: %s, %zu bytes stored, %zu bytes of image\nversion: %u\n", file.c_str(),
                compressed ? "compressed" : "plain", stored, image.Bytes().size(), image.Version());
    std::printf("counts: %u nodes, %u meshes, %u materials, %u textures\n", image.NodeCount(), image.MeshCount(),
                image.MaterialCount(), image.TextureCount());
    std::printf("nodes:\n");
    // With no root, only the "nodes:" heading is printed.
    if (image.Root())
        PrintNode(image.Root(), 0);
    std::printf("meshes:\n");
    std::string elements;
    for (uint32_t i = 0; i < image.MeshCount(); ++i) {
        const SceneMesh mesh = image.Mesh(i);
        // The text output shows an empty mesh slot as "(none)". InfoJson leaves such slots out, so
        // there the "index" field gives the mesh's position.
        if (!mesh) {
            std::printf("  %u: (none)\n", i);
            continue;
        }
        std::printf("  %u: %u vertices (%s; %u bytes each), %u indices (%d-bit), material %u\n", i,
                    mesh.VertexCount(), VertexElements(mesh.VertexFlags(), elements), mesh.Stride(),
                    mesh.IndexCount(), mesh.Has32BitIndices() ? 32 : 16, mesh.MaterialIndex());
    }
    std::printf("materials:\n");
    for (uint32_t i = 0; i < image.MaterialCount(); ++i) {
        const SceneMaterial material = image.Material(i);
        std::printf("  %u: %s, effect %s, textures", i, material.Name(), material.EffectFile());
        for (uint32_t t = 0; t < material.TextureCount(); ++t)
            std::printf(" %u", material.TextureIndex(t));
        std::printf("\n");
    }
    std::printf("textures:\n");
    for (uint32_t i = 0; i < image.TextureCount(); ++i)
        std::printf("  %u: %s (%s)\n", i, image.Texture(i).FileName(), image.Texture(i).IsCube() ? "cube" : "2D");
}

Json InfoJson(const CSceneImage& image, const std::string& file, bool compressed, size_t stored)
{
    Json j;
    j["file"] = file;
    j["compressed"] = compressed;
    j["storedBytes"] = stored;
    j["imageBytes"] = image.Bytes().size();
    j["version"] = image.Version();
    j["counts"] = {{"nodes", image.NodeCount()},
                   {"meshes", image.MeshCount()},
                   {"materials", image.MaterialCount()},
                   {"textures", image.TextureCount()}};
    j["root"] = image.Root() ? NodeJson(image.Root()) : Json(nullptr);
    Json meshes = Json::array();
    // Slots that test false are skipped, so an array position can differ from a mesh index.
    for (uint32_t i = 0; i < image.MeshCount(); ++i)
        if (const SceneMesh mesh = image.Mesh(i))
            meshes.push_back({{"index", i},
                              {"vertexFlags", mesh.VertexFlags()},
                              {"stride", mesh.Stride()},
                              {"vertices", mesh.VertexCount()},
                              {"indices", mesh.IndexCount()},
                              {"indexBits", mesh.Has32BitIndices() ? 32 : 16},
                              {"material", mesh.MaterialIndex()}});
    j["meshes"] = meshes;
    Json materials = Json::array();
    for (uint32_t i = 0; i < image.MaterialCount(); ++i) {
        const SceneMaterial material = image.Material(i);
        Json textures = Json::array();
        for (uint32_t t = 0; t < material.TextureCount(); ++t)
            textures.push_back(material.TextureIndex(t));
        materials.push_back({{"name", material.Name()}, {"effect", material.EffectFile()}, {"textures", textures}});
    }
    j["materials"] = materials;
    Json textures = Json::array();
    for (uint32_t i = 0; i < image.TextureCount(); ++i)
        textures.push_back({{"file", image.Texture(i).FileName()}, {"cube", image.Texture(i).IsCube()}});
    j["textures"] = textures;
    return j;
}

} // namespace

// The file is checked whole before anything is printed, so a damaged file prints only the loader's
// message.
int CmdSceneInfo(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool json = false;
    std::string file;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (arg.rfind("--", 0) == 0 || !file.empty()) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            file = arg;
        }
    }
    if (file.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> stored;
    if (!IFile::ReadWholeFile(file, stored))
        return ToolFail("scene info: cannot open " + file);
    // The form is judged on the stored bytes, and their size is kept, before the vector is moved
    // into the decoder.
    const bool compressed = SceneFileIsCompressed(stored);
    const size_t storedSize = stored.size();
    // stored is not used after this move.
    const std::vector<uint8_t> plain = SceneDecodeFile(std::move(stored));
    // The check runs before Install, so the accessors in PrintText and InfoJson only ever see an
    // image that passed it.
    const SceneCheckResult check = SceneCheckImage(plain.data(), plain.size());
    if (check.status != ESceneCheck::Ok)
        return ToolFail(SceneCheckMessage(check, file));
    CSceneImage image;
    // plain stays in scope until the function returns, so it lives through the printing.
    image.Install(plain, file);
    if (json)
        std::printf("%s\n", InfoJson(image, file, compressed, storedSize)
                                .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                                .c_str());
    else
        PrintText(image, file, compressed, storedSize);
    // Output that fails to flush, such as a full disk or a closed pipe, turns into a failure
    // instead of exit code 0.
    return std::fflush(stdout) == 0 ? 0 : ToolFail("scene info: cannot write standard output");
}
