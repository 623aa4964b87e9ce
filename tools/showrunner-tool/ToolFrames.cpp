// Writing frames as files.
#include "ToolFrames.h"

#include <cstdio>
#include <system_error>

#include "Dx9/Dx9Dev.h"
#include "Img/ImgWrite.h"

bool ToolMakeFramesFolder(const std::string& folder, std::filesystem::path& absolute)
{
    std::error_code code;
    absolute = std::filesystem::absolute(folder, code);
    // create_directories reports no error for a folder that already exists. The is_directory check
    // then refuses a path that exists as a file.
    if (!code)
        std::filesystem::create_directories(absolute, code);
    return !code && std::filesystem::is_directory(absolute, code);
}

std::string ToolFrameFileName(const std::filesystem::path& dir, size_t index)
{
    char name[32];
    // The index is padded to six digits: 7 gives frame_000007.png. Larger indexes just grow wider,
    // which the 32-byte buffer holds.
    std::snprintf(name, sizeof name, "frame_%06zu.png", index);
    return (dir / name).string();
}

bool ToolReadBackBuffer(std::vector<uint8_t>& pixels)
{
    Dx9::CDxDevice* device = Dx9::CDxDevice::Instance();
    // Each link is checked before it is used, so a missing device or GPU gives false rather than a
    // crash.
    return device && device->GetGpu() && device->GetGpu()->ReadBackBuffer(pixels);
}

bool ToolWriteFrame(const std::string& path, const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height)
{
    CImgMem image;
    // The source must be tightly packed: 4x2 pixels need exactly 32 bytes, or nothing is written.
    if (bgra.size() != static_cast<size_t>(width) * height * 4 || !image.Create(GR_FMT_XRGB8888, width, height))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        // Destination rows step by Pitch; source rows step by width * 4.
        uint8_t* row = image.Pixels() + y * image.Pitch(0);
        const uint8_t* source = bgra.data() + static_cast<size_t>(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            row[4 * x + 0] = source[4 * x + 0];
            row[4 * x + 1] = source[4 * x + 1];
            row[4 * x + 2] = source[4 * x + 2];
            // The alpha byte is forced opaque, whatever was read back.
            row[4 * x + 3] = 0xFF;
        }
    }
    return GrImageWriteFile(path, image);
}
