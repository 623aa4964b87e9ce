// Model nodes: building from a record and spherical-harmonic constants.
#include "Scene/SceneModelNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "Log/Log.h"
#include "Platform/Gpu/Math/D3dxMath.h"
#include "Platform/Gpu/Math/D3dxSh.h"
#include "Scene/SceneAssets.h"

namespace NScene {

namespace {

// An element this close to 0, 1 or -1 becomes that value: the inverse of a
// rotation that is almost axis-aligned should rotate the light exactly.
float Snap(float value)
{
    // Example: 0.99995 snaps to 1 and -0.00003 snaps to 0, but 0.0002 is kept.
    for (float target : {0.0f, 1.0f, -1.0f})
        if (std::fabs(value - target) <= 0.0001f)
            return target;
    return value;
}

// The inverse of R (rows normalised) as a Direct3D row-vector matrix.
D3DXMATRIX InverseRotation(const float r[12])
{
    D3DXMATRIX m;
    for (int row = 0; row < 3; ++row) {
        // Each row is scaled to unit length so that a uniformly scaled node matrix still inverts
        // as a pure rotation; a zero-length row is copied unscaled.
        float v[3] = {r[4 * row], r[4 * row + 1], r[4 * row + 2]};
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int c = 0; c < 3; ++c)
            m.m[c][row] = length != 0.0f ? v[c] / length : v[c];  // transposed into row-vector layout
    }
    m.m[3][3] = 1.0f;
    D3DXMATRIX inverse;
    D3DXMatrixIdentity(&inverse);  // a singular matrix leaves the identity
    D3DXMatrixInverse(&inverse, nullptr, &m);
    for (auto& row : inverse.m)
        for (float& e : row)
            e = Snap(e);
    return inverse;
}

} // namespace

CModelNode::~CModelNode()
{
    // m_model is null when Build never ran.
    if (m_model) {
        m_model->RemoveFromArea();
        m_model->Release();
    }
    for (Gr::IMaterial* material : m_materials)
        material->Release();
}

void CModelNode::Build(ISceneAssets& assets, SceneNode record)
{
    m_source = record;
    const CSceneImage& image = assets.GetImage();
    const uint32_t count = record.MeshCount();
    std::vector<Gr::IGeometry*> geometries;
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const SceneMesh mesh = image.Mesh(record.MeshIndex(i));
        float radius = 0.0f;
        // MakeGeometry reports each mesh's bounding radius, and the model keeps the largest; for
        // example, radii 2 and 5 give 5.
        geometries.push_back(assets.MakeGeometry(mesh, &radius));
        largest = std::fmax(largest, radius);
        m_materials.push_back(assets.MakeMaterial(image.Material(mesh.MaterialIndex())));
    }
    // Only UsedFloatCount floats are copied; for example, N = 3 and P = 2 give 3 x 3 x 9 = 81.
    if (const SceneTransfer transfer = record.Transfer()) {
        m_order = transfer.Order();
        m_basisCount = transfer.BasisCount();
        m_transfer.resize(transfer.UsedFloatCount());
        for (uint32_t f = 0; f < m_transfer.size(); ++f)
            m_transfer[f] = transfer.Float(f);
    }
    // The geometries and materials go to CreateModel as parallel arrays of count entries, one part
    // per mesh.
    m_model = assets.GetDevice().CreateModel(count, geometries.data(), m_materials.data(), nullptr, 0);
    m_model->SetBoundingRadius(largest);
    m_model->SetTransform(m_matrix);
    // The local geometry references are dropped once the model exists; the materials stay
    // referenced in m_materials because SetConstants writes to them on each update.
    for (Gr::IGeometry* geometry : geometries)
        geometry->Release();
}

void CModelNode::PrepareForCamera(Gr::ICamera** camera)
{
    // This runs on every camera pass, but UpdateConstants returns early unless the rotation has
    // changed.
    CNode::PrepareForCamera(camera);
    UpdateConstants();
}

