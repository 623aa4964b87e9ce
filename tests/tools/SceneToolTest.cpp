// showrunner-tool scene import and info, run as a user would, on glTF and OBJ
// models written at test time; the scenes they write are read back with the
// scene reader and sampled as the player samples them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Scene/SceneFile.h"
#include "Scene/SceneSample.h"
#include "Scene/SceneWriter.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace NScene;
using nlohmann::json;
using TestSupport::CommandResult;
using TestSupport::TempDir;

namespace {

// Runs showrunner-tool with args and returns its exit code, output and errors.
CommandResult Tool(const std::vector<std::string>& args)
{
    return TestSupport::RunTool(args);
}

// Standard base64: each three bytes become four digits, and missing bytes at the end become '='.
// For example, "ab" gives n = 0x616200, then 'Y', 'W', 'I' and '='.
std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The first byte of each group always exists because i is less than size.
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= uint8_t(bytes[i + 2]);
        out += kDigits[(n >> 18) & 63];
        out += kDigits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// A glTF document with one base64 buffer, built accessor by accessor.
class CGltf {
public:
    // glTF 2.0 with scene 0 as the default. The other arrays are added by Add or by the caller
    // through Doc.
    CGltf() { m_doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}}; }
    // Component type 5126 is glTF FLOAT, and count is floats per element. For {0,0,0, 1,0,0,
    // 0,1,0} as VEC3, count is 3, min is (0, 0, 0) and max is (1, 1, 0). glTF requires these
    // bounds on POSITION accessors.
    int Floats(const std::vector<float>& values, const char* type, bool bounds = false)
    {
        json accessor = {{"componentType", 5126}, {"type", type}};
        const std::string name = type;
        // Any type name other than SCALAR, VEC2 or VEC3 is taken as four components.
        const size_t components = name == "SCALAR" ? 1 : name == "VEC2" ? 2 : name == "VEC3" ? 3 : 4;
        accessor["count"] = values.size() / components;
        if (bounds) {
            std::vector<float> lo(components, 1e30f), hi(components, -1e30f);
            for (size_t i = 0; i < values.size(); ++i) {
                lo[i % components] = std::min(lo[i % components], values[i]);
                hi[i % components] = std::max(hi[i % components], values[i]);
            }
            accessor["min"] = lo;
            accessor["max"] = hi;
        }
        return Add(values.data(), values.size() * 4, accessor);
    }
    // Component type 5123 is UNSIGNED_SHORT, two bytes per index.
    int Indices(const std::vector<uint16_t>& values)
    {
        return Add(values.data(), values.size() * 2,
                   {{"componentType", 5123}, {"type", "SCALAR"}, {"count", values.size()}});
    }
    // The caller edits the document in place to add nodes, meshes, materials and animations around
    // the accessors.
    json& Doc() { return m_doc; }
    // The binary form: the JSON chunk, then the buffer as the BIN chunk.
    std::string Binary()
    {
        // The buffer entry is rebuilt on every call, so its byteLength covers everything added so
        // far. Binary and Text can also both be called on the same object.
        m_doc["buffers"] = json::array({{{"byteLength", m_buffer.size()}}});
        std::string text = m_doc.dump();
        // GLB chunks must be 4-byte aligned, and the JSON chunk is padded with spaces. The BIN
        // chunk is already a multiple of 4 because Add pads it.
        while (text.size() % 4)
            text.push_back(' ');
        // Writes host byte order, which gives GLB's little-endian lengths on a little-endian host.
        const auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
        const std::string chunks = word(uint32_t(text.size())) + "JSON" + text + word(uint32_t(m_buffer.size())) +
                                   std::string("BIN\0", 4) + m_buffer;
        // The 12-byte header (magic, version 2, total length) counts itself in the length.
        return "glTF" + word(2) + word(uint32_t(12 + chunks.size())) + chunks;
    }
    std::string Text()
    {
        m_doc["buffers"] = json::array(
            {{{"byteLength", m_buffer.size()}, {"uri", "data:application/octet-stream;base64," + Base64(m_buffer)}}});
        return m_doc.dump();
    }

private:
    // The offset is taken before appending, so each buffer view starts where the previous padded
    // data ended. Padding to 4 keeps the next view aligned for float accessors, while byteLength
    // stays the unpadded size. For example, three indices take 6 bytes plus 2 bytes of padding.
    int Add(const void* data, size_t size, json accessor)
    {
        const size_t offset = m_buffer.size();
        m_buffer.append(static_cast<const char*>(data), size);
        while (m_buffer.size() % 4)
            m_buffer.push_back('\0');
        m_doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        // The new view is the last one, and the returned accessor index is what primitives and
        // samplers refer to.
        accessor["bufferView"] = m_doc["bufferViews"].size() - 1;
        m_doc["accessors"].push_back(accessor);
        return int(m_doc["accessors"].size() - 1);
    }
    json m_doc;
    std::string m_buffer;
};

