// Failures of the tools that a demo author meets, one table row each: the
// message, the file and line where there is one, and the exit code. pack
// build lists every file the package lacks; script check reports Python and
// effect errors where they are; XML errors count lines of every kind;
// effect-compiler messages and Python tracebacks name the real file (loose
// or package stream); a loose demo's relative names resolve in its folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CaptureSupport.h"
#include "Scene/SceneWriter.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using CaptureSupport::Capture;
using CaptureSupport::kTintMaterial;
using CaptureSupport::ReadFrame;
using CaptureSupport::RunTool;
using CaptureSupport::SRgb;
using TestSupport::CommandResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name in the demo folder -> content

// Fails to compile on its second line.
const char kBrokenEffect[] = "float4 tint = {1, 1, 1, 1};\n"
                             "float4 PS() : COLOR0 { return undefinedThing; }\n"
                             "technique regular { pass P0 { PixelShader = compile ps_2_0 PS(); } }\n";

// A scene naming the textures and one material with the effect file.
std::string SceneBytes(const std::vector<std::string>& textures, const std::string& effect)
{
    // Each texture's index is the size of scene.textures before it is pushed, so the material
    // lists them in the order given; for example, {"maps/wood.png", "ok.png"} gives material
    // textures 0 and 1, matching scene entries 0 and 1.
    NScene::SceneData scene;
    NScene::SceneMaterialData material{"Look", effect, {}};
    for (const std::string& texture : textures) {
        material.textures.push_back(static_cast<uint32_t>(scene.textures.size()));
        scene.textures.push_back({texture, false});
    }
    // The scene always has exactly one material, so the effect file is named once.
    scene.materials = {material};
    NScene::SceneNodeData root;
    root.name = "Root";
    scene.root = root;
    std::vector<uint8_t> image;
    std::string error;
    // A failed write is recorded as a test failure, but the function still returns whatever image
    // holds, so the case runs on and fails at its own checks.
    EXPECT_TRUE(NScene::SceneWrite(scene, image, &error)) << error;
    // The binary image is carried in a std::string so it can sit in a Files table beside the text
    // files.
    return std::string(image.begin(), image.end());
}

// Writes each file under dir, then script.xml with the given resources and timeline wrapped in a
// fixed config. Returns the script's path for the tool to read.
fs::path WriteDemo(const fs::path& dir, const std::string& resources, const std::string& timeline, const Files& files)
{
    for (const auto& [name, content] : files) {
        // Names such as "maps/wood.png" or "fx/bad.fx" need their subfolder to exist before
        // WriteFile.
        fs::create_directories((dir / name).parent_path());
        WriteFile(dir / name, content);
    }
    // The script is always named script.xml, which is the stream name the pack test expects in
    // every listing.
    const fs::path script = dir / "script.xml";
    WriteFile(script, "<script><config name='t' aspectRatio='4:3'/><resources>" + resources +
                          "</resources><timeline>" + timeline + "</timeline></script>");
    return script;
}

// text with every "DIR" replaced by the folder.
std::string At(std::string text, const fs::path& dir)
{
    // Each replacement puts the folder where the marker was. For example, with folder F,
    // "DIR/gone.png" becomes "F/gone.png", so expected messages match the absolute paths the tool
    // prints.
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
        text.replace(at, 3, dir.string());
    return text;
}

