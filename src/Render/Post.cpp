// Post-processing state, surfaces, target binding and the technique runner.
#include "Render/Post.h"

#include <utility>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrToken.h"
#include "Log/Log.h"
#include "Render/PostEffect.h"
#include "Render/PostGrid.h"

namespace {

// The one state all Post functions share; PostInit fills it and PostShutdown empties it, and
// between the two the device pointer must stay valid.
struct SPostState {
    Gr::IDevice* device = nullptr;
    Gr::ITexture* surfaces[kPostSurfaceCount] = {};  // entry 0 always null
    uint32_t width = 0;
    uint32_t height = 0;
    // Bits of EPostWanted, each equal to 1 shifted by the surface number (2 is surface 1, 16 is
    // surface 4); PostPrepareSurfaces makes only the surfaces whose bits are set.
    uint32_t wanted = 0;
    Gr::ITexture* currentTarget = nullptr;  // null: the back buffer
    bool targetKnown = true;                // false after the bound surface was remade
    Gr::IMaterial* material = nullptr;
    Gr::ICamera* camera = nullptr;
    Gr::IModel* grid = nullptr;
};

// Every Post function reads or writes this single instance, so the module supports one device at a
// time.
SPostState g_post;

// Releases and clears the slot, so releasing an already empty slot, or the same slot twice, does
// nothing.
template <class T>
void ReleaseSlot(T*& slot)
{
    if (slot)
        slot->Release();
    slot = nullptr;
}

bool ValidSurface(int surface)
{
    if (surface >= 0 && surface < kPostSurfaceCount)
        return true;
    LogPrint(LOG_ERROR, "Invalid post surface %d", surface);
    return false;
}

// A released texture's address can be handed out again to a new one, so a bound surface being
// freed marks the binding unknown, and the next PostSetTarget binds again instead of trusting a
// pointer match.
void ReleaseSurfaces()
{
    for (Gr::ITexture*& surface : g_post.surfaces) {
        if (surface && surface == g_post.currentTarget)
            g_post.targetKnown = false;
        ReleaseSlot(surface);
    }
}

// The centred rectangle that shows a source of this size unscaled in the back buffer.
Gr::SRectF CentredArea(uint32_t sourceWidth, uint32_t sourceHeight)
{
    // For example, a 1280x720 source in a 1920x1080 back buffer gives x0 = (1 - 1280/1920) * 0.5 ≈
    // 0.1667, and the same for y0, so the area runs from 0.1667 to 0.8333 on both axes. A zero
    // back-buffer size gives the full area.
    const uint32_t backWidth = g_post.device->GetCurrentSetting(Gr::GR_SET_WIDTH);
    const uint32_t backHeight = g_post.device->GetCurrentSetting(Gr::GR_SET_HEIGHT);
    const float x0 = backWidth ? (1.0f - float(sourceWidth) / float(backWidth)) * 0.5f : 0.0f;
    const float y0 = backHeight ? (1.0f - float(sourceHeight) / float(backHeight)) * 0.5f : 0.0f;
    return Gr::SRectF{x0, y0, 1.0f - x0, 1.0f - y0};
}

} // namespace

// ---------------------------------------------------------------- life cycle

void PostInit(Gr::IDevice& device)
{
    // The camera looks along +z from the origin with a 0..1 rectangle, so the grid and the unit
    // quad are drawn in 0..1 coordinates.
    g_post.device = &device;
    g_post.material = device.CreateMaterial(static_cast<uint32_t>(kPostEffectSource.size()), kPostEffectSource.data());
    Gr::IArea* area = device.CreateArea();
    Gr::ICamera* camera = device.CreateCamera(area);
    const float eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0}, rect[4] = {0, 0, 1, 1};
    camera->SetOrthographic(eye, target, up, rect, 0.001f, 2.0f);
    g_post.camera = camera;
    g_post.grid = CreateDistortionGrid(device, g_post.material);
    if (g_post.grid)
        area->Add(g_post.grid);
    area->Release();  // the camera keeps it
    // All four render surfaces are wanted; PostShutdown clears this, and then PostPrepareSurfaces
    // makes none.
    g_post.wanted = POST_WANT_ALL;
    g_post.currentTarget = nullptr;
    g_post.targetKnown = true;
}

