// FxVec3: the small float vector the scene effects compute with (positions,
// tangents, frames). Operations are written out so their float rounding is the
// same everywhere they are used and in the tests' reference computations.
#pragma once

#include <cmath>

struct FxVec3 {
    float x = 0, y = 0, z = 0;
};

inline FxVec3 operator+(FxVec3 a, FxVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline FxVec3 operator-(FxVec3 a, FxVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline FxVec3 operator-(FxVec3 a) { return {-a.x, -a.y, -a.z}; }
inline FxVec3 operator*(float s, FxVec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline FxVec3 operator*(FxVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

inline float Dot(FxVec3 a, FxVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline FxVec3 Cross(FxVec3 a, FxVec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(FxVec3 a) { return std::sqrt(Dot(a, a)); }

// a divided by its length; a zero (or non-finite-length) vector gives zero, so
// degenerate geometry (coincident knots) never turns into NaN.
inline FxVec3 Normalise(FxVec3 a)
{
    const float length = Length(a);
    if (!(length > 0) || !std::isfinite(length))
        return {};
    return {a.x / length, a.y / length, a.z / length};
}

inline bool IsFinite(FxVec3 a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// A mesh vertex of position, normal and one texture coordinate: 32 bytes, the
// layout of the water patch and of the spline-grow sweeps.
struct FxMeshVertex {
    FxVec3 position;
    FxVec3 normal;
    float u, v;
};
static_assert(sizeof(FxMeshVertex) == 32);
