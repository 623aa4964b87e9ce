// Effects drawn on the GPU layer and read back: pass states, defaults, shared
// parameters through a pool, matrices as HLSL's mul(v, M), textures through
// sampler_state, shader arrays, pass-through stages, and the compiled form.
#include <gtest/gtest.h>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/GpuFixture.h"

namespace {

using Gpu::CEffect;
using Gpu::FXHANDLE;

// One effect serves every test, and each test picks a technique by name. Most techniques pair Vs
// with PsTint, so a drawn quad reads Tint's initialiser, 0xFF4080BF: 0.25, 0.5 and 0.75 are scaled
// by 255 and rounded to 0x40, 0x80 and 0xBF, and alpha 1 becomes 0xFF. A quad that is not drawn
// keeps the clear colour. The C++ side looks parameters up by these names, so a renamed parameter
// must be renamed there too.
const char kEffect[] = R"(
float4x4 World = { 1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1 };
float4x3 World3 = { 1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0 };
float4 Tint < string UIName = "Tint colour"; float UIStep = 0.5; > = { 0.25, 0.5, 0.75, 1.0 };
float4 Half = { 0.25, 0.25, 0.25, 0.25 };
float4 sample = { 1, 1, 1, 1 };  // a GLSL keyword: renamed on the way, still bound
int Variant = 0;
texture Image;
sampler2D ImageSampler = sampler_state { Texture = <Image>; MinFilter = Point; MagFilter = Point; AddressU = Clamp; };

struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VsOut Vs(float3 pos : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.pos = mul(float4(pos, 1), World);
    o.uv = uv;
    return o;
}
VsOut Vs3(float3 pos : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.pos = float4(mul(float4(pos, 1), World3), 1);
    o.uv = uv;
    return o;
}
float4 Solid(VsOut i, uniform float4 colour) : COLOR0 { return colour; }
float4 PsTint(VsOut i) : COLOR0 { return Tint; }
float4 PsHalf(VsOut i) : COLOR0 { return Half * sample; }
float4 PsTexture(VsOut i) : COLOR0 { return tex2D(ImageSampler, i.uv); }
texture RampTexture;
sampler1D RampSampler = sampler_state { Texture = <RampTexture>; MinFilter = Point; MagFilter = Point; };
float4 PsRamp(VsOut i) : COLOR0 { return tex1D(RampSampler, i.uv.x); }
PixelShader Variants[2] = { compile ps_2_0 Solid(float4(1, 0, 0, 1)), compile ps_2_0 Solid(float4(0, 0, 1, 1)) };

technique Defaults { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint(); } }
technique Matrix3 { pass P0 { VertexShader = compile vs_2_0 Vs3(); PixelShader = compile ps_2_0 PsTint(); } }
technique Blend { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsHalf();
    AlphaBlendEnable = true; SrcBlend = One; DestBlend = One; BlendOp = Add; } }
technique DepthGreater { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint();
    ZEnable = true; ZFunc = Greater; } }
technique DepthOff { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint();
    ZEnable = false; ZFunc = Greater; } }
technique CullCw { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint(); CullMode = CW; } }
technique CullCcw { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint(); CullMode = CCW; } }
technique AlphaRejects { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsHalf();
    AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 128; } }
technique AlphaAccepts { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsHalf();
    AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 32; } }
technique Ramp { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsRamp(); } }
technique StencilKeeps {
    pass Mark { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsHalf(); ColorWriteEnable = 0;
                StencilEnable = true; StencilFunc = Always; StencilRef = 1; StencilPass = Replace; }
    pass Draw { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint(); ColorWriteEnable = 15;
                StencilFunc = Equal; StencilPass = Keep; } }
technique StencilRejects {
    pass Mark { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsHalf(); ColorWriteEnable = 0;
                StencilEnable = true; StencilFunc = Always; StencilRef = 1; StencilPass = Replace; }
    pass Draw { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTint(); ColorWriteEnable = 15;
                StencilFunc = NotEqual; StencilPass = Keep; } }
technique Textured { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 PsTexture(); } }
technique Chosen { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = (Variants[Variant]); } }
technique NoPixelShader { pass P0 { VertexShader = compile vs_2_0 Vs(); } }