// Parent (animated LINEAR) with Box (mesh, textured material) and Paths (a
// line strip and a line loop); Stepper (STEP); Cam (CUBICSPLINE translation).
std::string SampleGltf(bool binary = false)
{
    CGltf g;
    // One triangle in y-up coordinates. Its vertex (0, 1, 0) is the one the import test looks for
    // after conversion.
    const int position = g.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    const int normal = g.Floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int uv = g.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
    const int indices = g.Indices({0, 1, 2});
    // Four corners of a unit square, used by both the strip and the loop.
    const int line = g.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3", true);
    const int times3 = g.Floats({0, 1, 2}, "SCALAR");
    // Parent's keys are (0, 0, 0), (0, 2, 0) and (0, 2, 4), at times 0, 1 and 2.
    const int parentT = g.Floats({0, 0, 0, 0, 2, 0, 0, 2, 4}, "VEC3");
    const int times2 = g.Floats({0, 1}, "SCALAR");
    // Stepper's keys are (0, 0, 0) at time 0 and (3, 0, 0) at time 1.
    const int stepT = g.Floats({0, 0, 0, 3, 0, 0}, "VEC3");
    // In-tangent, value, out-tangent per key.
    const int cubicT = g.Floats({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, "VEC3");
    json& d = g.Doc();
    // Parent, Stepper and Cam are the roots. Box and Paths are Parent's children.
    d["scenes"] = {{{"nodes", {0, 3, 4}}}};
    d["nodes"] = {{{"name", "Parent"}, {"children", {1, 2}}},
                  {{"name", "Box"}, {"mesh", 0}, {"translation", {1, 0, 0}}},
                  {{"name", "Paths"}, {"mesh", 1}},
                  {{"name", "Stepper"}, {"mesh", 0}},
                  {{"name", "Cam"}, {"camera", 0}}};
    // In glTF, mode 3 is LINE_STRIP and mode 2 is LINE_LOOP. Both primitives reuse the square's
    // accessor.
    d["meshes"] = {{{"primitives",
                     {{{"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"TEXCOORD_0", uv}}},
                       {"indices", indices},
                       {"material", 0}}}}},
                   {{"primitives", {{{"attributes", {{"POSITION", line}}}, {"mode", 3}},
                                    {{"attributes", {{"POSITION", line}}}, {"mode", 2}}}}}};
    // The base colour factor later shows up as the vertex colour bytes.
    d["materials"] = {{{"name", "Checker"},
                       {"pbrMetallicRoughness",
                        {{"baseColorTexture", {{"index", 0}}}, {"baseColorFactor", {1, 0.5, 0.25, 1}}}}}};
    d["textures"] = {{{"source", 0}}};
    // A relative URI. The tests write a checker.png beside the model so that the import can copy
    // it.
    d["images"] = {{{"uri", "checker.png"}}};
    d["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 0.6}, {"znear", 0.2}, {"zfar", 300}}}}};
    // Channel i uses sampler i: Parent's translation is LINEAR over three keys, Stepper's is STEP
    // and Cam's is CUBICSPLINE.
    d["animations"] = {{{"channels", {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}},
                                      {{"sampler", 1}, {"target", {{"node", 3}, {"path", "translation"}}}},
                                      {{"sampler", 2}, {"target", {{"node", 4}, {"path", "translation"}}}}}},
                        {"samplers", {{{"input", times3}, {"output", parentT}, {"interpolation", "LINEAR"}},
                                      {{"input", times2}, {"output", stepT}, {"interpolation", "STEP"}},
                                      {{"input", times2}, {"output", cubicT}, {"interpolation", "CUBICSPLINE"}}}}}};
    return binary ? g.Binary() : g.Text();
}

// EXPECT rather than ASSERT because the function returns a value. On failure the test goes on with
// whatever the image holds.
CSceneImage LoadScene(const fs::path& file)
{
    const std::string stored = TestSupport::ReadFile(file);
    CSceneImage image;
    EXPECT_TRUE(SceneLoadFile(image, std::vector<uint8_t>(stored.begin(), stored.end()), file.string()));
    return image;
}

// Checks the sampled translation, m[3], m[7] and m[11], to within 1e-5.
void ExpectPosition(const SceneNode& node, float t, float x, float y, float z)
{
    float m[12];
    SceneNodeTransform(node, t, m);
    EXPECT_NEAR(m[3], x, 1e-5) << node.Name() << " at " << t;
    EXPECT_NEAR(m[7], y, 1e-5) << node.Name() << " at " << t;
    EXPECT_NEAR(m[11], z, 1e-5) << node.Name() << " at " << t;
}

// An OBJ fan over `count` distinct vertices, so that every vertex is used once.
std::string FanObj(uint32_t count)
{
    std::string text;
    for (uint32_t v = 0; v < count; ++v)
        text += "v " + std::to_string(std::cos(v * 0.001)) + " " + std::to_string(std::sin(v * 0.001)) + " " +
                std::to_string(v % 3) + "\n";
    // OBJ indices start at 1. Faces "f 1 v v+1" for v from 2 to count - 1 give count - 2 triangles
    // that touch vertices 1 to count. For count 4, these are f 1 2 3 and f 1 3 4.
    for (uint32_t v = 2; v < count; ++v)
        text += "f 1 " + std::to_string(v) + " " + std::to_string(v + 1) + "\n";
    return text;
}

} // namespace

