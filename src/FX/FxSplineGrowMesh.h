// The spline-grow node's meshes, without the scene graph: a sweep of the
// eight-point circular profile along a path, u samples around and v along.
// Every vertex of a ring sits on the path point; the ring's shape is carried by
// the normals (outward directions) and the (around, along) texture coordinates,
// which the effect turns into the visible tube.
#pragma once

#include <cstdint>
#include <vector>

#include "FX/FxVec3.h"

constexpr uint32_t kSplineGrowDefaultU = 4;
constexpr uint32_t kSplineGrowDefaultV = 96;
// Tessellations beyond these are refused: the indices are 16-bit.
constexpr uint32_t kSplineGrowMaxU = 256;
constexpr uint32_t kSplineGrowMaxVertices = 65536;

// Texture coordinate (u, v) = (around, along).
using SplineGrowVertex = FxMeshVertex;

struct SplineGrowSweep {
    std::vector<SplineGrowVertex> vertices;  // u * v
    std::vector<uint16_t> indices;           // 6 (u - 1)(v - 1)
};

// True when u, v can be built: u >= 1, v >= 1, u <= 256 and u * v <= 65536.
bool SplineGrowTessellationValid(uint32_t u, uint32_t v);
// The profile: eight points (50 cos(i pi / 4), 50 sin(i pi / 4), 0).
std::vector<FxVec3> SplineGrowProfile();
// Builds the sweep of path (at least two points) with a valid tessellation.
// A tessellation of one sample (u or v = 1) samples the start of that curve.
SplineGrowSweep BuildSplineGrowSweep(const std::vector<FxVec3>& path, uint32_t u, uint32_t v);