// Direct3D 9 linkage: a float3 written is read as a float4 (w = 1), a semantic
// never written may be read, VPOS holds integer pixel coordinates, VFACE is
// positive on front faces.
struct Narrow { float4 pos : POSITION; float3 tint : TEXCOORD1; };
Narrow VsNarrow(float3 pos : POSITION) { Narrow o; o.pos = float4(pos, 1); o.tint = float3(0.25, 0.5, 0.75); return o; }
float4 PsWide(float4 tint : TEXCOORD1, float4 unwritten : TEXCOORD5) : COLOR0 { return tint + unwritten * 0; }
float4 PsPosition(float2 vpos : VPOS) : COLOR0 { return float4(vpos.x / 255.0, vpos.y / 255.0, 0, 1); }
technique Widened { pass P0 { VertexShader = compile vs_2_0 VsNarrow(); PixelShader = compile ps_2_0 PsWide(); } }
float4 PsFace(float face : VFACE) : COLOR0 { return face > 0 ? float4(1, 0, 0, 1) : float4(0, 1, 0, 1); }
technique Face { pass P0 { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 PsFace(); CullMode = None; } }
technique PixelPosition { pass P0 { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 PsPosition(); } }
)";

// Used both as the clear colour and as the expected value wherever nothing is drawn.
constexpr uint32_t kClear = 0xFF000000;  // opaque black
// Row width handed to GpuTest::Pixel. The sampled coordinates, from 2 to 60, and Centre's (32, 32)
// assume a frame of this size.
constexpr int kSize = 64;

// Compiles source against the test device, optionally inside a pool for shared parameters. On
// failure EXPECT_TRUE records the last compiler message and a null pointer comes back, so every
// caller follows with ASSERT_TRUE.
std::unique_ptr<CEffect> Make(const std::string& source, Gpu::CEffectPool* pool = nullptr)
{
    Gpu::SEffectCreateInfo info;
    info.device = &GpuTest::Device();
    info.pool = pool;
    // Local to this call, so it only gathers what Create reports while Create runs.
    std::vector<std::string> messages;
    info.messages = &messages;
    // draw.fx is only the name that messages report. The text comes from source, which may also be
    // a compiled form, as CompiledFormDrawsTheSamePixels shows.
    auto effect = CEffect::Create(source, "draw.fx", info);
    EXPECT_TRUE(effect) << (messages.empty() ? "" : messages.back());
    return effect;
}

// Clears (colour, depth 0.5, stencil 0), draws the full quad with every pass of the
// technique, and reads the frame back.
std::vector<uint8_t> Draw(CEffect& effect, const char* technique, uint32_t clear = kClear)
{
    Gpu::CDevice& device = GpuTest::Device();
    // Depth 0.5 is what DepthGreater compares against, and stencil 0 is what the Mark passes
    // overwrite with 1. Clearing all three on every call keeps one technique's results out of the
    // next.
    device.Clear(Gpu::CLEAR_COLOR | Gpu::CLEAR_DEPTH | Gpu::CLEAR_STENCIL, clear, 0.5f, 0);
    // An unknown name makes SetTechnique fail, and the technique name is printed with the failure.
    EXPECT_TRUE(effect.SetTechnique(effect.GetTechniqueByName(technique))) << technique;
    unsigned passes = 0;
    // Begin reports the pass count through passes. StatesAreRestoredAfterTheEffect relies on the
    // device state left after End with these same flags.
    EXPECT_TRUE(effect.Begin(&passes, 0));
    // Passes run in order, each with its own states. The stencil techniques need Mark to run
    // before Draw.
    for (unsigned p = 0; p < passes; ++p) {
        EXPECT_TRUE(effect.BeginPass(p)) << technique;
        GpuTest::DrawFullQuad(device);
        effect.EndPass();
    }
    // End closes the Begin above and comes before the read-back.
    effect.End();
    std::vector<uint8_t> pixels;
    EXPECT_TRUE(device.ReadBackBuffer(pixels));
    return pixels;
}

