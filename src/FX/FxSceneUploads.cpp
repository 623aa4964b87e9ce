// Geometry and texture writes of the scene effects.
#include "FX/FxSceneUploads.h"

#include <cstring>
#include <vector>

#include "Dx9/GrDevice.h"
#include "FX/FxNodeWaterField.h"
#include "FX/FxParticleField.h"
#include "FX/FxParticleFlowSim.h"
#include "FX/FxSplineGrowMesh.h"

using namespace Gr;

// Each list is type and usage pairs closed by GR_VT_END; here 12 + 12 + 8 = 32 bytes per vertex,
// and kSplineGrowVertexElements points at this same list.
const int32_t kWaterVertexElements[] = {GR_VT_FLOAT3, GR_VU_POSITION, GR_VT_FLOAT3, GR_VU_NORMAL,
                                        GR_VT_FLOAT2, GR_VU_TEXCOORD, GR_VT_END};
// Sizes add up as 12 (position) + 16 (four-float normal) + 4 (colour) + 16 (four-float texture
// coordinate) = 48 bytes per vertex.
const int32_t kParticleFieldVertexElements[] = {GR_VT_FLOAT3, GR_VU_POSITION, GR_VT_FLOAT4, GR_VU_NORMAL, GR_VT_COLOR,
                                                GR_VU_COLOR,  GR_VT_FLOAT4,   GR_VU_TEXCOORD, GR_VT_END};
// Sizes add up as 12 (position) + 4 (colour) + 12 (three-float texture coordinate) = 28 bytes per
// vertex.
const int32_t kParticleFlowVertexElements[] = {GR_VT_FLOAT3, GR_VU_POSITION, GR_VT_COLOR, GR_VU_COLOR,
                                               GR_VT_FLOAT3, GR_VU_TEXCOORD, GR_VT_END};

void UploadWaterIndices(IGeometry* geometry)
{
    // Indices are written and unlocked only when the lock gives memory; otherwise the buffer keeps
    // whatever it held.
    if (auto* indices = static_cast<uint16_t*>(geometry->LockIndices(kWaterPatchIndices))) {
        WriteWaterIndices(indices);
        geometry->UnlockIndices();
    }
}

bool UploadWaterSurface(CWaterField& field, IGeometry* geometry, ITexture* normals, float chunkSize, float t)
{
    // The field advances to t before any lock is tried, so its state moves on even when no vertex
    // memory is available.
    field.Update(t);
    auto* vertices = static_cast<WaterVertex*>(geometry->LockVertices(kWaterPatchVertices));
    // Nothing was written, so no flat fallback happened and the call reports a finite surface.
    if (!vertices)
        return true;
    // The normal texture is built from these freshly written vertices, so it must be filled while
    // the vertex lock is still held, before UnlockVertices below.
    const bool finite = field.WriteVertices(vertices, chunkSize, t);
    if (normals) {
        // The update assumes rows 256 bytes apart; a texture with another pitch is written by its own.
        SLockedRect* rect = normals->Lock();
        if (rect && rect->bits) {
            WriteWaterNormalTexture(vertices, static_cast<uint8_t*>(rect->bits), rect->pitch);
            normals->Unlock();
        }
    }
    geometry->UnlockVertices();
    return finite;
}

void UploadParticleField(uint32_t count, const ParticleFieldRanges& ranges, IGeometry* geometry)
{
    // Generate into memory first: the vertex and index locks are taken one at a time.
    std::vector<ParticleFieldVertex> vertices(4 * static_cast<size_t>(count));
    // Each particle is a quad of 4 vertices and 6 indices with 32-bit indices; for example count
    // 1000 gives 4000 vertices and 6000 indices. The size_t cast keeps the multiplication from
    // wrapping in 32 bits.
    std::vector<uint32_t> indices(6 * static_cast<size_t>(count));
    GenerateParticleField(count, ranges, vertices.data(), indices.data());
    // The two buffers are locked and filled one after the other; a failed lock skips only its own
    // copy.
    if (void* out = geometry->LockVertices(4 * count)) {
        std::memcpy(out, vertices.data(), vertices.size() * sizeof(ParticleFieldVertex));
        geometry->UnlockVertices();
    }
    if (void* out = geometry->LockIndices(6 * count)) {
        std::memcpy(out, indices.data(), indices.size() * sizeof(uint32_t));
        geometry->UnlockIndices();
    }
}

void UploadParticleFlow(const CParticleFlowSim& sim, const float matrix[12], IGeometry* geometry)
{
    const auto count = static_cast<uint32_t>(sim.Particles().size());
    auto* vertices = static_cast<ParticleFlowVertex*>(geometry->LockVertices(4 * count));
    if (!vertices)
        return;
    // WriteQuads fills vertices and indices together, so both locks must be held at once; when the
    // index lock fails the vertex lock is released first so the geometry is not left locked.
    auto* indices = static_cast<uint16_t*>(geometry->LockIndices(6 * count));
    if (!indices) {
        geometry->UnlockVertices();
        return;
    }
    sim.WriteQuads(matrix, vertices, indices);
    geometry->UnlockVertices();
    geometry->UnlockIndices();
}

IGeometry* CreateSweepGeometry(IDevice& device, const SplineGrowSweep& sweep)
{
    // Created empty with flags 0; the locks below size the buffers from the sweep's own vector
    // lengths, with 16-bit indices.
    IGeometry* geometry = device.CreateGeometry(kSplineGrowVertexElements, 0, 0);
    if (!geometry)
        return nullptr;
    const auto indexCount = static_cast<uint32_t>(sweep.indices.size());
    if (void* out = geometry->LockIndices(indexCount)) {
        std::memcpy(out, sweep.indices.data(), sweep.indices.size() * sizeof(uint16_t));
        geometry->UnlockIndices();
    }
    const auto vertexCount = static_cast<uint32_t>(sweep.vertices.size());
    if (void* out = geometry->LockVertices(vertexCount)) {
        std::memcpy(out, sweep.vertices.data(), sweep.vertices.size() * sizeof(SplineGrowVertex));
        geometry->UnlockVertices();
    }
    // The geometry is returned even when a lock gave no memory, carrying the creation reference
    // for the caller.
    return geometry;
}
