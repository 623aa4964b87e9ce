// The script modules as scripts see them: each file of tests/FX/scripts runs
// inside the embedded host after harness.py (a script resource of a demo on
// the shared test device), the effect classes it registers are made, bound to
// the resources it listed, given the command "go" and one frame, and then its
// finish() runs. SHOWRUNNER_TOOL names the built showrunner-tool for scripts
// that import their fixtures; SHOWRUNNER_SCRIPT_FIXTURES the folder of the
// Python helpers they share (harness.py puts it on sys.path). Every check()
// the file made is counted; a failed one fails the test with its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "Demo/Demo.h"
#include "Demo/EffectRegistry.h"
#include "FX/FxScript.h"
#include "Render/Post.h"
#include "Render/PostFixture.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path ScriptDir()
{
    return TestSupport::SourceDir() / "tests" / "FX" / "scripts";
}

using ScriptTest::DemoDeleter;
using ScriptTest::Evaluate;

class ScriptModules : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        PostTest::Device();  // the shared device the modules draw with
        // Scripts that need scene files import them with the tool (without leak checks: a child process).
        setenv("SHOWRUNNER_TOOL", TestSupport::BuiltProgram("showrunner-tool").c_str(), 1);
        setenv("SHOWRUNNER_SCRIPT_FIXTURES", (ScriptDir() / "fixtures").c_str(), 1);
        PostPrepareSurfaces(PostTest::kScreenW, PostTest::kScreenH);
        m_demo.reset(new CDemo());
    }

    void TearDown() override
    {
        m_demo.reset();
        // The demo's destruction shut post-processing down; the other FX tests share it.
        PostTest::RestorePost();
    }

    void AddScript(const fs::path& path)
    {
        IResource* resource = m_demo->CreateResource("script", path.string());
        m_demo->AddResource(resource);
    }

    // Adds the RESOURCES the file listed.
    void AddListedResources()
    {
        PyObject* listed = Evaluate("RESOURCES");
        ASSERT_TRUE(listed && PyList_Check(listed));
        for (Py_ssize_t i = 0; i < PyList_Size(listed); ++i) {
            const char *type = nullptr, *path = nullptr;
            ASSERT_TRUE(PyArg_ParseTuple(PyList_GetItem(listed, i), "ss", &type, &path));
            m_demo->AddResource(m_demo->CreateResource(type, path));
        }
        Py_DECREF(listed);
    }

    // Makes one effect of every script class, binds its slots to the first
    // resource of the slot's type, fires "go" and draws one frame.
    void RunEffects()
    {
        uint32_t id = 0;
        for (size_t i = 0; i < EffectClassCount(); ++i) {
            int32_t kind = 0;
            const char* name = GetEffectClassAt(i, &kind);
            if (kind != EFFECT_KIND_SCRIPT)
                continue;
            IEffect* effect = m_demo->CreateEffect(name);
            effect->SetId(id++);
            m_demo->AddEffect(effect);
            for (uint32_t slot = 0; slot < effect->GetResourceSlotCount(); ++slot) {
                const char* type = nullptr;
                effect->GetResourceSlot(slot, nullptr, &type);
                IResource* bound = nullptr;
                for (uint32_t r = 0; r < m_demo->GetResourceCount() && !bound; ++r)
                    if (m_demo->GetResource(r)->GetType() == type)
                        bound = m_demo->GetResource(r);
                effect->SetResource(slot, bound);
            }
            effect->ExecuteCommand("go");
            FrameInfo frame;
            frame.localTime = 1.5f;
            frame.step = 0.04f;
            frame.time = 2.0f;
            effect->Render(frame);
        }
    }

    std::unique_ptr<CDemo, DemoDeleter> m_demo;
};

TEST_P(ScriptModules, FileChecksPass)
{
    AddScript(ScriptDir() / "harness.py");
    AddScript(ScriptDir() / GetParam());
    ASSERT_TRUE(ScriptHostRunning());
    AddListedResources();
    RunEffects();
    if (PyObject* finish = Evaluate("globals().get('finish')"); finish && finish != Py_None) {
        PyObject* result = PyObject_CallNoArgs(finish);
        if (!result)
            ScriptPrintError();
        EXPECT_NE(result, nullptr) << "finish() raised";
        Py_XDECREF(result);
        Py_DECREF(finish);
    } else {
        Py_XDECREF(finish);
    }
    PyObject* checks = Evaluate("CHECKS");
    ASSERT_NE(checks, nullptr);
    EXPECT_GT(PyLong_AsLong(checks), 0) << "the file made no check";
    Py_DECREF(checks);
    PyObject* failures = Evaluate("FAILURES");
    ASSERT_TRUE(failures && PyList_Check(failures));
    for (Py_ssize_t i = 0; i < PyList_Size(failures); ++i)
        ADD_FAILURE() << GetParam() << ": " << PyUnicode_AsUTF8(PyList_GetItem(failures, i));
    Py_DECREF(failures);
}

std::vector<std::string> ScriptFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(ScriptDir()))
        if (entry.path().extension() == ".py" && entry.path().filename() != "harness.py")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptModules, testing::ValuesIn(ScriptFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.size() - 3);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
