// Helpers for the demo-core tests.
#include "Demo/DemoTestSupport.h"

#include <gtest/gtest.h>

#include "Demo/EffectRegistry.h"

namespace DemoTest {
namespace {

// Effect made by the recorder class; each command and each render appends an entry tagged with its
// id to the shared RecorderLog.
class CRecorderEffect final : public CDemoEffect {
public:
    void ExecuteCommand(std::string_view text) override
    {
        RecorderLog().push_back(std::to_string(GetId()) + ":command " + std::string(text));
    }
    void Render(const FrameInfo&) override { RecorderLog().push_back(std::to_string(GetId()) + ":render"); }
};

IEffect* CreateRecorder(void*)
{
    return new CRecorderEffect();
}

// Registered and unregistered through its address, so it must outlive the registration.
const std::string kRecorderName = "recorder";

} // namespace

// ASSERT_TRUE returns from this function when parsing fails, leaving demo unloaded.
void LoadText(CDemo& demo, const std::string& text, const std::string& scriptDir)
{
    XmlNodePtr root = XmlParseBuffer(text.data(), text.size());
    ASSERT_TRUE(root) << text;
    demo.LoadScriptTree(*root, scriptDir);
}

std::vector<std::string>& RecorderLog()
{
    static std::vector<std::string> log;
    return log;
}

CRecorderClass::CRecorderClass()
{
    RegisterEffect(&kRecorderName, EFFECT_KIND_SCRIPT, CreateRecorder, nullptr);
    // Clearing here gives each test that creates a recorder class an empty log.
    RecorderLog().clear();
}

CRecorderClass::~CRecorderClass()
{
    UnregisterEffect(&kRecorderName);
}

} // namespace DemoTest
