// CDemo: construction, destruction, clearing, and the document slots
// (effects, resources, types, name, resolution, preview).
#include "Demo/Demo.h"

#include <algorithm>

#include "Demo/EffectRegistry.h"
#include "Demo/ResourceTypes.h"
#include "Dx9/GrDevice.h"
#include "Render/Post.h"
#include "Render/SharedTextures.h"
#include "Rtl/Package.h"
#include "Rtl/Str.h"

namespace {
// Only the first CDemo constructed becomes current; later ones leave it alone, and it goes back to
// null only when that same demo is destroyed.
CDemo* g_currentDemo = nullptr;
constexpr size_t kMaxNameUnits = 127;
} // namespace

IDemo* CurrentDemo()
{
    return g_currentDemo;
}

float CurrentDemoAspectRatio()
{
    // With no current demo the ratio falls back to 4:3 (about 1.333).
    return g_currentDemo ? g_currentDemo->GetAspectRatio() : 4.0f / 3.0f;
}

CDemo* CDemo::Current()
{
    return g_currentDemo;
}

void CDemo::ReplayCommandsOfCurrent()
{
    if (g_currentDemo)
        g_currentDemo->ReplayCommands();
}

CDemo::CDemo()
{
    // Every construction registers the music type and the standard types, so a caller wanting
    // fewer types must clear and register again after constructing.
    NDemo::RegisterResourceType("mp3", "*.mp3;*.ogg", CreateMusicResource);
    NDemo::RegisterStandardResourceTypes();
    if (!g_currentDemo)
        g_currentDemo = this;
}

CDemo::~CDemo()
{
    // Effects and resources are released before the post-processing and the device are shut down.
    Clear();
    PostShutdown();
    ReleaseDevice();
    // Only the current demo clears the process-wide resource type list.
    if (g_currentDemo == this) {
        g_currentDemo = nullptr;
        NDemo::ClearResourceTypes();
    }
    // The music state's own destructor frees the stream and the audio output.
}

void CDemo::Clear()
{
    ClearSharedTextures();
    // Effect slots can be null, since AddEffect fills gaps and RemoveEffect empties slots, so
    // nulls are skipped; resources are released without a null check.
    for (IEffect* effect : m_effects)
        if (effect)
            effect->Release();
    m_effects.Clear();
    // Bumping the revision tells effects attached to this counter that the timeline changed.
    ++m_timelineRevision;
    m_active.Clear();
    for (IResource* resource : m_resources)
        resource->Release();
    m_resources.Clear();
    m_music.ForgetMusic();
}

// ---------------------------------------------------------------- effects

uint32_t CDemo::AddEffect(IEffect* effect)
{
    // The id is the slot index: the array grows to id + 1, padding with null, so id 5 in an empty
    // demo gives six slots, 0 to 4 empty.
    const uint32_t id = effect->GetId();
    if (m_effects.Count() < static_cast<size_t>(id) + 1)
        m_effects.Resize(static_cast<size_t>(id) + 1, nullptr);
    // A different effect already in the slot is detached from the timeline but not released;
    // whoever holds it keeps it.
    if (auto* replaced = dynamic_cast<CDemoEffect*>(m_effects[id]); replaced && replaced != effect)
        replaced->AttachTimeline(nullptr);
    m_effects[id] = effect;
    if (auto* base = dynamic_cast<CDemoEffect*>(effect))
        base->AttachTimeline(&m_timelineRevision);
    ++m_timelineRevision;
    return id;
}

IEffect* CDemo::CreateEffect(std::string_view className)
{
    const EffectInfo* info = FindEffect(className);
    // An unknown class, or a factory that returns null, yields a plain CDemoEffect that still
    // records the requested class name.
    IEffect* effect = info ? info->factory(info->userData) : nullptr;
    if (!effect)
        effect = new CDemoEffect();
    if (auto* base = dynamic_cast<CDemoEffect*>(effect))
        base->SetClassName(className);
    return effect;
}

const char* CDemo::GetEffectClass(uint32_t index, int32_t* kind)
{
    return GetEffectClassAt(index, kind);
}

uint32_t CDemo::RemoveEffect(IEffect* effect)
{
    const uint32_t id = effect->GetId();
    // The slot is cleared only if this effect occupies it; the active list is cleared and the
    // revision bumped either way. The effect is not released here.
    if (id < m_effects.Count() && m_effects[id] == effect) {
        m_effects[id] = nullptr;
        if (auto* base = dynamic_cast<CDemoEffect*>(effect))
            base->AttachTimeline(nullptr);
    }
    ++m_timelineRevision;
    for (IEffect*& active : m_active)
        if (active == effect)
            active = nullptr;
    return id;
}

