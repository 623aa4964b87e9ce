// What is in front is seen in front, wherever a demo draws a scene: a small
// red cube in front of a large blue one, seen head-on, in both drawing orders,
// drawn by a script effect into the frame's screen surface, into a post
// surface, and by showrunner-tool scene render. The near cube covers the
// centre in every case; a depth clear between two draws lets the second one
// over the first.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "Scene/SceneWriter.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace CaptureSupport;
using namespace NScene;
using TestSupport::CommandResult;
using TestSupport::WriteFile;

constexpr int kWidth = 128, kHeight = 96;
const SRgb kRed{255, 0, 0}, kBlue{0, 0, 255};

// A flat colour; no depth or cull states of its own, so the device's
// defaults (depth test and writes on) hold, as for most materials.
std::string FlatEffect(const char* colour)
{
    return std::string("shared float4x3 World;\nshared float4x4 ViewProjection;\n"
                       "float4 VS(float3 p : POSITION) : POSITION { return mul(float4(mul(float4(p, 1), World), 1), "
                       "ViewProjection); }\nfloat4 PS() : COLOR0 { return float4(") +
           colour + "); }\ntechnique t { pass P0 { CullMode = None;\n"
                    "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
}

SceneMeshData Cube(float half, uint32_t material)
{
    SceneMeshData mesh;
    mesh.material = material;
    for (int corner = 0; corner < 8; ++corner)
        for (int axis = 0; axis < 3; ++axis) {
            const float v = (corner >> axis) & 1 ? half : -half;
            uint8_t bytes[4];
            std::memcpy(bytes, &v, 4);
            mesh.vertices.insert(mesh.vertices.end(), bytes, bytes + 4);
        }
    mesh.indices = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
    return mesh;
}

SceneNodeData Model(const char* name, uint32_t mesh, float z)
{
    SceneNodeData model;
    model.type = SCENE_NODE_MODEL;
    model.name = name;
    model.meshes = {mesh};
    model.position = SceneTrackData{{0}, {0, 0, z}};
    return model;
}

// "Cam" at z = 10 looking down -z; "Near" (red, 2 units wide) at z = 2 in
// front of "Far" (blue, 6 units wide) at z = -5; the models' records in the
// order given.
std::string SceneFile(bool nearFirst)
{
    SceneData scene;
    scene.materials = {{"Red", "red.fx", {}}, {"Blue", "blue.fx", {}}};
    scene.meshes = {Cube(1.0f, 0), Cube(3.0f, 1)};
    SceneNodeData camera;
    camera.type = SCENE_NODE_CAMERA;
    camera.name = "Cam";
    camera.nearClip = 1.0f;
    camera.farClip = 100.0f;
    camera.fov = SceneTrackData{{0}, {0.9f}};
    camera.position = SceneTrackData{{0}, {0, 0, 10}};
    camera.rotation = SceneTrackData{{0}, {0, 0, 0, 1}};
    scene.root = SceneNodeData{};
    scene.root->name = "Root";
    scene.root->children = {camera};
    if (nearFirst)
        scene.root->children.insert(scene.root->children.end(), {Model("Near", 0, 2.0f), Model("Far", 1, -5.0f)});
    else
        scene.root->children.insert(scene.root->children.end(), {Model("Far", 1, -5.0f), Model("Near", 0, 2.0f)});
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SceneWrite(scene, image, &error)) << error;
    return std::string(image.begin(), image.end());
}

// Effects that draw the two cubes of the scene resource through the file's
// camera; what each draws is given by its class attributes: the models in
// drawing order, the surface drawn into (3: the frame's screen surface A; 4:
// screen surface B, copied onto A afterwards) and whether depth is cleared
// between the two models. Depth is otherwise cleared only by the frame itself.
const char kEffects[] = R"(import demo, render, scene

# A model made from a record starts at the origin: where the file puts them.
POSITIONS = {"Near": (0.0, 0.0, 2.0), "Far": (0.0, 0.0, -5.0)}