// Each row builds a package from one demo. A lacking file is reported with the file that names it,
// yet the package is still written with the rest.
TEST(ToolErrors, PackBuildListsEveryFileTheDemoNeedsThatIsNotInThePackage)
{
    // Forty characters is more than the 31-character stream-name limit that the last row's message
    // expects.
    const std::string longName = "a_picture_named_longer_than_a_stream.png";  // 40 characters
    const struct {
        const char* what;
        std::string resources;
        Files files;
        std::string missing;               // the line listing the one missing file ("" for none)
        std::vector<std::string> streams;  // in the package all the same
    } cases[] = {
        {"all there", "<resource type='image' file='ok.png'/><resource type='scene' file='s.ds2'/>",
         {{"ok.png", "png"}, {"s.ds2", SceneBytes({"ok.png"}, "look.fx")}, {"look.fx", kTintMaterial}},
         "",
         {"ok.png", "s.ds2", "look.fx"}},
        {"missing image", "<resource type='image' file='gone.png'/>", {}, "DIR/gone.png: cannot open the file", {}},
        {"missing scene file", "<resource type='scene' file='gone.ds2'/>", {},
         "DIR/gone.ds2: cannot open the scene file", {}},
        {"scene whose texture is missing",
         "<resource type='scene' file='s.ds2'/>",
         {{"s.ds2", SceneBytes({"maps/wood.png", "ok.png"}, "look.fx")}, {"ok.png", "png"}, {"look.fx", kTintMaterial}},
         "DIR/maps/wood.png: cannot open the texture (named by the scene 'DIR/s.ds2')",
         {"s.ds2", "ok.png", "look.fx"}},
        {"scene whose effect file is missing", "<resource type='scene' file='s.ds2'/>",
         {{"s.ds2", SceneBytes({"ok.png"}, "fx/gone.fx")}, {"ok.png", "png"}},
         "DIR/fx/gone.fx: cannot open the file (named by the scene 'DIR/s.ds2')",
         {"s.ds2", "ok.png"}},
        {"stream name over 31 characters", "<resource type='image' file='" + longName + "'/>", {{longName, "png"}},
         "DIR/" + longName + ": its stream name '" + longName +
             "' cannot be stored: the name is longer than 31 characters",
         {}},
    };
    // A fresh TempDir per row keeps one row's files from satisfying another row's resources.
    for (const auto& c : cases) {
        TempDir temp;
        // The timeline is empty, so only the resources and the files they name decide what pack
        // needs.
        const fs::path script = WriteDemo(temp.Path(), c.resources, "", c.files);
        const fs::path package = temp / "out.dat";
        // The package is listed separately, so each row checks what was written even when build
        // exits with 1.
        const CommandResult built = RunTool({"pack", "build", package.string(), script.string()});
        const std::string listing = RunTool({"pack", "list", package.string()}).output;
        // script.xml is stored in every row, including the failing ones.
        EXPECT_NE(listing.find("\tscript.xml\n"), std::string::npos) << c.what << ": written all the same";
        // Listing lines are tab-prefixed and newline-ended, so "\tok.png\n" matches a whole stream
        // name and not the tail of a longer one.
        for (const std::string& stream : c.streams)
            EXPECT_NE(listing.find("\t" + stream + "\n"), std::string::npos) << c.what << ": " << stream << "\n" << listing;
        // An empty missing means the build must succeed, with no "not in the package" line
        // anywhere in its errors.
        if (c.missing.empty()) {
            EXPECT_EQ(built.exitCode, 0) << c.what << "\n" << built.errors;
            EXPECT_EQ(built.errors.find("not in the package"), std::string::npos) << c.what << "\n" << built.errors;
            continue;
        }
        // Any lacking file makes the build exit with 1, not 0.
        EXPECT_EQ(built.exitCode, 1) << c.what << "\n" << built.errors;
        // The expected line comes after the tool and command prefix. At turns the row's DIR into
        // this row's temporary folder.
        EXPECT_NE(built.errors.find("showrunner-tool: pack: not in the package: " + At(c.missing, temp.Path()) + "\n"),
                  std::string::npos)
            << c.what << "\n" << built.errors;
        // The count is 1 because each failing row lacks exactly one file.
        EXPECT_NE(built.errors.find("showrunner-tool: pack: 1 file(s) the demo needs are not in the package; it was "
                                    "written without them\n"),
                  std::string::npos)
            << c.what << "\n" << built.errors;
    }
}

