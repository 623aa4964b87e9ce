// Parameters, effects and the effect registry: the rules that script.xml,
// the scripts and the timeline rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "Demo/Curve.h"
#include "Demo/EffectRegistry.h"
#include "Demo/Param.h"
#include "Demo/Resource.h"
#include "Demo/TimelineEffect.h"
#include "xml/Xml.h"

namespace {

// Parses one element for the tests; a parse failure is reported together with the text.
XmlNodePtr Element(const std::string& text)
{
    XmlNodePtr root = XmlParseBuffer(text.data(), text.size());
    EXPECT_TRUE(root) << text;
    return root;
}

// ---------------------------------------------------------------- parameters

TEST(Param, BoolReadsOnlyLowerCaseTrue)
{
    const struct {
        const char* xml;
        bool expected;
    } cases[] = {{R"(<param value="true"/>)", true},
                 {R"(<param value="True"/>)", false},
                 {R"(<param/>)", false},
                 {R"(<param value="1"/>)", false}};
    for (const auto& c : cases) {
        CParamBool param("flag");
        // Starting from the opposite value shows that each read sets the result, so a missing
        // attribute turns true into false.
        param.value = !c.expected;
        param.ReadElement(*Element(c.xml));
        CValueBool value;
        param.Evaluate(0.0f, value);
        EXPECT_EQ(value.value, c.expected) << c.xml;
    }
}

TEST(Param, EnumMatchesLabelsIgnoringCaseAndKeepsIndexOnMiss)
{
    const struct {
        const char* xml;
        int32_t before, expected;
    } cases[] = {{R"(<param value="high"/>)", 0, 1},
                 {R"(<param value="LOW"/>)", 1, 0},
                 {R"(<param value="medium"/>)", 1, 1},
                 {R"(<param/>)", 1, 0}};
    // Labels match ignoring case; an unknown label keeps the earlier index, as medium keeps 1, but
    // a missing value attribute resets it to 0.
    for (const auto& c : cases) {
        CParamEnum param("quality");
        param.AddLabels({"Low", "High"});
        param.value = c.before;
        param.ReadElement(*Element(c.xml));
        EXPECT_EQ(param.value, c.expected) << c.xml;
    }
}

TEST(Param, EnumBeyondItsLabelsWritesAnEmptyValue)
{
    CParamEnum param("quality");
    param.AddLabels({"Low"});
    // Index 3 has no label when only one exists; the name is still written and the value is empty.
    param.value = 3;
    XmlNodePtr element = XmlCreateNode();
    param.WriteElement(*element);
    EXPECT_STREQ(element->GetAttribute("name", nullptr), "quality");
    EXPECT_STREQ(element->GetAttribute("value", nullptr), "");
}

TEST(Param, FloatWithCurveEvaluatesTheCurveAndWritesBoth)
{
    CParamFloat param("zoom");
    param.ReadElement(*Element(R"(<param value="2.5"/>)"));
    EXPECT_TRUE(param.IsConstant());
    auto* curve = new CCurve();
    const float times[] = {0.0f, 1.0f}, values[] = {0.0f, 10.0f};
    curve->SetKeys(2, times, values);
    curve->interpolation = CURVE_LINEAR;
    curve->id = 4;
    // Binding the same curve again is refused and takes no second reference, so the count stays 1.
    EXPECT_TRUE(param.BindCurve(curve));
    EXPECT_FALSE(param.BindCurve(curve));
    EXPECT_EQ(curve->GetRefCount(), 1u);
    EXPECT_FALSE(param.IsConstant());
    CValueFloat value;
    // The linear ramp from 0 to 10 gives 2.5 at t = 0.25.
    param.Evaluate(0.25f, value);
    EXPECT_FLOAT_EQ(value.value, 2.5f);
    XmlNodePtr element = XmlCreateNode();
    param.WriteElement(*element);
    // Both the constant and the curve id are written.
    EXPECT_STREQ(element->GetAttribute("value", nullptr), "2.5");
    EXPECT_STREQ(element->GetAttribute("curve", nullptr), "4");
}

TEST(Param, CreationByKindAndNotification)
{
    const struct {
        int32_t kind, expected;
    } kinds[] = {{0, PARAM_BOOL}, {1, PARAM_ENUM}, {2, PARAM_FLOAT}, {3, PARAM_STRING}, {7, PARAM_BOOL}, {-1, PARAM_BOOL}};
    for (const auto& k : kinds)
        EXPECT_EQ(CreateParam(k.kind, "p")->GetType(), k.expected) << k.kind;

    int calls = 0;
    auto param = CreateParam(PARAM_STRING, "text");
    param->SignalChange();  // nothing installed: nothing happens
    // The callback receives the pointer given with it, here the counter.
    param->SetNotification([](void* counter) { ++*static_cast<int*>(counter); }, &calls);
    param->SignalChange();
    EXPECT_EQ(calls, 1);
    param->SetValue("hello");
    CValueString value;
    param->Evaluate(0.0f, value);
    EXPECT_EQ(value.value, "hello");
}

// ---------------------------------------------------------------- effects

TEST(Effect, CommandsStaySortedAndRemoveWithinAMillisecond)
{
    CDemoEffect effect;
    // Added out of order; the list is kept sorted by time, so index 0 is the command at 1.0.
    effect.AddCommand(3.0f, "late");
    effect.AddCommand(1.0f, "early");
    ASSERT_EQ(effect.GetCommandCount(), 2u);
    float time = 0.0f;
    const char* text = nullptr;
    ASSERT_TRUE(effect.GetCommand(0, &time, &text));
    EXPECT_EQ(time, 1.0f);
    EXPECT_STREQ(text, "early");
    EXPECT_FALSE(effect.GetCommand(2, &time, &text));

    // Removal matches within one millisecond: 1.002 is 2 ms from 1.0 and keeps it, 1.0005 is half
    // a millisecond off and removes it.
    effect.RemoveCommand(1.002f);
    EXPECT_EQ(effect.GetCommandCount(), 2u);
    effect.RemoveCommand(1.0005f);
    ASSERT_EQ(effect.GetCommandCount(), 1u);
    effect.GetCommand(0, &time, &text);
    EXPECT_STREQ(text, "late");
}

TEST(Effect, ExtraParamsFollowDeclaredOnesSortedAndComeBackAfterRemoval)
{
    CDemoEffect effect;
    effect.AddParam(PARAM_FLOAT, "speed");
    effect.AddParam(PARAM_BOOL, "active");
    // Declared params keep their order; extras follow them, sorted by name.
    CParam* zoom = effect.AddExtraParam("zoom");
    effect.AddExtraParam("blur");
    effect.AddExtraParam("Zed");  // upper case sorts before lower case in UTF-16 order
    const char* expected[] = {"speed", "active", "Zed", "blur", "zoom"};
    ASSERT_EQ(effect.GetParamCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(effect.GetParam(i)->GetName(), expected[i]) << i;
    // The first extra index equals the count of declared params, 2.
    EXPECT_EQ(effect.GetFirstExtraParam(), 2);

    static_cast<CParamFloat*>(zoom)->value = 7.0f;
    // A removed extra is kept aside: asking for the same name again returns the same object with
    // its value 7, placed back in sorted order at index 4 after Zed and blur; an unknown name
    // removes nothing.
    effect.RemoveExtraParam("zoom");
    EXPECT_EQ(effect.GetParamCount(), 4u);
    effect.RemoveExtraParam("nothing");
    EXPECT_EQ(effect.GetParamCount(), 4u);
    CParam* back = effect.AddExtraParam("zoom");
    EXPECT_EQ(back, zoom);
    EXPECT_EQ(static_cast<CParamFloat*>(back)->value, 7.0f);
    EXPECT_EQ(effect.GetParam(4), zoom);
    EXPECT_EQ(effect.GetFirstExtraParam(), 2);
}

TEST(Effect, ResourceBindsOnlyToASlotOfItsTypeIgnoringCase)
{
    CDemoEffect effect;
    effect.AddResourceSlot("picture", "Image");
    effect.AddResourceSlot("look", "material");
    CDemoResource image("logo.png");
    image.SetType("image");
    // Slot types compare ignoring case, so image binds to the Image slot; the material slot
    // refuses it, and index 9, past both slots, is ignored.
    effect.SetResource(0, &image);
    effect.SetResource(1, &image);
    effect.SetResource(9, &image);
    EXPECT_EQ(effect.GetResource(0), &image);
    EXPECT_EQ(effect.GetResource(1), nullptr);
    effect.SetResource(0, nullptr);  // none changes nothing
    EXPECT_EQ(effect.GetResource(0), &image);
    const char* name = nullptr;
    const char* type = nullptr;
    ASSERT_TRUE(effect.GetResourceSlot(1, &name, &type));
    EXPECT_STREQ(name, "look");
    EXPECT_STREQ(type, "material");
}

// ---------------------------------------------------------------- registry

IEffect* NoEffect(void*)
{
    return nullptr;
}

TEST(Registry, ColorClearIsBuiltInAndLookupsAreExact)
{
    const EffectInfo* info = FindEffect("colorClear");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, EFFECT_KIND_BUILTIN);
    // Lookups compare names exactly: a difference in case finds nothing.
    EXPECT_EQ(FindEffect("ColorClear"), nullptr);
    IEffect* effect = info->factory(info->userData);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetParamCount(), 3u);
    // The built-in class declares three params, the last named color_b.
    EXPECT_EQ(effect->GetParam(2)->GetName(), "color_b");
    effect->Release();
}

