// Models and areas: part bookkeeping with references, transforms, instance
// matrices, the culling sphere and queuing for a camera.
#include "Dx9/Dx9Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Material.h"

namespace Gr {

// Twelve floats in three groups of four; GetWorld turns each group into one column of the world
// matrix, so indices 3, 7 and 11 carry the translation.
const float kIdentityTransform[kTransformFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// ---------------------------------------------------------------- areas

CArea::~CArea()
{
    // RemoveFromArea on the head unlinks it and moves m_first to the next model, so this ends when
    // the list is empty; the models live on with their area cleared.
    while (m_first)
        m_first->RemoveFromArea();
}

// Null is ignored; LinkToArea first leaves any area, so adding a model that is already listed
// moves it, even within this area, to the end.
void CArea::Add(IModel* model)
{
    if (model)
        static_cast<Dx9::CDxModel*>(model)->LinkToArea(this);
}

// A model that is in another area, or in none, is left alone.
void CArea::Remove(IModel* model)
{
    auto* dx = static_cast<Dx9::CDxModel*>(model);
    if (dx && dx->m_area == this)
        dx->RemoveFromArea();
}

// Walks the whole list, so the cost grows with the number of models.
size_t CArea::Count() const
{
    size_t count = 0;
    for (const Dx9::CDxModel* model = m_first; model; model = model->NextInArea())
        ++count;
    return count;
}

} // namespace Gr

namespace Dx9 {

namespace {

// Scales radii both in SetBoundingRadius and in GetWorldSphere.
const float kSqrt3 = std::sqrt(3.0f);

// Takes the new reference before dropping the old one; the same pointer returns at once with the
// counts unchanged, and either side may be null.
template <class T>
void Replace(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

// Head of the process-wide list of live models; the constructor pushes each new model at the
// front, so the walk from here runs newest first.
CDxModel* CDxModel::s_first = nullptr;

// Null geometry or material arrays leave every part empty; otherwise each must hold partCount Dx9
// objects. The identity flag is set because the transform starts as the identity.
CDxModel::CDxModel(uint32_t partCount, Gr::IGeometry* const* geometries, Gr::IMaterial* const* materials,
                   Gr::ISkinSource* skinSource, uint32_t flags)
    : m_parts(partCount), m_skinSource(skinSource), m_flags(flags | Gr::GR_MODEL_IDENTITY)
{
    std::memcpy(m_transform, Gr::kIdentityTransform, sizeof(m_transform));
    for (uint32_t i = 0; i < partCount; ++i) {
        m_parts[i].index = i;
        m_parts[i].model = this;
        Replace(m_parts[i].geometry, geometries ? static_cast<CDxGeometry*>(geometries[i]) : nullptr);
        Replace(m_parts[i].material, materials ? static_cast<CDxMaterial*>(materials[i]) : nullptr);
    }
    // Pushes this model at the front of the live list.
    m_liveNext = s_first;
    if (s_first)
        s_first->m_livePrev = this;
    s_first = this;
}

// Leaves the area first so the area never points at a freed model, then drops every part's
// references and unlinks from the live list, moving s_first when this is the head.
CDxModel::~CDxModel()
{
    RemoveFromArea();
    for (SDxPart& part : m_parts) {
        Replace(part.geometry, static_cast<CDxGeometry*>(nullptr));
        Replace(part.material, static_cast<CDxMaterial*>(nullptr));
    }
    (m_livePrev ? m_livePrev->m_liveNext : s_first) = m_liveNext;
    if (m_liveNext)
        m_liveNext->m_livePrev = m_livePrev;
}

// ---------------------------------------------------------------- parts

bool CDxModel::IsPartVisible(uint32_t index) const
{
    // An index past the last part reads as hidden.
    return index < m_parts.size() && m_parts[index].visible;
}

// Indices past the last part are ignored, as in the two setters below.
void CDxModel::SetPartVisible(uint32_t index, bool visible)
{
    if (index < m_parts.size())
        m_parts[index].visible = visible;
}

void CDxModel::SetPartGeometry(uint32_t index, Gr::IGeometry* geometry)
{
    if (index < m_parts.size())
        Replace(m_parts[index].geometry, static_cast<CDxGeometry*>(geometry));
}

void CDxModel::SetPartMaterial(uint32_t index, Gr::IMaterial* material)
{
    if (index < m_parts.size())
        Replace(m_parts[index].material, static_cast<CDxMaterial*>(material));
}

// Gives every part a reference to the same material; null clears them all.
void CDxModel::SetMaterial(Gr::IMaterial* material)
{
    for (uint32_t i = 0; i < m_parts.size(); ++i)
        SetPartMaterial(i, material);
}

// ---------------------------------------------------------------- transforms and instances

float* CDxModel::LockInstances(uint32_t count)
{
    // Earlier instances are dropped; the caller writes count 4 x 4 matrices through the returned
    // pointer, which is null for a count of 0. The locked flag stays until UnlockInstances.
    m_instances.Clear();
    m_instances.Resize(count);
    m_flags |= Gr::GR_MODEL_INSTANCES_LOCKED;
    return count ? &m_instances[0].m[0][0] : nullptr;
}

void CDxModel::UnlockInstances()
{
    m_flags &= ~Gr::GR_MODEL_INSTANCES_LOCKED;
}

void CDxModel::SetBoundingRadius(float radius)
{
    // The centre is reset to the model origin, so only the radius is kept.
    m_sphere[0] = m_sphere[1] = m_sphere[2] = 0.0f;
    // A radius of 2 is stored as about 3.46.
    m_sphere[3] = radius * kSqrt3;
}

bool CDxModel::SetTransform(const float* transform)
{
    std::memcpy(m_transform, transform, sizeof(m_transform));
    // An identity transform returns true and leaves m_flags as they are; any other clears the
    // identity flag, which DrawPart uses to skip a matrix product.
    if (std::equal(m_transform, m_transform + Gr::kTransformFloats, Gr::kIdentityTransform))
        return true;
    m_flags &= ~Gr::GR_MODEL_IDENTITY;
    return false;
}

D3DXMATRIX CDxModel::GetWorld() const
{
    D3DXMATRIX world;
    // Group c becomes column c: m_transform[3] lands in m[3][0], the x translation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            world.m[r][c] = m_transform[c * 4 + r];
    world.m[3][3] = 1.0f;
    return world;
}

void CDxModel::GetWorldSphere(D3DXVECTOR3* centre, float* radius) const
{
    // Translation is the fourth row; the scale is read from the first row of the 3 x 3 part.
    *centre = D3DXVECTOR3{m_transform[3], m_transform[7], m_transform[11]};
    // With a uniform scale of 2 and a stored radius of 3.46, the world radius is 1.73 x 2 x 3.46,
    // about 12.
    const float rowLength = std::sqrt(m_transform[0] * m_transform[0] + m_transform[4] * m_transform[4] +
                                      m_transform[8] * m_transform[8]);
    *radius = kSqrt3 * rowLength * m_sphere[3];
}

// ---------------------------------------------------------------- areas and queuing

void CDxModel::LinkToArea(Gr::CArea* area)
{
    // Appends at the tail, so areas keep models in the order they were added; the area must not be
    // null.
    RemoveFromArea();
    m_area = area;
    m_areaPrev = area->m_last;
    m_areaNext = nullptr;
    (area->m_last ? area->m_last->m_areaNext : area->m_first) = this;
    area->m_last = this;
}

void CDxModel::RemoveFromArea()
{
    // A model in no area has nothing to unlink.
    if (!m_area)
        return;
    (m_areaPrev ? m_areaPrev->m_areaNext : m_area->m_first) = m_areaNext;
    (m_areaNext ? m_areaNext->m_areaPrev : m_area->m_last) = m_areaPrev;
    // Clearing the links lets a second call, from the destructor or the area's destructor, return
    // at once.
    m_area = nullptr;
    m_areaPrev = m_areaNext = nullptr;
}

void CDxModel::Enqueue(Gr::ICamera* camera, Gr::SDrawQueues& queues)
{
    // A radius of 0 is never culled, so the camera test only runs for models with a set radius.
    if (m_sphere[3] != 0.0f) {
        D3DXVECTOR3 centre;
        float radius;
        GetWorldSphere(&centre, &radius);
        if (static_cast<const CDxCamera*>(camera)->IsSphereOutside(centre, radius))
            return;
    }
    // The skin source is prepared once per enqueue, before any part is queued, even when every
    // part is later skipped.
    if (m_skinSource)
        m_skinSource->Prepare();
    // The queues keep pointers into m_parts; the vector keeps its size after construction, so they
    // stay valid until DrawSceneWith clears the queues.
    for (SDxPart& part : m_parts) {
        if (!part.visible || !part.geometry || part.geometry->GetVertexCount() == 0)
            continue;
        // A part without a material goes to the opaque queue; DrawPart then skips it because it
        // has no effect.
        const uint32_t queue = part.material ? part.material->GetDrawQueue() : DX_QUEUE_OPAQUE;
        queues.queue[queue].Add(&part);
    }
}

} // namespace Dx9
