// Gr::IDevice: the one graphics device of the process, factory of every other
// graphics object; and Gr::CDevice, its base with the state every device keeps
// (capabilities, clip planes, display-mode settings, pending changes, the
// normalised viewport). Dx9::CDxDevice (Dx9/Dx9Dev.h) is the implementation.
//
// Normalised coordinates run from (0, 0) at the bottom left to (1, 1) at the
// top right of the current target. Virtual order is the interface's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Dx9/GrGeometry.h"
#include "Dx9/GrTexture.h"
#include "Rtl/Array.h"
#include "Rtl/RefObject.h"

struct SDL_Window;

namespace Gr {

class IArea;
class ICamera;
class IMaterial;
class IModel;
class ISkinSource;

// Capability flags.
enum ECaps : uint32_t {
    GR_CAPS_AUTOGEN_MIPMAP = 1,
    GR_CAPS_INSTANCING = 2,
    GR_CAPS_R2VB = 4,
    GR_CAPS_SHADER_20 = 8,
    GR_CAPS_VS_30 = 16,
};

// State flags.
enum EStateFlags : uint32_t {
    GR_STATE_ACTIVE = 1,
    GR_STATE_IN_SCENE = 2,
    GR_STATE_LOST = 4,
};

// Display modes and their settings.
enum EMode : int { GR_MODE_FULLSCREEN = 0, GR_MODE_HIDDEN = 1, GR_MODE_WINDOWED = 2 };
enum ESetting : int {
    GR_SET_X = 2,
    GR_SET_Y = 3,
    GR_SET_REFRESH = 4,
    GR_SET_WIDTH = 5,
    GR_SET_HEIGHT = 6,
    GR_SET_VSYNC = 7,
};
constexpr int kModeCount = 3;
constexpr int kSettingCount = 8;

// Pending-change flags.
enum EPending : uint32_t {
    GR_PENDING_MODE = 1,
    GR_PENDING_PARENT = 2,
    GR_PENDING_MOVE = 4,
    GR_PENDING_REFRESH = 8,
    GR_PENDING_SIZE = 16,
    GR_PENDING_ALL = 31,
};

// Clear flags.
enum EClear : uint32_t { GR_CLEAR_COLOR = 1, GR_CLEAR_DEPTH = 2, GR_CLEAR_STENCIL = 4 };

struct SRectF {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
};
struct SPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

class IDevice : public CRefObject {
public:
    virtual IArea* CreateArea() = 0;
    virtual ICamera* CreateCamera(IArea* area) = 0;
    virtual IGeometry* CreateGeometry(const int32_t* description, uint32_t boneCount, uint32_t flags) = 0;
    // name: what the effect's messages call it (its file, or its package
    // stream); empty for text built into the program.
    virtual IMaterial* CreateMaterial(uint32_t size, const void* effectText, std::string_view name = {}) = 0;
    virtual IMaterial* LoadMaterial(const std::string& path) = 0;
    virtual IModel* CreateModel(uint32_t partCount, IGeometry* const* geometries, IMaterial* const* materials,
                                ISkinSource* skinSource, uint32_t flags) = 0;
    virtual ITexture* CreateCubeTexture(uint32_t size, const void* data, uint32_t unused = 0) = 0;
    virtual ITexture* LoadCubeTexture(const std::string& path, uint32_t unused = 0) = 0;
    virtual ITexture* CreateDepthTexture(int width, int height) = 0;
    virtual ITexture* CreateRenderTarget(int width, int height, uint32_t flags, int format) = 0;
    virtual ITexture* CreateTextureFromMemory(uint32_t size, const void* data, uint32_t unused = 0) = 0;
    virtual ITexture* LoadTexture(const std::string& path, uint32_t unused = 0) = 0;
    virtual ITexture* CreateTexture(int width, int height, uint32_t flags, int format) = 0;
    virtual uint32_t GetCaps() const = 0;
    virtual uint32_t GetModeSetting(int mode, int setting) const = 0;
    virtual uint32_t GetCurrentSetting(int setting) const = 0;
    virtual int GetMode() const = 0;
    virtual uint32_t GetResetCount() const = 0;
    virtual SDL_Window* GetWindow() const = 0;
    virtual int ApplySettings() = 0;
    virtual void ClearTarget(uint32_t flags, const uint32_t* argb) = 0;
    virtual void CopyColorBuffer(ITexture* texture) = 0;
    virtual int32_t EndFrame() = 0;
    virtual int DrawScene(ICamera* camera) = 0;
    // Formats UTF-8 text printf-style; returns the line height in normalised units.
    virtual float DrawText(float x, float y, uint32_t argb, const char* format, ...) = 0;
    virtual int DrawQuad(IMaterial* material, ICamera* camera) = 0;
    virtual void SetClipPlanes(uint32_t count, const SPlane* planes) = 0;
    virtual void ShowStatistics(bool show) = 0;
    virtual void SetModeSetting(int mode, int setting, uint32_t value) = 0;
    virtual void SetMode(int mode) = 0;
    virtual void SetParentWindow(SDL_Window* parent) = 0;
    virtual void SetRenderTargets(uint32_t count, ITexture* const* textures, ITexture* depth) = 0;
    virtual void SetScissorArea(const SRectF& area) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetViewportArea(const SRectF& area) = 0;