TEST(Registry, EnumerationIsInUtf16OrderAndEndsWithNull)
{
    const std::string zoom = "Zoom", blur = "blur";
    RegisterEffect(&blur, EFFECT_KIND_SCRIPT, NoEffect, nullptr);
    RegisterEffect(&zoom, EFFECT_KIND_SCRIPT, NoEffect, nullptr);
    std::vector<std::string> names;
    int32_t kind = -1;
    // GetEffectClassAt returns null past the end, which stops the loop; kind is left holding the
    // kind of the last class read, colorClear.
    for (size_t i = 0; const char* name = GetEffectClassAt(i, &kind); ++i)
        names.emplace_back(name);
    EXPECT_EQ(kind, 0);
    // UTF-16 order puts upper-case Z before lower-case b and c.
    EXPECT_EQ(names, (std::vector<std::string>{"Zoom", "blur", "colorClear"}));
    UnregisterEffect(&zoom);
    UnregisterEffect(&blur);
    // With both scripts gone, only the built-in colorClear remains.
    EXPECT_EQ(EffectClassCount(), 1u);
}

TEST(Registry, OldestOfEqualNamesWinsAndUnregisterGoesByIdentity)
{
    const std::string first = "wave", second = "wave";
    int a = 1, b = 2;
    RegisterEffect(&first, EFFECT_KIND_SCRIPT, NoEffect, &a);
    RegisterEffect(&second, EFFECT_KIND_SCRIPT, NoEffect, &b);
    // Of two registrations with equal names, the earlier one is found.
    EXPECT_EQ(FindEffect("wave")->userData, &a);
    const std::string equalText = "wave";
    UnregisterEffect(&equalText);  // same text, other pointer: nothing
    EXPECT_EQ(EffectClassCount(), 3u);
    UnregisterEffect(&first);
    EXPECT_EQ(FindEffect("wave")->userData, &b);
    // Registered again, the first script now comes after the other one.
    RegisterEffect(&first, EFFECT_KIND_SCRIPT, NoEffect, &a);
    EXPECT_EQ(FindEffect("wave")->userData, &b);
    // Unregistering both pointers leaves no class named wave.
    UnregisterEffect(&first);
    UnregisterEffect(&second);
    EXPECT_EQ(FindEffect("wave"), nullptr);
}

} // namespace
