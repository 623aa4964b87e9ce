// Start-up steps that fill the launch state.
#include "Shell/LaunchState.h"

#include <cstdio>
#include <cstring>

#include "Img/GrImage.h"
#include "Rtl/Package.h"
#include "Rtl/PathFind.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace Shell {

// StartDemo indexes this table with selectedAspect and falls back to entry 0 when the index is
// outside 0..2, so the order here is also the aspect drop list's order.
const SAspect kAspects[3] = {{"4:3", 4.0f / 3.0f}, {"16:10", 1.6f}, {"16:9", 16.0f / 9.0f}};

namespace {

// Reads script.xml from the package that ReadPackageInfo has mounted. When the file is missing or
// does not parse, demoName is left as it was; a script without a "config" element sets it to
// empty.
void ReadDemoName(SLaunchState& state)
{
    std::string script;
    if (!ReadDemoFile(script, "script.xml"))
        return;
    XmlNodePtr root = XmlParseBuffer(script.data(), script.size());
    if (!root)
        return;
    IXmlNode* config = root->FindChild("config");
    state.demoName = config ? Str::TruncateUtf16(config->GetAttribute("name", ""), kMaxDemoName) : std::string();
}

// Every failed step returns before hasSplash is set, so a missing or undecodable splash.tga leaves
// the splash fields as they were. Only 32-bit ARGB or XRGB pixels are copied; any other format is
// first converted to XRGB8888.
void ReadSplash(SLaunchState& state)
{
    std::vector<uint8_t> bytes;
    if (!ReadDemoFile(bytes, "splash.tga"))
        return;
    CImgMem decoded;
    if (!GrImageDecode(bytes.data(), bytes.size(), decoded))
        return;
    if (decoded.Format() != GR_FMT_ARGB8888 && decoded.Format() != GR_FMT_XRGB8888) {
        CImgMem converted;
        if (!GrImageConvertTo(converted, decoded, GR_FMT_XRGB8888))
            return;
        decoded = std::move(converted);
    }
    const int width = static_cast<int>(decoded.Width()), height = static_cast<int>(decoded.Height());
    state.splash.width = width;
    state.splash.height = height;
    state.splash.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Rows are copied one at a time because the decoded pitch can exceed width x 4. For example, a
    // width of 300 with a pitch of 1216 copies 1200 bytes per row and skips 16 bytes of padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(state.splash.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    decoded.Pixels() + static_cast<size_t>(y) * decoded.Pitch(0), static_cast<size_t>(width) * 4);
    state.hasSplash = true;
}

} // namespace

std::string FindDemoPackage(const std::string& directory)
{
    // An empty directory searches "*.dat" relative to the current directory.
    const std::vector<std::string> found = PathFindFiles(directory.empty() ? "*.dat" : directory + "/*.dat");
    if (found.empty())
        return {};
    return Str::TruncateUtf16(found.front(), kMaxPackagePath);
}

bool ReadPackageInfo(const std::string& packagePath, SLaunchState& state)
{
    // An empty path returns false without any attempt to mount it.
    if (packagePath.empty() || !PackageMount(packagePath))
        return false;
    ReadDemoName(state);
    ReadSplash(state);
    // Unmounts even when the name or splash could not be read, so the call never leaves the
    // package mounted.
    PackageUnmount();
    return true;
}

void BuildModeList(const std::vector<Gpu::SDisplayMode>& displayModes, SLaunchState& state)
{
    // Clearing first makes a repeated call replace the list instead of appending to it.
    state.modes.clear();
    for (const Gpu::SDisplayMode& mode : Gpu::GroupDisplayModes(displayModes))
        if (mode.width != 0 && mode.height != 0)  // a headless display's 0 x 0 "mode" offers nothing
            state.modes.push_back({mode.width, mode.height, mode.bits, Gpu::DisplayModeLabel(mode)});
    // Index 0 is kept when no 1024 x 768 x 32 entry exists, even for an empty list; StartDemo
    // checks the index against modes.size() before using it.
    state.selectedMode = 0;
    for (size_t i = 0; i < state.modes.size(); ++i)
        if (state.modes[i].width == 1024 && state.modes[i].height == 768 && state.modes[i].bits == 32) {
            state.selectedMode = static_cast<int32_t>(i);
            break;
        }
}

std::string CpuText(const Cpu::SCpuTopology& topology)
{
    // The buffer holds kMaxCpuText characters plus the terminator, so snprintf cuts longer text at
    // that length.
    char text[kMaxCpuText + 1] = {};
    const unsigned n = topology.cores;
    // A failed scan and a zero core count both give the fixed fallback line.
    if (topology.status == 0 || n == 0)
        return "Unable to determine CPU info.  Assuming 1 CPU.  :(";
    // The core count falls into one of four bands: 1, 2, 3 to 4, and more. For example, 6 cores
    // gives the "OMG 6 CPU cores" line.
    if (n == 1)
        std::snprintf(text, sizeof text, "Detected only 1 CPU core.  Time for an upgrade?  :P");
    else if (n == 2)
        std::snprintf(text, sizeof text, "Detected %u CPU cores!!  :)", n);
    else if (n <= 4)
        std::snprintf(text, sizeof text, "Detected %u CPU cores!!!!  :D", n);
    else
        std::snprintf(text, sizeof text, "OMG %u CPU cores!!!!  You're from the future!  o/", n);
    return text;
}

} // namespace Shell
