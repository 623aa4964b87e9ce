// The built-in post effect: copies, downsamples, blurs, blends, the distortion
// grid and the final tint, one technique each. The offsets assume Direct3D 9
// pixel centres (the GPU layer reproduces them): adding half a source texel to
// the unit-quad position makes a same-size copy sample texel centres exactly.
#include "Render/PostEffect.h"


// Each technique maps unit-quad positions in 0..1 (with y down) through ClipOf to clip space, so
// (0,0) becomes (-1,1). blurparms.xy must hold the source's texel size, for example 1/320 for a
// 320-wide quarter surface. Downsample centres each output two texels in and takes four bilinear
// samples one texel off diagonally, averaging a 4x4 block. The blur's four weights add up to 1,
// and blurparms.w widens their spacing. TintPS moves colour toward luminance by amount.w, scales
// contrast by amount.x around 0.5, then blends multiply for dark pixels and screen for light ones,
// mixed in by tintparms.w.
const std::string_view kPostEffectSource = R"FX(
float4 amount;      // final tint: x contrast, w saturation
float4 blurparms;   // xy: source texel size; w: amount or radius
float4 tintparms;   // final tint: rgb colour, w amount
float4 aft;         // distortion: x amplitude, y frequency, z time
texture texsrc;

sampler samplerSource = sampler_state
{
    Texture = <texsrc>;
    AddressU = Clamp;
    AddressV = Clamp;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Point;
};

static const float3 kLuminance = float3(0.2125, 0.7154, 0.0721);

struct VsOne
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

struct VsFour
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
    float2 uv3 : TEXCOORD3;
};

float4 ClipOf(float2 p)
{
    return float4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
}

VsOne StandardVS(float3 position : POSITION)
{
    VsOne o;
    o.position = ClipOf(position.xy);
    o.uv = position.xy + 0.5 * blurparms.xy;
    return o;
}

VsFour DownsampleVS(float3 position : POSITION)
{
    VsFour o;
    float2 d = blurparms.xy;
    float2 c = position.xy + 2.0 * d;
    o.position = ClipOf(position.xy);
    o.uv0 = c - d;
    o.uv1 = c + float2(d.x, -d.y);
    o.uv2 = c + float2(-d.x, d.y);
    o.uv3 = c + d;
    return o;
}

VsFour BlurVS(float2 position, float2 axis)
{
    VsFour o;
    float2 b = position + 0.5 * blurparms.xy;
    float2 s = axis * blurparms.w * blurparms.xy;
    o.position = ClipOf(position);
    o.uv0 = b - 2.24766374 * s;
    o.uv1 = b - 0.444671959 * s;
    o.uv2 = b + 1.33924365 * s;
    o.uv3 = b + 3.0 * s;
    return o;
}

VsFour BlurHorzVS(float3 position : POSITION)
{
    return BlurVS(position.xy, float2(1.0, 0.0));
}

VsFour BlurVertVS(float3 position : POSITION)
{
    return BlurVS(position.xy, float2(0.0, 1.0));
}

float Wave(float u)
{
    return aft.x * (sin(u) + 1.0) * 0.5;
}

float EdgeWeight(float x)
{
    float e = x < 0.5 ? x : 1.0 - x;
    return min(10.0 * e, 1.0);
}

VsOne DistortVS(float3 position : POSITION)
{
    VsOne o;
    float2 v = position.xy;
    float2 p = v - 0.5;
    float d = length(p);
    float r2 = 1.41421356;
    float s1 = Wave(d * aft.y + aft.z);
    float s2 = r2 * Wave(r2 * (p.x + p.y) * aft.y + aft.z);
    float s3 = Wave(r2 * (p.y - p.x) * aft.y + aft.z);
    float2 offset = (p / d) * s1 + float2(s2, s2) + s3 * float2(-r2, r2);
    float e = EdgeWeight(v.x) * EdgeWeight(v.y);
    e = e < 0.001 ? 0.0 : e;
    o.position = ClipOf(v + offset * e * 0.33333);
    o.uv = v + 0.5 * blurparms.xy;
    return o;
}

