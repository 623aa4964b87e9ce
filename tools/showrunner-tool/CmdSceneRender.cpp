// showrunner-tool scene render: shows a scene file as the player would,
// headless: every Model record becomes a model node directly below the
// scene's root, animated along its (world-space) tracks, seen through a Camera
// record, a camera that frames the scene or one a script made, rendered into
// the screen surface and copied to the back buffer, one PNG per time.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SceneCommands.h"
#include "SceneRenderScript.h"
#include "ToolDemo.h"
#include "ToolFrames.h"
#include "ToolOptions.h"
#include "Demo/Demo.h"
#include "Dx9/GrDevice.h"
#include "FX/FxSceneResource.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Render/Post.h"
#include "Rtl/Package.h"
#include "Scene/Scene.h"
#include "Scene/SceneBuild.h"
#include "Scene/SceneCamera.h"
#include "Scene/SceneFile.h"
#include "Scene/SceneModelNode.h"
#include "Scene/SceneSample.h"
#include "ToolRunner.h"
#include "ToolSandbox.h"

namespace {

using namespace NScene;

// The help text passed to ToolRunSubcommand; TOOL_SANDBOX_USAGE is joined to the preceding
// literals by adjacent-literal concatenation, so it has to expand to a string literal.
const char kUsage[] =
    "usage: showrunner-tool scene render FILE.ds2 --times T1,T2,... [--camera NAME] [--size WxH]\n"
    "                                    [--sh-dir X,Y,Z] [--script FILE.py] --out DIR\n"
    "\n"
    "Renders a scene file without a display: every Model record becomes a model\n"
    "node directly below the scene's root, animated along its tracks (world space,\n"
    "as 'scene import' writes them and scripts use them), seen through\n"
    "the Camera record NAME, else the file's first Camera record, else a camera\n"
    "that frames the scene's bounding sphere at the first time. Effect and texture\n"
    "files are named relative to the scene file. Frames go to DIR/frame_000000.png,\n"
    "DIR/frame_000001.png, ... in --times order.\n"
    "  --times T1,T2,...  the frames' times in seconds\n"
    "  --camera NAME      a Camera record (names compare without regard to A-Z case)\n"
    "  --size WxH         output size, exactly, whatever the display (default\n"
    "                     1024x768); the aspect ratio is W/H\n"
    "  --sh-dir X,Y,Z     light every model that has transfer data with a white\n"
    "                     order-6 directional spherical-harmonic light from X,Y,Z\n"
    "  --script FILE.py   runs FILE.py in the player's script host (the modules\n"
    "                     demo, render, scene) once the file's models are in the\n"
    "                     scene, then calls the function it defines as\n"
    "                         def setup(resource, world): ...\n"
    "                     with the file as a scene.SceneResource and the scene\n"
    "                     being rendered as a scene.Scene. setup may add nodes\n"
    "                     (scene.Model(world, name, resource.getNode(...)) and\n"
    "                     the others), light models (render.Sh(...).apply) and\n"
    "                     move them; what it adds is advanced and drawn with the\n"
    "                     rest. When it returns a scene.Camera, the frames are\n"
    "                     seen through that camera; otherwise return None.\n"
    "  --out DIR          created when missing\n"
    "Exits 1 when the file cannot be read or refused, the camera is not found,\n"
    "the script fails (its traceback on standard error) or a frame cannot be\n"
    "written; 2 on wrong arguments. The scene file and the script are read behind\n"
    "the sandbox (the files beside them readable, DIR writable):\n"
    TOOL_SANDBOX_USAGE;

// Filled by ParseArgs and read by RunCommand and Render. The width and height size both the
// headless device and each written frame. light means something only when lit is set, and
// ParseArgs stores it as a unit vector.
struct SOptions {
    std::string file, out, camera, script;
    std::vector<float> times;
    uint32_t width = 1024, height = 768;
    bool lit = false, noSandbox = false;
    D3DXVECTOR3 light;
};

// Returns an empty string on success, otherwise the first problem found. Each option handler
// returns its own problem string the same way.
std::string ParseArgs(const ToolArgs& args, SOptions& o)
{
    std::vector<std::string> positional;
    const std::vector<SToolOption> options = {
        {"--no-sandbox", true, [&](const std::string&) { o.noSandbox = true; return std::string(); }},
        {"--times", false, [&](const std::string& v) {
             // The times are kept in the order given and are not sorted. Render advances by the
             // difference between consecutive entries, so a falling time gives a negative step.
             return ToolProblemUnless(ToolParseFloatList(v, o.times), "--times needs numbers separated by commas");
         }},
        {"--camera", false, [&](const std::string& v) { o.camera = v; return std::string(); }},
        {"--size", false,
         [&](const std::string& v) { return ToolProblemUnless(ToolParseSize(v, &o.width, &o.height), "--size needs WxH"); }},
        {"--sh-dir", false, [&](const std::string& v) {
             std::vector<float> d;
             // The all-zero vector is refused because normalising it would divide by a zero
             // length.
             if (!ToolParseFloatList(v, d) || d.size() != 3 || (d[0] == 0 && d[1] == 0 && d[2] == 0))
                 return std::string("--sh-dir needs three numbers X,Y,Z, not all zero");
             // Normalises the direction, for example 3,0,4 has length 5 and becomes 0.6,0,0.8.
             const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
             o.light = {d[0] / length, d[1] / length, d[2] / length};
             o.lit = true;
             return std::string();
         }},
        {"--script", false, [&](const std::string& v) { o.script = v; return std::string(); }},
        {"--out", false, [&](const std::string& v) { o.out = v; return std::string(); }},
    };
    // Whatever the option table does not take ends up in positional.
    if (const std::string problem = ToolReadOptions(args, options, positional); !problem.empty())
        return problem;
    // Exactly one scene file is accepted; zero or two or more are a usage error.
    if (positional.size() != 1)
        return "needs one FILE.ds2";
    o.file = positional[0];
    // Both --times and --out are required, while every other option has a default.
    if (o.times.empty())
        return "needs --times";
    if (o.out.empty())
        return "needs --out DIR";
    return {};
}

// Fails when the file cannot be read or when its bytes do not parse. Only the file name part goes
// to SceneLoadFile, so "a/b/x.ds2" is passed as "x.ds2".
bool LoadImage(const std::string& path, CSceneImage& image)
{
    std::vector<uint8_t> stored;
    return ReadDemoFile(stored, path) &&
           SceneLoadFile(image, std::move(stored), std::filesystem::path(path).filename().string());
}

// The named camera record, or the first one in depth-first order.
SceneNode FindCamera(const CSceneImage& image, const std::string& name)
{
    // With a name, only FindNode is consulted. Render then checks IsCamera, so a non-camera node
    // with that name counts as not found.
    if (!name.empty())
        return image.FindNode(name);
    // Uses an explicit stack. Children are pushed last to first so that Child(0) is popped next,
    // which gives pre-order depth-first order.
    std::vector<SceneNode> pending;
    if (image.Root())
        pending.push_back(image.Root());
    while (!pending.empty()) {
        const SceneNode node = pending.back();
        pending.pop_back();
        if (node.IsCamera())
            return node;
        for (uint32_t i = node.ChildCount(); i-- > 0;)
            pending.push_back(node.Child(i));
    }
    // An empty node means no camera. Render then leaves the camera unset and builds a framing
    // camera instead.
    return SceneNode();
}

// Points a camera at the bounding sphere of every model's vertices (the
// file's and those a script added), from the front (-y) and a little above,
// the whole sphere in view.
void FrameScene(CCamera& camera, CScene& scene, const CSceneImage& image)
{
    // The bounds start at plus and minus infinity, so the first vertex sets both of them.
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    std::vector<float> points;
    ForEachNode(scene.GetRoot(), [&](CNode* node) {
        // Vertices come only through a model node's source record, indexed into the file image, so
        // models a script built from the same resource are measured too.
        const auto* model = dynamic_cast<const CModelNode*>(node);
        const SceneNode record = model ? model->GetSource() : SceneNode();
        for (uint32_t m = 0; m < record.MeshCount(); ++m) {
            const SceneMesh mesh = image.Mesh(record.MeshIndex(m));
            for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
                const float local[3] = {mesh.Lead(v, 0), mesh.Lead(v, 1), mesh.Lead(v, 2)};
                float world[3];
                // Uses the node's current matrix, which is why Render calls this only after the
                // first Advance.
                SceneMatrixTransformPoint(node->GetMatrix(), local, world);
                points.insert(points.end(), world, world + 3);
                for (int c = 0; c < 3; ++c) {
                    low[c] = std::fmin(low[c], world[c]);
                    high[c] = std::fmax(high[c], world[c]);
                }
            }
        }
    });
    // With no vertices at all, the camera frames a unit sphere at the origin.
    float centre[3] = {0, 0, 0}, radius = 1.0f;
    if (!points.empty()) {
        radius = 0.0f;
        for (int c = 0; c < 3; ++c)
            centre[c] = 0.5f * (low[c] + high[c]);
        for (size_t p = 0; p < points.size(); p += 3)
            radius = std::fmax(radius, std::hypot(points[p] - centre[0], points[p + 1] - centre[1],
                                                  points[p + 2] - centre[2]));
        // The floor keeps a single-point scene from giving a zero distance and collapsed clip
        // planes.
        radius = std::fmax(radius, 1e-3f);
    }
    // Fits the sphere, with 10% margin, into the narrower of the vertical angle fov and the
    // horizontal angle fov times aspect. At 4:3, min(0.8, 1.067) is 0.8, sin(0.4) is 0.389, and
    // distance is about 2.83 times the radius.
    const float fov = 0.8f, distance = 1.1f * radius / std::sin(0.5f * std::fmin(fov, fov * CurrentDemoAspectRatio()));
    // back is (0,-2,1)/sqrt(5), so the camera sits on the -y side, raised. right × up equals back,
    // so the three axes form a right-handed frame.
    const float back[3] = {0.0f, -0.8944272f, 0.4472136f};  // camera axes: back, up (towards +z), right
    const float up[3] = {0.0f, 0.4472136f, 0.8944272f};
    const float right[3] = {1.0f, 0.0f, 0.0f};
    float m[12];
    // Builds a row-major 3x4 matrix whose columns are right, up, back and the camera position,
    // centre + distance × back.
    for (int r = 0; r < 3; ++r) {
        m[4 * r] = right[r];
        m[4 * r + 1] = up[r];
        m[4 * r + 2] = back[r];
        m[4 * r + 3] = centre[r] + distance * back[r];
    }
    camera.SetMatrix(m);
    camera.SetFieldOfView(fov);
    // The sphere spans distance ± radius, and the planes leave a margin around it. For radius 1
    // and distance 2.83, near is max(0.83, 0.0028) = 0.83 and far is 4.83.
    camera.SetClip(std::fmax(distance - 2.0f * radius, distance * 0.001f), distance + 2.0f * radius);
}

