// Direct3D 9 idioms of real-world effects that glslang alone refuses, each in
// a small effect of ours: the HLSL idioms are first shown failing when handed
// to glslang as written (the fault), then compiled through our front end and
// drawn, with the colour Direct3D 9 gives read back (the fix). The effect-level
// forms (sampler bodies, shader arrays indexed by expressions, flat constant
// lists, samplers used as two kinds) are drawn or inspected the same way.
#include <gtest/gtest.h>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/Effect/EffectFileShaderCompiler.h"
#include "Platform/Gpu/GpuFixture.h"

namespace {

using Gpu::CEffect;

constexpr int kSize = 64;
constexpr uint32_t kClear = 0xFF000000;

std::unique_ptr<CEffect> Make(const std::string& source, std::vector<std::string>* messages = nullptr)
{
    Gpu::SEffectCreateInfo info;
    info.device = &GpuTest::Device();
    std::vector<std::string> own;
    info.messages = messages ? messages : &own;
    auto effect = CEffect::Create(source, "idiom.fx", info);
    EXPECT_TRUE(effect) << (info.messages->empty() ? "" : info.messages->back());
    return effect;
}

// The centre pixel after drawing the full quad with the first pass of 'technique'.
uint32_t DrawCentre(CEffect& effect, const char* technique = nullptr)
{
    Gpu::CDevice& device = GpuTest::Device();
    device.Clear(Gpu::CLEAR_COLOR | Gpu::CLEAR_DEPTH, kClear, 1.0f, 0);
    if (technique) {
        EXPECT_TRUE(effect.SetTechnique(effect.GetTechniqueByName(technique))) << technique;
    }
    unsigned passes = 0;
    EXPECT_TRUE(effect.Begin(&passes, 0));
    EXPECT_TRUE(effect.BeginPass(0));
    GpuTest::DrawFullQuad(device);
    effect.EndPass();
    effect.End();
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(device.ReadBackBuffer(pixels));
    return pixels.empty() ? 0 : GpuTest::Pixel(pixels, kSize, kSize / 2, kSize / 2);
}

const char kVertex[] = "float4 Vs(float4 p : POSITION) : POSITION { return p; }\n";

struct IdiomCase {
    const char* what;
    const char* globals;   // before the pixel shader
    const char* body;      // of "float4 Ps() : COLOR0 { ... }"
    uint32_t expected;     // 0xAARRGGBB at the centre
};

// Each body is valid Direct3D 9 HLSL that glslang refuses as written.
const IdiomCase kIdioms[] = {
    {"vector cast to an array (the SDK skinning samples)", "",
     "float4 v = float4(0.25, 0.5, 0.75, 1); float a[4] = (float[4])v; int n[2] = (int[2])float2(2.7, 1.2);\n"
     "return float4(a[2], a[1], a[0] * (n[0] - n[1]), a[3]);",
     0xFFBF8040},
    {"built-in type names in another letter case", "Matrix Identity = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1 };",
     "Float4 c = Float4(0.25, 0.5, 0.75, 1); Matrix m = Identity; return mul(c, m);", 0xFF4080BF},
    {"compound assignment to a matrix swizzle", "",
     "float4x4 m = 0; m._41_42_43 = float3(0.5, 0.5, 0.5); m._41_42_43 -= float3(0.25, 0, -0.25);\n"
     "m._m30_m31 *= 1; return float4(m._41_42_43, 1);",
     0xFF4080BF},
    {"for-loop variable read after its loop", "",
     "float s = 0;\nfor (int i = 0; i < 3; i++) s += 0.25;\nfor (int i = 0; i < 1; i++) s += 0;\n"
     "return float4(i * 0.25, s, 0, 1);",
     0xFF40BF00},  // as Direct3D 9 warned (X3078), the latest loop's i is read: 1
    {"constructors of more or fewer components than they build", "",
     "float4 v = float4(0.25, 0.5, 0.75, 1); float2 a = float2(v.xy, 1); float4 b = float4(v.zw);\n"
     "return float4(a, b.x, b.z + float3(1, 0, 0, 9).x);",  // b.z is left zero
     0xFF4080BF},
    {"matrix of one column (SPIR-V has none)", "float4x1 Pick = { 0, 1, 0, 0 };",
     "float4 c = { 0.25, 0.5, 0.75, 1 }; float x = mul(c, Pick); return float4(x, x, x, 1);", 0xFF808080},
};

TEST(EffectIdioms, HlslIdiomsFailInGlslangAndWorkThroughTheFrontEnd)
{
    for (const IdiomCase& c : kIdioms) {
        const std::string ps = std::string("float4 Ps() : COLOR0 {\n") + c.body + "\n}\n";
        GpuFx::FxStageProgram program;
        std::string log;
        EXPECT_FALSE(GpuFx::CompileFxStage(std::string(c.globals) + "\n" + ps, GpuFx::FxStage::Pixel, "Ps", program, log))
            << c.what << ": glslang took it as written";
        const std::string source = std::string(c.globals) + "\n" + kVertex + ps +
                                   "technique T { pass P { VertexShader = compile vs_3_0 Vs(); "
                                   "PixelShader = compile ps_3_0 Ps(); } }\n";
        auto effect = Make(source);
        if (!effect)
            continue;
        EXPECT_EQ(DrawCentre(*effect), c.expected) << c.what;
    }
}

// Arrays crossing the stages: "float2 uv[2] : TEXCOORD0" is TEXCOORD0 and
// TEXCOORD1; "float4 c[2] : COLOR0" targets COLOR0 and COLOR1 (glslang gives
// every element the first semantic, and the program did not link).
TEST(EffectIdioms, ArraysOfVaryingsAndTargetsTakeConsecutiveSemantics)
{
    auto effect = Make(R"(
struct VsOut { float4 pos : POSITION; float2 uv[2] : TEXCOORD0; };
VsOut Vs(float4 p : POSITION) { VsOut o; o.pos = p; o.uv[0] = float2(0.25, 0.5); o.uv[1] = float2(0.75, 1); return o; }
struct PsOut { float4 c[2] : COLOR0; };
PsOut Ps(float2 a : TEXCOORD0, float2 b : TEXCOORD1) { PsOut o; o.c[0] = float4(a, b.x, 1); o.c[1] = 0; return o; }
technique T { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Ps(); } }
)");
    ASSERT_TRUE(effect);
    EXPECT_EQ(DrawCentre(*effect), 0xFF4080BFu);
}