// Reads the pixel at (32, 32), the middle of the frame.
uint32_t Centre(const std::vector<uint8_t>& pixels)
{
    return GpuTest::Pixel(pixels, kSize, kSize / 2, kSize / 2);
}

// One technique, with the colour cleared before drawing and the centre pixel expected afterwards.
struct StateCase {
    const char* technique;
    uint32_t clear;
    uint32_t expected;
};

TEST(EffectDraw, PassStatesTakeEffect)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // DepthOff keeps ZFunc = Greater yet draws, because ZEnable = false turns the depth test off.
    // AlphaAccepts expects 0x40 in all four bytes: PsHalf returns Half * sample = 0.25 per
    // channel, and its alpha, 0.25 * 255 or about 64, passes Greater than 32.
    const StateCase cases[] = {
        {"Defaults", kClear, 0xFF4080BF},      // Tint's initialiser
        {"Blend", 0xFF102030, 0xFF506070},     // ONE + ONE adds 0x40 to each channel
        {"DepthGreater", kClear, kClear},      // depth 0 is not greater than 0.5
        {"DepthOff", kClear, 0xFF4080BF},
        {"CullCw", kClear, kClear},            // the quad is clockwise on screen
        {"CullCcw", kClear, 0xFF4080BF},
        {"AlphaRejects", kClear, kClear},      // alpha 0.25 is not above 128/255
        {"AlphaAccepts", kClear, 0x40404040},
        {"NoPixelShader", kClear, 0xFFFFFFFF}, // pass-through pixel stage
        {"StencilKeeps", kClear, 0xFF4080BF},  // the first pass marks, the second draws where marked
        {"StencilRejects", kClear, kClear},
    };
    // All cases share one effect. Draw re-clears and sets the technique each time, so a case sees
    // nothing of the one before it.
    for (const StateCase& c : cases)
        EXPECT_EQ(Centre(Draw(*effect, c.technique, c.clear)), c.expected) << c.technique;
}

TEST(EffectDraw, VaryingsAndPixelPositionFollowDirect3D9)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // VsNarrow writes a float3 and PsWide reads it as a float4, so w = 1 gives the 0xFF alpha.
    // TEXCOORD5 is never written and only contributes zero.
    EXPECT_EQ(Centre(Draw(*effect, "Widened")), 0xFF4080BFu);
    // PsPosition writes vpos / 255 into red and green. Pixel (3, 5) gives 3/255 and 5/255, that is
    // 0x03 and 0x05, with no half-pixel offset.
    const auto pixels = Draw(*effect, "PixelPosition");
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 3, 5), 0xFF030500u);
    // Here x = 60 becomes 60/255, which is 0x3C in red.
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 60, 2), 0xFF3C0200u);
    // PsFace returns red for a positive VFACE and green otherwise. CullMode = None lets both
    // facings through.
    EXPECT_EQ(Centre(Draw(*effect, "Face")), 0xFFFF0000u);  // the clockwise quad is a front face
}

TEST(EffectDraw, StatesAreRestoredAfterTheEffect)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // CullCw culls the quad inside the effect. What this test checks is the state left on the
    // device after End.
    Draw(*effect, "CullCw");
    // The device is back to the outside state: the default culling (CCW) keeps the quad.
    Gpu::CDevice& device = GpuTest::Device();
    // Drawn outside any effect, with whatever state the effect left behind.
    auto program = GpuTest::SolidProgram();
    ASSERT_TRUE(program);
    device.Clear(Gpu::CLEAR_COLOR | Gpu::CLEAR_DEPTH, kClear, 1.0f, 0);
    device.SetProgram(program.get());
    GpuTest::DrawFullQuad(device);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(device.ReadBackBuffer(pixels));
    // White from the solid program means the quad survived culling.
    EXPECT_EQ(Centre(pixels), 0xFFFFFFFFu);
}