void PostShutdown()
{
    ReleaseSurfaces();
    g_post.width = g_post.height = 0;
    g_post.wanted = 0;
    ReleaseSlot(g_post.camera);
    ReleaseSlot(g_post.material);
    ReleaseSlot(g_post.grid);
    g_post.currentTarget = nullptr;
    g_post.targetKnown = true;
    g_post.device = nullptr;
}

bool PostPrepareSurfaces(uint32_t width, uint32_t height)
{
    // Surfaces are remade only when the size changes; an unchanged size returns true at once, even
    // if an earlier creation left a slot null.
    if (width == g_post.width && height == g_post.height)
        return true;
    // The new size is stored before the zero check, so PostScreenWidth and PostScreenHeight report
    // it even when the surfaces are dropped.
    g_post.width = width;
    g_post.height = height;
    if (!width || !height || !g_post.device) {
        ReleaseSurfaces();
        return false;
    }
    static const std::pair<uint32_t, int> kOrder[] = {{POST_WANT_SCREEN_A, POST_SURFACE_RT_SCREEN_A},
                                                      {POST_WANT_SCREEN_B, POST_SURFACE_RT_SCREEN_B},
                                                      {POST_WANT_QUARTER_A, POST_SURFACE_RT_QUARTER_A},
                                                      {POST_WANT_QUARTER_B, POST_SURFACE_RT_QUARTER_B}};
    for (const auto& [bit, surface] : kOrder) {
        if (!(g_post.wanted & bit))
            continue;
        Gr::ITexture*& slot = g_post.surfaces[surface];
        if (slot && slot == g_post.currentTarget)
            g_post.targetKnown = false;
        ReleaseSlot(slot);
        uint32_t w, h;
        PostSurfaceSize(surface, &w, &h);
        // A render target that cannot be made leaves its slot null; the function still returns
        // true, and later operations refuse that surface with a logged message.
        slot = g_post.device->CreateRenderTarget(static_cast<int>(w), static_cast<int>(h), 0, 0);
    }
    return true;
}

// ---------------------------------------------------------------- targets and techniques

void PostSetTarget(int surface)
{
    if (!ValidSurface(surface) || !g_post.device)
        return;
    Gr::ITexture* texture = g_post.surfaces[surface];
    if (surface != POST_SURFACE_BACK_BUFFER && !texture) {
        LogPrint(LOG_ERROR, "Post surface %d does not exist", surface);
        return;
    }
    // Skips the device call when this texture is already bound and the binding is still trusted;
    // surface 0 matches a null currentTarget.
    if (g_post.targetKnown && texture == g_post.currentTarget)
        return;
    if (texture)
        g_post.device->SetRenderTargets(1, &texture, nullptr);
    else
        g_post.device->SetRenderTargets(0, nullptr, nullptr);
    g_post.currentTarget = texture;
    g_post.targetKnown = true;
}

bool PostBeginOperation(int dest, const char* technique, int source)
{
    // Checks run before any material or device state changes, so a refused operation leaves the
    // technique, texture, target and viewport as they were.
    if (!ValidSurface(dest) || !ValidSurface(source) || !g_post.device || !g_post.material)
        return false;
    if (source == POST_SURFACE_BACK_BUFFER) {
        LogPrint(LOG_ERROR, "The back buffer cannot be a post source");
        return false;
    }
    Gr::ITexture* texture = g_post.surfaces[source];
    if (!texture || (dest != POST_SURFACE_BACK_BUFFER && !g_post.surfaces[dest])) {
        // The log names the source when its texture is missing, and the destination otherwise.
        LogPrint(LOG_ERROR, "Post surface %d does not exist", texture ? dest : source);
        return false;
    }
    g_post.material->SetTechnique(Gr::NameToken(technique));
    g_post.material->SetTexture(Gr::NameToken("texsrc"), texture);
    PostSetTarget(dest);
    // Only the back buffer gets the centred viewport, so a source smaller than the window is shown
    // unscaled in the middle; PostEndOperation must follow to restore the full viewport.
    if (dest == POST_SURFACE_BACK_BUFFER) {
        uint32_t w, h;
        PostSurfaceSize(source, &w, &h);
        g_post.device->SetViewportArea(CentredArea(w, h));
    }
    return true;
}