// "static const float2 o[2] = { 1, 2, 3, 4 };" fills element by element.
TEST(EffectIdioms, FlatConstantListsFillArraysOfVectors)
{
    auto effect = Make(std::string(kVertex) + R"(
static const int N = 2;
static const float2 Offsets[N] = { 0.25, 0.5, 0.75, 1.0 };
float4 Ps() : COLOR0 { return float4(Offsets[0], Offsets[1].x, 1); }
technique T { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Ps(); } }
)");
    ASSERT_TRUE(effect);
    EXPECT_EQ(DrawCentre(*effect), 0xFF4080BFu);
}

// "sampler2D s { ... };" (the SMAA and MLAA files) is a sampler_state body,
// and a sampler read as a cube by one entry point and as a 2D texture by
// another (Nebula's sky) is declared as each needs.
TEST(EffectIdioms, SamplerBodiesAndSamplersOfTwoKinds)
{
    auto effect = Make(std::string(kVertex) + R"(
texture Image;
sampler2D Bare { Texture = <Image>; MinFilter = Point; AddressU = Clamp; };
sampler Both = sampler_state { Texture = <Image>; };
float4 Flat() : COLOR0 { return tex2D(Bare, 0.5) + tex2D(Both, 0.5) * 0 + float4(0.25, 0.5, 0.75, 1); }
float4 Cube() : COLOR0 { return texCUBE(Both, float3(1, 0, 0)) * 0 + float4(0.75, 0.5, 0.25, 1); }
technique Plain { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Flat(); } }
technique Sky { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Cube(); } }
)");
    ASSERT_TRUE(effect);
    const GpuFx::FxParameter* bare = effect->GetParameterDesc(effect->GetParameterByName(Gpu::kNoHandle, "Bare"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->samplerStates.size(), 3u);
    std::string errors;
    EXPECT_TRUE(effect->LinkAll(&errors)) << errors;
    // No texture is set: the lookups read zero, the constants show through.
    EXPECT_EQ(DrawCentre(*effect, "Plain"), 0xFF4080BFu);
    EXPECT_EQ(DrawCentre(*effect, "Sky"), 0xFFBF8040u);
}

