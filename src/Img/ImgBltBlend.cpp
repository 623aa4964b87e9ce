// Blit variants that combine the source with what the destination holds:
// blending by the source's alpha, copying where the source is opaque enough
// ("bool" blending), and replacing only the alpha while the destination's
// colour stays. Sources are "ARGB 8888"; destinations "ARGB 8888",
// "XRGB 8888" and the DXT formats, whose levels are decoded, combined and
// encoded again (DXT3/DXT5 alpha-only writes keep the colour blocks as
// they are).
#include <algorithm>
#include <deque>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

uint32_t Over(uint32_t dst, uint32_t src)
{
    const uint32_t a = ImgPixel::A(src), keep = 255 - a;
    auto mix = [&](uint32_t s, uint32_t d) { return (s * a + d * keep + 127) / 255; };
    return ImgPixel::Argb(a + (ImgPixel::A(dst) * keep + 127) / 255, mix(ImgPixel::R(src), ImgPixel::R(dst)),
                          mix(ImgPixel::G(src), ImgPixel::G(dst)), mix(ImgPixel::B(src), ImgPixel::B(dst)));
}

uint32_t Combine(int variant, uint32_t dst, uint32_t src)
{
    switch (variant) {
    case GR_BLT_BLEND:
        return Over(dst, src);
    case GR_BLT_BLEND_BOOL:
        return ImgPixel::A(src) >= 128 ? src : dst;
    default:  // GR_BLT_ALPHA_ONLY
        return (dst & 0x00FFFFFFu) | (src & 0xFF000000u);
    }
}

// Combines ARGB source pixels into ARGB words in place.
void CombineRows(int variant, bool opaque, ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* d = dst.pixels + y * dst.pitch;
        const uint8_t* s = src.pixels + y * src.pitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t out = Combine(variant, ImgPixel::Load32(d + 4 * x), ImgPixel::Load32(s + 4 * x));
            ImgPixel::Store32(d + 4 * x, opaque ? out | 0xFF000000u : out);
        }
    }
}

// "ARGB 8888" and "XRGB 8888" destinations (the latter stays opaque).
class CBltBlendLinear : public CBltInterface {
public:
    CBltBlendLinear(int variant, bool opaque) : m_variant(variant), m_opaque(opaque) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        CombineRows(m_variant, m_opaque, dst, src, width, height);
    }

private:
    int m_variant;
    bool m_opaque;
};

class CBltBlendFull final : public CBltBlendLinear {
public:
    explicit CBltBlendFull(bool opaque) : CBltBlendLinear(GR_BLT_BLEND, opaque) {}
};
class CBltBlendBool final : public CBltBlendLinear {
public:
    explicit CBltBlendBool(bool opaque) : CBltBlendLinear(GR_BLT_BLEND_BOOL, opaque) {}
};

// DXT destinations: decode, combine, encode.
class CBltBlendToDxt : public CBltInterface {
public:
    CBltBlendToDxt(int format, int variant) : m_format(format), m_variant(variant) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        std::vector<uint8_t> argb(size_t(width) * height * 4);
        const ImgLevelRef pixels{argb.data(), size_t(width) * 4};
        ImgDxt::DecodeLevel(m_format, dst.pixels, dst.pitch, width, height, pixels.pixels, pixels.pitch);
        CombineRows(m_variant, false, pixels, src, width, height);
        ImgDxt::EncodeLevel(m_format, pixels.pixels, pixels.pitch, width, height, dst.pixels, dst.pitch);
    }

private:
    int m_format;
    int m_variant;
};

// Alpha into DXT1: the colours stay, pixels below alpha 128 become transparent.
class CBltDxt1PreserveDestRgb final : public CBltBlendToDxt {
public:
    CBltDxt1PreserveDestRgb() : CBltBlendToDxt(GR_FMT_DXT1, GR_BLT_ALPHA_ONLY) {}
};

// Alpha into DXT3/DXT5: only the alpha half of every block is written.
class CBltDxt35PreserveDestRgb final : public CBltInterface {
public:
    explicit CBltDxt35PreserveDestRgb(int format) : m_format(format) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        uint8_t alpha[16];
        for (uint32_t by = 0; by < height; by += 4) {
            uint8_t* block = dst.pixels + (by / 4) * dst.pitch;
            for (uint32_t bx = 0; bx < width; bx += 4, block += 16) {
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint32_t x = std::min(bx + i % 4, width - 1), y = std::min(by + i / 4, height - 1);
                    alpha[i] = src.pixels[y * src.pitch + x * 4 + 3];
                }
                if (m_format == GR_FMT_DXT3)
                    ImgDxt::EncodeExplicitAlpha(alpha, block);
                else
                    ImgDxt::EncodeAlphaBlock(alpha, block);
            }
        }
    }

private:
    int m_format;
};

template <class Converter, class... Args>
void Add(ImgConverterRegistry& registry, int dst, int variant, Args... args)
{
    static std::deque<Converter> kept;  // stable addresses
    kept.emplace_back(args...);
    registry.blit.Add(CBltHashKey{dst, GR_FMT_ARGB8888, variant}, &kept.back());
}

} // namespace

void ImgRegisterBlendBlits(ImgConverterRegistry& registry)
{
    Add<CBltBlendFull>(registry, GR_FMT_ARGB8888, GR_BLT_BLEND, false);
    Add<CBltBlendFull>(registry, GR_FMT_XRGB8888, GR_BLT_BLEND, true);
    Add<CBltBlendBool>(registry, GR_FMT_ARGB8888, GR_BLT_BLEND_BOOL, false);
    Add<CBltBlendBool>(registry, GR_FMT_XRGB8888, GR_BLT_BLEND_BOOL, true);
    Add<CBltBlendLinear>(registry, GR_FMT_ARGB8888, GR_BLT_ALPHA_ONLY, GR_BLT_ALPHA_ONLY, false);
    for (int format : {GR_FMT_DXT1, GR_FMT_DXT3, GR_FMT_DXT5}) {
        Add<CBltBlendToDxt>(registry, format, GR_BLT_BLEND, format, GR_BLT_BLEND);
        Add<CBltBlendToDxt>(registry, format, GR_BLT_BLEND_BOOL, format, GR_BLT_BLEND_BOOL);
    }
    Add<CBltDxt1PreserveDestRgb>(registry, GR_FMT_DXT1, GR_BLT_ALPHA_ONLY);
    Add<CBltDxt35PreserveDestRgb>(registry, GR_FMT_DXT3, GR_BLT_ALPHA_ONLY, GR_FMT_DXT3);
    Add<CBltDxt35PreserveDestRgb>(registry, GR_FMT_DXT5, GR_BLT_ALPHA_ONLY, GR_FMT_DXT5);
}
