// Constructs that Direct3D 9 effect files written by hand, by the SDK samples
// and by shader editors commonly use: each must compile and link.
#include <gtest/gtest.h>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/GpuFixture.h"

namespace {

// Pairs the label that each failure message prints with the effect source that is compiled for it.
struct Case {
    const char* name;
    const char* source;
};

// Six effect sources, each compiled and linked in turn under one pool. Only the last one uses the
// shared keyword. It declares seven shared parameters with their register hints inside comments,
// so only the declarations reach the compiler, and its technique has a single empty pass. The
// check at the end of the test depends on this.
const Case kCases[] = {
    {"editor-style annotations and SAS globals", R"(
float Script : STANDARDSGLOBAL < string UIWidget = "none"; string ScriptClass = "object"; string Script = "Technique=Main;"; > = 0.8;
float4x4 WorldViewProj : WorldViewProjection < string UIWidget = "None"; >;
float4x4 WorldIT : WorldInverseTranspose < string UIWidget = "None"; >;
texture diffuseTexture : DIFFUSE < string ResourceName = "default_color.dds"; string ResourceType = "2D"; >;
sampler2D diffuseSampler = sampler_state { Texture = (diffuseTexture); MinFilter = LINEAR; MagFilter = LINEAR; MipFilter = LINEAR; AddressU = WRAP; AddressV = WRAP; };
float3 LightDir : Direction < string Object = "DirectionalLight"; string Space = "World"; > = {1.0f, -1.0f, 1.0f};
struct appdata { float3 Position : POSITION; float4 UV : TEXCOORD0; float4 Normal : NORMAL; };
struct vertexOutput { float4 HPosition : POSITION; float4 TexCoord : TEXCOORD0; float3 N : TEXCOORD1; };
vertexOutput mainVS(appdata IN) {
    vertexOutput OUT;
    OUT.N = normalize(mul(IN.Normal, WorldIT).xyz);
    OUT.TexCoord = IN.UV;
    OUT.HPosition = mul(float4(IN.Position.xyz, 1.0), WorldViewProj);
    return OUT;
}
float4 mainPS(vertexOutput IN) : COLOR {
    float d = saturate(dot(normalize(IN.N), -normalize(LightDir)));
    return tex2D(diffuseSampler, IN.TexCoord.xy) * d;
}
technique Main < string Script = "Pass=p0;"; > {
    pass p0 < string Script = "Draw=geometry;"; > {
        VertexShader = compile vs_1_1 mainVS();
        ZEnable = true; ZWriteEnable = true; CullMode = None; AlphaBlendEnable = false;
        PixelShader = compile ps_2_0 mainPS();
    }
})"},
    {"sdk-style out parameters, static const sizes, loops and shader arrays", R"(
#pragma pack_matrix(row_major)
static const int MAX_SAMPLES = 16;
const float PI = 3.14159265;
float2 g_avSampleOffsets[MAX_SAMPLES];
float4 g_avSampleWeights[MAX_SAMPLES];
float4x4 g_mWorldViewProjection;
int g_nNumLights = 2;
float3 g_LightDir[3];
texture g_MeshTexture;
sampler MeshTextureSampler = sampler_state { Texture = <g_MeshTexture>; MipFilter = LINEAR; MinFilter = LINEAR; MagFilter = LINEAR; };
void RenderSceneVS(float4 vPos : POSITION, float3 vNormal : NORMAL, float2 vTexCoord0 : TEXCOORD0,
                   uniform int nNumLights, uniform bool bTexture,
                   out float4 oPos : POSITION, out float4 oDiffuse : COLOR0, out float2 oTex : TEXCOORD0)
{
    oPos = mul(vPos, g_mWorldViewProjection);
    float3 total = 0;
    for (int i = 0; i < nNumLights; i++)
        total += max(0, dot(vNormal, g_LightDir[i]));
    oDiffuse = float4(total, 1);
    oTex = bTexture ? vTexCoord0 : 0;
}
float4 BloomPS(in float2 vScreenPosition : TEXCOORD0) : COLOR
{
    float4 vSample = 0.0f;
    [unroll] for (int iSample = 0; iSample < MAX_SAMPLES; iSample++)
        vSample += g_avSampleWeights[iSample] * tex2D(MeshTextureSampler, vScreenPosition + g_avSampleOffsets[iSample]);
    return vSample * PI;
}
VertexShader vsArray[3] = { compile vs_2_0 RenderSceneVS(1, true), compile vs_2_0 RenderSceneVS(2, true),
                            compile vs_2_0 RenderSceneVS(3, true) };
Technique RenderSceneWithTexture
{
    Pass P0 { VertexShader = (vsArray[g_nNumLights]); PixelShader = compile ps_2_0 BloomPS(); }
    PASS P1 { VertexShader = compile vs_2_0 RenderSceneVS(1, false); PixelShader = NULL; }
})"},
    {"pixel position, cube and volume samplers by use, tex2Dlod and fixed-function leftovers", R"(
float4x4 WVP;
texture EnvMap;
sampler EnvSampler = sampler_state { Texture = <EnvMap>; };
sampler VolSampler;
sampler2D Plain : register(s2);
struct VsOut { float4 pos : POSITION; float3 dir : TEXCOORD0; float4 colour : COLOR0; };
VsOut Vs(float4 p : POSITION, float3 n : NORMAL, float4 c : COLOR0) { VsOut o; o.pos = mul(p, WVP); o.dir = n; o.colour = c; return o; }
float4 Ps(VsOut i, float2 vpos : VPOS) : COLOR0
{
    float4 env = texCUBE(EnvSampler, i.dir);
    float4 vol = tex3D(VolSampler, i.dir * 0.5);
    float4 lod = tex2Dlod(Plain, float4(vpos / 64.0, 0, 0));
    clip(env.a - 0.01);
    return env * vol + lod * i.colour;
}
technique T
{
    pass P0
    {
        Lighting = false; FogEnable = false; Texture[0] = <EnvMap>; ColorOp[0] = Modulate;
        SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ColorWriteEnable = red | green | blue;
        StencilEnable = true; StencilFunc = Always; StencilPass = Replace; StencilRef = 1;
        VertexShader = compile vs_3_0 Vs();
        PixelShader = compile ps_3_0 Ps();
    }
})"},
    {"upper-case keywords, trailing semicolons, output structs, gradient sampling", R"(
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Col = float4(1, 1, 1, 1);
struct VS_OUTPUT { float4 Position : POSITION; float4 Diffuse : COLOR0; float2 TextureUV : TEXCOORD0; };
texture g_MeshTexture;
sampler MeshTextureSampler = sampler_state { Texture = <g_MeshTexture>; MipFilter = LINEAR; MinFilter = LINEAR; MagFilter = LINEAR; };
VS_OUTPUT RenderSceneVS(float4 vPos : POSITION, float3 vNormal : NORMAL, float2 vTexCoord0 : TEXCOORD0, uniform int nNumLights)
{
    VS_OUTPUT Output;
    Output.Position = mul(vPos, WorldViewProj);
    Output.Diffuse = Col * nNumLights;
    Output.Diffuse.a = 1.0f;
    Output.TextureUV = vTexCoord0;
    return Output;
}
struct PS_OUTPUT { float4 RGBColor : COLOR0; };
PS_OUTPUT RenderScenePS(VS_OUTPUT In, uniform bool bTexture)
{
    PS_OUTPUT Output;
    if (bTexture)
        Output.RGBColor = tex2D(MeshTextureSampler, In.TextureUV, ddx(In.TextureUV), ddy(In.TextureUV)) * In.Diffuse;
    else
        Output.RGBColor = In.Diffuse;
    return Output;
}
TECHNIQUE RenderSceneWithTexture1Light
{
    PASS P0
    {
        VERTEXSHADER = COMPILE vs_2_0 RenderSceneVS(1);
        PIXELSHADER  = compile ps_2_0 RenderScenePS(true);
        ALPHABLENDENABLE = FALSE;
    };
};
)"},
    {"intrinsics, VFACE, and ldexp/frexp that GLSL 330 lacks", R"(
float4x4 M;
sampler2D S;
samplerCUBE C;
float4 Vs(float4 p : POSITION, inout float4 c : COLOR0, inout float2 uv : TEXCOORD0) : POSITION { return mul(p, M); }
float4 Ps(float4 c : COLOR0, float2 uv : TEXCOORD0, float face : VFACE) : COLOR
{
    float s, co; sincos(uv.x, s, co);
    float4 l = lit(0.5, 0.5, 8);
    float4 a = tex2Dproj(S, float4(uv, 0, 1)) + tex2Dbias(S, float4(uv, 0, 1)) + texCUBEbias(C, float4(uv, 1, 0));
    float3 r = reflect(float3(uv, 1), float3(0, 0, 1)) + refract(float3(uv, 1), float3(0, 0, 1), 0.5);
    float d = determinant((float3x3)M) + length(transpose(M)[0]);
    float4 f = frac(c) + lerp(c, a, 0.5) + saturate(c) + smoothstep(0, 1, c) + step(0.5, c) + exp2(c) + log2(abs(c) + 1);
    float4 g = fmod(c, 2) + c % 3 + round(c) + trunc(c) + ldexp(c, 2) + rsqrt(c + 1) + any(c) + all(c) + isnan(c.x);
    return f + g + l + float4(r, d) + s * co + face + D3DCOLORtoUBYTE4(c).x + tex2Dgrad(S, uv, ddx(uv), ddy(uv));
}
technique T { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 Ps(); } }
float4 PsFrexp(float4 c : COLOR0) : COLOR { float4 e; float4 m = frexp(c, e); float f1; float f2 = frexp(c.x, f1); return m + e + f2 + f1 + ldexp(c.x, 3); }
technique T2 { pass P { VertexShader = compile vs_3_0 Vs(); PixelShader = compile ps_3_0 PsFrexp(); } }
)"},
    {"the shared parameter block of the device", "shared float3   CameraPosition         /*: register(vs, c0)*/;shared float4x3 World                  /*: register(vs, c0)*/;shared float4x3 WorldInvT              /*: register(vs, c0)*/;shared float4x3 WorldView              /*: register(vs, c0)*/;shared float4x4 WorldViewProjection    /*: register(vs, c0)*/;shared float4x3 View                   /*: register(vs, c0)*/;shared float4x4 ViewProjection         /*: register(vs, c0)*/;technique T0 { pass P0 {} }"},
};

