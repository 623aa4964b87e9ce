// Water: the shared ocean patch, lit from its normal texture ("base", rewritten
// by the water node at every new time) with a sky reflection that grows toward
// grazing angles and a sun highlight. Vertices carry the summed face normals;
// the texture's normalised ones are smoother, so the pixel stage reads those.
// Vertices are left where the node puts them (heights in z).
shared float3 CameraPosition;
shared float4x3 World;
shared float4x4 WorldViewProjection;

texture2D base;
sampler samplerNormals = sampler_state
{
    Texture = <base>;
    AddressU = Wrap;
    AddressV = Wrap;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = None;
};

float4 deepColor = {0.02, 0.12, 0.22, 1.0};
float4 skyColor = {0.55, 0.72, 0.9, 1.0};
float3 sunDirection = {0.3, 0.5, 0.81};
float sunPower = 96.0;

struct VsOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float3 toEye : TEXCOORD1;
};

VsOut WaterVS(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0)
{
    VsOut o;
    o.position = mul(position, WorldViewProjection);
    float3 world = mul(position, World);
    o.toEye = CameraPosition - world;
    // The patch repeats every chunk: the texture coordinate without its time
    // offset addresses the normal of this very vertex.
    o.uv = uv;
    return o;
}

float4 WaterPS(float2 uv : TEXCOORD0, float3 toEye : TEXCOORD1) : COLOR0
{
    // The node's face normals follow its triangles' winding, which points them
    // down (-z): turn them up toward the sky.
    float3 n = -normalize(tex2D(samplerNormals, uv).rgb * 2.0 - 1.0);
    float3 v = normalize(toEye);
    float facing = saturate(dot(n, v));
    float fresnel = 0.02 + 0.98 * pow(1.0 - facing, 5.0);
    float3 h = normalize(v + normalize(sunDirection));
    float sun = pow(saturate(dot(n, h)), sunPower);
    // Diffuse light on the slopes makes the swell readable even from straight above.
    float diffuse = 0.55 + 0.45 * saturate(dot(n, normalize(sunDirection)));
    float3 color = lerp(deepColor.rgb * diffuse * 2.0, skyColor.rgb, fresnel) + sun;
    return float4(color, 1.0);
}

technique regular
{
    pass P0
    {
        CullMode = None;
        VertexShader = compile vs_2_0 WaterVS();
        PixelShader = compile ps_2_0 WaterPS();
    }
}
