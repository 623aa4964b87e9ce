// Small scenes for the scene tests, made in memory with the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Scene/SceneWriter.h"

namespace SceneTest {

// Position + normal + one texture-coordinate set, `count` vertices on a fan.
NScene::SceneMeshData FanMesh(uint32_t vertexCount, uint32_t material);
// Positions only: one triangle (0,0,0), (size,0,0), (0,size,0). Inline so
// programs that do not link the other fixtures can use it.
inline NScene::SceneMeshData TriangleMesh(float size)
{
    NScene::SceneMeshData mesh;
    const float corners[9] = {0, 0, 0, size, 0, 0, 0, size, 0};
    mesh.vertices.resize(sizeof corners);
    std::memcpy(mesh.vertices.data(), corners, sizeof corners);
    mesh.indices = {0, 1, 2};
    return mesh;
}
NScene::SceneTrackData Track(std::vector<float> times, std::vector<float> values);

// root "Root" with children: camera "Camera01" (fov keys), model "Box" (mesh 0,
// transfer of order 2 and 1 basis vector, position track) with a child "Lid"
// (model, meshes 1 and 0), splines "Paths" (a closed and an open spline),
// transform "Empty". Two textures (the second a cube), two materials.
NScene::SceneData SampleScene();
// The image SampleScene writes (the test fails when the writer refuses it).
std::vector<uint8_t> SampleImage();

} // namespace SceneTest
