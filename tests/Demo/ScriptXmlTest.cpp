// script.xml: what a load makes of a document, the refusals it logs, and
// what a save writes back.
#include <gtest/gtest.h>

#include "Demo/Curve.h"
#include "Demo/DemoTestSupport.h"
#include "Demo/EffectRegistry.h"
#include "Log/Log.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

using namespace DemoTest;

namespace {

DemoPtr NewDemo()
{
    return DemoPtr(new CDemo());
}

// Effects of the class "slotted" declare one "image" slot; "twoSlots" declare an image and a material slot.
IEffect* CreateSlotted(void* slots)
{
    // Serves both test classes. The user pointer is null for "slotted", giving only the image
    // slot, and non-null for "twoSlots", which adds the material slot. So slot 0 is "picture" and
    // slot 1 is "look".
    auto* effect = new CDemoEffect();
    effect->AddResourceSlot("picture", "image");
    if (slots)
        effect->AddResourceSlot("look", "material");
    return effect;
}

class ScriptXml : public testing::Test {
protected:
    void SetUp() override
    {
        // Registered before each test and removed after it. The fourth argument is the pointer
        // CreateSlotted receives.
        RegisterEffect(&m_slotted, EFFECT_KIND_SCRIPT, CreateSlotted, nullptr);
        RegisterEffect(&m_twoSlots, EFFECT_KIND_SCRIPT, CreateSlotted, this);
    }
    void TearDown() override
    {
        UnregisterEffect(&m_slotted);
        UnregisterEffect(&m_twoSlots);
    }

    // Saves demo into a temporary folder and returns the text.
    std::string SavedText(CDemo& demo, const std::string& name = "saved.xml")
    {
        const auto path = m_temp / name;
        // Creates any subfolder in the name, such as "out/", so the save below does not fail on a
        // missing folder.
        std::filesystem::create_directories(path.parent_path());
        // A failed save is reported, but the method still goes on to read the file.
        EXPECT_TRUE(demo.SaveScript(path.string()));
        return TestSupport::ReadFile(path);
    }

    // The registry receives these strings' addresses, so registration and unregistration use the
    // same objects.
    const std::string m_slotted = "slotted", m_twoSlots = "twoSlots";
    TestSupport::TempDir m_temp;
};

TEST_F(ScriptXml, MissingSectionsGiveAnEmptyDemoWithDefaults)
{
    // A root other than <script>, an empty name and an empty timeline all load as an empty demo.
    for (const char* text : {"<script/>", "<script><config/></script>", "<x><config name=''/><timeline/></x>"}) {
        DemoPtr demo = NewDemo();
        LoadText(*demo, text);
        EXPECT_EQ(demo->GetEffectCount(), 0u) << text;
        EXPECT_EQ(demo->GetResourceCount(), 0u) << text;
        EXPECT_FLOAT_EQ(demo->GetAspectRatio(), 4.0f / 3.0f) << text;
        uint32_t w = 0, h = 0;
        demo->GetBaseResolution(&w, &h);
        EXPECT_EQ(w, 1024u);
        EXPECT_EQ(h, 768u);
    }
}

TEST_F(ScriptXml, AspectRatioAndResolutionReadAndWriteBack)
{
    // Only 16:9, 16:10 and 4:3 are written back. 2:1 loads as 2.0 but saves as 4:3, and an
    // unreadable ratio or a zero height loads as 4:3.
    const struct {
        const char* aspect;
        float loaded;
        const char* saved;
    } cases[] = {{"16:9", 16.0f / 9.0f, "16:9"}, {"16:10", 1.6f, "16:10"}, {"2:1", 2.0f, "4:3"},
                 {"4:3", 4.0f / 3.0f, "4:3"},    {"wide", 4.0f / 3.0f, "4:3"}, {"4:0", 4.0f / 3.0f, "4:3"}};
    for (const auto& c : cases) {
        DemoPtr demo = NewDemo();
        LoadText(*demo, std::string("<script><config name='Title' aspectRatio='") + c.aspect +
                            "' baseResolution='800x600'/></script>");
        EXPECT_FLOAT_EQ(demo->GetAspectRatio(), c.loaded) << c.aspect;
        EXPECT_NE(SavedText(*demo).find(std::string("aspectRatio=\"") + c.saved + "\""), std::string::npos) << c.aspect;
        uint32_t w = 0, h = 0;
        demo->GetBaseResolution(&w, &h);
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(h, 600u);
        EXPECT_EQ(demo->GetName(), "Title");
    }
    DemoPtr demo = NewDemo();
    // A resolution with no "x" and height is ignored, leaving 1024 x 768.
    LoadText(*demo, "<script><config baseResolution='800'/></script>");
    uint32_t w = 0, h = 0;
    demo->GetBaseResolution(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
}

TEST_F(ScriptXml, EffectArrayKeepsHolesAndRefusesDuplicatesAndBadIds)
{
    // Records only error-level messages.
    TestSupport::CLogRecorder errors({LOG_ERROR});
    DemoPtr demo = NewDemo();
    LoadText(*demo, R"(<script><config/><timeline>
        <effect id="0" type="colorClear" name="first"/>
        <effect id="5" type="unknownClass" start="1" length="2" layer="3"/>
        <effect id="5" type="colorClear" name="second five"/>
        <effect id="-1" type="colorClear"/>
        <effect id="4000000000" type="colorClear"/>
        <effect id="1048576" type="colorClear"/>
        <effect id="2" layer="-4"/>
    </timeline></script>)");
    // The array runs up to the highest kept id: ids 0, 2 and 5 give a count of 6, with null
    // entries in the gaps such as 3.
    EXPECT_EQ(demo->GetEffectCount(), 6u);
    EXPECT_EQ(demo->GetEffect(3), nullptr);
    ASSERT_NE(demo->GetEffect(5), nullptr);
    // The first effect with id 5 wins, even with an unknown class. It keeps its layer but has no
    // params, and the later duplicate is refused.
    EXPECT_EQ(demo->GetEffect(5)->GetClassName(), "unknownClass");
    EXPECT_EQ(demo->GetEffect(5)->GetLayer(), 3u);
    EXPECT_EQ(demo->GetEffect(5)->GetParamCount(), 0u);
    EXPECT_EQ(demo->GetEffect(0)->GetName(), "first");
    // A negative layer is logged, but the effect is still kept, on layer 0.
    EXPECT_EQ(demo->GetEffect(2)->GetLayer(), 0u);
    // Messages follow document order. The id limit is 1048575, so 1048576 is the first id refused.
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{
                                     "Multiple effects with id 5",
                                     "Effect id -1 out of range (0 to 1048575)",
                                     "Effect id 4000000000 out of range (0 to 1048575)",
                                     "Effect id 1048576 out of range (0 to 1048575)",
                                     "Layer -4 out of range (0 to 1048575)",
                                 }));
}

