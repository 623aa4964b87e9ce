// Blit converters between linear formats: copies, per-pixel repacking through
// ARGB 8888 (instantiated per format pair), XRGB/ARGB, palette expansion and
// the signed "VU 88" format. Their registration lists the direct pairs.
#include <cstring>

#include "Img/ImgConverters.h"
#include "Img/ImgPixel.h"

namespace {

// Same format: row copies.
class CBltNonConverting final : public CBltInterface {
public:
    explicit CBltNonConverting(int format) : m_format(format) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        const size_t bytes = GrRowPitch(m_format, width);
        const uint32_t rows = GrRowCount(m_format, height);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(dst.pixels + y * dst.pitch, src.pixels + y * src.pitch, bytes);
    }

private:
    int m_format;
};

// Repacks every pixel of Src into Dst through an ARGB 8888 word.
template <int Dst, int Src>
class CBltLinear : public CBltInterface {
public:
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height,
             const uint32_t* palette) const override
    {
        constexpr uint32_t dstBytes = ImgPixel::BytesOf(Dst), srcBytes = ImgPixel::BytesOf(Src);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* d = dst.pixels + y * dst.pitch;
            const uint8_t* s = src.pixels + y * src.pitch;
            for (uint32_t x = 0; x < width; ++x, d += dstBytes, s += srcBytes)
                ImgPixel::Pack<Dst>(d, ImgPixel::Unpack<Src>(s, palette));
        }
    }

};

// XRGB 8888 and ARGB 8888 differ only in the meaning of the top byte.
class CBltXrgbArgb final : public CBltInterface {
public:
    explicit CBltXrgbArgb(bool toArgb) : m_toArgb(toArgb) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* d = dst.pixels + y * dst.pitch;
            const uint8_t* s = src.pixels + y * src.pitch;
            std::memcpy(d, s, size_t(width) * 4);
            if (m_toArgb)
                for (uint32_t x = 0; x < width; ++x)
                    d[4 * x + 3] = 255;
        }
    }

private:
    bool m_toArgb;
};

// Palette expansion of "P 8" into ARGB 8888 or RGB 888.
template <int Dst>
class CBltFromPal final : public CBltLinear<Dst, GR_FMT_P8> {};

class CBltToVU88 final : public CBltLinear<GR_FMT_VU88, GR_FMT_ARGB8888> {};
class CBltFromVU88 final : public CBltLinear<GR_FMT_ARGB8888, GR_FMT_VU88> {};

template <int Dst, int Src>
void AddLinear(ImgConverterRegistry& registry)
{
    static const CBltLinear<Dst, Src> converter;
    registry.blit.Add(CBltHashKey{Dst, Src, 0}, &converter);
}

// Both directions between ARGB 8888 and F.
template <int F>
void AddWithArgb(ImgConverterRegistry& registry)
{
    AddLinear<GR_FMT_ARGB8888, F>(registry);
    AddLinear<F, GR_FMT_ARGB8888>(registry);
}

// Both directions between every two formats of the list.
template <int First, int... Rest>
void AddAllPairs(ImgConverterRegistry& registry)
{
    if constexpr (sizeof...(Rest) > 0) {
        (AddLinear<First, Rest>(registry), ...);
        (AddLinear<Rest, First>(registry), ...);
        AddAllPairs<Rest...>(registry);
    }
}

} // namespace

void ImgRegisterLinearBlits(ImgConverterRegistry& registry)
{
    static const CBltNonConverting copies[kGrFormatCount] = {
        CBltNonConverting(0),  CBltNonConverting(1),  CBltNonConverting(2),  CBltNonConverting(3),
        CBltNonConverting(4),  CBltNonConverting(5),  CBltNonConverting(6),  CBltNonConverting(7),
        CBltNonConverting(8),  CBltNonConverting(9),  CBltNonConverting(10), CBltNonConverting(11),
        CBltNonConverting(12), CBltNonConverting(13), CBltNonConverting(14), CBltNonConverting(15),
        CBltNonConverting(16), CBltNonConverting(17), CBltNonConverting(18), CBltNonConverting(19),
        CBltNonConverting(20), CBltNonConverting(21)};
    for (int format = 0; format < kGrFormatCount; ++format)
        registry.blit.Add(CBltHashKey{format, format, 0}, &copies[format]);

    static const CBltXrgbArgb xrgbToArgb(true), argbToXrgb(false);
    registry.blit.Add(CBltHashKey{GR_FMT_ARGB8888, GR_FMT_XRGB8888, 0}, &xrgbToArgb);
    registry.blit.Add(CBltHashKey{GR_FMT_XRGB8888, GR_FMT_ARGB8888, 0}, &argbToXrgb);

    static const CBltFromPal<GR_FMT_ARGB8888> palToArgb;
    static const CBltFromPal<GR_FMT_RGB888> palToRgb;
    registry.blit.Add(CBltHashKey{GR_FMT_ARGB8888, GR_FMT_P8, 0}, &palToArgb);
    registry.blit.Add(CBltHashKey{GR_FMT_RGB888, GR_FMT_P8, 0}, &palToRgb);

    static const CBltToVU88 toVu;
    static const CBltFromVU88 fromVu;
    registry.blit.Add(CBltHashKey{GR_FMT_VU88, GR_FMT_ARGB8888, 0}, &toVu);
    registry.blit.Add(CBltHashKey{GR_FMT_ARGB8888, GR_FMT_VU88, 0}, &fromVu);

    // Every other format to and from ARGB 8888.
    ImgPixel::ForEachDirectFormat([&]<int F>() {
        if constexpr (F != GR_FMT_ARGB8888 && F != GR_FMT_XRGB8888 && F != GR_FMT_VU88)
            AddWithArgb<F>(registry);
    });
    // Common colour pairs and the luminance and alpha family among themselves.
    AddAllPairs<GR_FMT_XRGB8888, GR_FMT_RGB888, GR_FMT_RGB565, GR_FMT_RGB555, GR_FMT_ARGB4444, GR_FMT_ARGB1555>(
        registry);
    AddAllPairs<GR_FMT_L8, GR_FMT_A8, GR_FMT_AL88, GR_FMT_AL44, GR_FMT_AL8>(registry);
}