float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0
{
    return tex2D(samplerSource, uv);
}

float4 SquarePS(float2 uv : TEXCOORD0) : COLOR0
{
    float4 s = tex2D(samplerSource, uv);
    return s * s * blurparms.w;
}

float4 ModPS(float2 uv : TEXCOORD0) : COLOR0
{
    return (tex2D(samplerSource, uv) - 0.5) * blurparms.w + 0.5;
}

float4 Average(float2 uv0, float2 uv1, float2 uv2, float2 uv3)
{
    return 0.25 * (tex2D(samplerSource, uv0) + tex2D(samplerSource, uv1) + tex2D(samplerSource, uv2) +
                   tex2D(samplerSource, uv3));
}

float4 DownsamplePS(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2,
                    float2 uv3 : TEXCOORD3) : COLOR0
{
    return Average(uv0, uv1, uv2, uv3);
}

float4 IntensityDownsamplePS(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2,
                             float2 uv3 : TEXCOORD3) : COLOR0
{
    float4 a = Average(uv0, uv1, uv2, uv3);
    float l = dot(a.rgb, kLuminance);
    return a.a * l;
}

float4 BlurPS(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2,
              float2 uv3 : TEXCOORD3) : COLOR0
{
    return 0.147913605 * tex2D(samplerSource, uv0) + 0.487427473 * tex2D(samplerSource, uv1) +
           0.328026086 * tex2D(samplerSource, uv2) + 0.036632847 * tex2D(samplerSource, uv3);
}

float4 TintPS(float2 uv : TEXCOORD0) : COLOR0
{
    float4 source = tex2D(samplerSource, uv);
    float3 c = source.rgb;
    float l = dot(c, kLuminance);
    float3 s = l + amount.w * (c - l);
    float3 k = amount.x * (s - 0.5) + 0.5;
    float3 screen = 1.0 - (1.0 - k) * (1.0 - tintparms.rgb);
    float3 multiply = k * tintparms.rgb;
    float3 toned = screen + (1.0 - l) * (multiply - screen);
    return float4(k + tintparms.w * (toned - k), source.a);
}

// Every pass draws without culling and without depth; only the blending
// techniques set blend states (the others draw with the blend state in force).
#define NO_DEPTH CullMode = None; ZEnable = false; ZWriteEnable = false;
#define BLEND(source, dest) AlphaBlendEnable = true; SrcBlend = source; DestBlend = dest; BlendOp = Add;
#define SHADERS(vs, ps) VertexShader = compile vs_2_0 vs(); PixelShader = compile ps_2_0 ps();

technique add         { pass P0 { NO_DEPTH BLEND(One, One)             SHADERS(StandardVS, SquarePS) } }
technique addsmooth   { pass P0 { NO_DEPTH BLEND(One, InvSrcColor)     SHADERS(StandardVS, SquarePS) } }
technique modx        { pass P0 { NO_DEPTH BLEND(DestColor, SrcColor)  SHADERS(StandardVS, ModPS) } }
technique copy        { pass P0 { NO_DEPTH SHADERS(StandardVS, CopyPS) } }
technique downsample  { pass P0 { NO_DEPTH SHADERS(DownsampleVS, DownsamplePS) } }
technique idownsample { pass P0 { NO_DEPTH SHADERS(DownsampleVS, IntensityDownsamplePS) } }
technique blurhorz    { pass P0 { NO_DEPTH SHADERS(BlurHorzVS, BlurPS) } }
technique blurvert    { pass P0 { NO_DEPTH SHADERS(BlurVertVS, BlurPS) } }
technique distort     { pass P0 { NO_DEPTH SHADERS(DistortVS, CopyPS) } }
technique tint        { pass P0 { NO_DEPTH SHADERS(StandardVS, TintPS) } }
)FX";