// "PixelShader = (Shaders[Table[Which]]);" picks its entry when the pass
// begins, as the XNA stock effects do; an index outside the array is clamped
// with a message, never read outside it.
TEST(EffectIdioms, ShaderArraysIndexedByParameterExpressions)
{
    std::vector<std::string> messages;
    auto effect = Make(std::string(kVertex) + R"(
float4 Solid(uniform float4 c) : COLOR0 { return c; }
PixelShader Shaders[3] = { compile ps_2_0 Solid(float4(1, 0, 0, 1)), compile ps_2_0 Solid(float4(0, 1, 0, 1)),
                           compile ps_2_0 Solid(float4(0, 0, 1, 1)) };
int Table[4] = { 2, 0, 1, 7 };
int Which = 0;
Technique T { Pass { VertexShader = compile vs_2_0 Vs(); PixelShader = (Shaders[Table[Which]]); } }
)", &messages);
    ASSERT_TRUE(effect);
    const auto which = effect->GetParameterByName(Gpu::kNoHandle, "Which");
    const uint32_t expected[] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(effect->SetInt(which, i));
        EXPECT_EQ(DrawCentre(*effect), expected[i]) << "Which = " << i;  // Table[3] = 7 is clamped to 2
    }
    ASSERT_TRUE(effect->SetInt(which, 1000));  // Table's last element, then clamped again
    EXPECT_EQ(DrawCentre(*effect), 0xFF0000FFu);
    ASSERT_TRUE(effect->SetInt(which, -5));
    EXPECT_EQ(DrawCentre(*effect), 0xFF0000FFu);  // Table[0] = 2
}

// Struct-typed parameters: their members are values of their own, initialised
// from the struct's list, set by "Sun.colour" or under the struct's handle,
// and uploaded to the program.
TEST(EffectIdioms, StructParametersAreUploaded)
{
    auto effect = Make(std::string(kVertex) + R"(
struct Light { float4 colour; float3 dir; float power; };
Light Sun = { 0.25, 0.5, 0.75, 1,  0, 0, 1,  2 };
Light Lamps[2];
float4 Ps() : COLOR0 { return Sun.colour * Sun.power * 0.5 + Lamps[1].colour; }
technique T { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Ps(); } }
)");
    ASSERT_TRUE(effect);
    EXPECT_EQ(DrawCentre(*effect), 0xFF4080BFu);
    const Gpu::FXHANDLE sun = effect->GetParameterByName(Gpu::kNoHandle, "Sun");
    ASSERT_NE(sun, Gpu::kNoHandle);
    const Gpu::FXHANDLE colour = effect->GetParameterByName(sun, "colour");
    EXPECT_EQ(colour, effect->GetParameterByName(Gpu::kNoHandle, "Sun.colour"));
    float power = 0;
    EXPECT_TRUE(effect->GetFloat(effect->GetParameterByName(sun, "power"), &power));
    EXPECT_EQ(power, 2.0f);
    const D3DXVECTOR4 red{1, 0, 0, 1};
    ASSERT_TRUE(effect->SetVector(colour, &red));
    EXPECT_EQ(DrawCentre(*effect), 0xFFFF0000u);
    const Gpu::FXHANDLE lamp = effect->GetParameterElement(effect->GetParameterByName(Gpu::kNoHandle, "Lamps"), 1);
    const D3DXVECTOR4 blue{0, 0, 1, 0};
    ASSERT_TRUE(effect->SetVector(effect->GetParameterByName(lamp, "colour"), &blue));
    EXPECT_EQ(DrawCentre(*effect), 0xFFFF00FFu);
}

} // namespace