TEST_F(ScriptXml, ParamsCurvesAndCommands)
{
    TestSupport::CLogRecorder errors({LOG_ERROR});
    DemoPtr demo = NewDemo();
    LoadText(*demo, R"(<script><config/>
        <timeline><effect id="1" type="colorClear">
            <param name="color_r" value="10" curve="1"/>
            <param name="color_g" value="20" curve="7"/>
            <param name="extra" value="0.5"/>
        </effect></timeline>
        <modifiers>
            <curves>
                <curve id="9" type="linear"><keys><key time="0" value="0"/><key time="1" value="100"/></keys></curve>
                <curve id="3" type="STEP" min="-1" max="2"><modifier op="add" function="sine" min="0" max="1"/>
                    <keys><k time="0" value="5"/></keys></curve>
            </curves>
            <commandSets>
                <commands effect="1"><command time="2" value="b"/><command time="1" value="a"/></commands>
                <commands effect="4"><command time="1" value="lost"/></commands>
                <commands effect="-1"><command time="1" value="lost"/></commands>
            </commandSets>
        </modifiers></script>)");
    IEffect* effect = demo->GetEffect(1);
    ASSERT_NE(effect, nullptr);
    // The class's own params come first (three of them, as GetFirstExtraParam shows), and "extra",
    // unknown to the class, is appended as param 3.
    ASSERT_EQ(effect->GetParamCount(), 4u);
    auto* red = static_cast<CParamFloat*>(effect->GetParam(0));
    // curve="1" picks the second curve in document order, the STEP one, whatever its id attribute
    // says. curve="7" is beyond the two curves, so it is logged and left unset.
    ASSERT_NE(red->GetCurve(), nullptr);
    // The type and modifier names are matched regardless of letter case.
    EXPECT_EQ(red->GetCurve()->interpolation, CURVE_STEP);
    EXPECT_EQ(red->GetCurve()->modifierOperation, MODIFIER_ADD);
    EXPECT_EQ(red->GetCurve()->modifierFunction, MODIFIER_SINE);
    EXPECT_EQ(red->GetCurve()->GetRefCount(), 1u);  // the loader's own reference is gone
    EXPECT_EQ(static_cast<CParamFloat*>(effect->GetParam(1))->GetCurve(), nullptr);
    EXPECT_EQ(effect->GetParam(3)->GetName(), "extra");
    EXPECT_EQ(static_cast<CParamFloat*>(effect->GetParam(3))->value, 0.5f);
    EXPECT_EQ(effect->GetFirstExtraParam(), 3);
    // Commands are sorted by time, so "a" at 1 comes before "b" at 2. The sets for the missing
    // effect 4 and for -1 are dropped without an error.
    ASSERT_EQ(effect->GetCommandCount(), 2u);
    const char* text = nullptr;
    effect->GetCommand(0, nullptr, &text);
    EXPECT_STREQ(text, "a");
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Invalid curve id 7."}));

    // Saved: the one used curve becomes curve 0, referred to as such.
    const std::string saved = SavedText(*demo);
    EXPECT_NE(saved.find(R"(<param name="color_r" value="10" curve="0")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<curve id="0" name="" type="Step" min="-1" max="2">)"), std::string::npos) << saved;
    // The modifier's frequency and fftPos are written with their defaults.
    EXPECT_NE(saved.find(R"(<modifier op="Add" function="Sine" min="0" max="1" frequency="1" fftPos="0"/>)"),
              std::string::npos) << saved;
    // The linear curve no param uses is not written.
    EXPECT_EQ(saved.find("type=\"Linear\""), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<commands effect="1">)"), std::string::npos);
}

