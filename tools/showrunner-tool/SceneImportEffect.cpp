// The default lit effects of imported scenes: the diffuse texture (or white)
// times the vertex colour, which carries the material's base colour, lit by a
// fixed sun from above (the scene's z is up) plus ambient light.
#include "SceneImport.h"

namespace SceneImport {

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
        text += "texture DiffuseTexture;\n"
                "sampler DiffuseSampler = sampler_state { Texture = <DiffuseTexture>; MinFilter = Linear;"
                " MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap; };\n";
    text += "struct VsOut {\n"
            "    float4 position : POSITION;\n"
            "    float4 colour : COLOR0;\n"
            "    float2 uv : TEXCOORD0;\n"
            "    float3 normal : TEXCOORD1;\n"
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