    // Beyond the Direct3D 9 device, for tools that write frames: the back
    // buffer keeps exactly the width and height set for the mode, whatever
    // the display (set before ApplySettings).
    virtual void SetExactBackBuffer(bool exact) = 0;
    // Empty when a back buffer of width x height can be made, with
    // bytesPerPixel bytes of memory a pixel for it and what is drawn at its
    // size; else why not, naming the limit, for a message naming the size.
    virtual std::string BackBufferSizeProblem(uint32_t width, uint32_t height, double bytesPerPixel) const = 0;
};

// The state shared by every device and the operations that need nothing else.
class CDevice : public IDevice {
public:
    uint32_t GetCaps() const override { return m_caps; }
    uint32_t GetModeSetting(int mode, int setting) const override;
    uint32_t GetCurrentSetting(int setting) const override { return GetModeSetting(m_mode, setting); }
    int GetMode() const override { return m_mode; }
    uint32_t GetResetCount() const override { return m_resetCount; }
    void SetClipPlanes(uint32_t count, const SPlane* planes) override;
    void SetModeSetting(int mode, int setting, uint32_t value) override;
    void SetMode(int mode) override;

    // Whether setting t of a mode was given.
    bool IsSettingGiven(int mode, int setting) const;
    uint32_t GetPending() const { return m_pending; }
    uint32_t GetStateFlags() const { return m_state; }
    uint32_t GetClipPlaneCount() const { return m_clipPlaneCount; }
    const SPlane* GetClipPlanes() const { return m_clipPlanes.Data(); }
    const SRectF& GetViewportArea() const { return m_viewport; }
    int GetTargetWidth() const { return m_targetWidth; }
    int GetTargetHeight() const { return m_targetHeight; }
    // Replaces the capability flags (tests cover the instanced paths with flag 2).
    void OverrideCaps(uint32_t caps) { m_caps = caps; }

protected:
    CDevice() = default;
    // Stores a setting when it differs, setting its given-bit; true when it changed.
    bool StoreSetting(int mode, int setting, uint32_t value);

    uint32_t m_caps = 0;
    TArray<SPlane> m_clipPlanes{4};
    uint32_t m_clipPlaneCount = 0;
    uint32_t m_state = GR_STATE_ACTIVE | 8;
    uint32_t m_settings[kModeCount][kSettingCount] = {};
    uint32_t m_given[kModeCount] = {};
    int m_mode = GR_MODE_WINDOWED;
    uint32_t m_resetCount = 0;
    int m_targetWidth = 1;
    int m_targetHeight = 1;
    std::string m_title;
    uint32_t m_pending = 0;
    SRectF m_viewport;
};

// The one way code above this layer makes a device: the backend's device with
// its window and GPU device started (Dx9/GrBackend.cpp), one reference for the
// caller; null when no device could be made (the reason is in the log).
IDevice* CreateDevice();
// The process's device: the latest one made and not yet destroyed, or null.
IDevice* CurrentDevice();
// How many colour targets the device draws into (0: the back buffer).
uint32_t ColorTargetCount(const IDevice& device);
// Links and compiles, ahead of their first draw, the programs of every
// material of the device not yet prepared, calling progress (done, total)
// after each; for the end of loading. Returns how many were prepared.
size_t PrepareMaterials(IDevice& device, const std::function<void(size_t done, size_t total)>& progress);

} // namespace Gr
