// Particle field: the node's unit-cube cloud scaled to `fieldSize`, wrapped
// around the eye so that it never runs out, each quad drifting and spinning by
// its own random values and flickering with its phase. Additive sprites.
shared float3 CameraPosition;
shared float4x3 View;
shared float4x4 ViewProjection;

float time = 0.0;
float fieldSize = 400.0;
float spriteSize = 3.0;
float4 tint = {0.7, 0.85, 1.0, 1.0};

struct VsOut
{
    float4 position : POSITION;
    float2 corner : TEXCOORD0;
    float4 color : COLOR0;
};

VsOut FieldVS(float3 position : POSITION, float4 drift : NORMAL, float4 color : COLOR0, float4 tex : TEXCOORD0)
{
    VsOut o;
    // Drift (per unit of time, in cube units) moves the particle; the cube tiles space.
    float3 p = (position + drift.xyz * time * 40.0) * fieldSize;
    float3 span = 2.0 * fieldSize;
    float3 rel = p - CameraPosition;
    rel = (frac(rel / span + 0.5) - 0.5) * span;
    float3 world = CameraPosition + rel;
    // Camera axes in world space are the columns of the view matrix.
    float3 right = float3(View[0][0], View[1][0], View[2][0]);
    float3 up = float3(View[0][1], View[1][1], View[2][1]);
    float angle = drift.w * time * 4.0;
    float2 c = tex.xy * 2.0 - 1.0;
    float2 r = float2(c.x * cos(angle) - c.y * sin(angle), c.x * sin(angle) + c.y * cos(angle));
    world += (right * r.x + up * r.y) * spriteSize;
    o.position = mul(float4(world, 1.0), ViewProjection);
    o.corner = c;
    float flicker = 0.6 + 0.4 * sin(6.2831853 * (tex.z + time * 0.5));
    // Fade particles toward the wrap distance so tiling never pops.
    float fade = saturate(1.5 - 1.5 * length(rel) / fieldSize);
    o.color = tint * (color.a * flicker * fade);
    return o;
}

float4 FieldPS(float2 corner : TEXCOORD0, float4 color : COLOR0) : COLOR0
{
    float d = saturate(1.0 - dot(corner, corner));
    return color * d * d;
}

technique regular
{
    pass P0
    {
        CullMode = None;
        ZWriteEnable = false;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        VertexShader = compile vs_2_0 FieldVS();
        PixelShader = compile ps_2_0 FieldPS();
    }
}
