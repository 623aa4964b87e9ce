// The effects written beside imported scenes. The default lit ones: the
// diffuse texture (or white) times the vertex colour, which carries the
// material's base colour, lit by a fixed sun from above (the scene's z is up)
// plus ambient light. The transfer ones (--prt): the light a script applies,
// through the model's transfer constants and each vertex's weights.
#include "SceneImport.h"

namespace SceneImport {

namespace {

// What both kinds of effect declare alike: the diffuse texture and the start of the vertex output.
const char kDiffuseTexture[] =
    "texture DiffuseTexture;\n"
    "sampler DiffuseSampler = sampler_state { Texture = <DiffuseTexture>; MinFilter = Linear;"
    " MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };\n";
const char kVsOutHead[] =
    "struct VsOut {\n"
    "    float4 position : POSITION;\n"
    "    float4 colour : COLOR0;\n"
    "    float2 uv : TEXCOORD0;\n";

} // namespace

const char kDefaultEffectFile[] = "showrunner_lit.fx";
const char kDefaultColourEffectFile[] = "showrunner_lit_colour.fx";

std::string DefaultEffectText(bool textured)
{
    std::string text =
        "// Default lit material of scenes imported by showrunner-tool: base colour\n"
        "// (vertex colour";
    text += textured ? " x diffuse texture" : "";
    text += ") lit by a fixed sun from above plus ambient.\n"
            "shared float4x3 World;\n"
            "shared float4x3 WorldInvT;\n"
            "shared float4x4 WorldViewProjection;\n"
            "float3 SunDirection = {0.35, -0.45, 0.82};\n"
            "float4 Ambient = {0.3, 0.3, 0.32, 1};\n";
    if (textured)
        text += kDiffuseTexture;
    text += kVsOutHead;
    text += "    float3 normal : TEXCOORD1;\n"
            "};\n"
            "VsOut Vs(float4 p : POSITION, float3 n : NORMAL, float4 c : COLOR0, float2 uv : TEXCOORD0)\n"
            "{\n"
            "    VsOut o;\n"
            "    o.position = mul(float4(p.xyz, 1), WorldViewProjection);\n"
            "    o.normal = mul(n, (float3x3)WorldInvT);\n"
            "    o.colour = c;\n"
            "    o.uv = uv;\n"
            "    return o;\n"
            "}\n"
            "float4 Ps(VsOut i) : COLOR\n"
            "{\n"
            "    float light = saturate(dot(normalize(i.normal), normalize(SunDirection)));\n";
    text += textured ? "    float4 base = tex2D(DiffuseSampler, i.uv) * i.colour;\n" : "    float4 base = i.colour;\n";
    text += "    return float4(base.rgb * (Ambient.rgb + light), base.a);\n"
            "}\n"
            "technique Lit { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 Ps();"
            " CullMode = None; ZEnable = true; ZWriteEnable = true; } }\n";
    return text;
}

} // namespace SceneImport

namespace SceneImport {

const char kPrtEffectFile[] = "showrunner_prt.fx";
const char kPrtColourEffectFile[] = "showrunner_prt_colour.fx";

// The model node hands the effect the dots of the rotated light with the
// transfer mean ("prt": red, green, blue) and with each basis vector (24
// floats in "prtb" to "prtg": the P red dots, then the P green, then the P
// blue); each vertex adds its weights times those dots.
std::string PrtEffectText(bool textured, unsigned basis)
{
    static const char* const kVectors[6] = {"prtb", "prtc", "prtd", "prte", "prtf", "prtg"};
    const auto a = [](unsigned k) { return std::string(kVectors[k / 4]) + "." + "xyzw"[k % 4]; };
    const unsigned sets = (basis + 1) / 2;
    std::string text =
        "// Precomputed radiance transfer material of scenes imported by showrunner-tool\n"
        "// (" + std::to_string(basis) + " basis vectors): the transfer colour";
    text += textured ? " x diffuse texture.\n" : ".\n";
    text += "shared float4x4 WorldViewProjection;\n"
            "float4 prt;\n"
            "float4 prtb;\nfloat4 prtc;\nfloat4 prtd;\nfloat4 prte;\nfloat4 prtf;\nfloat4 prtg;\n";
    if (textured)
        text += kDiffuseTexture;
    text += kVsOutHead;
    text += "};\n"
            "VsOut Vs(float4 p : POSITION, float2 uv : TEXCOORD0";
    for (unsigned s = 0; s < sets; ++s)
        text += ", float2 w" + std::to_string(s) + " : TEXCOORD" + std::to_string(s + 1);
    text += ")\n{\n    VsOut o;\n    o.position = mul(float4(p.xyz, 1), WorldViewProjection);\n"
            "    float3 c = prt.rgb;\n";
    for (unsigned i = 0; i < basis; ++i) {
        const std::string w = "w" + std::to_string(i / 2) + (i % 2 ? ".y" : ".x");
        text += "    c += " + w + " * float3(" + a(i) + ", " + a(basis + i) + ", " + a(2 * basis + i) + ");\n";
    }
    text += "    o.colour = float4(max(c, 0), 1);\n    o.uv = uv;\n    return o;\n}\n"
            "float4 Ps(VsOut i) : COLOR\n{\n";
    text += textured ? "    return tex2D(DiffuseSampler, i.uv) * i.colour;\n" : "    return i.colour;\n";
    text += "}\n"
            "technique Prt { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 Ps();"
            " CullMode = None; ZEnable = true; ZWriteEnable = true; } }\n";
    return text;
}

} // namespace SceneImport