TEST(EffectDraw, SetMatrixTransformsAsMulVectorMatrix)
{
    // Both matrix packings: the default (column_major) and row_major.
    for (const std::string& prefix : {std::string(), std::string("#pragma pack_matrix(row_major)\n")}) {
        auto packed = Make(prefix + kEffect);
        ASSERT_TRUE(packed);
        D3DXMATRIX move;
        D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);  // half the screen to the right
        // The same 4x4 translation also goes to the float4x3 World3. The test expects the x offset
        // in its fourth row to survive there, so Matrix3 moves exactly like Defaults.
        ASSERT_TRUE(packed->SetMatrix(packed->GetParameterByName(Gpu::kNoHandle, "World"), &move));
        ASSERT_TRUE(packed->SetMatrix(packed->GetParameterByName(Gpu::kNoHandle, "World3"), &move));
        for (const char* technique : {"Defaults", "Matrix3"}) {
            const auto pixels = Draw(*packed, technique);
            // Clip-space x runs from -1 to 1, so the full-screen quad moved by 1 covers only x
            // from 0 up. Pixel 8 keeps the clear colour and pixel 56 is tinted.
            EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 8, 32), kClear) << prefix << technique;
            EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 56, 32), 0xFF4080BFu) << prefix << technique;
        }
    }
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    // The transpose puts the translation into w (w = x + 1): the quad then
    // covers the screen left of x/w = 0.5 only, the opposite of the translation.
    ASSERT_TRUE(effect->SetMatrixTranspose(effect->GetParameterByName(Gpu::kNoHandle, "World"), &move));
    const auto pixels = Draw(*effect, "Defaults");
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 8, 32), 0xFF4080BFu);
    // x/w = 0.5 falls at pixel (0.5 + 1) / 2 * 64 = 48, so pixel 56 lies right of the quad and
    // keeps the clear colour.
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 56, 32), kClear);
}

TEST(EffectDraw, SharedParametersSetOnceReachEveryEffectOfThePool)
{
    // Only World, the first declaration, becomes shared. Tint and every other parameter stay
    // private to each effect.
    const std::string shared = std::string("shared ") + kEffect;  // "shared float4x4 World"
    // The pool is declared before both effects, so it is destroyed after them.
    TRef<Gpu::CEffectPool> pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
    auto first = Make(shared, pool.Get());
    auto second = Make(shared, pool.Get());
    ASSERT_TRUE(first && second);
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 1.0f, 0.0f, 0.0f);
    // Set through the first effect only. The second effect's draw below shows the same move as the
    // single-effect translation.
    ASSERT_TRUE(first->SetMatrix(first->GetParameterByName(Gpu::kNoHandle, "World"), &move));
    const auto pixels = Draw(*second, "Defaults");
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 8, 32), kClear);
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 56, 32), 0xFF4080BFu);
    // Not shared: Tint set on the first effect leaves the second's alone.
    const D3DXVECTOR4 red{1, 0, 0, 1};
    first->SetVector(first->GetParameterByName(Gpu::kNoHandle, "Tint"), &red);
    // The second effect still draws Tint's initialiser, while the first now draws red.
    EXPECT_EQ(GpuTest::Pixel(Draw(*second, "Defaults"), kSize, 56, 32), 0xFF4080BFu);
    EXPECT_EQ(GpuTest::Pixel(Draw(*first, "Defaults"), kSize, 56, 32), 0xFFFF0000u);
}

TEST(EffectDraw, TexturesReachSamplersThroughSamplerState)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // A 2 by 2 texture. With Point filtering, each quarter of the screen shows one texel.
    auto texture = Gpu::CTexture::Create2D(GpuTest::Device(), Gpu::EFormat::A8R8G8B8, 2, 2, 1, 0);
    ASSERT_TRUE(texture);
    const uint32_t texels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};  // top row first
    // A pitch of 8 is two texels of 4 bytes per row.
    ASSERT_TRUE(texture->Upload(0, 0, texels, 8));
    ASSERT_TRUE(effect->SetTexture(effect->GetParameterByName(Gpu::kNoHandle, "Image"), texture.get()));
    const auto pixels = Draw(*effect, "Textured");
    // (8, 8), (56, 8) and (8, 56) fall in the top-left, top-right and bottom-left quarters. The
    // fourth texel is not checked.
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 8, 8), 0xFF112233u);
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 56, 8), 0xFF445566u);
    EXPECT_EQ(GpuTest::Pixel(pixels, kSize, 8, 56), 0xFF778899u);
    // A 1D texture is a 2D texture one texel high.
    ASSERT_TRUE(effect->SetTexture(effect->GetParameterByName(Gpu::kNoHandle, "RampTexture"), texture.get()));
    const auto ramp = Draw(*effect, "Ramp");
    // Ramp samples with i.uv.x alone, so colours match down a column and differ across it.
    EXPECT_EQ(GpuTest::Pixel(ramp, kSize, 8, 60), GpuTest::Pixel(ramp, kSize, 8, 4));
    EXPECT_EQ(GpuTest::Pixel(ramp, kSize, 56, 4), GpuTest::Pixel(ramp, kSize, 56, 60));
    EXPECT_NE(GpuTest::Pixel(ramp, kSize, 8, 4), GpuTest::Pixel(ramp, kSize, 56, 4));
    // The texture is declared after the effect and would otherwise be destroyed first.
    effect.reset();  // the effect dies before the texture
}

