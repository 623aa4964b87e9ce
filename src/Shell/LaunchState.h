// What the launch window shows and what the user picks there: the package,
// the demo's name and splash, the display modes, the aspect ratio, windowed
// output, vertical sync, the CPU line and the dialog's result; and the steps
// of start-up that fill it in (package search, reading the package, the mode
// list, the CPU text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Cpu/CpuTopology.h"
#include "Platform/Gpu/DisplayModes.h"

namespace Shell {

constexpr size_t kMaxPackagePath = 259;  // characters kept of the package's path
constexpr size_t kMaxDemoName = 127;
constexpr size_t kMaxCpuText = 127;

struct SAspect {
    const char* label;
    float value;
};
// "4:3", "16:10", "16:9".
extern const SAspect kAspects[3];

enum EDialogResult : int32_t { DIALOG_UNDECIDED = 0, DIALOG_START = 1, DIALOG_EXIT = 2 };

struct SModeEntry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 32;
    std::string label;  // "%ux%ux%u"
};

struct SSplash {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xXXRRGGBB words, rows top to bottom
};

struct SLaunchState {
    std::string packagePath;  // empty when no package was found
    std::string demoName;
    bool hasSplash = false;
    SSplash splash;
    std::vector<SModeEntry> modes;
    int32_t selectedMode = 0;
    int32_t selectedAspect = 0;
    int32_t windowed = 0;
    int32_t verticalSync = 0;
    std::string cpuText;
    int32_t result = DIALOG_UNDECIDED;
    // One line shown in place of the missing title and splash: why the demo
    // cannot start (no package, a damaged one). The start button is then off.
    std::string problem;
    // One line shown the same way for what is missing but not needed (the
    // music); the demo still starts.
    std::string warning;
};

// The first plain "*.dat" file of the directory (the current one when empty),
// its full path cut to 259 characters; empty when there is none.
std::string FindDemoPackage(const std::string& directory = "");
// Mounts the package and reads the demo's name ("config" element's "name"
// attribute of script.xml) and splash ("splash.tga", converted to 32-bit
// when it is not); unmounts it. Fills what it can; false when the package
// cannot be mounted.
bool ReadPackageInfo(const std::string& packagePath, SLaunchState& state);
// One entry per (width, height, bits), sorted by width, height, bits (modes
// without pixels, as a headless display reports, are left out); the
// selection is the 1024 x 768 x 32 entry when there is one, else 0.
void BuildModeList(const std::vector<Gpu::SDisplayMode>& displayModes, SLaunchState& state);
// The launch window's CPU line for a scan's result.
std::string CpuText(const Cpu::SCpuTopology& topology);

} // namespace Shell
