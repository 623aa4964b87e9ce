// Frames as files for the tools that write them one at a time (play, scene
// render): the frames folder, the frame file names, the back buffer read back
// and a frame written as the viewer saw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
