// Effect front end and shader compilation without a GPU: what the effect level
// yields (parameters, defaults, annotations, techniques, states, shader entries)
// and the refusals with file and line.
#include <gtest/gtest.h>

#include "Platform/Gpu/Effect/EffectFileCompiler.h"
#include "Platform/Gpu/Effect/EffectFileStates.h"

namespace {

using namespace GpuFx;

// 8-bit bytes in a comment and a string, CR LF line ends, a byte-order mark.
const std::string kEffect = "\xEF\xBB\xBF\r\n// A comment with 8-bit bytes: \xE9\xE8 and \xFF\r\n" R"(#define SCALE(x) ((x) * 2)
#include "common.fxh"
shared float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
)" "float4 Tint < string UIName = \"Tint \xB0\"; float UIMax = 2.0; int Steps = 3; bool Hidden = true; > = {1, 0.5, 0.25, 1};" R"(
float Amount = SCALE(0.25);
half3 Dir = float3(0, 1, 0);
float4x3 Bones[2];
int Mode = 1;
bool Flag = true;
string Name = "hello";
texture Diffuse < string ResourceName = "a.dds"; >;
sampler Smp = sampler_state { Texture = <Diffuse>; AddressU = Clamp; MinFilter = Linear; MagFilter = LINEAR; MipFilter = None; };
static const float kHalf = 0.5;
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VsOut Vs(float4 p : POSITION, float2 uv : TEXCOORD0, uniform float bias)
{
    VsOut o;
    o.pos = mul(p, WorldViewProjection) + bias;
    o.uv = uv;
    return o;
}
float4 Ps(VsOut i) : COLOR { return tex2D(Smp, i.uv) * Tint * Amount * kHalf + Mode + Common(); }
VertexShader Shaders[2] = { compile vs_2_0 Vs(0.0), compile vs_2_0 Vs(1.0) };
TECHNIQUE Main < string Category = "test"; >
{
    Pass P0 < int Order = 7; >
    {
        VertexShader = (Shaders[Mode]);
        PixelShader = compile ps_2_0 Ps();
        ZEnable = false; CullMode = None; AlphaBlendEnable = TRUE; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        ColorWriteEnable = RED | GREEN; AlphaRef = <Mode>; Lighting = false;
    }
    pass P1 { VertexShader = compile vs_3_0 Vs(2.0); PixelShader = NULL; }
}
technique Other { pass { } }
)";

bool ReadCommon(const std::string& path, std::string& bytes)
{
    if (path != "dir/common.fxh")
        return false;
    bytes = "float4 Common() { return 0; }\r\n";
    return true;
}