TEST(EffectDraw, ShaderArrayFollowsItsIndexParameter)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // Variant starts at 0, which picks the red element of Variants.
    EXPECT_EQ(Centre(Draw(*effect, "Chosen")), 0xFFFF0000u);
    // The array index is read at draw time, so setting Variant after creation switches to the blue
    // element.
    ASSERT_TRUE(effect->SetInt(effect->GetParameterByName(Gpu::kNoHandle, "Variant"), 1));
    EXPECT_EQ(Centre(Draw(*effect, "Chosen")), 0xFF0000FFu);
}

TEST(EffectDraw, CompiledFormDrawsTheSamePixels)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    // The compiled form is a string starting with SRFX, and Make accepts it in place of source
    // text.
    const std::string compiled = effect->CompiledForm();
    ASSERT_EQ(compiled.compare(0, 4, "SRFX"), 0);
    auto loaded = Make(compiled);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->TechniqueCount(), effect->TechniqueCount());
    std::string text;
    EXPECT_TRUE(loaded->GetString(loaded->GetAnnotationByName(loaded->GetParameterByName(Gpu::kNoHandle, "Tint"),
                                                              "UIName"),
                                  &text));
    EXPECT_EQ(text, "Tint colour");
    for (const char* technique : {"Defaults", "Blend", "AlphaAccepts", "Chosen", "Matrix3"})
        EXPECT_EQ(Draw(*loaded, technique), Draw(*effect, technique)) << technique;
}

TEST(EffectDraw, AnnotationsAndDescriptionsAreReadable)
{
    auto effect = Make(kEffect);
    ASSERT_TRUE(effect);
    const FXHANDLE tint = effect->GetParameterByName(Gpu::kNoHandle, "Tint");
    float step = 0;
    // UIStep is Tint's second annotation, given as 0.5 in the source.
    EXPECT_TRUE(effect->GetFloat(effect->GetAnnotationByName(tint, "UIStep"), &step));
    EXPECT_EQ(step, 0.5f);
    // Tint has two annotations, so index 2 is past the end and yields kNoHandle.
    EXPECT_EQ(effect->GetAnnotation(tint, 2), Gpu::kNoHandle);
    D3DXVECTOR4 value;
    EXPECT_TRUE(effect->GetVector(tint, &value));
    EXPECT_EQ(value.y, 0.5f);
    const FXHANDLE technique = effect->GetTechniqueByName("Blend");
    // Blend has a single pass, P0, so P1 is not found.
    EXPECT_EQ(effect->GetPassDesc(effect->GetPass(technique, 0))->name, "P0");
    EXPECT_EQ(effect->GetPassByName(technique, "P1"), Gpu::kNoHandle);
    EXPECT_EQ(effect->GetParameterByName(Gpu::kNoHandle, "Missing"), Gpu::kNoHandle);
    // Setters reject kNoHandle and a handle of the wrong type: Tint is a float4, not a texture.
    EXPECT_FALSE(effect->SetFloat(Gpu::kNoHandle, 1.0f));
    EXPECT_FALSE(effect->SetTexture(tint, nullptr));
    std::string errors;
    // errors is printed only if linking fails.
    EXPECT_TRUE(effect->LinkAll(&errors)) << errors;
}

} // namespace
