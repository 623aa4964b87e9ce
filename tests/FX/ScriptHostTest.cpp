// The script host from the engine's side: the interpreter's life across demos,
// script resources (reload, unreadable files, CR LF text, module-level errors),
// script effects whose scripts fail, and script objects used after the demo
// that made them is gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Demo/Demo.h"
#include "Demo/EffectRegistry.h"
#include "FX/FxScriptEffect.h"
#include "FX/FxScriptResource.h"
#include "Render/Post.h"
#include "Render/PostFixture.h"
#include "support/TestSupport.h"

namespace {

using TestSupport::TempDir;
using TestSupport::WriteFile;

// The demo is released through Destroy rather than delete, so each DemoPtr that goes out of scope
// tears the demo down through its own method.
struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};
using DemoPtr = std::unique_ptr<CDemo, DemoDeleter>;

// Runs statements in __main__; false when they raised (printed).
bool RunPython(const std::string& code)
{
    // Using the __main__ dictionary as both globals and locals makes every name the statements
    // bind a global of __main__, which Eval and later statements then read back.
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyRun_String(code.c_str(), Py_file_input, globals, globals);
    if (!result)
        ScriptPrintError();
    // The pointer is only compared with null after the release, so returning the comparison still
    // reports whether the statements ran.
    Py_XDECREF(result);
    return result != nullptr;
}

// The value of a Python expression as text (repr), or the error's type name.
std::string Eval(const std::string& expression)
{
    PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
    PyObject* result = PyRun_String(expression.c_str(), Py_eval_input, globals, globals);
    // On failure the pending exception is fetched, which also clears it, and only its type's name
    // is kept; a test can then compare against text such as "raised RuntimeError" without the
    // message.
    if (!result) {
        PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
        PyErr_Fetch(&type, &value, &traceback);
        std::string name = type ? reinterpret_cast<PyTypeObject*>(type)->tp_name : "?";
        Py_XDECREF(type);
        Py_XDECREF(value);
        Py_XDECREF(traceback);
        return "raised " + name;
    }
    // The repr is taken so strings come back quoted, as in "'pic.png'", and lists as "['first']".
    PyObject* text = PyObject_Repr(result);
    std::string repr = text ? PyUnicode_AsUTF8(text) : "?";
    Py_XDECREF(text);
    Py_DECREF(result);
    return repr;
}

class ScriptHost : public testing::Test {
protected:
    void SetUp() override
    {
        // Called for its side effect of making the shared test device ready before post surfaces
        // are prepared; the returned device is not used here.
        PostTest::Device();
        PostPrepareSurfaces(PostTest::kScreenW, PostTest::kScreenH);
    }
    // Destroying a demo shuts post-processing down, so the shared post state is restored after
    // every test for the tests that follow.
    void TearDown() override { PostTest::RestorePost(); }

    // A demo with one script resource of this text.
    DemoPtr DemoWithScript(const std::string& text, const std::string& name = "effects.py")
    {
        // The script is written into this test's temporary folder, and the resource is created
        // with its full path, so DemoWithScript can be called again with new text for the same
        // name.
        WriteFile(m_temp / name, text);
        DemoPtr demo(new CDemo());
        demo->AddResource(demo->CreateResource("script", (m_temp / name).string()));
        return demo;
    }

    TempDir m_temp;
};

// Each method records its name in calls before it raises, except setResource, so the list shows
// which calls were made even when they fail.
const char kCountingScript[] = R"(
import demo
calls = []
class Counter:
    def create(self):
        calls.append("create")
        raise ValueError("create fails")
    def setResource(self, name):
        calls.append("setResource " + name)
    def executeCommand(self, text):
        calls.append("command " + text)
        raise KeyError(text)
    def render(self, time, step):
        calls.append("render")
        1 / 0
demo.registerEffect(Counter, "counter")
)";