// Linear search by name that returns the first match or nullptr. Several results below are
// dereferenced without a check, so those names must exist.
const FxParameter* Find(const FxEffectModel& model, const std::string& name)
{
    for (const FxParameter& p : model.parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}

TEST(FxCompiler, ReadsTheEffectLevelAndCompilesEveryEntry)
{
    FxCompiledEffect effect;
    FxCompileMessages messages;
    // ReadCommon supplies the include. On failure the first error is printed.
    ASSERT_TRUE(CompileFxEffect(kEffect, "dir/test.fx", ReadCommon, effect, messages))
        << (messages.errors.empty() ? "" : messages.errors[0]);
    const FxEffectModel& model = effect.model;

    const FxParameter* tint = Find(model, "Tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->defaults, (std::vector<float>{1, 0.5f, 0.25f, 1}));
    // Annotations keep source order: UIName, UIMax, Steps, Hidden. The string's 8-bit byte comes
    // back unchanged.
    ASSERT_EQ(tint->annotations.size(), 4u);
    EXPECT_EQ(tint->annotations[0].text, "Tint \xB0");
    EXPECT_EQ(tint->annotations[1].numbers, std::vector<float>{2.0f});
    EXPECT_EQ(tint->annotations[2].type, FxType::Int);
    EXPECT_EQ(tint->annotations[3].type, FxType::Bool);
    // SCALE(0.25) expands to ((0.25) * 2) and folds to 0.5.
    EXPECT_EQ(Find(model, "Amount")->defaults, std::vector<float>{0.5f});
    // A half3 default written as a float3 constructor folds to three numbers.
    EXPECT_EQ(Find(model, "Dir")->defaults, (std::vector<float>{0, 1, 0}));
    const FxParameter* bones = Find(model, "Bones");
    EXPECT_EQ(bones->cls, FxClass::Matrix);
    // float4x3 means 4 rows of 3 columns, and the [2] becomes the element count.
    EXPECT_EQ(bones->rows, 4);
    EXPECT_EQ(bones->columns, 3);
    EXPECT_EQ(bones->elements, 2u);
    EXPECT_TRUE(Find(model, "WorldViewProjection")->shared);
    EXPECT_EQ(Find(model, "WorldViewProjection")->semantic, "WORLDVIEWPROJECTION");
    EXPECT_EQ(Find(model, "Name")->text, "hello");
    EXPECT_EQ(Find(model, "Diffuse")->type, FxType::Texture);
    EXPECT_EQ(Find(model, "kHalf"), nullptr);  // static: not a parameter
    const FxParameter* smp = Find(model, "Smp");
    // The states come in order: Texture, AddressU, MinFilter, MagFilter, MipFilter. The upper-case
    // LINEAR is accepted too. The Texture state keeps the parameter name given inside <> rather
    // than numbers.
    ASSERT_EQ(smp->samplerStates.size(), 5u);
    EXPECT_EQ(smp->samplerStates[0].parameter, "Diffuse");
    EXPECT_EQ(smp->samplerStates[1].numbers, std::vector<float>{FX_ADDRESS_CLAMP});

    // TECHNIQUE and Pass in capitals are read as the lower-case keywords.
    ASSERT_EQ(model.techniques.size(), 2u);
    const FxTechnique& main = model.techniques[0];
    EXPECT_EQ(main.name, "Main");
    EXPECT_EQ(main.annotations[0].text, "test");
    ASSERT_EQ(main.passes.size(), 2u);
    const FxPass& p0 = main.passes[0];
    EXPECT_EQ(p0.annotations[0].numbers, std::vector<float>{7});
    // Shaders[Mode] keeps Mode as the selector and both array elements as candidate entries.
    EXPECT_EQ(p0.vertex.selector, "Mode");
    EXPECT_EQ(p0.vertex.entries.size(), 2u);
    EXPECT_EQ(p0.pixel.entries.size(), 1u);
    // Eight states are written and Lighting is dropped. That puts SrcBlend at index 3,
    // ColorWriteEnable at index 5 with RED | GREEN folded to 3, and AlphaRef at index 6 as a
    // reference to the parameter Mode.
    ASSERT_EQ(p0.states.size(), 7u);  // Lighting is not applied
    EXPECT_EQ(p0.states[3].numbers, std::vector<float>{FX_BLEND_SRCALPHA});
    EXPECT_EQ(p0.states[5].numbers, std::vector<float>{3});
    EXPECT_EQ(p0.states[6].parameter, "Mode");
    // PixelShader = NULL leaves the pixel stage with no entries.
    EXPECT_TRUE(main.passes[1].pixel.entries.empty());
    // An unnamed empty pass still counts as a pass.
    EXPECT_EQ(model.techniques[1].passes.size(), 1u);
    ASSERT_EQ(messages.warnings.size(), 1u);
    // The reported line counts the byte-order-mark line and the comment line before the #define,
    // and the included file does not shift it.
    EXPECT_NE(messages.warnings[0].find("dir/test.fx(33): state 'Lighting'"), std::string::npos)
        << messages.warnings[0];

    // There is one program per shader, in the same order, so programs[2] is Ps.
    ASSERT_EQ(model.shaders.size(), 4u);  // Vs(0), Vs(1), Ps, Vs(2)
    ASSERT_EQ(effect.programs.size(), 4u);
    const FxStageProgram& vs = effect.programs[0];
    EXPECT_NE(vs.glsl.find("#version 330"), std::string::npos);
    ASSERT_EQ(vs.inputs.size(), 2u);
    // Vertex inputs are named fx_in_ plus the semantic and its index. Usage 5 is Direct3D 9's code
    // for TEXCOORD.
    EXPECT_EQ(vs.inputs[0].name, "fx_in_POSITION0");
    EXPECT_EQ(vs.inputs[1].usage, 5);
    // Varyings are listed by semantic, without POSITION, and both stages list the same TEXCOORD0.
    EXPECT_EQ(vs.varyings, std::vector<std::string>{"TEXCOORD0"});
    const FxStageProgram& ps = effect.programs[2];
    EXPECT_EQ(ps.varyings, std::vector<std::string>{"TEXCOORD0"});
    EXPECT_EQ(ps.samplers, std::vector<std::string>{"Smp"});
    // The pixel GLSL carries the alpha test as fx_AlphaTest, even though this pass sets no
    // alpha-test state.
    EXPECT_NE(ps.glsl.find("fx_AlphaTest"), std::string::npos);
}

// Source text, and the fragment that the first error must contain.
struct Refusal {
    std::string source;
    const char* expected;  // part of the message, after "file(line): "
};

TEST(FxCompiler, RefusesWithFileLineAndConstruct)
{
    // Direct3D 10 and 11 forms, shader assembly and broken syntax each fail at the line of the
    // construct. The "#if" case checks only the message, without a file and line, and the Nope()
    // case checks only the location. The cases after the hostile-forms comment cover a huge array
    // cast, a cast with no value, 64 chained swizzles, 300 nested brackets, 40 nested brackets in
    // an index and an unknown index name, and each must be refused rather than expanded.
    const Refusal cases[] = {
        {"float4 a;\ntechnique10 T { pass P { } }", "bad.fx(2): 'technique10' is not supported"},
        {"cbuffer B { float4 a; };", "bad.fx(1): 'cbuffer' is not supported"},
        {"float4 a;\nshared cbuffer B { float4 b; };", "bad.fx(2): the Direct3D 10 type 'cbuffer' is not supported"},
        {"SamplerState s { Filter = MIN_MAG_MIP_LINEAR; };", "bad.fx(1): the Direct3D 10 type 'SamplerState'"},
        {"float4 F() : COLOR { return 0; }\ntechnique T { pass P {\n SetPixelShader(CompileShader(ps_4_0, F())); } }",
         "bad.fx(3): 'SetPixelShader' is not supported"},
        {"float4 F() : COLOR { return 0; }\ntechnique T { pass P { PixelShader = compile ps_4_0_level_9_1 F(); } }",
         "bad.fx(2): the Direct3D 10/11 profile 'ps_4_0_level_9_1' is not supported"},
        {"technique T { pass P {\n PixelShader = asm { ps_1_1 mov r0, v0 }; } }",
         "bad.fx(2): shader assembly (asm) is not supported"},
        {"float4 F() : COLOR { return undefinedThing; }\ntechnique T { pass P { PixelShader = compile ps_2_0 F(); } }",
         "bad.fx(1): 'undefinedThing'"},
        {"float4 a = ;\n", "bad.fx(1): expected a value"},
        {"#include \"missing.fxh\"\n", "bad.fx(1): cannot open include file 'missing.fxh'"},
        {"#if 1\nfloat a;\n", "#if without #endif"},
        {"technique T { pass P { PixelShader = compile ps_2_0 Nope(); } }", "bad.fx(1)"},
        // Hostile forms of the Direct3D 9 idioms the front end rewrites.
        {"float4 F(float4 v : TEXCOORD0) : COLOR {\n float a[99999999] = (float[99999999])v; return a[0]; }\n"
         "technique T { pass P { PixelShader = compile ps_2_0 F(); } }",
         "bad.fx(2): a cast to an array of 99999999 elements is not supported"},
        {"float4 F(float4 v : TEXCOORD0) : COLOR { float a[2] = (float[2]); return a[0]; }\n"
         "technique T { pass P { PixelShader = compile ps_2_0 F(); } }",
         "bad.fx(1): expected a value after the cast to float[2]"},
        {"float4x4 M;\nfloat4 F() : COLOR { return M" + [] { std::string s; for (int i = 0; i < 64; ++i) s += "._11_12"; return s; }() +
             ".x; }\ntechnique T { pass P { PixelShader = compile ps_2_0 F(); } }",
         "bad.fx(2): the shader code grows too large"},
        {"float4 F() : COLOR { return float4(" + std::string(300, '(') + "1" + std::string(300, ')') + "); }\n"
         "technique T { pass P { PixelShader = compile ps_2_0 F(); } }",
         "bad.fx(1): brackets nested too deeply"},
        {"int I; float4 F() : COLOR { return 0; } PixelShader A[2] = { compile ps_2_0 F(), compile ps_2_0 F() };\n"
         "technique T { pass P { PixelShader = (A[" + std::string(40, '(') + "I" + std::string(40, ')') + "]); } }",
         "bad.fx(2): a shader array must be indexed by a number or an expression of scalar parameters "
         "(index expression nested too deeply)"},
        {"float4 F() : COLOR { return 0; } PixelShader A[2] = { compile ps_2_0 F(), compile ps_2_0 F() };\n"
         "technique T { pass P { PixelShader = (A[Missing + 1]); } }",
         "bad.fx(2): a shader array must be indexed by a number or an expression of scalar parameters "
         "('Missing' is not a numeric parameter)"},
    };
    for (const Refusal& c : cases) {
        FxCompiledEffect effect;
        FxCompileMessages messages;
        // ReadFxFileFromDisk is the real reader, so missing.fxh is looked for on disk.
        EXPECT_FALSE(CompileFxEffect(c.source, "bad.fx", ReadFxFileFromDisk, effect, messages)) << c.source;
        // This is ASSERT rather than EXPECT because errors[0] is read next, so a case without
        // errors ends the test.
        ASSERT_FALSE(messages.errors.empty()) << c.source;
        EXPECT_NE(messages.errors[0].find(c.expected), std::string::npos) << messages.errors[0];
    }
}

} // namespace
