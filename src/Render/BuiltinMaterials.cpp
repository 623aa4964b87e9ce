// The default material and the loading screen's line material.
#include "Render/BuiltinMaterials.h"

// Used when a material file cannot be read and as the first material of every
// script material: the texture "base" (wrapped, trilinear) on the first
// texture coordinates.
const char kDefaultMaterialText[] = R"FX(shared float4x4 WorldViewProjection;
texture2D base;
sampler samplerBase = sampler_state
{
    Texture = <base>;
    AddressU = Wrap;
    AddressV = Wrap;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};
struct VsOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};
VsOut RegularVS(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    o.uv = uv;
    return o;
}
float4 RegularPS(float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(samplerBase, uv);
}
technique regular
{
    pass P0
    {
        VertexShader = compile vs_2_0 RegularVS();
        PixelShader = compile ps_2_0 RegularPS();
    }
}
)FX";
const unsigned kDefaultMaterialSize = sizeof(kDefaultMaterialText);

// The loading bar: vertex colours times modelclr, alpha-blended wireframe.
const char kLoadingLineMaterialText[] = R"FX(shared float4x4 WorldViewProjection;
float4 modelclr = {1.0, 1.0, 1.0, 1.0};
struct VsOut
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
VsOut LineVS(float4 position : POSITION, float4 color : COLOR0)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    o.color = color * modelclr;
    return o;
}
float4 LinePS(float4 color : COLOR0) : COLOR0
{
    return color;
}
technique regular
{
    pass P0
    {
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        FillMode = Wireframe;
        ZWriteEnable = false;
        VertexShader = compile vs_2_0 LineVS();
        PixelShader = compile ps_2_0 LinePS();
    }
}
)FX";
const unsigned kLoadingLineMaterialSize = sizeof(kLoadingLineMaterialText);