// Lights every model node with one white directional light. The same coefficients go to red, green
// and blue, stored as three runs of order² floats; at D3DXSH_MAXORDER 6 that is 36 floats each,
// 108 in all.
void Light(CScene& scene, const D3DXVECTOR3& direction)
{
    std::vector<float> light(3 * D3DXSH_MAXORDER * D3DXSH_MAXORDER);
    const size_t run = D3DXSH_MAXORDER * D3DXSH_MAXORDER;
    D3DXSHEvalDirectionalLight(D3DXSH_MAXORDER, &direction, 1, 1, 1, &light[0], &light[run], &light[2 * run]);
    ForEachNode(scene.GetRoot(), [&](CNode* node) {
        // The static_cast relies on this kind and record check to pick out model nodes only.
        if (node->GetKind() == NODE_KIND_GEOMETRY && node->GetRecord().IsModel())
            static_cast<CModelNode*>(node)->ApplyLight(D3DXSH_MAXORDER, &light[0], &light[run], &light[2 * run]);
    });
}

// Renders the scene into screen surface A, then copies it to the back buffer with the post "copy"
// technique. EndFrame must come before ToolReadBackBuffer reads the pixels.
void DrawFrame(Gr::IDevice& device, CCamera& camera, CScene& scene, uint32_t width, uint32_t height)
{
    static const uint32_t kBlack = 0xFF000000;
    device.SetViewportArea(Gr::SRectF{0, 0, 1, 1});
    // The surfaces are prepared at the requested size every frame, whatever the display's size.
    PostPrepareSurfaces(width, height);
    PostSetTarget(POST_SURFACE_RT_SCREEN_A);
    device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlack);
    RenderScene(camera, scene);
    // blurparms receives one texel's size, for example 1/1024 ≈ 0.000977 across.
    PostSetParameter("blurparms", 1.0f / float(PostScreenWidth()), 1.0f / float(PostScreenHeight()), 0.0f, 0.0f);
    PostRunTechnique(POST_SURFACE_BACK_BUFFER, "copy", POST_SURFACE_RT_SCREEN_A);
    device.EndFrame();
}

