// CFxNodeWater: the open ocean as a scene node. One 65 x 65 patch geometry,
// rewritten from the height field (FX/FxNodeWaterField.h) whenever the scene
// time changes, is shared by a square grid of chunk models that follows the
// camera; every update also refreshes the 64 x 64 normal texture bound to the
// material. Script setters (scene.Water) force the next Advance to recompute.
#pragma once

#include <string_view>
#include <vector>

#include "FX/FxNodeWaterField.h"
#include "Scene/SceneGraphNode.h"

namespace Gr {
class IDevice;
class IGeometry;
class IMaterial;
class IModel;
class ITexture;
}

// The material token the normal texture is bound with.
constexpr uint32_t kWaterNormalTextureToken = 0x3000E13E;

class CFxNodeWater final : public NScene::CGeometryNode {
public:
    // Takes one reference on material; draws the initial spectrum from the shared generator.
    CFxNodeWater(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material);
    ~CFxNodeWater() override;

    void Advance(float time, float elapsed) override;
    void PrepareForCamera(Gr::ICamera** camera) override;
    void SetVisible(bool visible) override;
    void OnMatrixChanged() override {}
    void Attach(Gr::IArea* area) override;
    void Detach() override;

    // Script setters: a changed value forces the next Advance to recompute.
    void SetAmplitude(float amplitude);  // scaled by the default amplitude
    void SetChoppiness(float choppiness);
    void SetWind(float x, float y);
    void SetChunkRadius(float radius);
    // Non-positive or non-finite sizes are ignored, sizes above kWaterMaxChunkSize clamped.
    void SetScale(float chunkSize);

    Gr::IMaterial* GetMaterial() const { return m_material; }
    Gr::ITexture* GetNormalTexture() const { return m_normals; }
    Gr::IGeometry* GetGeometry() const { return m_geometry; }
    const CWaterField& GetField() const { return m_field; }
    int GetSide() const { return m_side; }
    float GetChunkSize() const { return m_chunkSize; }
    Gr::IModel* GetChunk(size_t index) const { return index < m_chunks.size() ? m_chunks[index] : nullptr; }
    // How often the surface was recomputed (tests).
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    void MakeChunks();
    void ReleaseChunks();
    void Invalidate() { m_lastTime = -1.0f; }

    Gr::IDevice& m_device;
    Gr::IMaterial* m_material = nullptr;   // one reference
    Gr::IGeometry* m_geometry = nullptr;   // one reference, shared by the chunks
    Gr::ITexture* m_normals = nullptr;     // one reference
    Gr::IArea* m_area = nullptr;           // one reference while attached
    std::vector<Gr::IModel*> m_chunks;     // side x side, one reference each
    CWaterField m_field;
    int m_side = 3;
    float m_chunkSize = 4096.0f;
    float m_lastTime = -1.0f;
    uint32_t m_updates = 0;
    bool m_reportedFlat = false;  // the flat-surface message is logged once per node
};
