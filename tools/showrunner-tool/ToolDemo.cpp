// Opening demos for the tools.
#include "ToolDemo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "Img/ImgWrite.h"
#include "Rtl/Str.h"

namespace {
// Four times this (supersampling) still fits an int.
constexpr uint64_t kMaxSide = 0x1FFFFFFF;

// Digits only, from 1 to kMaxSide.
bool ParseSide(std::string_view text, uint32_t* side)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < 1 || value > kMaxSide)
        return false;
    *side = static_cast<uint32_t>(value);
    return true;
}

std::string SizeRefusal(uint32_t width, uint32_t height, const std::string& problem)
{
    return "cannot render at " + std::to_string(width) + "x" + std::to_string(height) + ": " + problem;
}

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
    const size_t x = text.find('x');
    uint32_t w = 0, h = 0;
    if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), &w) ||
        !ParseSide(std::string_view(text).substr(x + 1), &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

float ToolDisplayAspect(float screen, uint32_t width, uint32_t height)
{
    if (screen <= 0.0f)
        return 4.0f / 3.0f;
    return static_cast<float>(double(screen) * (4.0 / 3.0) * double(height) / double(width));
}

bool ToolParseFloat(const std::string& text, float* value)
{
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(*value);
}

bool ToolParseFloatList(const std::string& text, std::vector<float>& values)
{
    size_t begin = 0;
    while (begin <= text.size()) {
        const size_t comma = std::min(text.find(',', begin), text.size());
        float value = 0.0f;
        if (!ToolParseFloat(text.substr(begin, comma - begin), &value))
            return false;
        values.push_back(value);
        begin = comma + 1;
    }
    return !values.empty();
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

std::string ToolEnterDemoFolder(const std::string& path)
{
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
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
        opened = demo->OpenDemo(false, "", Str::FileNamePart(absolute), width, height, nullptr, displayAspect);
        if (!opened)
            error = "cannot open the package '" + path + "' (not a package, or no graphics device)";
    }
    if (!opened && !demo->GetDeviceProblem().empty())
        error = SizeRefusal(width, height, demo->GetDeviceProblem());
    if (!opened) {
        demo->Destroy();
        return nullptr;
    }
    return demo;
}

CDemo* ToolOpenDevice(uint32_t width, uint32_t height, float displayAspect, std::string& error)
{
    auto* demo = new CDemo();
    demo->SetExactBackBuffer(true);
    if (demo->OpenDevice(width, height, displayAspect))
        return demo;
    error = demo->GetDeviceProblem().empty() ? "no graphics device" : SizeRefusal(width, height, demo->GetDeviceProblem());
    demo->Destroy();
    return nullptr;
}

bool ToolMakeFramesFolder(const std::string& folder, std::filesystem::path& absolute)
{
    std::error_code code;
    absolute = std::filesystem::absolute(folder, code);
    if (!code)
        std::filesystem::create_directories(absolute, code);
    return !code && std::filesystem::is_directory(absolute, code);
}

std::string ToolFrameFileName(const std::filesystem::path& dir, size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06zu.png", index);
    return (dir / name).string();
}

bool ToolReadBackBuffer(std::vector<uint8_t>& pixels)
{
    Dx9::CDxDevice* device = Dx9::CDxDevice::Instance();
    return device && device->GetGpu() && device->GetGpu()->ReadBackBuffer(pixels);
}

bool ToolWriteFrame(const std::string& path, const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height)
{
    CImgMem image;
    if (bgra.size() != static_cast<size_t>(width) * height * 4 || !image.Create(GR_FMT_XRGB8888, width, height))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image.Pixels() + y * image.Pitch(0);
        const uint8_t* source = bgra.data() + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            row[4 * x + 0] = source[4 * x + 0];
            row[4 * x + 1] = source[4 * x + 1];
            row[4 * x + 2] = source[4 * x + 2];
            row[4 * x + 3] = 0xFF;
        }
    }
    return GrImageWriteFile(path, image);
}
