// CDemo: the demo document and its player. It owns the effects, the
// resources, the music and the graphics device; it loads and saves
// script.xml, keeps the clock in step with the music, and renders one frame
// per Update: advance the clock, fire due commands, pick the active effect
// of every layer, let each draw into the screen surface, then copy or tint
// that surface onto the back buffer.
//
// Use: new CDemo -> OpenDemo (a package) or OpenScript (a loose script.xml)
// -> Update per tick, with Seek / SetPaused / SetSpeed from the shell ->
// Destroy. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Demo/FrameInfo.h"
#include "Demo/IDemo.h"
#include "Demo/Music.h"
#include "Demo/Resource.h"
#include "Demo/TimelineEffect.h"
#include "Demo/TimelineIndex.h"
#include "Rtl/Array.h"

namespace Gr {
class IDevice;
}
class IXmlNode;

// Bounds of what a script.xml may ask for; larger values are refused with a message.
constexpr uint32_t kMaxEffectId = 1048575;  // the effect array holds at most 1,048,576 entries

class CDemo final : public IDemo {
public:
    CDemo();
    CDemo(const CDemo&) = delete;
    CDemo& operator=(const CDemo&) = delete;

    // Opens the package: device (window of the given size, full screen or
    // not), post-processing, script.xml from the package. False when the
    // package cannot be mounted or no device with shader model 2.0 results.
    bool OpenDemo(bool fullScreen, std::string_view name, std::string_view packagePath, uint32_t width,
                  uint32_t height, SDL_Window* parent, float displayAspect);
    // For authors: the same with a loose script.xml from disk (its directory
    // holds the demo's files) and a windowed device.
    bool OpenScript(std::string_view scriptPath, uint32_t width, uint32_t height, float displayAspect);
    // Only the windowed device and post-processing, for tools that load the script themselves.
    bool OpenDevice(uint32_t width, uint32_t height, float displayAspect);
    // For tools that write frames, before opening: the back buffer is exactly
    // the width and height the opening is given, whatever the display. A size
    // the device cannot make (or memory not hold) fails the opening before
    // anything is drawn; GetDeviceProblem() then says why.
    void SetExactBackBuffer(bool exact) { m_exactBackBuffer = exact; }
    const std::string& GetDeviceProblem() const { return m_deviceProblem; }

    // ---- IDemo
    uint32_t AddEffect(IEffect* effect) override;
    IEffect* CreateEffect(std::string_view className) override;
    const char* GetEffectClass(uint32_t index, int32_t* kind) override;
    uint32_t RemoveEffect(IEffect* effect) override;
    bool ExportPackage(std::string_view path) override;
    float GetAspectRatio() const override { return m_aspectRatio; }
    void GetBaseResolution(uint32_t* width, uint32_t* height) const override;
    IEffect* GetEffect(uint32_t id) const override;
    uint32_t GetEffectCount() const override { return static_cast<uint32_t>(m_effects.Count()); }
    SpectrumFunction GetSpectrumFunction() const override { return m_music.GetSpectrumFunction(); }
    const std::string& GetMusicFile() const override { return m_music.GetMusicFile(); }
    const std::string& GetName() const override { return m_name; }
    bool IsPaused() const override { return m_music.IsPaused(); }
    IResource* GetResource(uint32_t position) const override;
    uint32_t GetResourceCount() const override { return static_cast<uint32_t>(m_resources.Count()); }
    float GetSpeed() const override { return m_music.GetSpeed(); }
    float GetTime() const override { return m_music.GetTime(); }
    SDL_Window* GetWindow() const override;
    bool IsFinished() const override { return m_music.IsFinished(m_lastTime); }
    bool LoadScript(std::string_view path) override;
    void Destroy() override { delete this; }
    void ReloadResources() override;
    int32_t Update(float tickSeconds) override;
    void AddResource(IResource* resource) override;
    IResource* CreateResource(std::string_view typeName, std::string_view fileName) override;
    const char* GetResourceType(uint32_t index, const char** mask) override;
    void RemoveResource(IResource* resource) override;
    bool SaveScript(std::string_view path) override;
    void SetAspectRatio(float ratio) override { m_aspectRatio = ratio; }
    void SetBaseResolution(uint32_t width, uint32_t height) override;
    // Sets the base resolution without reloading resources (the script loader).
    void StoreBaseResolution(uint32_t width, uint32_t height)
    {
        m_baseWidth = width;
        m_baseHeight = height;
    }
    void Reserved(uint32_t) override {}
    void SetName(std::string_view name) override;
    void SetPaused(bool paused) override { m_music.SetPaused(paused); }
    void SetSpeed(float speed) override { m_music.SetSpeed(speed); }
    void Seek(float seconds) override { m_music.Seek(seconds); }
    void TogglePreview() override;

