// Writes what the scene effects compute into graphics objects: the water
// patch (vertices, indices, normal texture), the particle field's and flow's
// quads, and a spline-grow sweep as a new static geometry. Also the vertex
// element lists each of these geometries is created with. A lock that yields
// no memory skips that write (the object keeps its old contents).
#pragma once

#include <cstdint>

#include "Dx9/GrGeometry.h"
#include "Dx9/GrTexture.h"

class CWaterField;
class CParticleFlowSim;
struct ParticleFieldRanges;
struct SplineGrowSweep;

namespace Gr {
class IDevice;
}

// Position, normal, texture coordinate: 32 bytes (water, spline grow).
extern const int32_t kWaterVertexElements[];
// Position, normal (four floats), colour, texture coordinate (four floats): 48 bytes.
extern const int32_t kParticleFieldVertexElements[];
// Position, colour, texture coordinate (three floats): 28 bytes.
extern const int32_t kParticleFlowVertexElements[];
constexpr const int32_t* kSplineGrowVertexElements = kWaterVertexElements;

// Fills the water patch's indices once.
void UploadWaterIndices(Gr::IGeometry* geometry);
// Updates the field at time t and writes the patch vertices and (when it can be
// locked) the 64 x 64 normal texture. False when the surface was not finite
// and a flat patch was written instead (see CWaterField::WriteVertices).
bool UploadWaterSurface(CWaterField& field, Gr::IGeometry* geometry, Gr::ITexture* normals, float chunkSize, float t);
// Generates count field particles (reseeding the shared generator) into geometry.
void UploadParticleField(uint32_t count, const ParticleFieldRanges& ranges, Gr::IGeometry* geometry);
// Writes the flow's quads through the node matrix (12 floats).
void UploadParticleFlow(const CParticleFlowSim& sim, const float matrix[12], Gr::IGeometry* geometry);
// A new static geometry holding the sweep (one reference, the caller's); null
// when the device makes none.
Gr::IGeometry* CreateSweepGeometry(Gr::IDevice& device, const SplineGrowSweep& sweep);
