#define PIXEL_SIZE float2(1.0 / 1280.0, 1.0 / 720.0)
struct Light { float4 colour; float3 dir; float power; };
Light Sun = { 0.25, 0.5, 0.75, 1, 0, 0, 1, 2 };
Matrix World;
float4x1 Pick = { 0, 1, 0, 0 };
static const float2 Offsets[2] = { 0.25, 0.5, 0.75, 1.0 };
texture Image;
sampler2D Bare { Texture = <Image>; MinFilter = Point; };
sampler Both = sampler_state { Texture = <Image>; };
struct VsOut { float4 pos : POSITION; float2 uv[2] : TEXCOORD0; };
VsOut Vs(float4 p : POSITION, float4 w : BLENDWEIGHT)
{
    VsOut o;
    float a[4] = (float[4])w;
    float4x4 m = World;
    m._41_42_43 -= p.xyz;
    for (int i = 0; i < 3; i++) a[i] += 1;
    o.pos = mul(p, m) * a[i];
    o.uv[0] = float2(p.xy, 1);
    o.uv[1] = float4(p.xy);
    return o;
}
float4 Flat(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Bare, uv) + tex2D(Both, uv) * Sun.colour; }
float4 Cube(float3 d : TEXCOORD0) : COLOR0 { return texCUBE(Both, d) * mul(float4(d, 1), Pick); }
PixelShader Shaders[2] = { compile ps_2_0 Flat(), compile ps_2_0 Cube() };
int Table[3] = { 1, 0, 1 };
int Which = 0;
Technique T { Pass { VertexShader = compile vs_2_0 Vs(); PixelShader = (Shaders[Table[Which + 1] * 2 - (1)]); } }
