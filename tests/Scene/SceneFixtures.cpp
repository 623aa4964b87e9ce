// Scene fixtures made with the writer, and the log recorder.
#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <cstring>


namespace SceneTest {

using namespace NScene;

namespace {

// Appends each float's four bytes in memory order, because mesh vertices are kept as raw bytes.
void PutFloats(std::vector<uint8_t>& out, std::initializer_list<float> values)
{
    for (float v : values) {
        uint8_t bytes[4];
        std::memcpy(bytes, &v, 4);
        out.insert(out.end(), bytes, bytes + 4);
    }
}

} // namespace

SceneMeshData FanMesh(uint32_t vertexCount, uint32_t material)
{
    SceneMeshData mesh;
    // Each vertex has 8 floats: a 3-float position, a 3-float normal and one 2-float texture
    // coordinate, in the order written below.
    mesh.vertexFlags = SCENE_VF_POSITION | SCENE_VF_NORMAL | SceneTexCoordFlag(1);
    mesh.material = material;
    for (uint32_t v = 0; v < vertexCount; ++v)
        PutFloats(mesh.vertices, {float(v % 7), float(v / 7) * 0.5f, -1.0f, 0, 0, 1, float(v) / vertexCount, 0.25f});
    // Fan triangles (0, v, v+1) starting at v = 1, so n vertices give n - 2 triangles: 5 vertices
    // give 3 triangles and 9 indices, and fewer than 3 give none.
    for (uint32_t v = 1; v + 1 < vertexCount; ++v)
        mesh.indices.insert(mesh.indices.end(), {0, v, v + 1});
    return mesh;
}

SceneTrackData Track(std::vector<float> times, std::vector<float> values)
{
    return SceneTrackData{std::move(times), std::move(values)};
}

SceneData SampleScene()
{
    SceneData scene;
    scene.textures = {{"wood.png", false}, {"sky.dds", true}};
    // Materials refer to textures by index: Wood uses texture 0, Sky uses textures 1 then 0.
    scene.materials = {{"Wood", "lit.fx", {0}}, {"Sky", "sky.fx", {1, 0}}};
    // Mesh 0 has 5 vertices and material 0; mesh 1 has 4 vertices and material 1.
    scene.meshes = {FanMesh(5, 0), FanMesh(4, 1)};

    SceneNodeData camera;
    camera.type = SCENE_NODE_CAMERA;
    camera.name = "Camera01";
    camera.nearClip = 0.5f;
    camera.farClip = 500.0f;
    camera.fov = Track({0, 2}, {0.8f, 1.2f});
    // A single rotation key; the graph tests read these components as a quarter turn about z.
    camera.rotation = Track({0}, {0, 0, 0.70710678f, 0.70710678f});

    SceneNodeData lid;
    lid.type = SCENE_NODE_MODEL;
    lid.name = "Lid";
    lid.meshes = {1, 0};

    SceneNodeData box;
    box.type = SCENE_NODE_MODEL;
    box.name = "Box";
    box.meshes = {0};
    // Position keys at times 1 and 2 with three floats per key; the scale track has one float per
    // key.
    box.position = Track({1, 2}, {0, 0, 0, 2, 4, 6});
    box.scale = Track({0}, {2});
    // 2 * 3 * 4 = 24 floats, filled below with 0, 0.125, ..., 2.875 so each one has its own value.
    box.transfer = SceneTransferData{2, 1, std::vector<float>(2 * 3 * 4)};
    for (size_t i = 0; i < box.transfer->floats.size(); ++i)
        box.transfer->floats[i] = float(i) * 0.125f;
    // children hold copies, so lid must be complete before this line and box complete before it is
    // copied into root.
    box.children = {lid};

    SceneNodeData paths;
    paths.type = SCENE_NODE_SPLINES;
    paths.name = "Paths";
    // A closed spline of three points and an open one of two, three floats per point.
    paths.splines = {{true, {0, 0, 0, 1, 0, 0, 1, 1, 0}}, {false, {5, 5, 5, 6, 6, 6}}};

    SceneNodeData empty;
    empty.name = "Empty";

    SceneNodeData root;
    root.name = "Root";
    root.children = {camera, box, paths, empty};
    scene.root = root;
    return scene;
}

std::vector<uint8_t> SampleImage()
{
    std::vector<uint8_t> image;
    std::string error;
    // EXPECT rather than ASSERT because the function returns a value; a refused write fails the
    // test and returns what image holds.
    EXPECT_TRUE(SceneWrite(SampleScene(), image, &error)) << error;
    return image;
}

} // namespace SceneTest