TEST_F(ScriptHost, TheInterpreterStopsWithTheLastScriptAndStartsAgain)
{
    // The generation of the first interpreter is kept to show that the later demos run in a new
    // one rather than the same one resumed.
    uint32_t firstGeneration = 0;
    {
        DemoPtr demo = DemoWithScript(kCountingScript);
        ASSERT_TRUE(ScriptHostRunning());
        firstGeneration = ScriptHostGeneration();
        EXPECT_NE(FindEffect("counter"), nullptr);
        EXPECT_EQ(FindEffect("counter")->kind, EFFECT_KIND_SCRIPT);
    }
    // The interpreter is stopped once the only demo holding a script resource has been destroyed.
    EXPECT_FALSE(ScriptHostRunning());
    EXPECT_EQ(FindEffect("counter"), nullptr) << "registrations are withdrawn when the interpreter stops";
    for (int round = 0; round < 2; ++round) {
        DemoPtr demo = DemoWithScript(kCountingScript);
        // Each round starts a new interpreter, so calls is empty again because the module-level
        // code ran afresh.
        EXPECT_NE(ScriptHostGeneration(), firstGeneration);
        EXPECT_NE(FindEffect("counter"), nullptr);
        EXPECT_EQ(Eval("calls"), "[]");
        // Constants of the render module are reachable from the restarted interpreter; the
        // expected value here is POST_SURFACE_RT_SCREEN_A as scripts see it.
        EXPECT_EQ(Eval("__import__('render').POST_SURFACE_RT_SCREEN_A"), "3");
    }
    EXPECT_FALSE(ScriptHostRunning());
}