// Each row is a demo whose Python or effect file fails. script check must exit with 1 and print
// the error against the file and line where it is.
TEST(ToolErrors, ScriptCheckReportsPythonAndEffectErrorsWhereTheyAre)
{
    const std::string scriptResource = "<resource id='0' type='script' file='effects.py'/>";
    // An effect on the timeline makes check create the probe, so errors inside create are reached.
    // Rows without it only load the module.
    const std::string oneEffect = "<effect id='0' type='probe' start='0' length='5'/>";
    // A class whose create runs the body given (line 4 on).
    const auto probe = [](const std::string& body) {
        return "import demo, render\nclass Probe:\n    def create(self):\n" + body +
               "    def render(self, time, step):\n        pass\ndemo.registerEffect(Probe, 'probe')\n";
    };
    const struct {
        const char* what;
        std::string resources, timeline;
        Files files;
        std::string line;  // in the output, after "SCRIPT: "
        std::string also;  // on that line too, when not empty
    } cases[] = {
        {"Python syntax error", scriptResource, "", {{"effects.py", "import demo\n\ndef broken(:\n    pass\n"}},
         "DIR/effects.py(3): SyntaxError: ", ""},
        {"Python error at module level", scriptResource, "",
         {{"effects.py", "import demo\nx = 1\nraise ValueError('boom')\n"}}, "DIR/effects.py(3): ValueError: boom\n", ""},
        {"Python error in an effect's create", scriptResource, oneEffect,
         {{"effects.py", probe("        x = 1\n        raise RuntimeError('bad create')\n")}},
         "DIR/effects.py(5): RuntimeError: bad create\n", ""},
        {"addParam with an unknown type", scriptResource, oneEffect,
         {{"effects.py", probe("        demo.addParam(self, 'speed', 'double')\n")}},
         "DIR/effects.py(4): SystemError: ", "addParam"},
        {"addResource with an unknown type", scriptResource, oneEffect,
         {{"effects.py", probe("        demo.addResource(self, 'logo', 'imag')\n")}},
         "DIR/effects.py(4): addResource: unknown resource type 'imag' (known types: mp3, image, material, scene, "
         "script)\n",
         ""},
        {"effect file that does not compile", "<resource id='0' type='material' file='bad.fx'/>", "",
         {{"bad.fx", kBrokenEffect}}, "DIR/bad.fx(2): ", ""},
        {"effect file a script names that does not compile", scriptResource, oneEffect,
         {{"effects.py", probe("        self.look = render.Material('fx/bad.fx')\n")}, {"fx/bad.fx", kBrokenEffect}},
         "DIR/fx/bad.fx(2): ", ""},
    };
    // Each row gets its own folder, so file names can repeat across rows.
    for (const auto& c : cases) {
        TempDir temp;
        const fs::path script = WriteDemo(temp.Path(), c.resources, c.timeline, c.files);
        const CommandResult checked = RunTool({"script", "check", script.string()});
        // Every row is a failure, so exit code 1 is expected throughout.
        EXPECT_EQ(checked.exitCode, 1) << c.what << "\n" << checked.output << checked.errors;
        // Each reported line starts with the script path and ": ", followed by the located message
        // with DIR replaced by the folder.
        const size_t at = checked.output.find(script.string() + ": " + At(c.line, temp.Path()));
        EXPECT_NE(at, std::string::npos) << c.what << "\n" << checked.output;
        // The extra text is only looked for when the line itself was found.
        if (at != std::string::npos && !c.also.empty()) {
            // If no newline follows, find returns npos, and npos - at makes substr take the rest
            // of the output.
            const std::string line = checked.output.substr(at, checked.output.find('\n', at) - at);
            EXPECT_NE(line.find(c.also), std::string::npos) << c.what << "\n" << line;
        }
        // No message may name an in-memory buffer instead of the real file.
        EXPECT_EQ(checked.output.find("(memory)"), std::string::npos) << c.what << "\n" << checked.output;
    }
}

TEST(ToolErrors, XmlErrorsGiveTheLineWhateverTheLineEnds)
{
    const struct {
        const char* what;
        std::string content;
        unsigned line;
    } cases[] = {
        {"LF", "<script>\n<config/>\n<timeline x></timeline>\n</script>\n", 3},
        {"CR LF", "<script>\r\n<config/>\r\n<timeline x></timeline>\r\n</script>\r\n", 3},
        {"CR", "<script>\r<config/>\r<timeline x></timeline>\r</script>\r", 3},
        {"LF, error in text", "<script>\n<config>\n\nx\n</configs>\n</script>\n", 5},
    };
    for (const auto& c : cases) {
        TempDir temp;
        const fs::path script = temp / "script.xml";
        WriteFile(script, c.content);
        const CommandResult checked = RunTool({"script", "check", script.string()});
        // The malformed "<timeline x>" (an attribute with no value) or the wrong close tag makes
        // check exit with 1.
        EXPECT_EQ(checked.exitCode, 1) << c.what;
        // The check output repeats the script path before the parser's own "Xml: path(line) :
        // parse error" text.
        const std::string expected =
            script.string() + ": Xml: " + script.string() + "(" + std::to_string(c.line) + ") : parse error\n";
        EXPECT_NE(checked.output.find(expected), std::string::npos) << c.what << "\n" << checked.output;
    }
}