void CModelNode::SetVisible(bool visible)
{
    CNode::SetVisible(visible);
    // Part i is mesh i, so the part count equals m_materials.size().
    for (uint32_t i = 0; m_model && i < m_materials.size(); ++i)
        m_model->SetPartVisible(i, visible);
}

void CModelNode::OnMatrixChanged()
{
    if (m_model)
        m_model->SetTransform(m_matrix);
}

void CModelNode::Attach(Gr::IArea* area)
{
    if (m_model && area)
        area->Add(m_model);
}

void CModelNode::Detach()
{
    if (m_model)
        m_model->RemoveFromArea();
}

void CModelNode::ApplyLight(uint32_t order, const float* red, const float* green, const float* blue)
{
    if (m_order == 0)
        return;
    if (order < m_order) {
        LogPrint(LOG_ERROR, "Model '%s' requires at least SH order %u, only %u given.\n", m_name.c_str(), m_order,
                 order);
        return;
    }
    const float* channels[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        m_light[c].assign(channels[c], channels[c] + m_order * m_order);
    // A zeroed cache fails the comparison in UpdateConstants for any non-zero rotation, so the new
    // light is rotated even if the node has not turned.
    std::memset(m_rotationCache, 0, sizeof m_rotationCache);
    UpdateConstants();
}

void CModelNode::UpdateConstants()
{
    if (m_order == 0 || m_light[0].empty())
        return;
    float rotation[kMatrixFloats];
    std::memcpy(rotation, m_matrix, sizeof rotation);
    // The translation is cleared because only rotation changes the light; moving a node without
    // turning it reuses the cached constants.
    rotation[3] = rotation[7] = rotation[11] = 0.0f;
    if (std::equal(rotation, rotation + kMatrixFloats, m_rotationCache))
        return;
    std::memcpy(m_rotationCache, rotation, sizeof rotation);
    ++m_updates;
    // An unrotated node skips the inversion and the SH rotation and dots the applied light as it
    // is.
    if (std::equal(rotation, rotation + kMatrixFloats, kIdentityMatrix)) {
        const float* light[3] = {m_light[0].data(), m_light[1].data(), m_light[2].data()};
        SetConstants(light);
        return;
    }
    const D3DXMATRIX inverse = InverseRotation(rotation);
    std::vector<float> rotated[3];
    for (int c = 0; c < 3; ++c) {
        rotated[c].resize(m_light[c].size());
        D3DXSHRotate(rotated[c].data(), m_order, &inverse, m_light[c].data());
    }
    const float* light[3] = {rotated[0].data(), rotated[1].data(), rotated[2].data()};
    SetConstants(light);
}

void CModelNode::SetConstants(const float* const light[3])
{
    // Example: N = 3 gives run = 9, so the green run of block 1 starts at (3 + 1) x 9 = 36.
    const uint32_t run = m_order * m_order;
    // Channel c of block b starts at float (3b + c) x N x N.
    auto dot = [&](uint32_t block, int c) { return D3DXSHDot(m_order, &m_transfer[(3 * block + c) * run], light[c]); };
    const float mean[4] = {dot(0, 0), dot(0, 1), dot(0, 2), 0.0f};
    float basis[kShBasisFloats] = {};
    // The basis is packed by channel, p floats per channel, with p capped at 8 so that 24 floats
    // fill the six constants. With P = 2, red takes 0-1, green 2-3 and blue 4-5, and the first
    // constant holds red0, red1, green0 and green1; the rest stay zero.
    const uint32_t p = std::min<uint32_t>(m_basisCount, kShBasisFloats / 3);
    for (uint32_t i = 0; i < p; ++i)
        for (int c = 0; c < 3; ++c)
            basis[c * p + i] = dot(i + 1, c);
    // Every material receives the same seven constants; constant v takes basis[4v] to basis[4v +
    // 3].
    for (Gr::IMaterial* material : m_materials) {
        material->SetConstant(kShMeanToken, mean);
        for (int v = 0; v < 6; ++v)
            material->SetConstant(kShBasisTokens[v], basis + 4 * v);
    }
}

} // namespace NScene