void PostEndOperation(int dest)
{
    if (dest == POST_SURFACE_BACK_BUFFER)
        g_post.device->SetViewportArea(Gr::SRectF{0.0f, 0.0f, 1.0f, 1.0f});
}

void PostRunTechnique(int dest, const char* technique, int source)
{
    if (!PostBeginOperation(dest, technique, source))
        return;
    g_post.device->DrawQuad(g_post.material, nullptr);
    PostEndOperation(dest);
}

// Reads surface 3 and writes the back buffer; colour must point to three floats (red, green,
// blue).
void PostApplyFinalTint(const float* colour, float tintAmount, float saturation, float contrast)
{
    // A zero screen size would make the texel size below a division by zero, so nothing is drawn
    // then.
    if (!g_post.width || !g_post.height)
        return;
    // The texel size of the screen-size source, for example 1/1280 for a 1280-wide screen, which
    // StandardVS uses to sample texel centres.
    PostSetParameter("blurparms", 1.0f / float(g_post.width), 1.0f / float(g_post.height), 0.0f, 0.0f);
    PostSetParameter("tintparms", colour[0], colour[1], colour[2], tintAmount);
    PostSetParameter("amount", contrast, 0.0f, 0.0f, saturation);
    PostRunTechnique(POST_SURFACE_BACK_BUFFER, "tint", POST_SURFACE_RT_SCREEN_A);
}

// ---------------------------------------------------------------- state

uint32_t PostScreenWidth() { return g_post.width; }
uint32_t PostScreenHeight() { return g_post.height; }
uint32_t PostWantedSurfaces() { return g_post.wanted; }
Gr::IMaterial* PostMaterial() { return g_post.material; }
Gr::ICamera* PostCamera() { return g_post.camera; }
Gr::IModel* PostGrid() { return g_post.grid; }
Gr::IDevice* PostDevice() { return g_post.device; }

// Unlike the functions that draw, an out-of-range number returns null here without a log message.
Gr::ITexture* PostSurface(int surface)
{
    return surface >= 0 && surface < kPostSurfaceCount ? g_post.surfaces[surface] : nullptr;
}

// Only the pointers are exchanged. currentTarget keeps naming the same texture, so the binding
// stays correct, though surface 3 may now be the one that is bound.
void PostSwapScreens()
{
    std::swap(g_post.surfaces[POST_SURFACE_RT_SCREEN_A], g_post.surfaces[POST_SURFACE_RT_SCREEN_B]);
}

// Quarter surfaces use the screen size shifted right by two, which truncates: a 1282x720 screen
// gives 320x180. Any other number, including 0, gets the full screen size.
void PostSurfaceSize(int surface, uint32_t* width, uint32_t* height)
{
    const bool quarter = surface == POST_SURFACE_RT_QUARTER_A || surface == POST_SURFACE_RT_QUARTER_B;
    *width = quarter ? g_post.width >> 2 : g_post.width;
    *height = quarter ? g_post.height >> 2 : g_post.height;
}

// Does nothing before PostInit or after PostShutdown, when there is no material.
void PostSetParameter(const char* name, float x, float y, float z, float w)
{
    const float vector[4] = {x, y, z, w};
    if (g_post.material)
        g_post.material->SetConstant(Gr::NameToken(name), vector);
}
