// showrunner-tool texture convert IN OUT: loads an image file as the player
// loads a texture and writes it as the player saves one, so that an author sees
// an image the way the player sees it.
#include <cstdio>

#include "Commands.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Texture.h"
#include "Rtl/RefObject.h"

namespace {

const char kUsage[] =
    "usage: showrunner-tool texture convert IN OUT\n"
    "\n"
    "Reads IN (DDS, TGA, BMP, PCX, DCX, PSD, PNG or JPEG) into a texture with a\n"
    "full mip chain exactly as the player does, and writes it to OUT in the format\n"
    "of OUT's extension: bmp, jpg, tga, png, dds (format, levels and cube faces\n"
    "kept) or hdr (Radiance RGBE). Errors are the player's log messages.\n";

} // namespace

int CmdTexture(const ToolArgs& args)
{
    if (ToolWantsHelp(args)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 3 || args[0] != "convert") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    auto* device = new Dx9::CDxDevice();
    if (!device->Init()) {
        device->Release();
        return ToolFail("texture: no graphics device");
    }
    int result = 0;
    {
        TRef<Gr::ITexture> texture = TRef<Gr::ITexture>::Adopt(device->LoadTexture(args[1]));
        const Gpu::CTexture* gpu = Dx9::GpuTextureOf(texture.Get());
        if (!gpu) {
            result = ToolFail("texture: " + args[1] + " was not loaded");
        } else if (!texture->SaveToFile(args[2])) {
            result = ToolFail("texture: " + args[2] + " was not written");
        } else {
            std::printf("%s: %d x %d, %s, %d levels -> %s\n", args[1].c_str(), gpu->Width(), gpu->Height(),
                        Gpu::FormatInfo(gpu->Format()).name, gpu->Levels(), args[2].c_str());
        }
    }
    device->Release();
    return result;
}
