// DDS pixel-format descriptions of the library's formats: four-character
// codes for the DXT family and "R 32F", channel masks for the others.
#include "Img/ImgDdsFormat.h"

#include "Img/PixelFormat.h"

namespace ImgDds {

namespace {

// One row per mask format, with the same fields as PixelFormat except fourCC, which mask formats
// leave zero.
struct MaskEntry {
    int format;
    uint32_t flags, bits, red, green, blue, alpha;
};

// Masks as Direct3D defines the formats; luminance formats keep luminance in
// the red mask.
const MaskEntry kMaskFormats[] = {
    {GR_FMT_ARGB8888, kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
    {GR_FMT_XRGB8888, kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {GR_FMT_ARGB4444, kPfRgb | kPfAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {GR_FMT_ARGB1555, kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {GR_FMT_ARGB1010102, kPfRgb | kPfAlphaPixels, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u},
    {GR_FMT_RGB888, kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {GR_FMT_RGB565, kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0},
    {GR_FMT_RGB555, kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {GR_FMT_A8, kPfAlpha, 8, 0, 0, 0, 0xFF},
    {GR_FMT_AL88, kPfLuminance | kPfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00},
    {GR_FMT_AL44, kPfLuminance | kPfAlphaPixels, 8, 0xF, 0, 0, 0xF0},
    {GR_FMT_AL8, kPfLuminance | kPfAlphaPixels, 8, 0xFF, 0, 0, 0xFF},
    {GR_FMT_L8, kPfLuminance, 8, 0xFF, 0, 0, 0},
    {GR_FMT_VU88, kPfBumpDuDv, 16, 0xFF, 0xFF00, 0, 0},
};

// FormatOf and DescribeFormat map the i-th code to GR_FMT_DXT1 + i, so the six DXT formats must be
// consecutive in this order, DXT1 through DXTN.
const uint32_t kFourCCs[] = {FourCC('D', 'X', 'T', '1'), FourCC('D', 'X', 'T', '3'), FourCC('D', 'X', 'T', '5'),
                             FourCC('D', 'X', 'T', 'A'), FourCC('D', 'X', 'T', 'L'), FourCC('D', 'X', 'T', 'N')};

} // namespace

int FormatOf(const PixelFormat& pf)
{
    if (pf.flags & kPfFourCC) {
        for (int i = 0; i < 6; ++i)
            if (pf.fourCC == kFourCCs[i])
                return GR_FMT_DXT1 + i;
        // A FourCC header that is neither a DXT code nor the R 32F code has no library format.
        return pf.fourCC == kFourCCR32F ? GR_FMT_R32F : GR_FMT_NONE;
    }
    // Bump headers match only the exact VU 88 layout; the loop below skips the table's VU 88 row,
    // so its masks never match a colour header.
    if (pf.flags & kPfBumpDuDv)
        return pf.bits == 16 && pf.red == 0xFF && pf.green == 0xFF00 ? GR_FMT_VU88 : GR_FMT_NONE;
    const bool luminance = (pf.flags & kPfLuminance) != 0;
    // The alpha mask counts only when an alpha flag is set: a 32-bit RGB header with masks FF0000,
    // FF00 and FF and both alpha flags clear gets alpha 0 and so XRGB 8888, whatever its alpha
    // field holds.
    const uint32_t alpha = pf.flags & (kPfAlphaPixels | kPfAlpha) ? pf.alpha : 0;
    for (const MaskEntry& entry : kMaskFormats) {
        // Luminance headers match only luminance rows and compare just the red mask, which holds
        // luminance; other headers must match all three colour masks, so an A 8 header needs zero
        // colour masks.
        if (((entry.flags & kPfLuminance) != 0) != luminance || (entry.flags & kPfBumpDuDv))
            continue;
        const bool sameColour = luminance ? entry.red == pf.red
                                          : entry.red == pf.red && entry.green == pf.green && entry.blue == pf.blue;
        if (sameColour && entry.alpha == alpha && entry.bits == pf.bits)
            return entry.format;
    }
    return GR_FMT_NONE;
}

bool DescribeFormat(int format, PixelFormat& pf)
{
    // Zeroed first, so fourCC stays 0 for mask formats and a false return leaves an empty
    // description.
    pf = {};
    if (format >= GR_FMT_DXT1 && format <= GR_FMT_DXTN) {
        pf.flags = kPfFourCC;
        pf.fourCC = kFourCCs[format - GR_FMT_DXT1];
        return true;
    }
    if (format == GR_FMT_R32F) {
        pf.flags = kPfFourCC;
        pf.fourCC = kFourCCR32F;
        return true;
    }
    for (const MaskEntry& entry : kMaskFormats) {
        if (entry.format == format) {
            pf = {entry.flags, 0, entry.bits, entry.red, entry.green, entry.blue, entry.alpha};
            return true;
        }
    }
    return false;
}

} // namespace ImgDds