// The file as the player holds it: a scene resource of the demo, after a
// check that names what is wrong (the resource itself stays silent on an
// unreadable file).
CSceneResource* OpenScene(CDemo& demo, const SOptions& o, std::string& error)
{
    {
        // A throwaway image is loaded only to give a specific message, and it is released at the
        // end of the block.
        CSceneImage check;
        if (!LoadImage(o.file, check)) {
            error = "cannot read '" + o.file + "'";
            return nullptr;
        }
        if (!check.Root()) {
            error = "'" + o.file + "' holds no nodes";
            return nullptr;
        }
    }
    std::error_code code;
    // The error_code overload keeps absolute() from throwing.
    IResource* resource = demo.CreateResource("scene", std::filesystem::absolute(o.file, code).string());
    demo.AddResource(resource);  // the demo keeps it
    auto* scene = dynamic_cast<CSceneResource*>(resource);
    if (!scene || !scene->Root())
        error = "'" + o.file + "' cannot be loaded as a scene resource";
    // Returns null with error set when the resource is not a scene resource or has no root.
    return scene && scene->Root() ? scene : nullptr;
}

int Render(CDemo& demo, const SOptions& o, const std::filesystem::path& outDir)
{
    std::string error;
    CSceneResource* resource = OpenScene(demo, o, error);
    if (!resource)
        return ToolFail("scene render: " + error);
    const CSceneImage& image = resource->GetImage();
    const SceneNode cameraRecord = FindCamera(image, o.camera);
    // A missing named camera is an error, but a missing unnamed one only leads to framing.
    if (!o.camera.empty() && !cameraRecord.IsCamera())
        return ToolFail("scene render: '" + o.file + "' has no camera named '" + o.camera + "'");

    Gr::IDevice& device = *demo.GetDevice();
    // The scene keeps the resource's content alive for as long as it lives.
    auto scene = TRef<CScene>::Adopt(new CScene(device));
    scene->KeepAlive(resource->GetContent());
    TRef<CCamera> camera;
    // SceneAddRecordNodes calls this for each record. The chosen camera record becomes the view
    // camera, model records become built model nodes, and every other record gets no node.
    const SceneNodeMaker make = [&](SceneNode record) -> CNode* {
        if (record == cameraRecord) {
            auto* node = new CCamera(device, record.Name(), CurrentDemoAspectRatio);
            camera = TRef<CCamera>::Share(node);
            return node;
        }
        if (!record.IsModel())
            return nullptr;  // plain transforms move nothing: tracks are in world space
        auto* model = new CModelNode(record.Name());
        model->Build(*resource, record);
        return model;
    };
    SceneAddRecordNodes(*scene->GetRoot(), image.Root(), make);
    if (o.lit)
        Light(*scene, o.light);
    if (!o.script.empty() && !SceneRenderRunScript(demo, o.script, *resource, *scene, camera, error))
        return ToolFail("scene render: " + error);
    // Framing is used only when neither the camera record nor the script supplied a camera.
    const bool framing = !camera;
    if (framing) {
        camera = TRef<CCamera>::Adopt(new CCamera(device, "framing", CurrentDemoAspectRatio));
        scene->AddNode(scene->GetRoot(), camera.Get());
    }

    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < o.times.size(); ++i) {
        // The first frame advances by 0, then by each gap, so times 0, 0.5 and 2 give steps 0, 0.5
        // and 1.5.
        scene->Advance(o.times[i], i ? o.times[i] - o.times[i - 1] : 0.0f);
        // The framing camera is placed once, at the first time's poses, and then stays fixed.
        if (framing && i == 0)
            FrameScene(*camera, *scene, image);
        DrawFrame(device, *camera, *scene, o.width, o.height);
        const std::string file = ToolFrameFileName(outDir, i);
        // The pixel buffer is reused for each frame. The first failure stops the run, and frames
        // already written stay on disk.
        if (!ToolReadBackBuffer(pixels) || !ToolWriteFrame(file, pixels, o.width, o.height))
            return ToolFail("scene render: cannot write '" + file + "'");
    }
    std::printf("frames: %zu\n", o.times.size());
    return 0;
}