TEST_F(ScriptHost, ScriptErrorsArePrintedAndTheSameCallsComeAgain)
{
    // Stderr is captured before CreateEffect so the ValueError from create is in the captured
    // text.
    DemoPtr demo = DemoWithScript(kCountingScript);
    testing::internal::CaptureStderr();
    IEffect* effect = demo->CreateEffect("counter");
    demo->AddEffect(effect);
    FrameInfo frame;
    for (int i = 0; i < 2; ++i) {
        effect->ExecuteCommand("go");
        effect->Render(frame);
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // create appears once and the command and render pair twice, so an exception in one call does
    // not stop the effect from receiving the next; setResource never appears because the effect
    // has no slots.
    EXPECT_EQ(Eval("calls"), "['create', 'command go', 'render', 'command go', 'render']");
    EXPECT_NE(errors.find("ValueError: create fails"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Traceback"), std::string::npos) << errors;
    EXPECT_NE(errors.find("KeyError: 'go'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("ZeroDivisionError"), std::string::npos) << errors;
    // The viewport and scissor are the whole target after every render.
    const Dx9::CDxDevice& device = PostTest::Device();
    // Only the viewport's right edge is checked here, at 1.0.
    EXPECT_EQ(device.GetViewportArea().x1, 1.0f);
}

TEST_F(ScriptHost, AClassThatCannotBeInstantiatedLeavesAnEffectThatDoesNothing)
{
    DemoPtr demo = DemoWithScript(R"(
import demo
made = []
class NeedsArgument:
    def __init__(self, value):
        made.append(value)
    def create(self): made.append("create")
    def render(self, t, s): made.append("render")
class Raises:
    def __init__(self):
        raise RuntimeError("no instance")
demo.registerEffect(NeedsArgument, "needsArgument")
demo.registerEffect(Raises, "raises")
)");
    // NeedsArgument fails because its __init__ gets no argument, and Raises fails inside __init__;
    // in both cases the effect has no instance.
    for (const char* name : {"needsArgument", "raises"}) {
        testing::internal::CaptureStderr();
        auto* effect = dynamic_cast<CScriptEffect*>(demo->CreateEffect(name));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->Instance(), nullptr);
        // Adding a slot, setting a null resource, sending a command and rendering are all made to
        // work on an effect with no instance; the loop checks only that each run printed some
        // error.
        effect->AddResourceSlot("slot", "image");
        effect->SetResource(0, nullptr);
        effect->ExecuteCommand("go");
        effect->Render(FrameInfo());
        effect->Release();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Error"), std::string::npos) << name << ": " << errors;
    }
    // made stays empty because no instance was ever built, so create and render never ran.
    EXPECT_EQ(Eval("made"), "[]");
}

TEST_F(ScriptHost, ReloadWithdrawsTheScriptsClassesWhileMadeEffectsKeepWorking)
{
    DemoPtr demo = DemoWithScript(R"(
import demo
log = []
class First:
    def create(self): pass
    def render(self, t, s): log.append("first")
demo.registerEffect(First, "first")
)");
    IEffect* effect = demo->CreateEffect("first");
    demo->AddEffect(effect);
    // The new text uses CR LF line ends and a bare CR inside a string literal, so the reload also
    // tests how line ends are treated.
    WriteFile(m_temp / "effects.py", "import demo\r\nclass Second:\r\n    def create(self): pass\r\n"
                                     "demo.registerEffect(Second, 'second')\r\ntext = 'a\rb'\r\n");
    demo->GetResource(0)->Reload();
    // The reload withdraws First's registration and replaces it with Second's.
    EXPECT_EQ(FindEffect("first"), nullptr);
    EXPECT_NE(FindEffect("second"), nullptr);
    EXPECT_EQ(Eval("text"), "'a b'") << "a bare CR becomes a space";
    effect->Render(FrameInfo());
    // The effect made before the reload still renders through its First instance; the new text
    // does not bind log again, so the existing list is still found.
    EXPECT_EQ(Eval("log"), "['first']");
    // An unreadable file: its registrations go, nothing is reported.
    std::filesystem::remove(m_temp / "effects.py");
    testing::internal::CaptureStderr();
    demo->GetResource(0)->Reload();
    // A missing file on reload prints nothing and still counts as a successful run.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(FindEffect("second"), nullptr);
    EXPECT_TRUE(dynamic_cast<CScriptResource*>(demo->GetResource(0))->LastRunSucceeded());
}

TEST_F(ScriptHost, AModuleLevelErrorIsPrintedAndLoadingGoesOn)
{
    testing::internal::CaptureStderr();
    DemoPtr demo = DemoWithScript("import demo\nraise SystemExit(3)\n");
    // A second resource whose file is missing is still added after the first one failed at module
    // level.
    demo->AddResource(demo->CreateResource("script", (m_temp / "missing.py").string()));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("SystemExit: 3"), std::string::npos) << errors;
    // The SystemExit raised by the module marks only resource 0 as failed, and the interpreter
    // stays up.
    EXPECT_FALSE(dynamic_cast<CScriptResource*>(demo->GetResource(0))->LastRunSucceeded());
    EXPECT_TRUE(dynamic_cast<CScriptResource*>(demo->GetResource(1))->LastRunSucceeded());
    EXPECT_TRUE(ScriptHostRunning());
}

TEST_F(ScriptHost, ScriptObjectsOutliveTheDemoSafely)
{
    // A script resource outside the demo keeps the interpreter running.
    WriteFile(m_temp / "keeper.py", "import demo, render\n");
    // This resource is held outside any demo and released through Release when the test ends, so
    // the interpreter keeps running after the demo below is destroyed.
    std::unique_ptr<IResource, void (*)(IResource*)> keeper(CreateScriptResource((m_temp / "keeper.py").string()),
                                                            [](IResource* r) { r->Release(); });
    WriteFile(m_temp / "pic.png", "not an image");
    {
        DemoPtr demo(new CDemo());
        demo->AddResource(demo->CreateResource("image", (m_temp / "pic.png").string()));
        // The lookup succeeds even though the case differs from the file name, 'PIC.png' against
        // 'pic.png'; the material is made with __new__, so its __init__ never runs.
        ASSERT_TRUE(RunPython("image = demo.findResource('PIC.png')\nsurface = render.postGetSurface(3)\n"
                        "material = render.Material.__new__(render.Material)\n"));
        EXPECT_EQ(Eval("image.getFilename()"), "'pic.png'");
    }
    // Once the demo is gone, the resource object answers None and findResource finds nothing,
    // rather than reaching the destroyed demo.
    EXPECT_EQ(Eval("image.getFilename()"), "None");
    EXPECT_EQ(Eval("image.getDims()"), "None");
    EXPECT_EQ(Eval("demo.findResource('pic.png')"), "None");
    EXPECT_EQ(Eval("demo.getAspectRatio()"), "raised SystemError");
    EXPECT_EQ(Eval("demo.setFinalTint(1, 1, 1, 1, 1, 1)"), "None");
    EXPECT_EQ(Eval("material.setTexture('base', image)"), "None");
    EXPECT_EQ(Eval("material.setTexture('base', surface)"), "None");
    EXPECT_EQ(Eval("render.drawQuad(0, 0, 1, 1, material)"), "raised RuntimeError");
    // The Python references are dropped while the keeper resource still keeps the interpreter
    // running, before the keeper is released at the end of the scope.
    EXPECT_TRUE(RunPython("del image, surface, material"));
}

} // namespace
