// Opening a demo for the tools: a package (*.dat, its music beside it) or a
// loose script.xml, on a headless device, and the display aspect ratio that
// gives the frames the shape asked for. Option values: ToolOptions.h; frames
// as files: ToolFrames.h.
#pragma once

#include <cstdint>
#include <string>

class CDemo;

// Picks SDL's offscreen video and dummy audio drivers unless the caller's
// environment chose others, so tools run without a display or sound card.
void ToolUseHeadlessDrivers();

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
