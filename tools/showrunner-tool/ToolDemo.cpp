// Opening demos for the tools.
#include "ToolDemo.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Demo/Demo.h"
#include "Rtl/Str.h"

namespace {
std::string SizeRefusal(uint32_t width, uint32_t height, const std::string& problem)
{
    // For example: "cannot render at 800x600: " followed by the device's problem text.
    return "cannot render at " + std::to_string(width) + "x" + std::to_string(height) + ": " + problem;
}

bool IsScriptFile(const std::string& path)
{
    // The ".xml" suffix is compared without case on the file name only. "demos/SCRIPT.XML" passes;
    // "a.dat" and names shorter than four characters do not.
    const std::string_view name = Str::FileNamePart(path);
    return name.size() >= 4 && Str::EqualsNoCase(name.substr(name.size() - 4), ".xml");
}
} // namespace

void ToolUseHeadlessDrivers()
{
    // The last argument, 0, keeps any value the environment already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

float ToolDisplayAspect(float screen, uint32_t width, uint32_t height)
{
    if (screen <= 0.0f)
        return 4.0f / 3.0f;
    // The frame's shape is scaled into the 4:3 screen the player fills, computed in double. With
    // screen 16/9 and a 1920x1080 frame: 16/9 * 4/3 * 1080 / 1920 = 1.333.
    return static_cast<float>(double(screen) * (4.0 / 3.0) * double(height) / double(width));
}

std::string ToolEnterDemoFolder(const std::string& path)
{
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
    // This changes the current directory for the whole process. It is tried only when the absolute
    // path was made, and either failure gives the empty result.
    if (!code)
        std::filesystem::current_path(absolute.parent_path(), code);
    return code ? std::string() : absolute.string();
}

CDemo* ToolOpenDemo(const std::string& path, uint32_t width, uint32_t height, float displayAspect, bool exactSize,
                    std::string& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot read '" + path + "'";
        return nullptr;
    }
    // From here on, relative paths resolve in the demo's folder, so the demo is opened through the
    // absolute path.
    const std::string absolute = ToolEnterDemoFolder(path);
    if (absolute.empty()) {
        error = "cannot enter the folder of '" + path + "'";
        return nullptr;
    }
    auto* demo = new CDemo();
    demo->SetExactBackBuffer(exactSize);
    bool opened = false;
    if (IsScriptFile(path)) {
        opened = demo->OpenScript(absolute, width, height, displayAspect);
        if (!opened)
            error = "cannot open the script '" + path + "' (no graphics device, or the file does not parse)";
    } else {
        // A package is opened by file name alone, since the current directory is now its folder.
        opened = demo->OpenDemo(false, "", Str::FileNamePart(absolute), width, height, nullptr, displayAspect);
        if (!opened)
            error = "cannot open the package '" + path + "' (not a package, or no graphics device)";
    }
    // When the device names a problem, that message replaces the generic one, so a size the device
    // refuses is reported as such.
    if (!opened && !demo->GetDeviceProblem().empty())
        error = SizeRefusal(width, height, demo->GetDeviceProblem());
    if (!opened) {
        // On failure the demo is disposed of here with Destroy, so the caller only ever receives
        // an opened demo.
        demo->Destroy();
        return nullptr;
    }
    return demo;
}

CDemo* ToolOpenDevice(uint32_t width, uint32_t height, float displayAspect, std::string& error)
{
    auto* demo = new CDemo();
    // Unlike ToolOpenDemo, the back buffer is always exactly width x height.
    demo->SetExactBackBuffer(true);
    if (demo->OpenDevice(width, height, displayAspect))
        return demo;
    error = demo->GetDeviceProblem().empty() ? "no graphics device" : SizeRefusal(width, height, demo->GetDeviceProblem());
    demo->Destroy();
    return nullptr;
}
