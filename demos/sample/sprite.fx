// Quads for the sample's 2D parts: the texture "base" times the constant
// "tint". Three ways to lay it over what is there: "regular" (opaque),
// "blend" (by the texture's alpha times tint.a) and "glow" (light
// added, for glows). Culling is off so that quads may turn over.
shared float4x4 WorldViewProjection;

float4 tint = {1.0, 1.0, 1.0, 1.0};
texture2D base;
sampler samplerBase = sampler_state
{
    Texture = <base>;
    AddressU = Clamp;
    AddressV = Clamp;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct VsOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut SpriteVS(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    o.uv = uv;
    return o;
}

float4 SpritePS(float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(samplerBase, uv) * tint;
}

float4 AdditivePS(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(samplerBase, uv) * tint;
    return float4(c.rgb * c.a, c.a);
}

technique regular
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        VertexShader = compile vs_2_0 SpriteVS();
        PixelShader = compile ps_2_0 SpritePS();
    }
}

technique blend
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        VertexShader = compile vs_2_0 SpriteVS();
        PixelShader = compile ps_2_0 SpritePS();
    }
}

technique glow
{
    pass P0
    {
        CullMode = None;
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
        VertexShader = compile vs_2_0 SpriteVS();
        PixelShader = compile ps_2_0 AdditivePS();
    }
}
