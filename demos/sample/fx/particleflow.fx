// Particle flow: world-space quads from the flow node, expanded toward the
// camera by the scale the node took from its ramp, coloured by the colour ramp,
// drawn as soft additive sprites.
shared float4x3 View;
shared float4x4 ViewProjection;

float sizeFactor = 0.5;

struct VsOut
{
    float4 position : POSITION;
    float2 corner : TEXCOORD0;
    float4 color : COLOR0;
};

VsOut FlowVS(float3 position : POSITION, float4 color : COLOR0, float3 tex : TEXCOORD0)
{
    VsOut o;
    float3 right = float3(View[0][0], View[1][0], View[2][0]);
    float3 up = float3(View[0][1], View[1][1], View[2][1]);
    float2 c = tex.xy * 2.0 - 1.0;
    float3 world = position + (right * c.x + up * c.y) * (tex.z * sizeFactor);
    o.position = mul(float4(world, 1.0), ViewProjection);
    o.corner = c;
    o.color = color;
    return o;
}

float4 FlowPS(float2 corner : TEXCOORD0, float4 color : COLOR0) : COLOR0
{
    float d = saturate(1.0 - dot(corner, corner));
    return float4(color.rgb * color.a * d * d, 1.0);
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
        VertexShader = compile vs_2_0 FlowVS();
        PixelShader = compile ps_2_0 FlowPS();
    }
}