TEST(SceneTool, ImportsGltfMeshesMaterialsTexturesAndEffects)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "model.gltf", SampleGltf());
    // The texture is not a real PNG, so the check below shows the file is copied byte for byte,
    // not decoded.
    TestSupport::WriteFile(dir / "checker.png", "not really a png, copied as it is");
    fs::create_directories(dir / "out");
    // The output goes into out/, so the copied texture lands in a different directory from its
    // source.
    const CommandResult result = Tool({"scene", "import", (dir / "model.gltf").string(), (dir / "out/s.ds2").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(TestSupport::ReadFile(dir / "out/checker.png"), "not really a png, copied as it is");
    const CSceneImage image = LoadScene(dir / "out/s.ds2");

    ASSERT_EQ(image.MaterialCount(), 1u);  // the importer's own default material is not used, so not written
    const SceneMaterial material = image.Material(0);
    EXPECT_STREQ(material.Name(), "Checker");
    EXPECT_STREQ(material.EffectFile(), "showrunner_lit.fx");
    ASSERT_EQ(material.TextureCount(), 1u);
    EXPECT_STREQ(image.Texture(material.TextureIndex(0)).FileName(), "checker.png");
    EXPECT_FALSE(image.Texture(0).IsCube());
    // The written default effect is passed to the tool's own fx command, which must exit 0.
    const CommandResult fx = Tool({"fx", (dir / "out/showrunner_lit.fx").string()});
    EXPECT_EQ(fx.exitCode, 0) << fx.output << fx.errors;

    // The glTF node is named Box. Finding it as "box" means the lookup ignores case.
    const SceneNode box = image.FindNode("box");
    ASSERT_TRUE(box);
    ASSERT_EQ(box.Type(), SCENE_NODE_MODEL);
    ASSERT_EQ(box.MeshCount(), 1u);
    const SceneMesh mesh = image.Mesh(box.MeshIndex(0));
    // The glTF mesh has no colours, yet a colour is stored: the material's base colour is baked
    // into every vertex. The stride is 12 + 12 + 4 + 8 = 36 bytes.
    EXPECT_EQ(mesh.VertexFlags(), SCENE_VF_POSITION | SCENE_VF_NORMAL | SCENE_VF_COLOR | SceneTexCoordFlag(1));
    ASSERT_EQ(mesh.VertexCount(), 3u);
    EXPECT_EQ(mesh.IndexCount(), 3u);
    // Three vertices fit in 16-bit indices.
    EXPECT_FALSE(mesh.Has32BitIndices());
    // Find the vertex that was (0, 1, 0) in y-up: it is (0, 0, 1) now, with its normal turned to -y.
    bool found = false;
    for (uint32_t v = 0; v < 3; ++v) {
        // Lead(v, 2) is taken as the z coordinate. After the axis swap, only the formerly (0, 1,
        // 0) vertex has z = 1.
        if (std::fabs(mesh.Lead(v, 2) - 1) > 1e-6f)
            continue;
        found = true;
        const uint8_t* vertex = mesh.VertexData() + v * mesh.Stride();
        float normal[3];
        // The normal follows the 12-byte position.
        std::memcpy(normal, vertex + 12, 12);
        EXPECT_FLOAT_EQ(normal[1], -1);
        // The colour is stored as B, G, R, A at bytes 24 to 27. 0.25 x 255 = 63.75 rounds to 0x40,
        // and 0.5 x 255 = 127.5 rounds to 0x80.
        EXPECT_EQ(vertex[24], 0x40);  // B = 0.25 x 255, G, R, A of the base colour
        EXPECT_EQ(vertex[25], 0x80);
        EXPECT_EQ(vertex[26], 0xFF);
        EXPECT_EQ(vertex[27], 0xFF);
    }
    EXPECT_TRUE(found);
}

TEST(SceneTool, BakesWorldTracksInZUpAndResamplesStepAndCubic)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "model.gltf", SampleGltf());
    TestSupport::WriteFile(dir / "checker.png", "x");
    const CommandResult result = Tool({"scene", "import", (dir / "model.gltf").string(), (dir / "s.ds2").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const CSceneImage image = LoadScene(dir / "s.ds2");

    // Box: parent's LINEAR translation plus its own (1, 0, 0); y-up (x, y, z) is (x, -z, y) here.
    const SceneNode box = image.FindNode("Box");
    // At time 0, Parent's (0, 0, 0) plus Box's (1, 0, 0) gives (1, 0, 0). At 1.5, halfway between
    // (0, 2, 0) and (0, 2, 4), y-up (1, 2, 2) becomes (1, -2, 2). At 5, past the last key, y-up
    // (1, 2, 4) becomes (1, -4, 2).
    ExpectPosition(box, 0, 1, 0, 0);
    ExpectPosition(box, 1.5f, 1, -2, 2);
    ExpectPosition(box, 5, 1, -4, 2);

    // STEP: the first value holds until the second key's time.
    const SceneNode stepper = image.FindNode("stepper");
    // The value at exactly t = 1.0 is still the first key's. The switch to (3, 0, 0) is only seen
    // just after it.
    ExpectPosition(stepper, 0.99f, 0, 0, 0);
    ExpectPosition(stepper, 1.0f, 0, 0, 0);
    ExpectPosition(stepper, 1.01f, 3, 0, 0);

    // CUBICSPLINE: p(0.5) = 0.125 x out-tangent 2 + 0.5 x value 1 = 0.75 along y-up y.
    const SceneNode cam = image.FindNode("Cam");
    ASSERT_EQ(cam.Type(), SCENE_NODE_CAMERA);
    // y(t) = 2t - t² gives 0.75 at t = 0.5 and 0.4375 at t = 0.25. glTF's y becomes z here.
    ExpectPosition(cam, 0.5f, 0, 0, 0.75f);
    ExpectPosition(cam, 0.25f, 0, 0, 0.25f * 0.25f * (3 - 0.5f) + 2 * 0.25f * 0.75f * 0.75f);
    // glTF's yfov of 0.6, kept as the single fov key, together with znear and zfar.
    EXPECT_FLOAT_EQ(SampleScalar(cam.FovTrack(), 3, 0), 0.6f);
    EXPECT_FLOAT_EQ(cam.NearClip(), 0.2f);
    EXPECT_FLOAT_EQ(cam.FarClip(), 300.0f);
    // It still looks along glTF's -z, which is +y with z up.
    float m[12];
    SceneNodeTransform(cam, 0, m);
    EXPECT_NEAR(m[2], 0, 1e-6);
    EXPECT_NEAR(m[6], -1, 1e-6);  // third axis (m02, m12, m22) = (0, -1, 0): looks along +y
    EXPECT_NEAR(m[9], 1, 1e-6);   // second axis (m01, m11, m21) = (0, 0, 1): up is z

    // Line strip and line loop: one splines node, the loop closed, knots in z-up.
    const SceneNode paths = image.FindNode("Paths");
    // Line primitives become a splines node rather than a mesh, with one spline per primitive.
    ASSERT_EQ(paths.Type(), SCENE_NODE_SPLINES);
    ASSERT_EQ(paths.SplineCount(), 2u);
    EXPECT_FALSE(paths.Spline(0).IsClosed());
    EXPECT_TRUE(paths.Spline(1).IsClosed());
    // The loop keeps its four knots and is marked closed, instead of repeating the first knot.
    EXPECT_EQ(paths.Spline(0).KnotCount(), 4u);
    EXPECT_EQ(paths.Spline(1).KnotCount(), 4u);
    // Knot 2, (1, 1, 0) in y-up, becomes (1, 0, 1) here.
    EXPECT_FLOAT_EQ(paths.Spline(0).Knot(2, 2), 1);  // (1, 1, 0) y-up
    EXPECT_FLOAT_EQ(paths.Spline(0).Knot(2, 1), 0);
}

TEST(SceneTool, BinaryGltfGivesTheSameScene)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "model.gltf", SampleGltf());
    TestSupport::WriteFile(dir / "model.glb", SampleGltf(true));
    TestSupport::WriteFile(dir / "checker.png", "x");
    for (const char* name : {"model.gltf", "model.glb"}) {
        const CommandResult result = Tool({"scene", "import", (dir / name).string(), (dir / (std::string(name) + ".ds2")).string()});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.errors;
    }
    const CSceneImage text = LoadScene(dir / "model.gltf.ds2"), binary = LoadScene(dir / "model.glb.ds2");
    // The .gltf and .glb files describe the same data, and their imports must match byte for byte.
    EXPECT_EQ(text.Bytes(), binary.Bytes());
    ExpectPosition(binary.FindNode("Stepper"), 1.01f, 3, 0, 0);  // animation read from the BIN chunk
}

