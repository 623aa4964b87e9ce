// Opening demos for the tools.
#include "ToolDemo.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Demo/Demo.h"
#include "Rtl/Str.h"

namespace {
constexpr uint32_t kMaxSide = 16384;

bool IsScriptFile(const std::string& path)
{
    const std::string_view name = Str::FileNamePart(path);
    return name.size() >= 4 && Str::EqualsNoCase(name.substr(name.size() - 4), ".xml");
}
} // namespace

void ToolUseHeadlessDrivers()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

bool ToolParseSize(const std::string& text, uint32_t* width, uint32_t* height)
{
    unsigned w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%ux%u%c", &w, &h, &end) != 2 || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool ToolParseAspect(const std::string& text, float* ratio)
{
    if (text == "4:3")
        *ratio = 4.0f / 3.0f;
    else if (text == "16:10")
        *ratio = 16.0f / 10.0f;
    else if (text == "16:9")
        *ratio = 16.0f / 9.0f;
    else
        return false;
    return true;
}

CDemo* ToolOpenDemo(const std::string& path, uint32_t width, uint32_t height, float displayAspect, std::string& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot read '" + path + "'";
        return nullptr;
    }
    auto* demo = new CDemo();
    bool opened = false;
    if (IsScriptFile(path)) {
        opened = demo->OpenScript(path, width, height, displayAspect);
        if (!opened)
            error = "cannot open the script '" + path + "' (no graphics device, or the file does not parse)";
    } else {
        const std::filesystem::path absolute = std::filesystem::absolute(path, code);
        std::filesystem::current_path(absolute.parent_path(), code);
        opened = !code && demo->OpenDemo(false, "", absolute.filename().string(), width, height, nullptr, displayAspect);
        if (!opened)
            error = "cannot open the package '" + path + "' (not a package, or no graphics device)";
    }
    if (!opened) {
        demo->Destroy();
        return nullptr;
    }
    return demo;
}