// Each case must both compile and link. A case that does not compile ends the test at once. A case
// that does not link is reported, and the remaining cases still run.
TEST(EffectCompatibility, CommonConstructsCompileAndLink)
{
    // The pool is made once, outside the loop, so every case registers its shared parameters in
    // the same pool. The count read after the loop covers all six cases.
    TRef<Gpu::CEffectPool> pool = TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool());
    for (const Case& c : kCases) {
        // Gathers the compiler's diagnostics for this case only. It is fresh for each case, so a
        // failure never shows text left over from an earlier source.
        std::vector<std::string> messages;
        Gpu::SEffectCreateInfo info;
        info.device = &GpuTest::Device();
        info.pool = pool.Get();
        info.messages = &messages;
        // The create info points at the shared test device, the common pool and this case's
        // message list. The fixed name is the only file name the compiler is given.
        auto effect = Gpu::CEffect::Create(c.source, "case.fx", info);
        // This is an ASSERT and not an EXPECT because the link step below dereferences the effect,
        // which is empty when compilation fails. The message shows the case label and the last
        // diagnostic, or nothing after the colon when there were none.
        ASSERT_TRUE(effect) << c.name << ": " << (messages.empty() ? "" : messages.back());
        std::string errors;
        // Compiling alone can succeed while a pass still fails to link. LinkAll links every pass
        // and writes what went wrong into errors, which is printed with the case label.
        EXPECT_TRUE(effect->LinkAll(&errors)) << c.name << ": " << errors;
    }
    // Seven names are expected because only the last source declares shared parameters:
    // CameraPosition, World, WorldInvT, WorldView, WorldViewProjection, View and ViewProjection.
    // This line is reached only when no case stopped the test at its compile check.
    EXPECT_EQ(pool->SharedCount(), 7u);  // the device block's seven names
}

} // namespace
