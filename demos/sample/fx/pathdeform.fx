// Path deform: bends a model laid along +x onto the node's spline. A vertex's
// x (in units of curve length) plus the curve position picks the place on the
// curve; its y and z become offsets along the curve's side and up vectors.
// Knots ("spline") and up vectors ("right") come from the node, 80 entries
// each; "pathdeform" is (curve position, knot count, 1 / length, time).
shared float4x3 World;
shared float4x4 WorldViewProjection;

float4 spline[80];
float4 right[80];
float4 pathdeform = {0, 0, 0, 0};
float4 color = {0.9, 0.6, 0.3, 1.0};
float3 lightDirection = {0.3, 0.4, 0.87};

struct VsOut
{
    float4 position : POSITION;
    float3 normal : TEXCOORD0;
};

float3 Knot(float i)
{
    return spline[(int)clamp(i, 0.0, pathdeform.y - 1.0)].xyz;
}

VsOut DeformVS(float4 position : POSITION, float3 normal : NORMAL)
{
    VsOut o;
    float segments = max(pathdeform.y - 1.0, 1.0);
    float u = saturate(pathdeform.x + position.x * pathdeform.z);
    float s = u * segments;
    float e = min(floor(s), segments - 1.0);
    float f = s - e;
    float3 p0 = Knot(e - 1.0), p1 = Knot(e), p2 = Knot(e + 1.0), p3 = Knot(e + 2.0);
    float3 a = 0.5 * (-p0 + 3.0 * p1 - 3.0 * p2 + p3);
    float3 b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
    float3 c = 0.5 * (p2 - p0);
    float3 onCurve = ((a * f + b) * f + c) * f + p1;
    float3 tangent = normalize((3.0 * a * f + 2.0 * b) * f + c + float3(1e-6, 0, 0));
    int i0 = (int)clamp(e, 0.0, pathdeform.y - 1.0);
    int i1 = (int)clamp(e + 1.0, 0.0, pathdeform.y - 1.0);
    float3 up = normalize(lerp(right[i0].xyz, right[i1].xyz, f) + float3(0, 0, 1e-6));
    float3 side = normalize(cross(tangent, up));
    float3 bent = onCurve + side * position.y + up * position.z;
    o.position = mul(float4(bent, 1.0), WorldViewProjection);
    float3 n = tangent * normal.x + side * normal.y + up * normal.z;
    o.normal = mul(float4(n, 0.0), World);
    return o;
}

float4 DeformPS(float3 normal : TEXCOORD0) : COLOR0
{
    float light = 0.35 + 0.65 * saturate(dot(normalize(normal), normalize(lightDirection)));
    return float4(color.rgb * light, color.a);
}

technique regular
{
    pass P0
    {
        CullMode = None;
        VertexShader = compile vs_2_0 DeformVS();
        PixelShader = compile ps_2_0 DeformPS();
    }
}
