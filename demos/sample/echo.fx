// A full-screen pass for render.postRender: the texture "base" (a post
// surface) zoomed toward the centre and laid over the target with "fade" of
// opacity, tinted by "tint". Vertices arrive as the unit quad (0..1); the
// texel offset in blurparms makes the sample land on texel centres.
float4 blurparms = {0.0, 0.0, 0.0, 0.0};
float4 tint = {1.0, 1.0, 1.0, 1.0};
float zoom = 0.9;
float fade = 0.5;
texture2D base;
sampler samplerBase = sampler_state
{
    Texture = <base>;
    AddressU = Clamp;
    AddressV = Clamp;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
};

struct VsOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VsOut EchoVS(float3 position : POSITION)
{
    VsOut o;
    o.position = float4(2.0 * position.x - 1.0, 1.0 - 2.0 * position.y, 0.0, 1.0);
    o.uv = position.xy + 0.5 * blurparms.xy;
    return o;
}

float4 EchoPS(float2 uv : TEXCOORD0) : COLOR0
{
    float2 p = (uv - 0.5) * zoom + 0.5;
    float4 c = tex2D(samplerBase, p) * tint;
    return float4(c.rgb, fade);
}

technique regular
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
        VertexShader = compile vs_2_0 EchoVS();
        PixelShader = compile ps_2_0 EchoPS();
    }
}