IEffect* CDemo::GetEffect(uint32_t id) const
{
    return id < m_effects.Count() ? m_effects[id] : nullptr;
}

// ---------------------------------------------------------------- resources

IResource* CDemo::GetResource(uint32_t position) const
{
    return position < m_resources.Count() ? m_resources[position] : nullptr;
}

void CDemo::AddResource(IResource* resource)
{
    m_resources.Add(resource);
    resource->OnAdd();
    // Adding a music resource also points the music state at its file.
    if (resource->GetType() == "mp3") {
        const std::string& file = resource->GetFileName();
        // A packaged demo finds its music beside the package, in the current directory.
        m_music.SetMusicFile(PackageIsMounted() ? std::string(Str::FileNamePart(file)) : file);
    }
}

IResource* CDemo::CreateResource(std::string_view typeName, std::string_view fileName)
{
    if (const NDemo::ResourceType* type = NDemo::FindResourceType(typeName))
        if (IResource* resource = type->factory(fileName))
            return resource;
    // An unknown type, or a factory that returns null, gives a generic resource tagged with the
    // requested type name.
    auto* resource = new CDemoResource(fileName);
    resource->SetType(typeName);
    return resource;
}

const char* CDemo::GetResourceType(uint32_t index, const char** mask)
{
    const NDemo::ResourceType* type = NDemo::ResourceTypeAt(index);
    if (mask)
        *mask = type ? type->mask.c_str() : nullptr;
    return type ? type->name.c_str() : nullptr;
}

void CDemo::RemoveResource(IResource* resource)
{
    for (size_t i = 0; i < m_resources.Count(); ++i) {
        if (m_resources[i] == resource) {
            // The resource is notified and dropped from the list but not released; the caller
            // keeps it.
            resource->OnRemove();
            m_resources.RemoveAt(i);
            return;
        }
    }
}

void CDemo::ReloadResources()
{
    ClearSharedTextures();
    const size_t count = m_resources.Count();
    for (size_t i = 0; i < count; ++i) {
        m_resources[i]->Reload();
        // Progress runs from 0 to 1 over the resources: with three it draws 0, 0.5 and 1; with
        // fewer than two it draws 1.
        DrawLoadingScreen(count < 2 ? 1.0f : static_cast<float>(i) / static_cast<float>(count - 1));
    }
    for (IEffect* effect : m_effects) {
        if (!effect)
            continue;
        // Setting each slot to its own resource again lets effects pick up the reloaded data.
        for (uint32_t slot = 0; slot < effect->GetResourceSlotCount(); ++slot)
            effect->SetResource(slot, effect->GetResource(slot));
    }
    PrepareForPlayback();
    ReplayCommands();
}

// ---------------------------------------------------------------- document

void CDemo::GetBaseResolution(uint32_t* width, uint32_t* height) const
{
    if (width)
        *width = m_baseWidth;
    if (height)
        *height = m_baseHeight;
}

void CDemo::SetBaseResolution(uint32_t width, uint32_t height)
{
    m_baseWidth = width;
    m_baseHeight = height;
    // Any change of base resolution reloads every resource and replays commands.
    ReloadResources();
}

void CDemo::SetName(std::string_view name)
{
    // Names are cut to at most 127 UTF-16 units.
    m_name = Str::TruncateUtf16(name, kMaxNameUnits);
}

SDL_Window* CDemo::GetWindow() const
{
    return m_device ? m_device->GetWindow() : nullptr;
}

void CDemo::SetFinalTint(float contrast, float saturation, float amount, const float* colour)
{
    m_contrast = contrast;
    m_saturation = saturation;
    m_tintAmount = amount;
    if (colour)
        std::copy(colour, colour + 3, m_tintColour);
}

// ---------------------------------------------------------------- preview

void CDemo::TogglePreview()
{
    if (!m_device)
        return;
    if (m_preview) {
        m_device->SetMode(Gr::GR_MODE_WINDOWED);
        m_device->SetParentWindow(m_parentWindow);
        m_device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_X, static_cast<uint32_t>(m_savedX));
        m_device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_Y, static_cast<uint32_t>(m_savedY));
        m_preview = false;
    } else {
        // The windowed position is saved here and restored when preview is toggled off.
        m_savedX = static_cast<int32_t>(m_device->GetCurrentSetting(Gr::GR_SET_X));
        m_savedY = static_cast<int32_t>(m_device->GetCurrentSetting(Gr::GR_SET_Y));
        m_device->SetParentWindow(nullptr);
        // Preview is always fullscreen at 1024 by 768, detached from the parent window.
        m_device->SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_WIDTH, 1024);
        m_device->SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_HEIGHT, 768);
        m_device->SetMode(Gr::GR_MODE_FULLSCREEN);
        m_preview = true;
    }
}
