// Dx9::CDxMaterial: one compiled effect with its constants, techniques and
// textures indexed by name token for fast binding. Made by the device's
// CreateMaterial (effect text or compiled bytes from memory) and LoadMaterial
// (a file); a material whose effect failed to compile is inert: every
// operation does nothing.
//
// After compiling: the technique table (techniques annotated "instanced" left
// out unless the device has instancing; the first one entered is current), the
// constant table (every top-level float parameter but "MorvantaMaterial", whose
// "SortOrder" annotation picks the draw queue) and the texture table, each
// sorted by token. A token without a match logs a message and changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <string_view>
#include <vector>

#include "Dx9/Dx9Dev.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "Platform/Gpu/Effect/Effect.h"
#include "Rtl/HashKeyStr.h"

namespace Dx9 {

// Draw queues.
enum EDrawQueue : uint32_t { DX_QUEUE_OPAQUE = 0, DX_QUEUE_TRANSLUCENT = 1 };

// Bones the shared bone buffer holds; a skinned part with more sets only these.
constexpr uint32_t kMaxSkinBones = 256;

// The camera parameters a screen quad drawn with a camera sets; none when absent.
struct SQuadCameraHandles {
    Gpu::FXHANDLE view = Gpu::kNoHandle;
    Gpu::FXHANDLE worldViewProjection = Gpu::kNoHandle;
    Gpu::FXHANDLE viewProjection = Gpu::kNoHandle;
    Gpu::FXHANDLE cameraPosition = Gpu::kNoHandle;
};

class CDxMaterial : public Gr::CIGrMaterial, public THashKeyStr, private IResetListener {
public:
    // From effect text or compiled bytes in memory; name only names the effect
    // in messages (see IDevice::CreateMaterial). Logs "Error creating material"
    // (with the name when there is one) on failure.
    static CDxMaterial* Create(CDxDevice& device, uint32_t size, const void* bytes, std::string_view name = {});
    // From an effect file; logs "Error loading material %S" on failure.
    static CDxMaterial* Load(CDxDevice& device, const std::string& path);
    ~CDxMaterial() override;

    // ---- Gr::IMaterial
    uint32_t GetTechniqueCount() const override { return static_cast<uint32_t>(m_techniques.size()); }
    uint32_t GetTechniqueToken(uint32_t index) const override;
    uint32_t GetTextureCount() const override { return static_cast<uint32_t>(m_textures.size()); }
    uint32_t GetTextureToken(uint32_t index) const override;
    void SetConstant(uint32_t token, const float* vector) override;
    void SetConstantArray(uint32_t token, uint32_t count, const float* vectors) override;
    void SetTechnique(uint32_t token) override;
    void SetTexture(uint32_t token, Gr::ITexture* texture) override;

    // ---- for the device
    Gpu::CEffect* GetEffect() const { return m_effect.get(); }
    uint32_t GetDrawQueue() const { return m_drawQueue; }
    uint32_t GetCurrentTechniqueToken() const { return m_techniqueToken; }
    const std::string& GetFileName() const { return GetKey(); }
    // The material's own "World" (instances drawn one by one set it); none when absent.
    Gpu::FXHANDLE GetWorldHandle() const { return m_world; }
    const SQuadCameraHandles& GetQuadCameraHandles() const { return m_quadCamera; }
    uint32_t GetConstantCount() const { return static_cast<uint32_t>(m_constants.size()); }
    uint32_t GetConstantToken(uint32_t index) const;
    // Does now (while loading) what the first draw of each pass would do: links
    // and compiles every program of the effect for the unit quad's vertex
    // format. Once per material; false when a program does not link (logged).
    bool PrepareForDrawing();
    bool IsPreparedForDrawing() const { return m_prepared; }
    // Sets "Bones" from the skin source's matrices for one part (logs when the
    // material has no "Bones").
    void Skin(Gr::ISkinSource* source, uint32_t partIndex, uint32_t boneCount);

private:
    struct SEntry {
        uint32_t token;
        Gpu::FXHANDLE handle;
    };
    struct STextureEntry {
        uint32_t token;
        Gpu::FXHANDLE handle;
        Gr::ITexture* texture;  // referenced, or none
    };

    CDxMaterial(CDxDevice& device, std::unique_ptr<Gpu::CEffect> effect, std::string_view fileName);
    void IndexEffect(bool instancing);
    void IndexTechniques(bool instancing);
    void IndexParameters();
    void ReadSortOrder(Gpu::FXHANDLE parameter);
    template <class TEntry>
    static TEntry* Find(std::vector<TEntry>& table, uint32_t token);
    void LogNoMatch(const char* what, uint32_t token) const;
    void OnLostDevice() override;
    void OnResetDevice() override;

    CDxDevice& m_device;
    uint32_t m_drawQueue = DX_QUEUE_OPAQUE;
    Gpu::FXHANDLE m_bones = Gpu::kNoHandle;
    Gpu::FXHANDLE m_world = Gpu::kNoHandle;
    SQuadCameraHandles m_quadCamera;
    std::unique_ptr<Gpu::CEffect> m_effect;
    std::vector<SEntry> m_constants;
    uint32_t m_techniqueToken = 0;
    std::vector<SEntry> m_techniques;
    std::vector<STextureEntry> m_textures;
    bool m_prepared = false;
};

} // namespace Dx9
