// The device: construction, initialisation, the factory of graphics objects,
// render targets, viewport, scissor, clears and copies.
//
// Window handling and ApplySettings are in Dx9DevWindow.cpp, frames, text and
// the dynamic buffers in Dx9DevFrame.cpp.
#include "Dx9/Dx9Dev.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Dx9/Dx9Texture.h"
#include "Log/Log.h"
#include "Rtl/File.h"

namespace Dx9 {

// The constructor sets this slot. The destructor clears it only if it still points at that device.
CDxDevice* CDxDevice::s_instance = nullptr;

namespace {

// This is the SDL event watch. device is the pointer given to SDL_AddEventWatch, and the return
// value is ignored by SDL for watches.
int SDLCALL WatchEvents(void* device, SDL_Event* event)
{
    static_cast<CDxDevice*>(device)->HandleWindowEvent(*event);
    return 0;
}

int RoundToInt(float value)
{
    // lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    return static_cast<int>(std::lround(value));
}

// Memory the system can still hand out (MemAvailable), in bytes; 0 when unknown.
double AvailableMemory()
{
    // This reads name, number and unit tokens until the MemAvailable entry (kB) turns up. If the
    // file is missing or has no such entry, the result is 0, which BackBufferSizeProblem takes as
    // unknown.
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    double kib = 0.0;
    std::string unit;
    while (meminfo >> name >> kib >> unit)
        if (name == "MemAvailable:")
            return kib * 1024.0;
    return 0.0;
}

std::string Gib(double bytes)
{
    char text[32];
    // For example, 3221225472 bytes gives "3.0 GiB".
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return text;
}

} // namespace

// ---------------------------------------------------------------- construction

CDxDevice::CDxDevice()
{
    // The result is remembered so that Init refuses to run and the destructor only quits a
    // subsystem that actually started.
    m_videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_videoStarted)
        LogPrint(LOG_ERROR, "Unable to start the video system: %s", SDL_GetError());
    m_lastCounter = SDL_GetPerformanceCounter();
    s_instance = this;
}

CDxDevice::~CDxDevice()
{
    // The watch is removed first so that no window events reach a device part-way through
    // destruction.
    if (m_window)
        SDL_DelEventWatch(WatchEvents, this);
    // The dynamic buffers, the font, the texture storage and the vertex formats all go before
    // m_gpu is reset and the window is destroyed. The GPU device must still exist while they
    // release.
    m_dynamicVertices.reset();
    m_dynamicIndices.reset();
    m_dynamicInstances.reset();
    m_font.reset();
    // Textures still held elsewhere lose their storage while the context lives.
    CDxTexture::ForEach([](CDxTexture& texture) { texture.DropStorage(); });
    m_vertexFormats.Clear();
    if (m_gpu)
        m_gpu->SetVertexLayout(nullptr);
    m_gpu.reset();
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // This check keeps an older device's destruction from clearing the slot of a newer one.
    if (s_instance == this)
        s_instance = nullptr;
}

