// Dx9::CDxDevice: the one graphics device of the process. It owns the output
// window (SDL2), the GPU device and its presentation settings, frames
// (begin, present, reset on a new back-buffer size), render targets, viewport,
// scissor and clip planes, the statistics overlay, the shared dynamic buffers
// and the vertex-format table, and it creates every other graphics object.
//
// Start-up as the demo core does it: new CDxDevice -> Init() -> SetTitle ->
// SetModeSetting (modes 0 and 2: width, height) -> SetMode -> ApplySettings ->
// check GetCaps() & GR_CAPS_SHADER_20. Per frame: drawing calls (the first one
// begins the frame) -> EndFrame. Instance() is the process-wide device slot.
//
// Window messages: the device watches SDL's event queue for its window (size,
// move, focus, display changes, Alt+Enter) without taking events out of it, so
// keys still reach the runtime's event loop (Platform/Os/EventLoop.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dx9/Dx9VertexFormat.h"
#include "Dx9/GrDevice.h"
#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Font.h"

union SDL_Event;

namespace Dx9 {

class CDxMaterial;
class CDxTexture;

// Results of EndFrame (negative is failure).
constexpr int32_t kDxOk = 0;
constexpr int32_t kDxErrDeviceLost = static_cast<int32_t>(0x88760868u);

// The process-wide statistics counters.
extern uint32_t g_statDrawCalls;
extern uint32_t g_statEffectBegins;
extern uint32_t g_statPasses;
extern uint32_t g_statTriangles;
extern uint32_t g_statFrames;

// Sizes of the shared dynamic buffers.
constexpr size_t kDynamicVertexBytes = 1048576;
constexpr size_t kDynamicIndexBytes = 2097152;
constexpr size_t kDynamicInstanceBytes = 0x30000;

// Objects other than textures that hold default-pool resources (effects) are
// told of a reset through this interface.
class IResetListener {
public:
    virtual ~IResetListener() = default;
    virtual void OnLostDevice() = 0;
    virtual void OnResetDevice() = 0;
};

// One statistics record per presented frame.
struct SFrameRecord {
    uint32_t drawCalls, effectBegins, passes, triangles;
    uint32_t frame;
    uint64_t timeMs;
};

class CDxDevice : public Gr::CDevice {
public:
    CDxDevice();
    ~CDxDevice() override;
    // Window, GPU device and capabilities; false when no device could be made.
    bool Init();
    static CDxDevice* Instance() { return s_instance; }

    // ---- Gr::IDevice
    Gr::IArea* CreateArea() override;
    Gr::ICamera* CreateCamera(Gr::IArea* area) override;
    Gr::IGeometry* CreateGeometry(const int32_t* description, uint32_t boneCount, uint32_t flags) override;
    Gr::IMaterial* CreateMaterial(uint32_t size, const void* effectText, std::string_view name = {}) override;
    Gr::IMaterial* LoadMaterial(const std::string& path) override;
    Gr::IModel* CreateModel(uint32_t partCount, Gr::IGeometry* const* geometries, Gr::IMaterial* const* materials,
                            Gr::ISkinSource* skinSource, uint32_t flags) override;
    Gr::ITexture* CreateCubeTexture(uint32_t size, const void* data, uint32_t unused = 0) override;
    Gr::ITexture* LoadCubeTexture(const std::string& path, uint32_t unused = 0) override;
    Gr::ITexture* CreateDepthTexture(int width, int height) override;
    Gr::ITexture* CreateRenderTarget(int width, int height, uint32_t flags, int format) override;
    Gr::ITexture* CreateTextureFromMemory(uint32_t size, const void* data, uint32_t unused = 0) override;
    Gr::ITexture* LoadTexture(const std::string& path, uint32_t unused = 0) override;
    Gr::ITexture* CreateTexture(int width, int height, uint32_t flags, int format) override;
    SDL_Window* GetWindow() const override { return m_window; }
    int ApplySettings() override;
    void ClearTarget(uint32_t flags, const uint32_t* argb) override;
    void CopyColorBuffer(Gr::ITexture* texture) override;
    int32_t EndFrame() override;
    int DrawScene(Gr::ICamera* camera) override;
    float DrawText(float x, float y, uint32_t argb, const char* format, ...) override;
    int DrawQuad(Gr::IMaterial* material, Gr::ICamera* camera) override;
    void ShowStatistics(bool show) override { m_showStatistics = show; }
    bool IsShowingStatistics() const { return m_showStatistics; }
    // A second overlay line under the statistics (the author's player puts the
    // demo time there); empty for none.
    void SetStatisticsNote(std::string note) { m_statisticsNote = std::move(note); }
    void SetParentWindow(SDL_Window* parent) override;
    void SetRenderTargets(uint32_t count, Gr::ITexture* const* textures, Gr::ITexture* depth) override;
    void SetScissorArea(const Gr::SRectF& area) override;
    void SetTitle(const std::string& title) override;
    void SetViewportArea(const Gr::SRectF& area) override;

