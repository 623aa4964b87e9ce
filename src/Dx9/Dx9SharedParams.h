// The shared parameter block: one effect pool that every material is compiled
// against, and a small effect declaring the `shared` parameters the device
// sets once per camera (CameraPosition, View, ViewProjection) and once per
// drawn model part (World, WorldInvT, WorldView, WorldViewProjection).
// Values set here reach every material that declares the same shared names.
//
// The block lives in the process-wide slot Get(); it holds no GPU objects (its
// one pass is never drawn), so it may outlive a device.
#pragma once

#include <memory>
#include <string_view>

#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/Math/D3dxMath.h"

namespace Dx9 {

// The exact text compiled into the pool (461 bytes).
extern const std::string_view kSharedParameterText;

class CDxSharedParameters {
public:
    // The process-wide block, compiled at first use.
    static CDxSharedParameters& Get();

    Gpu::CEffectPool* Pool() const { return m_pool.Get(); }
    const Gpu::CEffect* Effect() const { return m_effect.get(); }

    // Per camera: the eye (w = 0), View and ViewProjection.
    void SetCamera(const D3DXVECTOR3& eye, const D3DXMATRIX& view, const D3DXMATRIX& viewProjection);
    // Per part: World, WorldInvT, WorldView, and WorldViewProjection (which is
    // ViewProjection itself for a model whose transform is the identity).
    void SetWorld(const D3DXMATRIX& world, bool identity, const D3DXMATRIX& view, const D3DXMATRIX& viewProjection);

private:
    CDxSharedParameters();

    TRef<Gpu::CEffectPool> m_pool;
    std::unique_ptr<Gpu::CEffect> m_effect;
    Gpu::FXHANDLE m_cameraPosition = 0, m_world = 0, m_worldInvT = 0, m_worldView = 0;
    Gpu::FXHANDLE m_worldViewProjection = 0, m_view = 0, m_viewProjection = 0;
};

} // namespace Dx9
