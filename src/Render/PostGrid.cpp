// The distortion grid mesh.
#include "Render/PostGrid.h"

#include <cstdint>

#include "Dx9/GrDevice.h"
#include "Dx9/GrGeometry.h"

namespace {

// Writes the mesh in two passes and reports false if either lock fails; by then the vertex pass
// may already have been written and unlocked.
bool FillGrid(Gr::IGeometry& geometry)
{
    auto* vertices = static_cast<float*>(geometry.LockVertices(kGridVertices));
    if (!vertices)
        return false;
    for (int r = 0; r < kGridSide; ++r)
        for (int c = 0; c < kGridSide; ++c) {
            // Vertices are row-major with three floats each, so row 1, column 2 is vertex 42 and
            // takes floats 126 to 128.
            float* v = vertices + (r * kGridSide + c) * 3;
            // Dividing by kGridSide - 1 (39) puts columns 0 and 39 at exactly 0 and 1, so the mesh
            // spans the whole unit square.
            v[0] = float(c) / float(kGridSide - 1);
            v[1] = float(r) / float(kGridSide - 1);
            v[2] = 0.0f;
        }
    geometry.UnlockVertices();
    auto* indices = static_cast<uint16_t*>(geometry.LockIndices(kGridIndices));
    if (!indices)
        return false;
    for (int r = 0; r < kGridSide - 1; ++r)
        for (int c = 0; c < kGridSide - 1; ++c) {
            // The highest vertex is 1599, so every index fits in 16 bits.
            const auto v = static_cast<uint16_t>(r * kGridSide + c);
            // Each cell is two triangles sharing the edge from v + 1 to v + kGridSide; for the
            // first cell that is (0, 1, 40) and (40, 1, 41).
            const uint16_t cell[6] = {v, uint16_t(v + 1), uint16_t(v + kGridSide),
                                      uint16_t(v + kGridSide), uint16_t(v + 1), uint16_t(v + kGridSide + 1)};
            for (int k = 0; k < 6; ++k)
                *indices++ = cell[k];
        }
    geometry.UnlockIndices();
    return true;
}

} // namespace

Gr::IModel* CreateDistortionGrid(Gr::IDevice& device, Gr::IMaterial* material)
{
    // The vertex format is three floats of position and nothing else, matching the three-float
    // stride FillGrid writes.
    static const int32_t kPositionOnly[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};
    Gr::IGeometry* geometry = device.CreateGeometry(kPositionOnly, 0, 0);
    if (!geometry)
        return nullptr;
    Gr::IModel* model = nullptr;
    if (FillGrid(*geometry))
        model = device.CreateModel(1, &geometry, &material, nullptr, 0);
    // This drops the reference CreateGeometry returned, on the success path and the failure path
    // alike.
    geometry->Release();
    return model;
}
