// Opening a demo for the tools: a package (*.dat, its music beside it) or a
// loose script.xml, on a headless device, with the parsing of the options
// that describe the output (size, display aspect ratio).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CDemo;

// Picks SDL's offscreen video and dummy audio drivers unless the caller's
// environment chose others, so tools run without a display or sound card.
void ToolUseHeadlessDrivers();

// "WxH" into width and height, whole numbers from 1 to 536870911 (whether
// the device makes that size is checked when it opens); false when it does
// not read.
bool ToolParseSize(const std::string& text, uint32_t* width, uint32_t* height);
// A finite number, the whole text.
bool ToolParseFloat(const std::string& text, float* value);
// Finite numbers separated by commas, appended to values; false when one does
// not read or there is none.
bool ToolParseFloatList(const std::string& text, std::vector<float>& values);
// "4:3", "16:10" or "16:9" as a ratio; false for anything else.
bool ToolParseAspect(const std::string& text, float* ratio);

// Makes the folder of a demo (a package or a script.xml) the current
// directory, as the player plays a package from its own: its music, and the
// files its scripts name by relative paths, are found there whatever the
// directory the tool was started in. The demo's absolute path; empty when
// the folder cannot be entered.
std::string ToolEnterDemoFolder(const std::string& path);
// The display aspect ratio to give the player for frames of width x height
// meant for a screen of aspect `screen`; 0 means the frame's own shape
// (square pixels). The player takes its back buffer to fill a 4:3-shaped
// screen of the display's aspect; for a tool the frame is the screen.
float ToolDisplayAspect(float screen, uint32_t width, uint32_t height);

// Opens DEMO from its own folder (ToolEnterDemoFolder). With exactSize the
// back buffer is width x height whatever the display (frames for files);
// otherwise the window rules bound it. Null, with the reason in error, when
// it cannot be opened (a size the device cannot make is named as such).
CDemo* ToolOpenDemo(const std::string& path, uint32_t width, uint32_t height, float displayAspect, bool exactSize,
                    std::string& error);

// A demo with only its device and post-processing (tools that load what they
// draw themselves), its back buffer exactly width x height. Null, with the
// reason in error, when no device of that size can be made.
CDemo* ToolOpenDevice(uint32_t width, uint32_t height, float displayAspect, std::string& error);

// Makes the frames folder (and its parents) and gives its absolute path, so
// frames land there even after a package changes the current directory.
// False when it cannot be made.
bool ToolMakeFramesFolder(const std::string& folder, std::filesystem::path& absolute);
// DIR/frame_000000.png and so on.
std::string ToolFrameFileName(const std::filesystem::path& dir, size_t index);
// The device's back buffer as B, G, R, A bytes, top row first; false without a device.
bool ToolReadBackBuffer(std::vector<uint8_t>& pixels);
// Writes read-back pixels as the frame was shown: colours only (the alpha
// of a demo's clears is 0). False when the file cannot be written.
bool ToolWriteFrame(const std::string& path, const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height);