// After the options have been read.
int RunCommand(const ToolArgs&, SOptions& options)
{
    // Runs in a fixed order: create the folder, enter the sandbox (which then allows writes only
    // to outDir), switch to headless drivers, open the device, render, destroy.
    std::filesystem::path outDir;
    if (!ToolMakeFramesFolder(options.out, outDir))
        return ToolFail("scene render: cannot create the folder '" + options.out + "'");
    if (!ToolEnterSandbox("scene render", {options.noSandbox, {options.file, options.script}, {outDir}, {}}))
        return 1;
    ToolUseHeadlessDrivers();
    std::string error;
    // The aspect is exactly W/H, for example 1024/768 ≈ 1.333, meaning square pixels.
    CDemo* demo = ToolOpenDevice(options.width, options.height, float(options.width) / float(options.height), error);
    if (!demo)
        return ToolFail("scene render: " + error);
    demo->SetAspectRatio(float(options.width) / float(options.height));
    const int result = Render(*demo, options, outDir);
    // The demo is destroyed whether Render succeeded or failed.
    demo->Destroy();
    return result;
}

} // namespace

// Hands the usage text, the parser and the runner to ToolRunSubcommand.
int CmdSceneRender(const ToolArgs& args)
{
    return ToolRunSubcommand(args, "scene render", kUsage, ParseArgs, RunCommand);
}