    // ---- for the other graphics objects
    Gpu::CDevice* GetGpu() const { return m_gpu.get(); }
    // Begins the frame when none is open; false when the frame is skipped.
    bool BeginFrameIfNeeded();
    // Appends to the shared dynamic buffers and binds them (vertices on stream 0
    // with the stride); the byte offset of the data. False when it cannot fit.
    bool AppendVertices(const void* data, size_t bytes, unsigned stride, uint32_t* offset);
    bool AppendIndices(const void* data, size_t bytes, uint32_t* offset);
    bool AppendInstances(const void* data, size_t bytes, unsigned stride, uint32_t* offset);
    CDxVertexFormatTable& VertexFormats() { return m_vertexFormats; }
    void AddResetListener(IResetListener* listener);
    void RemoveResetListener(IResetListener* listener);
    // The materials made by this device (they add and remove themselves).
    void AddMaterial(CDxMaterial* material) { m_materials.push_back(material); }
    void RemoveMaterial(CDxMaterial* material) { std::erase(m_materials, material); }
    // Prepares every material not yet prepared for drawing (CDxMaterial::
    // PrepareForDrawing), calling progress (done, total) after each; for the
    // end of loading. Returns how many were prepared now.
    size_t PrepareMaterials(const std::function<void(size_t done, size_t total)>& progress = {});
    uint32_t GetColorTargetCount() const { return m_colorTargetCount; }
    const std::vector<SFrameRecord>& FrameRecords() const { return m_records; }
    double GetSmoothedFrameTime() const { return m_smoothedFrameTime; }
    // The overlay text of the last presented frame.
    const std::string& GetStatisticsText() const { return m_statisticsText; }

    void SetExactBackBuffer(bool exact) override { m_exactBackBuffer = exact; }
    std::string BackBufferSizeProblem(uint32_t width, uint32_t height, double bytesPerPixel) const override;
    // With an exact back buffer the window only shows it, scaled down to fit,
    // and resizing the window leaves the back buffer as it is.
    bool HasExactBackBuffer() const { return m_exactBackBuffer; }

    // ---- window handling (called from the SDL event watch, public for tests)
    void HandleWindowEvent(const SDL_Event& event);
    // Alt+Enter or maximise: toggles windowed / full screen with the retry rules.
    void ToggleFullScreen();
    // Test hook: a failure injected into the device creation or reset of
    // ApplySettings, asked with the mode and the refresh rate (true = fail).
    void SetApplyFault(std::function<bool(int mode, uint32_t refresh)> fault) { m_applyFault = std::move(fault); }

private:
    struct SRect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    void RefreshDesktop();
    SRect ComputeClientRect();
    void WriteBackRect(const SRect& rect);
    void SetWindowStyle();
    void MoveWindow(const SRect& rect);
    // The window's size for a client rectangle: the same, or with an exact
    // back buffer, scaled down to fit the work area.
    void ShownSize(const SRect& rect, int* width, int* height) const;
    bool CreateOrResetDevice(const SRect& rect);
    void ReleaseDefaultPool();
    void RestoreDefaultPool();
    void CreateDynamicBuffers();
    void UpdateViewport();
    void DrawStatistics();
    float DrawTextLine(float x, float y, uint32_t argb, const std::string& text);
    bool AppendDynamic(Gpu::CBuffer* buffer, size_t* writeOffset, const void* data, size_t bytes, size_t alignment,
                       uint32_t* offset);
    Gr::ITexture* LogLoadFailure(Gr::ITexture* texture, const char* format, const std::string& path);

    static CDxDevice* s_instance;

    std::unique_ptr<Gpu::CDevice> m_gpu;
    SDL_Window* m_window = nullptr;
    SDL_Window* m_parent = nullptr;
    bool m_videoStarted = false;
    bool m_suppressMoveSize = false;
    bool m_toggleRequested = false;
    bool m_exactBackBuffer = false;
    uint32_t m_colorTargetCount = 0;
    std::unique_ptr<Gpu::CFont> m_font;
    bool m_showStatistics = true;
    std::string m_statisticsNote;
    std::unique_ptr<Gpu::CBuffer> m_dynamicVertices;
    std::unique_ptr<Gpu::CBuffer> m_dynamicIndices;
    std::unique_ptr<Gpu::CBuffer> m_dynamicInstances;
    size_t m_vertexOffset = 0;
    size_t m_indexOffset = 0;
    size_t m_instanceOffset = 0;
    CDxVertexFormatTable m_vertexFormats;
    std::vector<IResetListener*> m_resetListeners;
    std::vector<CDxMaterial*> m_materials;
    SRect m_desktop;       // desktop display mode (size) and its refresh rate in x
    int m_desktopRefresh = 0;
    SRect m_workArea;
    SRect m_client;        // client rectangle in screen coordinates
    int m_borders[4] = {}; // left, top, right, bottom
    double m_smoothedFrameTime = 0.0;
    uint64_t m_lastCounter = 0;
    std::vector<SFrameRecord> m_records;
    std::string m_statisticsText;
    std::function<bool(int, uint32_t)> m_applyFault;
};

} // namespace Dx9
