// Water node: chunk models, time rules, script setters and camera placement.
#include "FX/FxNodeWater.h"

#include <algorithm>
#include <cmath>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "FX/FxSceneUploads.h"
#include "Log/Log.h"

// MakeChunks runs after the geometry is created, because it makes no chunks when m_geometry is
// null. The normal texture is bound to the material only when both exist.
CFxNodeWater::CFxNodeWater(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material)
    : CGeometryNode(name), m_device(device), m_material(material)
{
    if (m_material)
        m_material->AddRef();
    m_geometry = m_device.CreateGeometry(kWaterVertexElements, 0, Gr::GR_GEOM_DYNAMIC);
    MakeChunks();
    if (m_geometry)
        UploadWaterIndices(m_geometry);
    m_normals = m_device.CreateTexture(kWaterGrid, kWaterGrid, 3, 0);
    if (m_material && m_normals)
        m_material->SetTexture(kWaterNormalTextureToken, m_normals);
}

// Detach comes first, so the area reference is dropped and chunks leave the area. The chunks are
// then released before the geometry and material they share.
CFxNodeWater::~CFxNodeWater()
{
    Detach();
    ReleaseChunks();
    for (CRefObject* object : {static_cast<CRefObject*>(m_normals), static_cast<CRefObject*>(m_geometry),
                               static_cast<CRefObject*>(m_material)})
        if (object)
            object->Release();
}

// Creates m_side * m_side single-part models, for example 9 when m_side is 3. A failed CreateModel
// is skipped, so m_chunks can be shorter. New chunks join the current area, which matters when
// SetChunkRadius rebuilds while attached.
void CFxNodeWater::MakeChunks()
{
    Gr::IGeometry* geometry = m_geometry;
    Gr::IMaterial* material = m_material;
    const size_t count = static_cast<size_t>(m_side) * m_side;
    for (size_t i = 0; i < count && geometry; ++i) {
        Gr::IModel* model = m_device.CreateModel(1, &geometry, &material, nullptr, 0);
        if (!model)
            continue;
        m_chunks.push_back(model);
        if (m_area)
            m_area->Add(model);
    }
}

void CFxNodeWater::ReleaseChunks()
{
    for (Gr::IModel* model : m_chunks) {
        model->RemoveFromArea();
        model->Release();
    }
    m_chunks.clear();
}

// A repeated time uploads nothing. Invalidate sets m_lastTime to -1 so that the next call at any
// other time recomputes.
void CFxNodeWater::Advance(float time, float elapsed)
{
    CGeometryNode::Advance(time, elapsed);
    // A non-finite time would put NaN into every vertex: the surface stays as it was.
    if (time == m_lastTime || !std::isfinite(time) || !m_geometry)
        return;
    m_lastTime = time;
    // A false result means the patch was written flat. m_updates counts every recomputation, flat
    // or not.
    const bool finite = UploadWaterSurface(m_field, m_geometry, m_normals, m_chunkSize, time);
    ++m_updates;
    if (!finite && !m_reportedFlat)
        LogPrint(LOG_ERROR, "Water node '%s': the surface left float range at time %g and is drawn flat.",
                 GetName().c_str(), static_cast<double>(time));
    m_reportedFlat = m_reportedFlat || !finite;
}

// The camera looks along the negated third row of its view transform. The grid is anchored at the
// node matrix's translation entries (3 and 7). Each chunk gets a pure translation. If some chunk
// models were never created, the surplus places are ignored.
void CFxNodeWater::PrepareForCamera(Gr::ICamera** camera)
{
    if (!camera || !*camera)
        return;
    const float* eye = (*camera)->GetPosition();
    float view[12];
    (*camera)->GetViewTransform(view);
    const FxVec3 forward{-view[8], -view[9], -view[10]};
    const float* matrix = GetMatrix();
    const std::vector<WaterChunkPlace> places =
        PlaceWaterChunks({eye[0], eye[1], eye[2]}, forward, m_chunkSize, m_side, matrix[3], matrix[7]);
    for (size_t i = 0; i < places.size() && i < m_chunks.size(); ++i) {
        const float transform[12] = {1, 0, 0, places[i].x, 0, 1, 0, places[i].y, 0, 0, 1, 0};
        m_chunks[i]->SetTransform(transform);
        m_chunks[i]->SetPartVisible(0, places[i].visible);
    }
}

void CFxNodeWater::SetVisible(bool visible)
{
    m_visible = visible;
    for (Gr::IModel* model : m_chunks)
        model->SetPartVisible(0, visible);
}

// The new area is AddRef'd before the old one is released, so re-attaching the same area cannot
// drop its last reference in between.
void CFxNodeWater::Attach(Gr::IArea* area)
{
    if (area)
        area->AddRef();
    if (m_area)
        m_area->Release();
    m_area = area;
    if (m_area)
        for (Gr::IModel* model : m_chunks)
            m_area->Add(model);
}

// Nothing to do when not attached.
void CFxNodeWater::Detach()
{
    if (!m_area)
        return;
    m_area->Release();
    m_area = nullptr;
    for (Gr::IModel* model : m_chunks)
        model->RemoveFromArea();
}

// A script amplitude of 1 means the default: 1 becomes 0.0008.
void CFxNodeWater::SetAmplitude(float amplitude)
{
    if (m_field.SetAmplitude(amplitude * kWaterDefaultAmplitude))
        Invalidate();
}

void CFxNodeWater::SetChoppiness(float choppiness)
{
    if (m_field.SetChoppiness(choppiness))
        Invalidate();
}

void CFxNodeWater::SetWind(float x, float y)
{
    if (m_field.SetWind(x, y))
        Invalidate();
}

// For example, a radius of 2.7 gives side 5. An unchanged side keeps the existing models.
// Otherwise all chunks are rebuilt, and they rejoin the area inside MakeChunks.
void CFxNodeWater::SetChunkRadius(float radius)
{
    const int side = WaterChunkSide(radius);
    if (side == m_side)
        return;
    ReleaseChunks();
    m_side = side;
    MakeChunks();
    Invalidate();
}

void CFxNodeWater::SetScale(float chunkSize)
{
    // Only a positive finite size gives a usable grid; sizes so large that the
    // grid would leave float range are clamped.
    if (!(chunkSize > 0.0f) || !std::isfinite(chunkSize))
        return;
    // For example, 5e7 becomes 1e7.
    chunkSize = std::min(chunkSize, kWaterMaxChunkSize);
    if (chunkSize == m_chunkSize)
        return;
    m_chunkSize = chunkSize;
    Invalidate();
}
