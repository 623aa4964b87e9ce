#define F(a, b) a##b
#if defined(F) && 1
float4 x[2] = { F(1,0), 2, 3, 4, 5, 6, 7, 8 };
#endif
static const int N = 4;
float y[N];
VertexShader v[2] = { compile vs_2_0 A(1), compile vs_2_0 A(2) };
technique T < string s = "a"; > { pass P { VertexShader = (v[N]); ZEnable = <y>; ColorWriteEnable = RED|BLUE; } }
