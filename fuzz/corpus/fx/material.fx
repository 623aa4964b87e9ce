shared float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4 Colour < string UIName = "Colour"; > = {1, 0, 0, 1};
texture Tex;
sampler S = sampler_state { Texture = <Tex>; };
float4 Vs(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 Ps() : COLOR { return Colour * tex2D(S, 0.5); }
technique Main { pass P0 { VertexShader = compile vs_2_0 Vs(); PixelShader = compile ps_2_0 Ps(); CullMode = None; Lighting = true; } }
