// Spline grow: every ring vertex of the node's sweeps lies on its path point;
// this effect pushes it out along its normal into a tube of `radius` that
// tapers at both ends, and shows the tube only up to `grow` (0..1 along the
// path; a script animates it) with a bright growing tip.
shared float4x3 World;
shared float4x4 WorldViewProjection;

float grow = 1.0;
float radius = 12.0;
float4 color = {0.3, 0.9, 0.5, 1.0};
float4 tipColor = {1.0, 1.0, 0.8, 1.0};
float3 lightDirection = {0.3, 0.4, 0.87};

struct VsOut
{
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
    float along : TEXCOORD1;
};

VsOut GrowVS(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    VsOut o;
    float taper = saturate(uv.y * 20.0) * saturate((grow - uv.y) * 30.0);
    float3 p = position.xyz + normal * radius * taper;
    o.position = mul(float4(p, 1.0), WorldViewProjection);
    o.normal = mul(float4(normal, 0.0), World);
    o.along = uv.y;
    return o;
}

float4 GrowPS(float3 normal : TEXCOORD0, float along : TEXCOORD1) : COLOR0
{
    clip(grow - along);
    float light = 0.35 + 0.65 * saturate(dot(normalize(normal), normalize(lightDirection)));
    float tip = saturate(1.0 - (grow - along) * 25.0);
    return lerp(color * light, tipColor, tip);
}

technique regular
{
    pass P0
    {
        CullMode = None;
        VertexShader = compile vs_2_0 GrowVS();
        PixelShader = compile ps_2_0 GrowPS();
    }
}