bool CDxDevice::Init()
{
    if (!m_videoStarted)
        return false;
    m_mode = Gr::GR_MODE_HIDDEN;
    RefreshDesktop();
    Gpu::CDevice::PrepareWindowAttributes();
    // This is a hidden 256x256 placeholder at the work area's origin. ApplySettings, driven by the
    // pending flags, gives it its real size and style.
    m_window = SDL_CreateWindow(m_title.c_str(), m_workArea.x, m_workArea.y, 256, 256,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        LogPrint(LOG_ERROR, "Unable to create the window: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, 4, 4);
    // SDL reports the borders as top, left, bottom and right. Indices 1, 0, 3 and 2 store them in
    // m_borders' order of left, top, right and bottom.
    SDL_GetWindowBordersSize(m_window, &m_borders[1], &m_borders[0], &m_borders[3], &m_borders[2]);
    SDL_AddEventWatch(WatchEvents, this);
    // Every pending bit is set so that the first ApplySettings applies every setting.
    m_pending = Gr::GR_PENDING_ALL;
    ApplySettings();
    // m_gpu is still null when ApplySettings could not create the GPU device. In that case Init
    // fails with the mode left hidden.
    if (!m_gpu)
        return false;
    m_mode = Gr::GR_MODE_WINDOWED;
    // OpenGL 3.3 runs shader model 3 programs and generates mipmaps; it does
    // not need the instancing probe, which only runs without vertex shader 3.0.
    m_caps = Gr::GR_CAPS_AUTOGEN_MIPMAP | Gr::GR_CAPS_SHADER_20 | Gr::GR_CAPS_VS_30;
    return true;
}

void CDxDevice::SetTitle(const std::string& title)
{
    m_title = title;
    if (m_window)
        SDL_SetWindowTitle(m_window, title.c_str());
}

void CDxDevice::SetParentWindow(SDL_Window* parent)
{
    m_parent = parent;
    // The new parent takes effect only at the next ApplySettings, through the pending flag.
    m_pending |= Gr::GR_PENDING_PARENT;
}

// ---------------------------------------------------------------- factory

Gr::IGeometry* CDxDevice::CreateGeometry(const int32_t* description, uint32_t boneCount, uint32_t flags)
{
    CDxVertexFormat* format = m_vertexFormats.Find(description);
    // A description with no entry in the vertex-format table gives no geometry.
    return format ? new CDxGeometry(*this, format, boneCount, flags) : nullptr;
}

Gr::ITexture* CDxDevice::LogLoadFailure(Gr::ITexture* texture, const char* format, const std::string& path)
{
    // The texture object is returned whether or not it loaded. The error is logged only when it
    // has no GPU texture.
    if (!GpuTextureOf(texture))
        LogPrintW(LOG_ERROR, format, path.c_str());
    return texture;
}

Gr::ITexture* CDxDevice::CreateCubeTexture(uint32_t size, const void* data, uint32_t)
{
    // Loads from memory pass an empty path, and their message has no %S to fill.
    return LogLoadFailure(CDxTextureCube::CreateFromFile(*this, data, size), "Error loading texture from memory", {});
}

Gr::ITexture* CDxDevice::LoadCubeTexture(const std::string& path, uint32_t)
{
    std::vector<uint8_t> bytes;
    IFile::ReadWholeFile(IFile::FullPath(path), bytes);
    return LogLoadFailure(CDxTextureCube::CreateFromFile(*this, bytes.data(), bytes.size()), "Error loading cube texture %S",
                          path);
}

Gr::ITexture* CDxDevice::CreateDepthTexture(int width, int height)
{
    return CDxTextureDepth::Create(*this, width, height);
}

Gr::ITexture* CDxDevice::CreateRenderTarget(int width, int height, uint32_t flags, int format)
{
    return CDxTexture2d::CreateTarget(*this, width, height, flags, format);
}

Gr::ITexture* CDxDevice::CreateTextureFromMemory(uint32_t size, const void* data, uint32_t)
{
    return LogLoadFailure(CDxTexture2d::CreateFromFile(*this, data, size, true), "Error loading texture from memory", {});
}

Gr::ITexture* CDxDevice::LoadTexture(const std::string& path, uint32_t)
{
    std::vector<uint8_t> bytes;
    IFile::ReadWholeFile(IFile::FullPath(path), bytes);
    return LogLoadFailure(CDxTexture2d::CreateFromFile(*this, bytes.data(), bytes.size(), false), "Error loading texture %S",
                          path);
}

Gr::ITexture* CDxDevice::CreateTexture(int width, int height, uint32_t flags, int format)
{
    return CDxTexture2d::CreateLockable(*this, width, height, flags, format);
}

Gr::IArea* CDxDevice::CreateArea()
{
    return new Gr::CArea();
}

Gr::ICamera* CDxDevice::CreateCamera(Gr::IArea* area)
{
    return new CDxCamera(area);
}

Gr::IMaterial* CDxDevice::CreateMaterial(uint32_t size, const void* effectText, std::string_view name)
{
    return CDxMaterial::Create(*this, size, effectText, name);
}

Gr::IMaterial* CDxDevice::LoadMaterial(const std::string& path)
{
    return CDxMaterial::Load(*this, path);
}

Gr::IModel* CDxDevice::CreateModel(uint32_t partCount, Gr::IGeometry* const* geometries, Gr::IMaterial* const* materials,
                                   Gr::ISkinSource* skinSource, uint32_t flags)
{
    return new CDxModel(partCount, geometries, materials, skinSource, flags);
}

int CDxDevice::DrawScene(Gr::ICamera* camera)
{
    return DrawSceneWith(*this, camera);
}

int CDxDevice::DrawQuad(Gr::IMaterial* material, Gr::ICamera* camera)
{
    return DrawQuadWith(*this, material, camera);
}

void CDxDevice::AddResetListener(IResetListener* listener)
{
    m_resetListeners.push_back(listener);
}

void CDxDevice::RemoveResetListener(IResetListener* listener)
{
    // std::erase removes every occurrence, so a listener added twice is fully removed.
    std::erase(m_resetListeners, listener);
}

// ---------------------------------------------------------------- targets, viewport, scissor

std::string CDxDevice::BackBufferSizeProblem(uint32_t width, uint32_t height, double bytesPerPixel) const
{
    if (!m_gpu)
        return "there is no graphics device";
    // Sizes are clamped to the largest int before the cast so that huge values cannot wrap
    // negative. For example, 0x80000000 becomes 0x7FFFFFFF.
    constexpr uint32_t kLargestInt = 0x7FFFFFFF;
    std::string problem = m_gpu->TargetSizeProblem(static_cast<int>(std::min(width, kLargestInt)),
                                                   static_cast<int>(std::min(height, kLargestInt)));
    if (!problem.empty())
        return problem;
    // The memory check is skipped when availability is unknown (0). For example, 7680x4320 at 8
    // bytes per pixel needs 265,420,800 bytes, which is reported as "0.2 GiB".
    const double needed = double(width) * double(height) * bytesPerPixel, available = AvailableMemory();
    if (available > 0.0 && needed > available)
        return "its surfaces need about " + Gib(needed) + " of memory, more than the " + Gib(available) +
               " available (MemAvailable)";
    return {};
}

void CDxDevice::SetRenderTargets(uint32_t count, Gr::ITexture* const* textures, Gr::ITexture* depth)
{
    // While the device is lost, only unbinding (count 0) gets through.
    if (!m_gpu || ((m_state & Gr::GR_STATE_LOST) && count))
        return;
    count = count > Gpu::kMaxColorTargets ? Gpu::kMaxColorTargets : count;
    Gpu::CTexture* colors[Gpu::kMaxColorTargets] = {};
    for (uint32_t i = 0; i < count; ++i)
        colors[i] = GpuTextureOf(textures[i]);
    // A depth texture of any other type binds no depth surface.
    auto* depthTexture = dynamic_cast<CDxTextureDepth*>(depth);
    m_gpu->SetRenderTargets(static_cast<int>(count), colors, depthTexture ? depthTexture->GetSurface() : nullptr);
    m_colorTargetCount = count;
    // The size is read back from the GPU so that viewport and scissor fractions scale to the
    // target actually bound, including the back buffer after unbinding.
    m_targetWidth = m_gpu->TargetWidth();
    m_targetHeight = m_gpu->TargetHeight();
    UpdateViewport();
}

void CDxDevice::SetViewportArea(const Gr::SRectF& area)
{
    m_viewport = area;
    UpdateViewport();
}

void CDxDevice::UpdateViewport()
{
    if (!m_gpu)
        return;
    const float w = static_cast<float>(m_targetWidth), h = static_cast<float>(m_targetHeight);
    // The y fractions are flipped. For an 800x600 target and an area of (0, 0, 0.5, 0.25), the
    // rectangle is {0, 450, 400, 600}.
    m_gpu->SetViewport({RoundToInt(w * m_viewport.x0), RoundToInt(h * (1.0f - m_viewport.y1)), RoundToInt(w * m_viewport.x1),
                        RoundToInt(h * (1.0f - m_viewport.y0))});
}

void CDxDevice::SetScissorArea(const Gr::SRectF& a)
{
    if (!m_gpu)
        return;
    // A full-area rectangle turns scissoring off instead of setting a scissor that covers the
    // whole target.
    const bool whole = a.x0 == 0.0f && a.y0 == 0.0f && a.x1 == 1.0f && a.y1 == 1.0f;
    const float w = static_cast<float>(m_targetWidth), h = static_cast<float>(m_targetHeight);
    m_gpu->SetScissor({RoundToInt(w * a.x0), RoundToInt(h * (1.0f - a.y1)), RoundToInt(w * a.x1), RoundToInt(h * (1.0f - a.y0))},
                      !whole);
}

void CDxDevice::ClearTarget(uint32_t flags, const uint32_t* argb)
{
    if (!m_gpu)
        return;
    uint32_t gpuFlags = 0;
    // Colour is cleared only when a colour is given. Depth always clears to 1 and stencil to 0.
    if ((flags & Gr::GR_CLEAR_COLOR) && argb)
        gpuFlags |= Gpu::CLEAR_COLOR;
    if (flags & Gr::GR_CLEAR_DEPTH)
        gpuFlags |= Gpu::CLEAR_DEPTH;
    if (flags & Gr::GR_CLEAR_STENCIL)
        gpuFlags |= Gpu::CLEAR_STENCIL;
    m_gpu->Clear(gpuFlags, argb ? *argb : 0, 1.0f, 0);
}

void CDxDevice::CopyColorBuffer(Gr::ITexture* texture)
{
    Gpu::CTexture* target = GpuTextureOf(texture);
    // Only a 2D texture with exactly the target's size is filled. Anything else returns without
    // copying.
    if (!m_gpu || !target || target->Kind() != Gpu::ETextureKind::Tex2D || target->Width() != m_targetWidth ||
        target->Height() != m_targetHeight)
        return;
    m_gpu->CopyBackBuffer(*target);
}

} // namespace Dx9
