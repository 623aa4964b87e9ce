// Running showrunner-tool on demos and reading the frames capture writes, for
// the tool tests. Tool runs go without leak checks (see RunTool).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace CaptureSupport {

// The general test helpers the capture tests use, brought in with this namespace.
using TestSupport::BuiltProgram;
using TestSupport::CommandResult;
using TestSupport::ReadFile;
using TestSupport::RunCommand;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// A flat-colour material: the constant "tint" on the quad.
inline const char kTintMaterial[] = R"(shared float4x4 WorldViewProjection;
float4 tint = {1, 1, 1, 1};
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), WorldViewProjection); }
float4 PS() : COLOR0 { return tint; }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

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
// The files of a folder (frames), their contents by name.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);
// "ASAN_OPTIONS=..." as tool runs get it (RunTool's, without the leak check),
// for commands that start the tool themselves.
std::string ToolAsanOptions();

// What ffprobe sees in a video.
struct SProbe {
    std::string streams;  // "video,W,H,FRAMES" and "audio" lines
    double duration = 0.0;
};
SProbe ProbeVideo(const std::filesystem::path& video);

// "frame_000012.png" for 12.
std::string FrameName(int index);

} // namespace CaptureSupport