TEST(ToolErrors, EffectAndPythonMessagesNameTheLooseFileOrThePackageStream)
{
    TempDir temp;
    // The demo lives in a subfolder, so the package can be written beside it.
    const fs::path dir = temp / "demo";
    const fs::path script =
        WriteDemo(dir, "<resource id='0' type='script' file='effects.py'/><resource id='1' type='material' file='bad.fx'/>",
                  "<effect id='0' type='late' start='0' length='5'/>",
                  {{"bad.fx", kBrokenEffect},
                   {"effects.py", "import demo\nclass Late:\n    def create(self):\n        pass\n"
                                  "    def render(self, time, step):\n        raise KeyError('late')\n"
                                  "demo.registerEffect(Late, 'late')\n"}});
    const fs::path package = temp / "demo.dat";
    // Building must succeed, because every named file exists. The faults only show when the effect
    // compiles and render runs.
    ASSERT_EQ(RunTool({"pack", "build", package.string(), script.string()}).exitCode, 0);
    // A loose demo's messages use full file paths; a packaged demo's messages use stream names.
    const struct {
        const char* what;
        fs::path demo;
        std::string effectFile, pythonFile;
    } cases[] = {
        {"loose", script, (dir / "bad.fx").string(), (dir / "effects.py").string()},
        {"package", package, "bad.fx", "effects.py"},
    };
    for (const auto& c : cases) {
        // One frame at a small size is enough to compile the effect and call render once.
        const CommandResult run = Capture({c.demo.string(), "--times", "1", "--size", "32x24", "--out",
                                           (temp / "frames").string()});
        // The errors are reported, but the capture still finishes with exit code 0.
        EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.errors;
        for (const std::string& text : {"error: " + c.effectFile + "(2): ",
                                        "File \"" + c.pythonFile + "\", line 6, in render",
                                        "error: " + c.pythonFile + "(6): KeyError: 'late'\n"})
            EXPECT_NE(run.errors.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.errors;
        // Neither placeholder name may appear in place of the real file or stream.
        for (const char* text : {"(memory)", "<string>"})
            EXPECT_EQ(run.errors.find(text), std::string::npos) << c.what << ": " << text << "\n" << run.errors;
    }
}

TEST(ToolErrors, ALooseDemoFindsTheFilesItsScriptsNameInItsOwnFolder)
{
    TempDir temp;
    // The demo sits two folders down, so its files are not beside the current directory.
    const fs::path script = WriteDemo(temp / "demos" / "x", "<resource id='0' type='script' file='effects.py'/>",
                                      "<effect id='0' type='quad' start='0' length='5'/>",
                                      {{"solid.fx", kTintMaterial}, {"effects.py", R"(import demo, render
class Quad:
    def create(self):
        self.material = render.Material("solid.fx")
        self.material.setConstant("tint", (1.0, 0.0, 0.0, 1.0))
    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 0.0, 1.0, 1.0))
        render.drawQuad(0, 0, 0.5, 0.5, self.material)
demo.registerEffect(Quad, "quad")
)"}});
    // Named relative to this test's folder, far from the demo's.
    const fs::path relative = fs::relative(script, fs::current_path());
    // If the relative path began in the demo's own folder, finding solid.fx would not show that
    // names resolve against the script's folder.
    ASSERT_NE(relative.begin()->string(), "x");
    const fs::path out = temp / "frames";
    const CommandResult run = Capture({relative.string(), "--times", "1", "--size", "64x48", "--out", out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // A material that could not be found would be logged with this text.
    EXPECT_EQ(run.errors.find("Could not find material"), std::string::npos) << run.errors;
    // Frame 0 is the only frame, because --times was given a single time.
    const CaptureSupport::SFrame frame = ReadFrame(out / CaptureSupport::FrameName(0));
    // The red comes from the tint set in create, so it shows that solid.fx was found and loaded.
    EXPECT_EQ(frame.At(32, 24), SRgb(255, 0, 0)) << "the quad, in the middle";
    // The corner keeps the blue that render cleared to.
    EXPECT_EQ(frame.At(2, 2), SRgb(0, 0, 255)) << "the clear colour, in a corner";
}

} // namespace