class Cubes:
    ORDER = ("Near", "Far")
    SURFACE = 3
    CLEAR_BETWEEN = False
    def create(self):
        demo.addResource(self, "scene", "scene")
        self.scene = None
    def setResource(self, name):
        resource = demo.getResource(self, "scene")
        if resource is None or resource.getRoot() is None:
            return
        self.scene = scene.Scene()
        self.camera = scene.Camera(self.scene, "eye")
        self.camera.set(resource.getNode("Cam"), 0.0)
        self.models = [scene.Model(self.scene, name, resource.getNode(name)) for name in self.ORDER]
        for model, name in zip(self.models, self.ORDER):
            model.setPosition(POSITIONS[name])
    def render(self, time, step):
        self.scene.advance(0.0, 0.0)
        if self.SURFACE != 3:
            render.postSetTarget(self.SURFACE)
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 0.0, 0.0, 1.0))
        if self.CLEAR_BETWEEN:
            self.models[1].setVisible(False)
            self.camera.render()
            render.clear(render.CLEAR_DEPTH_BUFFER, (0.0, 0.0, 0.0, 0.0))
            self.models[0].setVisible(False)
            self.models[1].setVisible(True)
            self.camera.render()
            self.models[0].setVisible(True)
        else:
            self.camera.render()
        if self.SURFACE != 3:
            render.postCopy(self.SURFACE, 3)

def variant(name, **attributes):
    demo.registerEffect(type(name, (Cubes,), attributes), name)

variant("nearFar")
variant("farNear", ORDER=("Far", "Near"))
variant("nearFarPost", SURFACE=4)
variant("farNearPost", ORDER=("Far", "Near"), SURFACE=4)
variant("nearClearFar", CLEAR_BETWEEN=True)
)";

class Occlusion : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(m_dir / "red.fx", FlatEffect("1, 0, 0, 1"));
        WriteFile(m_dir / "blue.fx", FlatEffect("0, 0, 1, 1"));
        WriteFile(m_dir / "nearfar.ds2", SceneFile(true));
        WriteFile(m_dir / "farnear.ds2", SceneFile(false));
    }

    static void ExpectCubes(const SFrame& frame, const SRgb& centre)
    {
        ASSERT_EQ(frame.width, uint32_t(kWidth));
        EXPECT_EQ(frame.At(kWidth / 2, kHeight / 2), centre) << "centre";
        // Beside the near cube (about 24 pixels wide), the far one.
        EXPECT_EQ(frame.At(kWidth / 2 + 20, kHeight / 2), kBlue) << "beside the near cube";
        EXPECT_EQ(frame.At(2, 2), (SRgb{0, 0, 0})) << "corner";
    }

    TestSupport::TempDir m_dir;
};

TEST_F(Occlusion, ScriptEffectsSeeTheNearCubeInFrontInEverySurface)
{
    const struct {
        const char* effect;
        SRgb centre;
    } rows[] = {
        {"nearFar", kRed}, {"farNear", kRed}, {"nearFarPost", kRed}, {"farNearPost", kRed}, {"nearClearFar", kBlue},
    };
    std::string timeline, times;
    for (size_t i = 0; i < std::size(rows); ++i) {
        timeline += "<effect id='" + std::to_string(i) + "' type='" + rows[i].effect + "' start='" + std::to_string(i) +
                    "' length='1'><resource name='scene' id='1'/></effect>";
        // Each row twice: what one frame leaves in the depth buffer must not
        // hide the next frame's cubes.
        times += (times.empty() ? "" : ",") + std::to_string(i) + ".25," + std::to_string(i) + ".75";
    }
    WriteFile(m_dir / "effects.py", kEffects);
    WriteFile(m_dir / "script.xml", "<script><config name='occlusion' aspectRatio='4:3'/><resources>"
                                    "<resource id='0' type='script' file='effects.py'/>"
                                    "<resource id='1' type='scene' file='nearfar.ds2'/></resources>"
                                    "<timeline>" + timeline + "</timeline></script>");
    const fs::path out = m_dir / "frames";
    const CommandResult run = Capture({(m_dir / "script.xml").string(), "--times", times, "--size",
                                       std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("Traceback"), std::string::npos) << run.errors;
    for (size_t i = 0; i < std::size(rows); ++i)
        for (int repeat = 0; repeat < 2; ++repeat) {
            SCOPED_TRACE(std::string(rows[i].effect) + (repeat ? ", second frame" : ", first frame"));
            ExpectCubes(ReadFrame(out / FrameName(int(2 * i) + repeat)), rows[i].centre);
        }
}

TEST_F(Occlusion, SceneRenderSeesTheNearCubeInFrontInBothOrders)
{
    for (const char* file : {"nearfar.ds2", "farnear.ds2"}) {
        SCOPED_TRACE(file);
        const fs::path out = m_dir / (std::string("out_") + file);
        const CommandResult run = RunTool({"scene", "render", (m_dir / file).string(), "--times", "0,0.5", "--size",
                                           std::to_string(kWidth) + "x" + std::to_string(kHeight), "--out",
                                           out.string()});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ExpectCubes(ReadFrame(out / FrameName(0)), kRed);
        ExpectCubes(ReadFrame(out / FrameName(1)), kRed);
    }
}

} // namespace
