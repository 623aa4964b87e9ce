// libFuzzer target: the scene image check, then every accessor over whatever
// it accepted (under the sanitizers, any read outside the block is caught),
// then a run-time graph with a node for every record, advanced at times
// before, between and after any keys.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Scene/SceneBuild.h"
#include "Scene/SceneImage.h"
#include "Scene/SceneSample.h"

namespace {

float g_sink;

void Walk(const NScene::CSceneImage& image, const NScene::SceneNode& node)
{
    using namespace NScene;
    float m[12];
    SceneNodeTransform(node, 0.5f, m);
    g_sink += m[0] + SampleScalar(node.FovTrack(), 1.0f, 0.0f) + node.NearClip() + float(node.Type());
    for (uint32_t i = 0; i < node.MeshCount(); ++i) {
        const SceneMesh mesh = image.Mesh(node.MeshIndex(i));
        for (uint32_t k = 0; k < mesh.IndexCount(); ++k)
            g_sink += float(mesh.Index(k));
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v)  // the last byte of every vertex
            g_sink += mesh.Lead(v, 2) + mesh.VertexData()[size_t(v + 1) * mesh.Stride() - 1];
        const SceneMaterial material = image.Material(mesh.MaterialIndex());
        for (uint32_t t = 0; t < material.TextureCount(); ++t)
            g_sink += float(image.Texture(material.TextureIndex(t)).FileName()[0]);
    }
    const SceneTransfer transfer = node.Transfer();
    for (uint32_t f = 0; f < transfer.UsedFloatCount(); ++f)
        g_sink += transfer.Float(f);
    for (uint32_t s = 0; s < node.SplineCount(); ++s)
        for (uint32_t k = 0; k < node.Spline(s).KnotCount(); ++k)
            g_sink += node.Spline(s).Knot(k, 2);
    for (uint32_t c = 0; c < node.ChildCount(); ++c)
        Walk(image, node.Child(c));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NScene::CSceneImage image;
    if (!image.Install(std::vector<uint8_t>(data, data + size), "fuzz.ds2"))
        return 0;
    for (uint32_t i = 0; i < image.MaterialCount(); ++i)
        g_sink += float(image.Material(i).Name()[0] + image.Material(i).EffectFile()[0]);
    if (const NScene::SceneNode root = image.Root())
        Walk(image, root);
    g_sink += float(image.FindNode("camera01").Type()) + float(image.FindMaterial("wood").TextureCount());

    NScene::CNode root("root");
    NScene::SceneAddRecordNodes(root, image.Root(),
                                [](NScene::SceneNode record) { return new NScene::CNode(record.Name()); });
    for (float time : {-1.0f, 0.0f, 0.5f, 3.0f, 1e30f})
        root.Advance(time, 0.1f);
    NScene::ForEachNode(&root, [](NScene::CNode* node) { g_sink += node->GetMatrix()[3]; });
    return 0;
}
