// IDemo: how the shell, the script modules, the script reader and writer and
// the effect framework reach the one demo object (CDemo is the only
// implementation), and the process-wide current-demo slot for code that has
// no demo pointer. Operations are in the interface's slot order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Demo/Music.h"

struct SDL_Window;
class IEffect;
class IResource;

class IDemo {
public:
    // Stores the effect at its id (growing the array); returns the id.
    virtual uint32_t AddEffect(IEffect* effect) = 0;
    // A new effect of a registered class, else a plain one; never null.
    virtual IEffect* CreateEffect(std::string_view className) = 0;
    // Registered class at a sorted index and its kind; null and 0 past the end.
    virtual const char* GetEffectClass(uint32_t index, int32_t* kind) = 0;
    // Empties the effect's entry without releasing it; returns its id.
    virtual uint32_t RemoveEffect(IEffect* effect) = 0;
    virtual bool ExportPackage(std::string_view path) = 0;
    virtual float GetAspectRatio() const = 0;
    virtual void GetBaseResolution(uint32_t* width, uint32_t* height) const = 0;
    virtual IEffect* GetEffect(uint32_t id) const = 0;
    // Size of the effect array: highest id + 1, holes included.
    virtual uint32_t GetEffectCount() const = 0;
    virtual SpectrumFunction GetSpectrumFunction() const = 0;
    virtual const std::string& GetMusicFile() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual bool IsPaused() const = 0;
    virtual IResource* GetResource(uint32_t position) const = 0;
    virtual uint32_t GetResourceCount() const = 0;
    virtual float GetSpeed() const = 0;
    // The music's position, or the stored time without music.
    virtual float GetTime() const = 0;
    virtual SDL_Window* GetWindow() const = 0;
    // True once the last command pass ran past the music's end (0 without music).
    virtual bool IsFinished() const = 0;
    // Loads a script.xml from disk; its directory is the script directory.
    virtual bool LoadScript(std::string_view path) = 0;
    virtual void Destroy() = 0;
    virtual void ReloadResources() = 0;
    // One frame; the result of EndFrame, or 0 when nothing was drawn.
    virtual int32_t Update(float tickSeconds) = 0;
    virtual void AddResource(IResource* resource) = 0;
    virtual IResource* CreateResource(std::string_view typeName, std::string_view fileName) = 0;
    // Registered type at an index and its mask; null (and null mask) past the end.
    virtual const char* GetResourceType(uint32_t index, const char** mask) = 0;
    virtual void RemoveResource(IResource* resource) = 0;
    virtual bool SaveScript(std::string_view path) = 0;
    virtual void SetAspectRatio(float ratio) = 0;
    virtual void SetBaseResolution(uint32_t width, uint32_t height) = 0;
    virtual void Reserved(uint32_t) = 0;
    // Keeps at most 127 UTF-16 units.
    virtual void SetName(std::string_view name) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void Seek(float seconds) = 0;
    virtual void TogglePreview() = 0;

protected:
    ~IDemo() = default;  // Destroy() ends a demo
};

// The current demo: the first demo constructed while the slot was empty, until it is destroyed.
IDemo* CurrentDemo();
// The current demo's aspect ratio, 4:3 without a demo (what scene cameras
// made for the demo view with: Scene/SceneCamera.h).
float CurrentDemoAspectRatio();

// The player's demo for code that knows demos only through this interface (the
// shell): a new demo opened on a package as CDemo::OpenDemo opens it (device,
// window, post-processing, script.xml), or null when opening failed (the demo
// is then destroyed).
IDemo* OpenPlayerDemo(bool fullScreen, std::string_view name, std::string_view packagePath, uint32_t width,
                      uint32_t height, float displayAspect);
// Stores the vertical-sync setting of the demo's device for full screen and windowed.
void SetDemoVerticalSync(IDemo& demo, uint32_t enabled);
