// showrunner-tool gpu info: what the graphics device finds on this machine
// (renderer, OpenGL version, capability flags) and the full-screen display
// modes the launch window would offer.
#include <cstdio>

#include "Commands.h"
#include "Dx9/Dx9Dev.h"
#include "Platform/Gpu/DisplayModes.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool gpu info [--modes WxHxBITS[@HZ],...]\n"
    "\n"
    "Opens the graphics device in a hidden window and prints the OpenGL renderer,\n"
    "vendor and version, the device's capability flags (1 automatic mipmaps,\n"
    "2 instancing, 4 R2VB, 8 shaders 2.0, 16 vertex shaders 3.0) and the display\n"
    "modes of the first display, one per width, height and colour depth, sorted\n"
    "as the launch window lists them. --modes replaces the modes SDL reports\n"
    "(headless drivers report a single 0 x 0 mode).\n";

// Entry i names bit i, matching the values 1, 2, 4, 8 and 16 in the usage text.
const char* const kCapNames[] = {"autogen-mipmap", "instancing", "r2vb", "shaders-2.0", "vs-3.0"};

void PrintCaps(uint32_t caps)
{
    std::printf("capabilities: %u", caps);
    // Only the low five bits get names; any higher bit shows only in the number. For example, caps
    // 9 prints "capabilities: 9 autogen-mipmap shaders-2.0".
    for (int bit = 0; bit < 5; ++bit)
        if (caps & (1u << bit))
            std::printf(" %s", kCapNames[bit]);
    std::printf("\n");
}

} // namespace

int CmdGpu(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The only accepted forms are "info" and "info --modes LIST"; anything else exits with 2.
    if ((args.size() != 1 && args.size() != 3) || args[0] != "info" || (args.size() == 3 && args[1] != "--modes")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<Gpu::SDisplayMode> injected;
    // The mode list is parsed before the device is opened, so a malformed list exits with 2
    // without opening a device.
    if (args.size() == 3 && !Gpu::ParseDisplayModes(args[2], injected))
        return ToolFail("gpu: malformed mode list '" + args[2] + "'", 2);

    // The device is let go through Release rather than delete; both the failure path and the
    // normal end call it.
    auto* device = new Dx9::CDxDevice();
    if (!device->Init()) {
        device->Release();
        return ToolFail("gpu: no graphics device");
    }
    const Gpu::SCaps& caps = device->GetGpu()->Caps();
    std::printf("renderer: %s\nvendor: %s\nversion: %s\n", caps.renderer.c_str(), caps.vendor.c_str(), caps.version.c_str());
    PrintCaps(device->GetCaps());
    std::printf("clip control: %s\ns3tc: %s\nmax texture size: %d\n", caps.clipControl ? "yes" : "no",
                caps.s3tc ? "yes" : "no", caps.maxTextureSize);
    const std::vector<Gpu::SDisplayMode> modes =
        Gpu::GroupDisplayModes(args.size() == 3 ? injected : Gpu::QueryDisplayModes());
    std::printf("display modes: %zu\n", modes.size());
    for (const Gpu::SDisplayMode& mode : modes)
        std::printf("  %s\n", Gpu::DisplayModeLabel(mode).c_str());
    device->Release();
    // Flushing surfaces a write error on buffered standard output that the printf calls above do
    // not check.
    return std::fflush(stdout) == 0 ? 0 : ToolFail("gpu: cannot write standard output");
}
