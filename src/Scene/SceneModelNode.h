// CModelNode: a model node of a scene file shown in a run-time scene: one
// Gr::IModel made of the record's meshes, each with the material of its mesh
// record. A record with spherical-harmonic transfer data (a mean and P basis
// vectors of order-N coefficients per colour channel) is lit by light that a
// script applies (render.Sh.apply): the light is rotated into the model's own
// space and its dot products with the transfer vectors go to the materials as
// seven four-float constants, which the effects finish per vertex.
//
// The rotation and dot products run only when the node's rotation changed
// since the last update or new light arrived. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Scene/SceneGraphNode.h"

namespace Gr {
class IMaterial;
class IModel;
}

namespace NScene {

class ISceneAssets;

// The constants the model's materials receive, by name token.
constexpr uint32_t kShMeanToken = 0x300026B0;
constexpr uint32_t kShBasisTokens[6] = {0x30005637, 0x300085BE, 0x3000B545, 0x3000E4CC, 0x30011453, 0x300143DA};
constexpr unsigned kShBasisFloats = 24;

class CModelNode : public CGeometryNode {
public:
    explicit CModelNode(std::string_view name) : CGeometryNode(name) {}
    ~CModelNode() override;

    // Makes the model of a Model record: geometry and material per mesh, the
    // largest bounding radius, and a copy of the transfer data. The node must
    // not be built twice.
    void Build(ISceneAssets& assets, SceneNode record);

    void PrepareForCamera(Gr::ICamera** camera) override;
    void SetVisible(bool visible) override;
    void OnMatrixChanged() override;
    void Attach(Gr::IArea* area) override;
    void Detach() override;

    // Takes the first N x N coefficients of each channel of order-`order`
    // light and updates the constants. A model that needs a higher order
    // logs "Model '%s' requires at least SH order %u, only %u given.\n" and
    // keeps its light; one without transfer data ignores the call.
    void ApplyLight(uint32_t order, const float* red, const float* green, const float* blue);
    // The material of the first mesh (not referenced); null without meshes.
    Gr::IMaterial* GetFirstMaterial() const { return m_materials.empty() ? nullptr : m_materials[0]; }

    Gr::IModel* GetModel() const { return m_model; }
    // The record the node was built from (empty before Build).
    SceneNode GetSource() const { return m_source; }
    uint32_t GetOrder() const { return m_order; }
    uint32_t GetBasisCount() const { return m_basisCount; }
    const float* GetRotationCache() const { return m_rotationCache; }
    // How often the light was rotated and dotted (for tests and benchmarks).
    uint32_t GetConstantUpdateCount() const { return m_updates; }

private:
    // Rotates the light into the model's space when the rotation changed and
    // sets the seven constants on every material.
    void UpdateConstants();
    void SetConstants(const float* const light[3]);

    Gr::IModel* m_model = nullptr;              // one reference
    SceneNode m_source;                         // the record Build read
    std::vector<Gr::IMaterial*> m_materials;    // one reference each, in mesh order
    uint32_t m_order = 0;                       // N, 0 without transfer data
    uint32_t m_basisCount = 0;                  // P
    std::vector<float> m_transfer;              // (1 + P) x 3 x N x N
    std::vector<float> m_light[3];              // red, green, blue: N x N each once applied
    float m_rotationCache[kMatrixFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    uint32_t m_updates = 0;
};

} // namespace NScene
