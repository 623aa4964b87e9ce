// Materials: compiling against the shared pool, indexing by token, binding by
// token, skinning and the reset path.
#include "Dx9/Dx9Material.h"

#include <algorithm>

#include "Dx9/Dx9SceneDraw.h"
#include "Dx9/Dx9SharedParams.h"
#include "Dx9/Dx9Texture.h"
#include "Dx9/GrToken.h"
#include "Log/Log.h"
#include "Platform/Gpu/Effect/EffectBinary.h"

namespace Dx9 {

namespace {

Gpu::SEffectCreateInfo CreateInfo(CDxDevice& device)
{
    Gpu::SEffectCreateInfo info;
    info.device = device.GetGpu();
    // Every material compiles against the one pool of CDxSharedParameters.
    info.pool = CDxSharedParameters::Get().Pool();
    return info;
}

// Effect text handed over with its terminating zero (as C strings are) ends there.
std::string_view EffectBytes(uint32_t size, const void* bytes)
{
    // A null pointer gives an empty view, whatever the size.
    std::string_view view(static_cast<const char*>(bytes), bytes ? size : 0);
    // Only source text is cut at its first zero, so "abc" with its terminator and a size of 4
    // gives "abc". Binary effects keep their full size.
    if (GpuFx::FxClassifyBytes(view) == GpuFx::FxBytesKind::Source) {
        const size_t zero = view.find('\0');
        if (zero != std::string_view::npos)
            view = view.substr(0, zero);
    }
    return view;
}

template <class TEntry>
void SortByToken(std::vector<TEntry>& table)
{
    // The sort is stable, so among equal tokens the one the effect declares first is found by
    // Find.
    std::stable_sort(table.begin(), table.end(), [](const TEntry& a, const TEntry& b) { return a.token < b.token; });
}

} // namespace

// ---------------------------------------------------------------- creation

CDxMaterial* CDxMaterial::Create(CDxDevice& device, uint32_t size, const void* bytes, std::string_view name)
{
    std::unique_ptr<Gpu::CEffect> effect =
        Gpu::CEffect::Create(EffectBytes(size, bytes), std::string(name), CreateInfo(device));
    // A failure is only logged. A material with a null effect is still returned, and every setter
    // on it returns early.
    if (!effect && name.empty())
        LogPrint(LOG_ERROR, "Error creating material");
    else if (!effect)
        LogPrintW(LOG_ERROR, "Error creating material '%S'", std::string(name).c_str());
    return new CDxMaterial(device, std::move(effect), {});
}

CDxMaterial* CDxMaterial::Load(CDxDevice& device, const std::string& path)
{
    std::unique_ptr<Gpu::CEffect> effect = Gpu::CEffect::CreateFromFile(path, CreateInfo(device));
    if (!effect)
        LogPrintW(LOG_ERROR, "Error loading material %S", path.c_str());
    return new CDxMaterial(device, std::move(effect), path);
}

// Only a material with an effect is indexed and registered for resets and preparation; the
// destructor unregisters under the same condition.
CDxMaterial::CDxMaterial(CDxDevice& device, std::unique_ptr<Gpu::CEffect> effect, std::string_view fileName)
    : THashKeyStr(fileName), m_device(device), m_effect(std::move(effect))
{
    if (!m_effect)
        return;
    // Instanced techniques are kept only when the device's caps report instancing.
    IndexEffect((device.GetCaps() & Gr::GR_CAPS_INSTANCING) != 0);
    m_device.AddResetListener(this);
    m_device.AddMaterial(this);
}

CDxMaterial::~CDxMaterial()
{
    // Drops the references that SetTexture took.
    for (STextureEntry& entry : m_textures)
        if (entry.texture)
            entry.texture->Release();
    if (m_effect) {
        m_device.RemoveResetListener(this);
        m_device.RemoveMaterial(this);
    }
}

bool CDxMaterial::PrepareForDrawing()
{
    if (m_prepared || !m_effect)
        return true;
    // Marked before the attempt, so PrepareMaterials does not retry a failed prepare. A material
    // without an effect counts as prepared.
    m_prepared = true;
    const CDxVertexFormat* format = m_device.VertexFormats().Find(kQuadVertexFormat);
    // Programs are prepared against the layout of the quad vertex format when that format is
    // registered, and otherwise without a layout.
    return m_effect->Prepare(format ? &format->Layout() : nullptr);
}

// ---------------------------------------------------------------- indexing

void CDxMaterial::IndexEffect(bool instancing)
{
    // Handles are looked up by fixed names. A missing Bones parameter leaves m_bones empty, which
    // Skin checks.
    m_bones = m_effect->GetParameterByName(Gpu::kNoHandle, "Bones");
    m_world = m_effect->GetParameterByName(Gpu::kNoHandle, "World");
    m_quadCamera.view = m_effect->GetParameterByName(Gpu::kNoHandle, "View");
    m_quadCamera.worldViewProjection = m_effect->GetParameterByName(Gpu::kNoHandle, "WorldViewProjection");
    m_quadCamera.viewProjection = m_effect->GetParameterByName(Gpu::kNoHandle, "ViewProjection");
    m_quadCamera.cameraPosition = m_effect->GetParameterByName(Gpu::kNoHandle, "CameraPosition");
    IndexTechniques(instancing);
    IndexParameters();
    // Sorting must come after both index passes so that Find can binary-search by token. The
    // getters by index then follow token order, not effect order.
    SortByToken(m_constants);
    SortByToken(m_techniques);
    SortByToken(m_textures);
}

void CDxMaterial::IndexTechniques(bool instancing)
{
    for (unsigned i = 0; i < m_effect->TechniqueCount(); ++i) {
        const Gpu::FXHANDLE technique = m_effect->GetTechnique(i);
        const Gpu::FXHANDLE instanced = m_effect->GetAnnotationByName(technique, "instanced");
        bool isInstanced = false;
        // A technique whose "instanced" annotation reads true is skipped without instancing
        // support; a missing or unreadable annotation counts as not instanced.
        if (instanced && m_effect->GetBool(instanced, &isInstanced) && isInstanced && !instancing)
            continue;
        const uint32_t token = Gr::NameToken(m_effect->GetTechniqueDesc(technique)->name);
        // The first kept technique becomes current, so a material draws even if SetTechnique is
        // never called.
        if (m_techniques.empty()) {
            m_effect->SetTechnique(technique);
            m_techniqueToken = token;
        }
        m_techniques.push_back({token, technique});
    }
}

void CDxMaterial::IndexParameters()
{
    for (unsigned i = 0; i < m_effect->ParameterCount(); ++i) {
        const Gpu::FXHANDLE parameter = m_effect->GetParameter(Gpu::kNoHandle, i);
        const GpuFx::FxParameter* desc = m_effect->GetParameterDesc(parameter);
        if (!desc)
            continue;
        // Only float and texture parameters are indexed; every other type is ignored.
        if (desc->type == GpuFx::FxType::Float) {
            // This float parameter holds only the sort-order annotation and is never offered as a
            // constant.
            if (desc->name == "MorvantaMaterial")
                ReadSortOrder(parameter);
            else
                m_constants.push_back({Gr::NameToken(desc->name), parameter});
        } else if (GpuFx::FxIsTexture(desc->type)) {
            m_textures.push_back({Gr::NameToken(desc->name), parameter, nullptr});
        }
    }
}

void CDxMaterial::ReadSortOrder(Gpu::FXHANDLE parameter)
{
    std::string order;
    const Gpu::FXHANDLE annotation = m_effect->GetAnnotationByName(parameter, "SortOrder");
    if (!annotation || !m_effect->GetString(annotation, &order))
        return;
    // Any other string, or a missing annotation, leaves m_drawQueue unchanged.
    if (order == "Opaque")
        m_drawQueue = DX_QUEUE_OPAQUE;
    else if (order == "Translucent")
        m_drawQueue = DX_QUEUE_TRANSLUCENT;
}

uint32_t CDxMaterial::GetTechniqueToken(uint32_t index) const
{
    // An index out of range gives token 0.
    return index < m_techniques.size() ? m_techniques[index].token : 0;
}

uint32_t CDxMaterial::GetTextureToken(uint32_t index) const
{
    return index < m_textures.size() ? m_textures[index].token : 0;
}

uint32_t CDxMaterial::GetConstantToken(uint32_t index) const
{
    return index < m_constants.size() ? m_constants[index].token : 0;
}

// ---------------------------------------------------------------- binding by token

template <class TEntry>
TEntry* CDxMaterial::Find(std::vector<TEntry>& table, uint32_t token)
{
    // Needs the table sorted by token, which IndexEffect does once.
    auto it = std::lower_bound(table.begin(), table.end(), token,
                               [](const TEntry& entry, uint32_t wanted) { return entry.token < wanted; });
    return it != table.end() && it->token == token ? &*it : nullptr;
}

void CDxMaterial::LogNoMatch(const char* what, uint32_t token) const
{
    // The token is spelled back as letters for the message.
    const std::string letters = Gr::TokenSpelling(token);
    LogPrintW(LOG_ERROR, "No matching %s token found for '%s' in material '%S'", what, letters.c_str(),
              GetFileName().c_str());
}

void CDxMaterial::SetConstant(uint32_t token, const float* vector)
{
    if (!m_effect)
        return;
    // The pointer is read as one vector of four floats.
    if (const SEntry* entry = Find(m_constants, token))
        m_effect->SetVector(entry->handle, reinterpret_cast<const D3DXVECTOR4*>(vector));
    else
        LogNoMatch("constant", token);
}

void CDxMaterial::SetConstantArray(uint32_t token, uint32_t count, const float* vectors)
{
    if (!m_effect)
        return;
    if (const SEntry* entry = Find(m_constants, token))
        m_effect->SetVectorArray(entry->handle, reinterpret_cast<const D3DXVECTOR4*>(vectors), count);
    else
        LogNoMatch("constant", token);
}

void CDxMaterial::SetTechnique(uint32_t token)
{
    if (!m_effect)
        return;
    if (const SEntry* entry = Find(m_techniques, token)) {
        m_effect->SetTechnique(entry->handle);
        // The current token changes only on a match; an unknown token leaves the previous
        // technique in place.
        m_techniqueToken = token;
    } else {
        LogNoMatch("technique", token);
    }
}

void CDxMaterial::SetTexture(uint32_t token, Gr::ITexture* texture)
{
    if (!m_effect)
        return;
    STextureEntry* entry = Find(m_textures, token);
    if (!entry) {
        LogNoMatch("texture", token);
        return;
    }
    // The new reference is taken before the old one is released, so setting the same texture again
    // never drops its count to zero in between.
    if (texture)
        texture->AddRef();
    if (entry->texture)
        entry->texture->Release();
    entry->texture = texture;
    m_effect->SetTexture(entry->handle, GpuTextureOf(texture));
}

// ---------------------------------------------------------------- skinning

void CDxMaterial::Skin(Gr::ISkinSource* source, uint32_t partIndex, uint32_t boneCount)
{
    if (!m_effect)
        return;
    // A missing Bones parameter is logged on every call.
    if (!m_bones) {
        LogPrintW(LOG_ERROR, "Material '%S' used on skinned model but does not support skinning.",
                  GetFileName().c_str());
        return;
    }
    if (!source)
        return;
    // One static buffer of 12 floats per bone is reused by every call and every material.
    static float s_boneBuffer[kMaxSkinBones * 12];
    // Counts above kMaxSkinBones are cut to it, and the bones beyond that are not written.
    const uint32_t count = std::min(boneCount, kMaxSkinBones);
    source->WriteBoneMatrices(partIndex, count, s_boneBuffer);
    for (uint32_t i = 0; i < count; ++i) {
        // Three rows of four floats: the columns of the 4 x 3 bone transform.
        D3DXMATRIX columns;
        const float* m = s_boneBuffer + i * 12;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                columns.m[r][c] = m[r * 4 + c];
        columns.m[3][3] = 1.0f;
        // The matrix goes transposed into element i of the Bones array.
        m_effect->SetMatrixTranspose(m_effect->GetParameterElement(m_bones, i), &columns);
    }
}

// ---------------------------------------------------------------- device reset

void CDxMaterial::OnLostDevice()
{
    // Only materials with an effect register as listeners, so m_effect is set here.
    m_effect->OnLostDevice();
}

void CDxMaterial::OnResetDevice()
{
    m_effect->OnResetDevice();
    // Textures are bound again after the reset, so bindings made before the device was lost
    // survive it.
    for (const STextureEntry& entry : m_textures)
        if (entry.texture)
            m_effect->SetTexture(entry.handle, GpuTextureOf(entry.texture));
}

} // namespace Dx9
