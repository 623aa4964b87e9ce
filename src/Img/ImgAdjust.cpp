// Adjust converters: a per-channel colour adjustment (scale, then offset,
// then clamping to 0..255) applied in place. Linear formats adjust every
// pixel through ARGB 8888 ("P 8" adjusts its palette). DXT1 and DXT3/DXT5
// adjust the end points of each block, since the decoder interpolates
// between them (DXT1 keeps its one-bit alpha); a block whose end points
// would need clamping or change the decoding mode is decoded, adjusted and
// encoded again, as are whole levels of the other block formats.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

uint32_t AdjustChannel(uint32_t value, float scale, float offset)
{
    return uint32_t(std::clamp(std::lround(float(value) * scale + offset), 0L, 255L));
}

uint32_t AdjustArgb(uint32_t c, const GrColourAdjust& adjust)
{
    return ImgPixel::Argb(AdjustChannel(ImgPixel::A(c), adjust.scale[0], adjust.offset[0]),
                          AdjustChannel(ImgPixel::R(c), adjust.scale[1], adjust.offset[1]),
                          AdjustChannel(ImgPixel::G(c), adjust.scale[2], adjust.offset[2]),
                          AdjustChannel(ImgPixel::B(c), adjust.scale[3], adjust.offset[3]));
}

// True when the adjustment of `value` needs no clamping: only then do the
// values a decoder interpolates between adjusted end points stay exact.
bool Linear(uint32_t value, float scale, float offset)
{
    const float v = float(value) * scale + offset;
    return v >= -0.5f && v <= 255.5f;
}

// A 565 end point adjusted (red, green, blue), quantised back to 565; false
// when a channel had to be clamped.
bool Adjust565(uint32_t c, const GrColourAdjust& adjust, uint32_t& out)
{
    const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
    const uint32_t wide = ImgPixel::Argb(255, r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2);
    for (int i = 1; i < 4; ++i)
        if (!Linear(wide >> (24 - 8 * i) & 255, adjust.scale[i], adjust.offset[i]))
            return false;
    const uint32_t argb = AdjustArgb(wide, adjust);
    out = ImgPixel::Narrow(ImgPixel::R(argb), 5) << 11 | ImgPixel::Narrow(ImgPixel::G(argb), 6) << 5 |
          ImgPixel::Narrow(ImgPixel::B(argb), 5);
    return true;
}

template <int F>
class CAdjLinear final : public CAdjInterface {
public:
    void Adjust(ImgLevelRef level, uint32_t width, uint32_t height, const GrColourAdjust& adjust) const override
    {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* p = level.pixels + y * level.pitch;
            for (uint32_t x = 0; x < width; ++x, p += ImgPixel::BytesOf(F))
                ImgPixel::Pack<F>(p, AdjustArgb(ImgPixel::Unpack<F>(p, nullptr), adjust));
        }
    }
};

// Decodes, adjusts and encodes one level (or one block: a 4 x 4 level).
class CAdjDxtRecomp : public CAdjInterface {
public:
    explicit CAdjDxtRecomp(int format) : m_format(format) {}
    void Adjust(ImgLevelRef level, uint32_t width, uint32_t height, const GrColourAdjust& adjust) const override
    {
        std::vector<uint8_t> argb(size_t(width) * height * 4);
        ImgDxt::DecodeLevel(m_format, level.pixels, level.pitch, width, height, argb.data(), size_t(width) * 4);
        for (size_t i = 0; i < argb.size(); i += 4)
            ImgPixel::Store32(&argb[i], AdjustArgb(ImgPixel::Load32(&argb[i]), adjust));
        ImgDxt::EncodeLevel(m_format, argb.data(), size_t(width) * 4, width, height, level.pixels, level.pitch);
    }

private:
    int m_format;
};

// A 4-bit alpha value of a DXT3 block, adjusted.
uint32_t AdjustNibble(uint32_t value, const GrColourAdjust& adjust)
{
    return ImgPixel::Narrow(AdjustChannel(value * 17, adjust.scale[0], adjust.offset[0]), 4);
}

// The adjustment without its alpha part: DXT1 keeps its one-bit alpha.
GrColourAdjust ColourOnly(GrColourAdjust adjust)
{
    adjust.scale[0] = 1;
    adjust.offset[0] = 0;
    return adjust;
}

