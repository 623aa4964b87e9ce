// Running showrunner-tool on demos and reading the frames capture writes, for
// the tool tests. Tool runs go without leak checks (see RunTool).
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace CaptureSupport {

// showrunner-tool with the arguments (the subcommand first).
TestSupport::CommandResult RunTool(const std::vector<std::string>& args);
// showrunner-tool capture with the arguments.
TestSupport::CommandResult Capture(const std::vector<std::string>& args);

struct SRgb {
    int r, g, b;
    bool operator==(const SRgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SRgb& c);

// A decoded frame as 0xAARRGGBB words, top row first.
struct SFrame {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    SRgb At(uint32_t x, uint32_t y) const
    {
        const uint32_t p = argb[y * width + x];
        return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
};

SFrame ReadFrame(const std::filesystem::path& file);
// "frame_000012.png" for 12.
std::string FrameName(int index);

} // namespace CaptureSupport
