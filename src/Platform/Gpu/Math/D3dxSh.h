// D3DX-compatible spherical harmonics, orders 2 to 6 (1 to 5 bands above the
// constant one): evaluation of directional and hemisphere lights, rotation,
// sums, scaling, dot products and projection of a cube map.
//
// Conventions are D3DX's: a vector of order n holds n² floats, the coefficient
// of Y_lm at index l² + l + m; the basis is the orthonormal real one with the
// Condon-Shortley phase (Y_1,-1 = -0.4886 y, Y_10 = 0.4886 z, Y_11 = -0.4886 x).
// Light directions are used as given (not normalised). Light functions write
// one vector per colour channel (red, green, blue; green and blue may be null).
// Outputs may alias inputs everywhere.
#pragma once

#include "Platform/Gpu/Math/D3dxMath.h"

constexpr unsigned D3DXSH_MINORDER = 2;
constexpr unsigned D3DXSH_MAXORDER = 6;

struct D3DXCOLOR {
    float r = 0, g = 0, b = 0, a = 0;
};

// out[0..n²) = the basis functions at dir. Orders outside 2..6 write nothing.
float* D3DXSHEvalDirection(float* out, unsigned order, const D3DXVECTOR3* dir);

// A directional light of the given intensities shining along dir, scaled so
// that a diffuse surface facing it receives the intensity. False (nothing
// written) for orders outside 2..6.
bool D3DXSHEvalDirectionalLight(unsigned order, const D3DXVECTOR3* dir, float red, float green, float blue,
                                float* redOut, float* greenOut, float* blueOut);

// A sky of colour top around dir over a ground of colour bottom (alpha unused):
// bands 0 and 1 only, the others set to 0. False (nothing written) for orders
// outside 2..6.
bool D3DXSHEvalHemisphereLight(unsigned order, const D3DXVECTOR3* dir, D3DXCOLOR top, D3DXCOLOR bottom,
                               float* redOut, float* greenOut, float* blueOut);

// out = in turned by the rotation in m (its upper 3x3), so that out(v·m) =
// in(v) for unit v. Orders 0 and 1 only copy in[0]; orders above 6 rotate the
// first 36 coefficients.
float* D3DXSHRotate(float* out, unsigned order, const D3DXMATRIX* m, const float* in);
// The same for a rotation by angle (radians) about z; orders are taken as 2
// to 6 (below 2 as 2, above 6 as 6).
float* D3DXSHRotateZ(float* out, unsigned order, float angle, const float* in);

// out = a + b and out = in × scale, over order² coefficients (any order).
float* D3DXSHAdd(float* out, unsigned order, const float* a, const float* b);
float* D3DXSHScale(float* out, unsigned order, const float* in, float scale);
// Sum of a[i] × b[i] over order² coefficients; orders 0 and 1 give a[0] × b[0].
float D3DXSHDot(unsigned order, const float* a, const float* b);

// The top mip level of a cube map as normalised RGBA floats: faces in Direct3D
// order (+X, -X, +Y, -Y, +Z, -Z), each size × size texels, rows top to bottom.
struct D3DXSHCubeMap {
    unsigned size = 0;
    const float* faces[6] = {};
};

// Projects the cube map's colours into the three channel vectors, replacing
// them. Each texel counts by the solid angle it covers; the sum of those
// weights is scaled to 4π. False (nothing written) for orders outside 2..6 or
// an empty cube map.
bool D3DXSHProjectCubeMap(unsigned order, const D3DXSHCubeMap& cube, float* redOut, float* greenOut,
                          float* blueOut);
