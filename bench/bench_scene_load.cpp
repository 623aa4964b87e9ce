// Loading a scene of one million triangles: reading the file and checking the
// image in place (every offset, index and string), as a scene resource does
// before anything reads the records; and writing such a scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Scene/SceneImage.h"
#include "Scene/SceneWriter.h"

namespace {

using namespace NScene;

// A grid of quads per mesh; kMeshes meshes of kTrianglesPerMesh triangles.
constexpr uint32_t kMeshes = 8;
constexpr uint32_t kSide = 250;  // 250 x 250 quads x 2 = 125,000 triangles per mesh
// 250 × 250 quads × 2 = 125,000 triangles per mesh, and 8 meshes make 1,000,000.
constexpr uint32_t kTrianglesPerMesh = kSide * kSide * 2;

SceneMeshData GridMesh(uint32_t material)
{
    SceneMeshData mesh;
    // Each vertex holds 8 floats, 32 bytes: a position, the normal (0, 0, 1) and one texture
    // coordinate pair. The flags must describe that layout.
    mesh.vertexFlags = SCENE_VF_POSITION | SCENE_VF_NORMAL | SceneTexCoordFlag(1);
    mesh.material = material;
    // A side of 251 vertices gives 63,001 vertices per mesh.
    const uint32_t row = kSide + 1;
    for (uint32_t y = 0; y < row; ++y)
        for (uint32_t x = 0; x < row; ++x) {
            const float v[8] = {float(x), float(y), 0, 0, 0, 1, float(x) / kSide, float(y) / kSide};
            const auto* bytes = reinterpret_cast<const uint8_t*>(v);
            mesh.vertices.insert(mesh.vertices.end(), bytes, bytes + sizeof v);
        }
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t a = y * row + x;
            // The quad starting at vertex a is split into the triangles (a, a+1, a+row) and (a+1,
            // a+row+1, a+row).
            mesh.indices.insert(mesh.indices.end(), {a, a + 1, a + row, a + 1, a + row + 1, a + row});
        }
    return mesh;
}

SceneData MillionTriangles()
{
    SceneData scene;
    scene.textures = {{"grid.png", false}};
    scene.materials = {{"Grid", "lit.fx", {0}}};
    SceneNodeData root;
    root.name = "Root";
    for (uint32_t m = 0; m < kMeshes; ++m) {
        scene.meshes.push_back(GridMesh(0));
        SceneNodeData model;
        model.type = SCENE_NODE_MODEL;
        model.name = "Grid" + std::to_string(m);
        model.meshes = {m};
        // The position track has keys at 0 s and 1 s, moving model m from (0, 0, m) to (1, 0, m).
        model.position = SceneTrackData{{0, 1}, {0, 0, float(m), 1, 0, float(m)}};
        root.children.push_back(model);
    }
    scene.root = root;
    return scene;
}

const std::string& SceneFile()
{
    // The scene is written to this fixed path once and then reused by the load and check
    // benchmarks.
    static const std::string path = [] {
        std::vector<uint8_t> image;
        SceneWrite(MillionTriangles(), image, nullptr);
        const std::string file = "/tmp/bench_scene_load.ds2";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return file;
    }();
    return path;
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening with ios::ate places the read position at the end, so tellg gives the file's size
    // before seeking back to 0.
    std::vector<uint8_t> bytes(size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void BM_LoadMillionTriangles(benchmark::State& state)
{
    const std::string& path = SceneFile();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> file = ReadWhole(path);
        bytes = file.size();
        CSceneImage image;
        // Install takes the file by move. The timed cost includes both the read and the check.
        if (!image.Install(std::move(file), "bench.ds2"))
            state.SkipWithError("the scene was refused");
        benchmark::DoNotOptimize(image.Root());
    }
    state.counters["triangles"] = double(kMeshes) * kTrianglesPerMesh;
    // bytes holds the last file read, so MB is the size of the file.
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LoadMillionTriangles)->Unit(benchmark::kMillisecond);

void BM_CheckMillionTriangles(benchmark::State& state)
{
    // The file is read once, outside the timed loop, so only SceneCheckImage is timed.
    const std::vector<uint8_t> file = ReadWhole(SceneFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(SceneCheckImage(file.data(), file.size()).status);
}
BENCHMARK(BM_CheckMillionTriangles)->Unit(benchmark::kMillisecond);

void BM_WriteMillionTriangles(benchmark::State& state)
{
    const SceneData scene = MillionTriangles();
    for (auto _ : state) {
        std::vector<uint8_t> image;
        // Each iteration writes into a fresh vector, so the timing includes its growth.
        SceneWrite(scene, image, nullptr);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_WriteMillionTriangles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