// Adjusts the colour end points of a block in place; false (block unchanged)
// when an end point needs clamping or the adjusted end points would select
// another decoding mode.
bool AdjustColourEndPoints(uint8_t* colour, bool dxt1, const GrColourAdjust& adjust)
{
    const uint32_t c0 = ImgPixel::Load16(colour), c1 = ImgPixel::Load16(colour + 2);
    uint32_t a0 = 0, a1 = 0;
    if (!Adjust565(c0, adjust, a0) || !Adjust565(c1, adjust, a1) || (dxt1 && (c0 > c1) != (a0 > a1)))
        return false;
    ImgPixel::Store16(colour, a0);
    ImgPixel::Store16(colour + 2, a1);
    return true;
}

// DXT5 alpha end points, kept only when the mode stays the same and no
// clamping is needed.
bool AdjustAlphaEndPoints(uint8_t* alpha, const GrColourAdjust& adjust)
{
    if (!Linear(alpha[0], adjust.scale[0], adjust.offset[0]) || !Linear(alpha[1], adjust.scale[0], adjust.offset[0]))
        return false;
    const uint32_t a0 = AdjustChannel(alpha[0], adjust.scale[0], adjust.offset[0]);
    const uint32_t a1 = AdjustChannel(alpha[1], adjust.scale[0], adjust.offset[0]);
    if ((alpha[0] > alpha[1]) != (a0 > a1))
        return false;
    // The six-value mode also holds fixed 0 and 255, which only stay right
    // when the adjustment leaves them where they are.
    if (alpha[0] <= alpha[1] && (AdjustChannel(0, adjust.scale[0], adjust.offset[0]) != 0 ||
                                 AdjustChannel(255, adjust.scale[0], adjust.offset[0]) != 255))
        return false;
    alpha[0] = uint8_t(a0);
    alpha[1] = uint8_t(a1);
    return true;
}

// Block by block for DXT1 (CAdjDxt1) and DXT3/DXT5 (CAdjDxtOther).
class CAdjDxtBlocks : public CAdjInterface {
public:
    explicit CAdjDxtBlocks(int format) : m_format(format), m_recompress(format) {}
    void Adjust(ImgLevelRef level, uint32_t width, uint32_t height, const GrColourAdjust& adjust) const override
    {
        const uint32_t blockBytes = GrBytesPerBlock(m_format);
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            uint8_t* block = level.pixels + by * level.pitch;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, block += blockBytes)
                if (!AdjustBlock(block, adjust))
                    m_recompress.Adjust({block, blockBytes}, 4, 4,
                                        m_format == GR_FMT_DXT1 ? ColourOnly(adjust) : adjust);
        }
    }

private:
    bool AdjustBlock(uint8_t* block, const GrColourAdjust& adjust) const
    {
        if (m_format == GR_FMT_DXT1)
            return AdjustColourEndPoints(block, true, adjust);
        uint8_t copy[16];
        std::copy(block, block + 16, copy);
        if (m_format == GR_FMT_DXT3) {
            for (int i = 0; i < 8; ++i)
                copy[i] = uint8_t(AdjustNibble(copy[i] & 15, adjust) | AdjustNibble(copy[i] >> 4, adjust) << 4);
        } else if (!AdjustAlphaEndPoints(copy, adjust)) {
            return false;
        }
        if (!AdjustColourEndPoints(copy + 8, false, adjust))
            return false;
        std::copy(copy, copy + 16, block);
        return true;
    }

    int m_format;
    CAdjDxtRecomp m_recompress;
};

class CAdjDxt1 final : public CAdjDxtBlocks {
public:
    CAdjDxt1() : CAdjDxtBlocks(GR_FMT_DXT1) {}
};
class CAdjDxtOther final : public CAdjDxtBlocks {
public:
    explicit CAdjDxtOther(int format) : CAdjDxtBlocks(format) {}
};

} // namespace

void ImgRegisterAdjusters(ImgConverterRegistry& registry)
{
    ImgPixel::ForEachDirectFormat([&]<int F>() {
        static const CAdjLinear<F> converter;
        registry.adjust.Add(CAdjHashKey{F}, &converter);
    });
    static const CAdjDxt1 dxt1;
    static const CAdjDxtOther dxt3(GR_FMT_DXT3), dxt5(GR_FMT_DXT5);
    static const CAdjDxtRecomp dxta(GR_FMT_DXTA), dxtl(GR_FMT_DXTL), dxtn(GR_FMT_DXTN);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXT1}, &dxt1);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXT3}, &dxt3);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXT5}, &dxt5);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXTA}, &dxta);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXTL}, &dxtl);
    registry.adjust.Add(CAdjHashKey{GR_FMT_DXTN}, &dxtn);
}

void ImgAdjustPalette(std::array<uint32_t, 256>& palette, const GrColourAdjust& adjust)
{
    for (uint32_t& entry : palette)
        entry = AdjustArgb(entry, adjust);
}
