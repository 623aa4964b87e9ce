// Dx9::CDxModel: parts (a geometry drawn with a material) under one transform,
// with a bounding sphere for culling, optional instance transforms and an
// optional skin source; and Gr::CArea, the ordered list of models a camera
// shows. A model is in at most one area; the area does not reference it.
#pragma once

#include <cstdint>
#include <vector>

#include "Dx9/GrScene.h"
#include "Platform/Gpu/Math/D3dxMath.h"
#include "Rtl/Array.h"

namespace Dx9 {

class CDxCamera;
class CDxGeometry;
class CDxMaterial;
class CDxModel;

// A part of a model, as the draw queues hold it.
struct SDxPart {
    uint32_t index = 0;
    CDxGeometry* geometry = nullptr;  // referenced
    CDxMaterial* material = nullptr;  // referenced
    CDxModel* model = nullptr;
    bool visible = true;
};

} // namespace Dx9

namespace Gr {

class CArea : public IArea {
public:
    CArea() = default;
    ~CArea() override;
    void Add(IModel* model) override;
    void Remove(IModel* model) override;

    Dx9::CDxModel* First() const { return m_first; }
    size_t Count() const;

private:
    friend class Dx9::CDxModel;
    Dx9::CDxModel* m_first = nullptr;
    Dx9::CDxModel* m_last = nullptr;
};

} // namespace Gr

namespace Dx9 {

class CDxModel : public Gr::CIGrModel {
public:
    // Each geometry and material gets a reference; the transform is the identity.
    CDxModel(uint32_t partCount, Gr::IGeometry* const* geometries, Gr::IMaterial* const* materials,
             Gr::ISkinSource* skinSource, uint32_t flags);
    ~CDxModel() override;

    // ---- Gr::IModel
    bool IsPartVisible(uint32_t index) const override;
    float* LockInstances(uint32_t count) override;
    void UnlockInstances() override;
    void SetBoundingRadius(float radius) override;
    void SetPartGeometry(uint32_t index, Gr::IGeometry* geometry) override;
    void SetPartMaterial(uint32_t index, Gr::IMaterial* material) override;
    void SetMaterial(Gr::IMaterial* material) override;
    void SetPartVisible(uint32_t index, bool visible) override;
    bool SetTransform(const float* transform) override;
    void RemoveFromArea() override;
    void Enqueue(Gr::ICamera* camera, Gr::SDrawQueues& queues) override;

    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetPartCount() const { return static_cast<uint32_t>(m_parts.size()); }
    const SDxPart& GetPart(uint32_t index) const { return m_parts[index]; }
    Gr::ISkinSource* GetSkinSource() const { return m_skinSource; }
    // The transform as a 4 x 4 world matrix.
    D3DXMATRIX GetWorld() const;
    bool IsIdentity() const { return (m_flags & Gr::GR_MODEL_IDENTITY) != 0; }
    // The culling sphere in world space (centre, radius); radius 0: never culled.
    void GetWorldSphere(D3DXVECTOR3* centre, float* radius) const;
    uint32_t GetInstanceCount() const { return static_cast<uint32_t>(m_instances.Count()); }
    const D3DXMATRIX* GetInstances() const { return m_instances.Data(); }
    CDxModel* NextInArea() const { return m_areaNext; }
    Gr::CArea* GetAreaOf() const { return m_area; }

    // Live models in creation order (the process-wide list).
    static CDxModel* FirstLive() { return s_first; }
    CDxModel* NextLive() const { return m_liveNext; }

private:
    friend class Gr::CArea;
    void LinkToArea(Gr::CArea* area);

    Gr::CArea* m_area = nullptr;
    CDxModel* m_areaPrev = nullptr;
    CDxModel* m_areaNext = nullptr;
    static CDxModel* s_first;
    CDxModel* m_livePrev = nullptr;
    CDxModel* m_liveNext = nullptr;
    float m_sphere[4] = {0, 0, 0, 0};  // centre x, y, z and radius
    std::vector<SDxPart> m_parts;
    Gr::ISkinSource* m_skinSource = nullptr;
    uint32_t m_flags = 0;
    TArray<D3DXMATRIX> m_instances{4};
    float m_transform[Gr::kTransformFloats];
};

} // namespace Dx9
