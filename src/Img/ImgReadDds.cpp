// DDS reader: two-dimensional textures and complete cube maps in any of the
// library's formats but "P 8", with as many mip levels as the data holds.
#include <algorithm>
#include <cstring>

#include "Img/ImgDdsFormat.h"
#include "Img/ImgReaders.h"

namespace {

struct DdsLayout {
    uint32_t width, height, levels, faces;
    int format;
};

bool ReadHeader(const CImgBytes& in, DdsLayout& d, int& formatResult)
{
    using namespace ImgDds;
    if (in.Size() < kDataOffset || in.U32(0) != kMagic)
        return false;
    const uint32_t headerSize = in.U32(4), flags = in.U32(8);
    const uint32_t needed = kFlagHeight | kFlagWidth | kFlagPixelFormat;
    if ((headerSize != 120 && headerSize < 124) || (flags & needed) != needed || in.U32(76) != 32)
        return false;
    const PixelFormat pf{in.U32(80), in.U32(84), in.U32(88), in.U32(92), in.U32(96), in.U32(100), in.U32(104)};
    if (((pf.flags & kPfFourCC) != 0) != (pf.fourCC != 0))
        return false;
    const uint32_t caps2 = in.U32(112);
    if ((caps2 & kCaps2Cube) && (caps2 & kCaps2AllFaces) != kCaps2AllFaces)
        return false;
    d.height = in.U32(12);
    d.width = in.U32(16);
    d.levels = flags & kFlagMipCount ? in.U32(28) : 1;
    d.faces = caps2 & kCaps2Cube ? 6 : 1;
    formatResult = FormatOf(pf);
    // Volume textures are not two-dimensional images: treated as unreadable.
    if (caps2 & kCaps2Volume)
        formatResult = GR_FMT_NONE;
    d.format = formatResult;
    return true;
}

// Bytes of `levels` levels of one face.
uint64_t ChainBytes(const DdsLayout& d, uint32_t levels)
{
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level)
        total += GrLevelBytes(d.format, GrMipSize(d.width, level), GrMipSize(d.height, level));
    return total;
}

} // namespace

ImgReadResult ImgReadDds(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    DdsLayout d{};
    int format = GR_FMT_NONE;
    if (!ReadHeader(in, d, format))
        return ImgReadResult::Rejected;
    if (format == GR_FMT_NONE || !ImgSizeAllowed(d.width, d.height, limits))
        return ImgReadResult::Failed;
    // The header's level count (at least 1, at most a full chain), reduced
    // until the data holds every level of every face.
    d.levels = std::min(std::max(d.levels, 1u), GrFullMipCount(d.width, d.height));
    const uint64_t available = in.Size() - ImgDds::kDataOffset;
    while (d.levels > 0 && ChainBytes(d, d.levels) * d.faces > available)
        --d.levels;
    if (d.levels == 0 || !out.Create(d.format, d.width, d.height, d.levels, false, d.faces))
        return ImgReadResult::Failed;
    const uint8_t* at = in.Data() + ImgDds::kDataOffset;
    for (uint32_t face = 0; face < d.faces; ++face) {
        for (uint32_t level = 0; level < d.levels; ++level) {
            std::memcpy(out.Pixels(level, face), at, out.LevelBytes(level));
            at += out.LevelBytes(level);
        }
    }
    return ImgReadResult::Decoded;
}
