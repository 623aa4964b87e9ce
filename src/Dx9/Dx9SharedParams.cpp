// The shared parameter block and the per-camera and per-part values.
#include "Dx9/Dx9SharedParams.h"

#include "Log/Log.h"

namespace Dx9 {

// Every matrix and the eye is declared shared, so effects built in the same pool can use the
// values set here; the one technique with an empty pass makes the text a complete effect.
const std::string_view kSharedParameterText =
    "shared float3   CameraPosition         /*: register(vs, c0)*/;"
    "shared float4x3 World                  /*: register(vs, c0)*/;"
    "shared float4x3 WorldInvT              /*: register(vs, c0)*/;"
    "shared float4x3 WorldView              /*: register(vs, c0)*/;"
    "shared float4x4 WorldViewProjection    /*: register(vs, c0)*/;"
    "shared float4x3 View                   /*: register(vs, c0)*/;"
    "shared float4x4 ViewProjection         /*: register(vs, c0)*/;"
    "technique T0 { pass P0 {} }";

CDxSharedParameters& CDxSharedParameters::Get()
{
    // Built on first use and kept until the program ends.
    static CDxSharedParameters block;
    return block;
}

CDxSharedParameters::CDxSharedParameters() : m_pool(TRef<Gpu::CEffectPool>::Adopt(new Gpu::CEffectPool))
{
    Gpu::SEffectCreateInfo info;
    info.pool = m_pool.Get();
    m_effect = Gpu::CEffect::Create(kSharedParameterText, {}, info);
    // On failure the handles keep their defaults and both setters return at once.
    if (!m_effect) {
        LogPrint(LOG_ERROR, "Error creating the shared parameter block");
        return;
    }
    m_cameraPosition = m_effect->GetParameterByName(Gpu::kNoHandle, "CameraPosition");
    m_world = m_effect->GetParameterByName(Gpu::kNoHandle, "World");
    m_worldInvT = m_effect->GetParameterByName(Gpu::kNoHandle, "WorldInvT");
    m_worldView = m_effect->GetParameterByName(Gpu::kNoHandle, "WorldView");
    m_worldViewProjection = m_effect->GetParameterByName(Gpu::kNoHandle, "WorldViewProjection");
    m_view = m_effect->GetParameterByName(Gpu::kNoHandle, "View");
    m_viewProjection = m_effect->GetParameterByName(Gpu::kNoHandle, "ViewProjection");
}

void CDxSharedParameters::SetCamera(const D3DXVECTOR3& eye, const D3DXMATRIX& view, const D3DXMATRIX& viewProjection)
{
    if (!m_effect)
        return;
    // The eye is padded to four floats with w 0.
    const D3DXVECTOR4 position{eye.x, eye.y, eye.z, 0.0f};
    m_effect->SetVector(m_cameraPosition, &position);
    m_effect->SetMatrix(m_view, &view);
    m_effect->SetMatrix(m_viewProjection, &viewProjection);
}

void CDxSharedParameters::SetWorld(const D3DXMATRIX& world, bool identity, const D3DXMATRIX& view,
                                   const D3DXMATRIX& viewProjection)
{
    if (!m_effect)
        return;
    D3DXMATRIX inverse, worldInvT, worldView, worldViewProjection;
    // A singular world falls back to the identity, so WorldInvT becomes the identity as well.
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        D3DXMatrixIdentity(&inverse);
    D3DXMatrixTranspose(&worldInvT, &inverse);
    D3DXMatrixMultiply(&worldView, &world, &view);
    // For an identity world the product equals the view-projection, so the multiply is skipped;
    // WorldView is still computed.
    if (identity)
        worldViewProjection = viewProjection;
    else
        D3DXMatrixMultiply(&worldViewProjection, &world, &viewProjection);
    m_effect->SetMatrix(m_world, &world);
    m_effect->SetMatrix(m_worldInvT, &worldInvT);
    m_effect->SetMatrix(m_worldView, &worldView);
    m_effect->SetMatrix(m_worldViewProjection, &worldViewProjection);
}

} // namespace Dx9