TEST(SceneTool, ImportsObjTrianglesAndPolylines)
{
    TempDir dir;
    // "l 1 2 4 3" is an open path of four knots. "l 1 2 4 1" returns to its start and is stored as
    // closed with three knots.
    TestSupport::WriteFile(dir / "m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                          "f 1/1 2/2 3/3\nl 1 2 4 3\nl 1 2 4 1\n");
    const CommandResult result = Tool({"scene", "import", (dir / "m.obj").string(), (dir / "m.ds2").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const CSceneImage image = LoadScene(dir / "m.ds2");
    ASSERT_EQ(image.MeshCount(), 1u);
    // The OBJ has no normals or colours, yet both are stored.
    EXPECT_EQ(image.Mesh(0).VertexFlags(),
              SCENE_VF_POSITION | SCENE_VF_NORMAL | SCENE_VF_COLOR | SceneTexCoordFlag(1));
    EXPECT_STREQ(image.Material(image.Mesh(0).MaterialIndex()).EffectFile(), "showrunner_lit_colour.fx");
    // The default effect is written next to the output file, here dir itself.
    EXPECT_TRUE(fs::exists(dir / "showrunner_lit_colour.fx"));
    const CommandResult fx = Tool({"fx", (dir / "showrunner_lit_colour.fx").string()});
    EXPECT_EQ(fx.exitCode, 0) << fx.output << fx.errors;
    SceneNode splines;
    for (uint32_t i = 0; i < image.NodeCount() && !splines; ++i) {
        // std::function lets the lambda call itself recursively. The search is depth-first and
        // returns the first splines node found.
        const std::function<SceneNode(const SceneNode&)> find = [&](const SceneNode& n) -> SceneNode {
            if (n.IsSplines())
                return n;
            for (uint32_t c = 0; c < n.ChildCount(); ++c)
                if (SceneNode s = find(n.Child(c)))
                    return s;
            return SceneNode();
        };
        splines = find(image.Root());
    }
    ASSERT_TRUE(splines);
    ASSERT_EQ(splines.SplineCount(), 2u);
    EXPECT_FALSE(splines.Spline(0).IsClosed());
    EXPECT_EQ(splines.Spline(0).KnotCount(), 4u);
    EXPECT_TRUE(splines.Spline(1).IsClosed());
    EXPECT_EQ(splines.Spline(1).KnotCount(), 3u);
}

TEST(SceneTool, IndexWidthAtThe65535VertexBoundary)
{
    TempDir dir;
    // 65534 vertices keep 16-bit indices. From 65535 vertices on, the mesh uses 32-bit indices,
    // even though the largest index (65534) would still fit in 16 bits.
    for (uint32_t count : {65534u, 65535u}) {
        const fs::path obj = dir / ("fan" + std::to_string(count) + ".obj");
        const fs::path out = dir / ("fan" + std::to_string(count) + ".ds2");
        TestSupport::WriteFile(obj, FanObj(count));
        const CommandResult result = Tool({"scene", "import", obj.string(), out.string()});
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        const CSceneImage image = LoadScene(out);
        const SceneMesh mesh = image.Mesh(0);
        ASSERT_EQ(mesh.VertexCount(), count);
        EXPECT_EQ(mesh.Has32BitIndices(), count == 65535) << count;
        // The index data lies directly before the vertex data, so the gap between them is the
        // index count times 2 or 4 bytes.
        EXPECT_EQ(mesh.VertexData() - mesh.IndexData(), ptrdiff_t(mesh.IndexCount()) * (count == 65535 ? 4 : 2));
    }
}

TEST(SceneTool, CompressedImportHoldsTheSameImage)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "model.gltf", SampleGltf());
    TestSupport::WriteFile(dir / "checker.png", "x");
    ASSERT_EQ(Tool({"scene", "import", (dir / "model.gltf").string(), (dir / "plain.ds2").string()}).exitCode, 0);
    const CommandResult packed =
        Tool({"scene", "import", (dir / "model.gltf").string(), (dir / "packed.ds2").string(), "--compress"});
    ASSERT_EQ(packed.exitCode, 0) << packed.errors;
    const std::string plain = TestSupport::ReadFile(dir / "plain.ds2");
    const std::string stored = TestSupport::ReadFile(dir / "packed.ds2");
    // The compressed file must not begin with SCEN and must be smaller than the plain one.
    EXPECT_NE(stored.compare(0, 4, "SCEN"), 0);
    EXPECT_LT(stored.size(), plain.size());
    // Loading decompresses it back to exactly the bytes of the plain import.
    EXPECT_EQ(LoadScene(dir / "packed.ds2").Bytes(), std::vector<uint8_t>(plain.begin(), plain.end()));
}

TEST(SceneTool, CustomEffectIsNamedAndCopied)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl white\nf 1 2 3\n");
    TestSupport::WriteFile(dir / "m.mtl", "newmtl white\nKd 1 1 1\n");
    TestSupport::WriteFile(dir / "mine.fx", "// mine\n");
    fs::create_directories(dir / "out");
    const CommandResult result = Tool({"scene", "import", (dir / "m.obj").string(), (dir / "out/m.ds2").string(),
                                       "--effect", (dir / "mine.fx").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The custom effect is copied verbatim into the output directory, and the default effect is
    // not written.
    EXPECT_EQ(TestSupport::ReadFile(dir / "out/mine.fx"), "// mine\n");
    EXPECT_FALSE(fs::exists(dir / "out/showrunner_lit.fx"));
    const CSceneImage image = LoadScene(dir / "out/m.ds2");
    for (uint32_t i = 0; i < image.MaterialCount(); ++i)
        EXPECT_STREQ(image.Material(i).EffectFile(), "mine.fx");
    // No texture coordinates and a white material: the custom effect gets position and normal only.
    EXPECT_EQ(image.Mesh(0).VertexFlags(), SCENE_VF_POSITION | SCENE_VF_NORMAL);
}

TEST(SceneTool, ImportRefusals)
{
    TempDir dir;
    CGltf g;
    // A single triangle with a 36-byte buffer view, which the refusal files below change one field
    // at a time.
    const int position = g.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", true);
    g.Doc()["scenes"] = {{{"nodes", {0}}}};
    // The y-up scale (1, 2, 1) is reported as (1, 1, 2), after the same y-to-z swap applied to
    // positions.
    g.Doc()["nodes"] = {{{"name", "Squashed"}, {"mesh", 0}, {"scale", {1, 2, 1}}}};
    g.Doc()["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", position}}}}}}}};
    TestSupport::WriteFile(dir / "squashed.gltf", g.Text());
    // Accessors are checked before assimp reads them (it allocates by their count).
    g.Doc()["accessors"][size_t(position)]["count"] = 0;
    TestSupport::WriteFile(dir / "empty-accessor.gltf", g.Text());
    // Four VEC3 floats need 48 bytes, but the view has 36.
    g.Doc()["accessors"][size_t(position)]["count"] = 4;
    TestSupport::WriteFile(dir / "long-accessor.gltf", g.Text());
    // The file's content does not matter; it is refused by its extension.
    TestSupport::WriteFile(dir / "model.fbx", "x");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{(dir / "squashed.gltf").string(), (dir / "a.ds2").string()}, 1,
         "showrunner-tool: scene import: node 'Squashed' has non-uniform scale (1, 1, 2) at time 0"},
        {{(dir / "empty-accessor.gltf").string(), (dir / "a.ds2").string()}, 1,
         "empty-accessor.gltf: accessor 0 has no elements (its count must be 1 or more)"},
        {{(dir / "long-accessor.gltf").string(), (dir / "a.ds2").string()}, 1,
         "long-accessor.gltf: accessor 0 reads past its buffer view"},
        {{(dir / "model.fbx").string(), (dir / "a.ds2").string()}, 1, "is not a .gltf, .glb or .obj file"},
        {{(dir / "missing.obj").string(), (dir / "a.ds2").string()}, 1, "cannot open"},
        {{(dir / "squashed.gltf").string(), (dir / "a.ds2").string(), "--effect", (dir / "none.fx").string()}, 1,
         "cannot open the effect"},
        {{(dir / "squashed.gltf").string()}, 2, "usage: showrunner-tool scene import"},
        {{(dir / "squashed.gltf").string(), (dir / "a.ds2").string(), "--bogus"}, 2, "usage:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"scene", "import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult result = Tool(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
    // No refused import may leave a partial output file behind.
    EXPECT_FALSE(fs::exists(dir / "a.ds2"));
}

TEST(SceneTool, InfoPrintsTheTreeAndJson)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "model.gltf", SampleGltf());
    TestSupport::WriteFile(dir / "checker.png", "x");
    const std::string file = (dir / "s.ds2").string();
    // The scene is imported compressed, so info must report the compressed form.
    ASSERT_EQ(Tool({"scene", "import", (dir / "model.gltf").string(), file, "--compress"}).exitCode, 0);

    const CommandResult text = Tool({"scene", "info", file});
    ASSERT_EQ(text.exitCode, 0) << text.errors;
    EXPECT_NE(text.output.find("form: compressed"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("version: 11"), std::string::npos);
    // Parent's three position keys are its three LINEAR keys, and the line is indented under the
    // root.
    EXPECT_NE(text.output.find("    Parent [Transform] keys: position 3, rotation 0, scale 0"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("Paths [Splines]"), std::string::npos);
    EXPECT_NE(text.output.find("spline 1: 4 knots, closed"), std::string::npos);
    // Cam's two CUBICSPLINE keys are stored as nine position keys.
    EXPECT_NE(text.output.find("Cam [Camera] keys: position 9"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("near 0.2, far 300, fov keys 1"), std::string::npos);
    EXPECT_NE(text.output.find("0: checker.png (2D)"), std::string::npos);

    const CommandResult out = Tool({"scene", "info", file, "--json"});
    ASSERT_EQ(out.exitCode, 0) << out.errors;
    const json j = json::parse(out.output);
    EXPECT_EQ(j["version"], 11);
    EXPECT_EQ(j["compressed"], true);
    EXPECT_EQ(j["counts"]["textures"], 1);
    const json& parent = j["root"]["children"][0];
    EXPECT_EQ(parent["name"], "Parent");
    EXPECT_EQ(parent["keys"]["position"], 3);
    const json& box = parent["children"][0];
    EXPECT_EQ(box["type"], "Model");
    // Without --prt, a model has no transfer, shown as JSON null.
    EXPECT_EQ(box["transfer"], nullptr);
    const int mesh = box["meshes"][0];
    EXPECT_EQ(j["meshes"][size_t(mesh)]["indexBits"], 16);
    // 12 + 12 + 4 + 8 bytes, as in the import test.
    EXPECT_EQ(j["meshes"][size_t(mesh)]["stride"], 36);
    EXPECT_EQ(j["textures"][0]["file"], "checker.png");
    // Root children are in glTF scene order: Parent, Stepper, Cam.
    EXPECT_EQ(j["root"]["children"][2]["fovKeys"], 1);
}

TEST(SceneTool, InfoReportsTheLoadersMessages)
{
    TempDir dir;
    SceneData data;
    data.root = SceneNodeData{};
    std::vector<uint8_t> image;
    ASSERT_TRUE(SceneWrite(data, image, nullptr));
    std::string v10(image.begin(), image.end());
    // Byte 4 of the header is changed to 10, so the loader reports a version mismatch rather than
    // a damaged file.
    v10[4] = 10;
    TestSupport::WriteFile(dir / "v10.ds2", v10);
    TestSupport::WriteFile(dir / "junk.ds2", "JUNKJUNKJUNK");
    // The first 20 bytes keep the signature and version but end inside the header.
    TestSupport::WriteFile(dir / "cut.ds2", std::string(image.begin(), image.begin() + 20));
    struct Case {
        const char* file;
        int exitCode;
        std::string message;
    };
    const std::string d = dir.Path().string() + "/";
    const Case cases[] = {
        {"v10.ds2", 1, "showrunner-tool: Scene file " + d + "v10.ds2 has incorrect version 10!  The current version is 11.\n"},
        {"junk.ds2", 1, "showrunner-tool: Scene file " + d + "junk.ds2 has incorrect file signature!\n"},
        {"cut.ds2", 1, "showrunner-tool: Scene file " + d + "cut.ds2 is damaged: the file ends inside its header\n"},
        {"missing.ds2", 1, "showrunner-tool: scene info: cannot open " + d + "missing.ds2\n"},
    };
    for (const Case& c : cases) {
        const CommandResult result = Tool({"scene", "info", d + c.file});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.file;
        // Errors are compared exactly, including the full path and the trailing newline.
        EXPECT_EQ(result.errors, c.message);
    }
    EXPECT_EQ(Tool({"scene", "info"}).exitCode, 2);
    EXPECT_EQ(Tool({"scene", "info", "--help"}).exitCode, 0);
}

TEST(SceneTool, TransferIsComputedCompressedAndReconstructs)
{
    TempDir dir;
    // A floor with a box standing on it (top and bottom faces only), y-up.
    TestSupport::WriteFile(dir / "box.obj",
                           "mtllib box.mtl\nusemtl white\n"
                           "v -4 0 -4\nv 4 0 -4\nv 4 0 4\nv -4 0 4\n"
                           "v -1 0.001 -1\nv 1 0.001 -1\nv 1 0.001 1\nv -1 0.001 1\n"
                           "v -1 2 -1\nv 1 2 -1\nv 1 2 1\nv -1 2 1\nvn 0 1 0\nvn 0 -1 0\n"
                           "f 4//1 3//1 2//1 1//1\nf 9//1 12//1 11//1 10//1\nf 5//2 6//2 7//2 8//2\n");
    TestSupport::WriteFile(dir / "box.mtl", "newmtl white\nKd 1 1 1\n");
    const CommandResult result =
        Tool({"scene", "import", (dir / "box.obj").string(), (dir / "box.ds2").string(), "--prt", "3", "--basis", "8"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    const CSceneImage image = LoadScene(dir / "box.ds2");
    SceneNode model;
    for (uint32_t c = 0; c < image.Root().ChildCount(); ++c)
        if (image.Root().Child(c).IsModel())
            model = image.Root().Child(c);
    ASSERT_TRUE(model);
    const SceneTransfer transfer = model.Transfer();
    ASSERT_TRUE(transfer);
    ASSERT_EQ(transfer.Order(), 3u);
    ASSERT_EQ(transfer.BasisCount(), 8u);
    ASSERT_EQ(transfer.FloatCount(), 9u * 3 * 9);
    EXPECT_STREQ(image.Material(0).EffectFile(), "showrunner_prt_colour.fx");
    const CommandResult fx = Tool({"fx", (dir / "showrunner_prt_colour.fx").string()});
    EXPECT_EQ(fx.exitCode, 0) << fx.output << fx.errors;

    const SceneMesh mesh = image.Mesh(model.MeshIndex(0));
    // Position, normal, colour, texture coordinates, then 8 weights in sets 1 to 4.
    ASSERT_EQ(mesh.VertexFlags(), SCENE_VF_POSITION | SCENE_VF_NORMAL | SCENE_VF_COLOR | SceneTexCoordFlag(5));
    bool sawTop = false, sawBottom = false;
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const uint8_t* vertex = mesh.VertexData() + size_t(v) * mesh.Stride();
        float weights[8];
        // The weights follow the 36 bytes of position, normal, colour and texture coordinates.
        std::memcpy(weights, vertex + 36, sizeof weights);
        float red[9];  // the red run of mean + weighted basis
        for (unsigned j = 0; j < 9; ++j) {
            // The red value of block 0 is Float(j). Basis b adds weights[b] times block b + 1,
            // which starts at (b + 1) * 27 because each block is 3 channels of 9 floats.
            red[j] = transfer.Float(j);
            for (unsigned b = 0; b < 8; ++b)
                red[j] += weights[b] * transfer.Float((b + 1) * 27 + j);
        }
        // The box top, at y-up y = 2, is at z = 2 after conversion.
        const float z = mesh.Lead(v, 2);
        if (std::fabs(z - 2) < 1e-4f) {
            // Nothing above the box's top: (1/π)∫ Y cosθ over the upper hemisphere.
            sawTop = true;
            // A 0.006 tolerance allows for the compression into 8 basis vectors.
            EXPECT_NEAR(red[0], 0.282095f, 0.006f);
            EXPECT_NEAR(red[2], 0.325735f, 0.006f);  // Y_10: z is up
            EXPECT_NEAR(red[6], 0.157696f, 0.006f);  // Y_20
            EXPECT_NEAR(red[1], 0.0f, 0.006f);
        } else if (std::fabs(z - 0.001f) < 1e-4f) {
            // The box's bottom faces the floor: everything it sees is shadowed.
            sawBottom = true;
            EXPECT_NEAR(red[0], 0.0f, 0.003f);
        }
    }
    EXPECT_TRUE(sawTop);
    EXPECT_TRUE(sawBottom);

    const CommandResult bad =
        Tool({"scene", "import", (dir / "box.obj").string(), (dir / "bad.ds2").string(), "--prt", "7", "--basis", "2"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.errors.find("--prt takes an order from 2 to 6"), std::string::npos) << bad.errors;
    // --prt without --basis is a usage error and exits with 2.
    EXPECT_EQ(Tool({"scene", "import", (dir / "box.obj").string(), (dir / "bad.ds2").string(), "--prt", "3"}).exitCode,
              2);
}