TEST_F(ScriptXml, ResourcesArePositionsRenumberedOnSaveWithRelativeFiles)
{
    TestSupport::CLogRecorder errors({LOG_ERROR});
    DemoPtr demo = NewDemo();
    const std::string dir = (m_temp.Path() / "demo").string() + "/";
    LoadText(*demo, R"(<script><config/>
        <resources>
            <resource id="7" type="image" file="gfx\logo.png" name="logo"/>
            <resource id="3" type="material" file="fx\look.fx"/>
            <resource id="9" type="image" file="back.png"/>
        </resources>
        <timeline>
            <effect id="0" type="slotted" resource="2"/>
            <effect id="1" type="twoSlots"><resource name="look" id="1"/><resource name="picture" id="0"/>
                <resource name="nothing" id="2"/><resource name="picture" id="-1"/></effect>
            <effect id="2" type="slotted" resource="3"/>
            <effect id="3" type="twoSlots"><resource name="look" id="12"/></effect>
        </timeline></script>)",
             dir);
    // Resource ids are ignored and positions count instead. Effect 0's resource="2" gets the third
    // resource, back.png.
    ASSERT_EQ(demo->GetResourceCount(), 3u);
    EXPECT_EQ(demo->GetResource(0)->GetFileName(), dir + "gfx\\logo.png");
    EXPECT_EQ(demo->GetResource(0)->GetName(), "logo");
    EXPECT_EQ(demo->GetEffect(0)->GetResource(0), demo->GetResource(2));
    // Slots are filled by name. The unknown "nothing" is skipped, and picture's id -1 neither
    // replaces the logo nor logs an error.
    EXPECT_EQ(demo->GetEffect(1)->GetResource(0), demo->GetResource(0));
    EXPECT_EQ(demo->GetEffect(1)->GetResource(1), demo->GetResource(1));
    // Id 3 is past the three resources, so it is logged and the slot stays null.
    EXPECT_EQ(demo->GetEffect(2)->GetResource(0), nullptr);
    EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Invalid resource id 3.", "Invalid resource id 12."}));

    const std::string saved = SavedText(*demo, "out/saved.xml");
    // Files are written relative to the saved script's folder, out/, with backslashes.
    EXPECT_NE(saved.find(R"(<resource id="0" name="logo" type="image" file="..\demo\gfx\logo.png"/>)"), std::string::npos)
        << saved;
    // The resource loaded with id 9 is saved under its position, 2.
    EXPECT_NE(saved.find(R"(<resource id="2" name="" type="image" file="..\demo\back.png"/>)"), std::string::npos);
    // Unset name, start, length and layer are written with their default values.
    EXPECT_NE(saved.find(R"(<effect id="0" type="slotted" name="" start="0" length="0" layer="0" resource="2"/>)"),
              std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<resource name="picture" id="0"/>)"), std::string::npos);
    EXPECT_NE(saved.find(R"(<resource name="look" id="1"/>)"), std::string::npos);
}

TEST_F(ScriptXml, SaveThenLoadGivesTheSameDocument)
{
    DemoPtr demo = NewDemo();
    LoadText(*demo, R"(<script><config name="Round" aspectRatio="16:9" baseResolution="640x360"/>
        <resources><resource type="image" file="a.png"/></resources>
        <timeline><effect id="2" type="colorClear" name="bg" start="1.5" length="10" layer="1">
            <param name="color_r" value="3" curve="0"/><param name="color_b" value="200"/></effect></timeline>
        <modifiers><curves><curve type="Spline" name="c"><modifier op="Multiply" function="FFT" fftPos="5"/>
            <keys><key time="0" value="1"/><key time="2" value="4"/></keys></curve></curves>
        <commandSets><commands effect="2"><command time="0.25" value="go"/></commands></commandSets></modifiers></script>)",
             m_temp.Path().string() + "/");
    const std::string first = SavedText(*demo, "first.xml");
    DemoPtr again = NewDemo();
    // Loading the saved file and saving it again must give identical text, so everything written
    // is read back unchanged.
    ASSERT_TRUE(again->LoadScript((m_temp / "first.xml").string()));
    EXPECT_EQ(SavedText(*again, "second.xml"), first);
    // A missing script and a folder that does not exist both report false.
    EXPECT_FALSE(again->LoadScript((m_temp / "missing.xml").string()));
    EXPECT_FALSE(again->SaveScript((m_temp / "no-such-folder" / "x.xml").string()));
}

} // namespace