    // ---- for the demo's own parts, the script interface and tools
    // Export with a call before each resource exports itself (index, count,
    // resource); the files the resources could not add go into misses when
    // given (the package is written all the same).
    using ExportProgress = std::function<void(size_t, size_t, const IResource&)>;
    bool ExportPackage(std::string_view path, const ExportProgress& progress, ExportMisses* misses = nullptr);
    // Loads a parsed script.xml; scriptDir prefixes every resource file name.
    void LoadScriptTree(IXmlNode& root, std::string_view scriptDir);
    // Empties the caches, releases every effect and resource, forgets the music.
    void Clear();
    // Draws "Loading..." and the progress bar (p from 0 to 1) and presents.
    void DrawLoadingScreen(float progress);
    // The last step of loading: what the first frames would otherwise build
    // (the post surfaces at the output size, every material's programs,
    // compiled for drawing) is built now, behind the loading screen.
    void PrepareForPlayback();
    // Commands fire again from the start on the next frame.
    void ReplayCommands() { m_lastTime = kReplayAll; }
    static void ReplayCommandsOfCurrent();
    static CDemo* Current();

    Gr::IDevice* GetDevice() const { return m_device; }
    CMusic& Music() { return m_music; }
    FrameInfo& GetFrameInfo() { return m_frame; }
    float GetLastTime() const { return m_lastTime; }
    float GetDisplayAspectRatio() const { return m_displayAspectRatio; }
    // The final tint scripts set while drawing (identity each frame).
    void SetFinalTint(float contrast, float saturation, float amount, const float* colour);
    // Output size of a frame for a back buffer of width x height.
    void OutputSize(uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight) const;

    // Process-wide tick smoothing state (average, error), for tests.
    static void ResetTickSmoothing();
    static float SmoothTick(float tickSeconds);

    static constexpr float kReplayAll = __builtin_inff();

private:
    ~CDemo();
    // Device and post-processing on a hidden-or-not window; false without shader model 2.0.
    bool CreateDevice(bool fullScreen, std::string_view name, uint32_t width, uint32_t height, SDL_Window* parent);
    void ReleaseDevice();
    void CommandPass(float step);
    void FireCommands(IEffect& effect, float from, float now);
    void DrawFrame(float time);
    void FinalPass();

    float m_aspectRatio = 4.0f / 3.0f;
    CMusic m_music;
    uint32_t m_baseWidth = 1024;
    uint32_t m_baseHeight = 768;
    Gr::IDevice* m_device = nullptr;
    TArray<IEffect*> m_effects{64};
    float m_lastTime = -1.0f;
    TArray<IEffect*> m_active{64};
    uint64_t m_timelineRevision = 0;      // raised by every change of the timeline
    uint64_t m_indexedRevision = ~0ull;   // the revision m_timelineIndex was built from
    CTimelineIndex m_timelineIndex;
    FrameInfo m_frame;
    TArray<IResource*> m_resources{64};
    float m_displayAspectRatio = 4.0f / 3.0f;
    bool m_preview = false;
    std::string m_name;
    SDL_Window* m_parentWindow = nullptr;
    bool m_exactBackBuffer = false;
    std::string m_deviceProblem;
    int32_t m_savedX = 0;
    int32_t m_savedY = 0;
    float m_contrast = 1.0f;
    float m_saturation = 1.0f;
    float m_tintAmount = 0.0f;
    float m_tintColour[3] = {1.0f, 1.0f, 1.0f};
};
