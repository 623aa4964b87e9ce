// Alpha unpacking converters: the source's alpha channel becomes a grey
// picture (every colour channel the alpha value, alpha opaque). DXT5 and DXTA
// sources decode only their alpha blocks.
#include <algorithm>

#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

// Builds an opaque grey whose three colour channels all equal a.
uint32_t Grey(uint32_t a) { return ImgPixel::Argb(255, a, a, a); }

template <int Dst, int Src>
class CUnpackAlphaLinear final : public CUnpackAlphaInterface {
public:
    // Row by row, each source pixel is unpacked to ARGB 8888, and only its alpha becomes the grey
    // value packed into dst.
    void Unpack(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const override
    {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* d = dst.pixels + y * dst.pitch;
            const uint8_t* s = src.pixels + y * src.pitch;
            for (uint32_t x = 0; x < width; ++x, d += ImgPixel::BytesOf(Dst), s += ImgPixel::BytesOf(Src))
                ImgPixel::Pack<Dst>(d, Grey(ImgPixel::A(ImgPixel::Unpack<Src>(s, nullptr))));
        }
    }
};

// DXT5-style alpha blocks at the start of every block of `blockBytes`.
template <int Dst>
class CUnpackAlphaDxt5 final : public CUnpackAlphaInterface {
public:
    explicit CUnpackAlphaDxt5(uint32_t blockBytes) : m_blockBytes(blockBytes) {}
    void Unpack(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const override
    {
        uint8_t alpha[16];
        // Each block row covers 4 pixel rows and lies src.pitch after the previous one; blocks
        // within a row are m_blockBytes apart.
        for (uint32_t by = 0; by < height; by += 4) {
            const uint8_t* block = src.pixels + (by / 4) * src.pitch;
            for (uint32_t bx = 0; bx < width; bx += 4, block += m_blockBytes) {
                ImgDxt::DecodeAlphaBlock(block, alpha);
                // Blocks on the right or bottom edge are clipped: a height of 6 leaves 2 rows for
                // the second block row.
                for (uint32_t y = 0; y < std::min(4u, height - by); ++y)
                    for (uint32_t x = 0; x < std::min(4u, width - bx); ++x)
                        ImgPixel::Pack<Dst>(dst.pixels + (by + y) * dst.pitch + (bx + x) * ImgPixel::BytesOf(Dst),
                                            Grey(alpha[4 * y + x]));
            }
        }
    }

private:
    uint32_t m_blockBytes;
};

template <int Dst, int Src>
void AddOne(ImgConverterRegistry& registry)
{
    // One static per <Dst, Src> pair, so the registered pointer stays valid.
    static const CUnpackAlphaLinear<Dst, Src> converter;
    registry.unpackAlpha.Add(CUnpackAlphaHashKey{Dst, Src}, &converter);
}

// Registers one linear converter per source format through a fold expression.
template <int Dst, int... Src>
void AddLinear(ImgConverterRegistry& registry)
{
    (AddOne<Dst, Src>(registry), ...);
}

template <int Dst>
void AddForDestination(ImgConverterRegistry& registry)
{
    AddLinear<Dst, GR_FMT_ARGB8888, GR_FMT_ARGB4444, GR_FMT_ARGB1555, GR_FMT_ARGB1010102, GR_FMT_AL88, GR_FMT_AL44,
              GR_FMT_AL8, GR_FMT_A8>(registry);
    // DXT5 blocks are 16 bytes and DXTA blocks 8, each starting with its alpha block.
    static const CUnpackAlphaDxt5<Dst> dxt5(16), dxta(8);
    registry.unpackAlpha.Add(CUnpackAlphaHashKey{Dst, GR_FMT_DXT5}, &dxt5);
    registry.unpackAlpha.Add(CUnpackAlphaHashKey{Dst, GR_FMT_DXTA}, &dxta);
}

} // namespace

// Every listed source can unpack into ARGB 8888, XRGB 8888, RGB 888 or L 8.
void ImgRegisterAlphaUnpackers(ImgConverterRegistry& registry)
{
    AddForDestination<GR_FMT_ARGB8888>(registry);
    AddForDestination<GR_FMT_XRGB8888>(registry);
    AddForDestination<GR_FMT_RGB888>(registry);
    AddForDestination<GR_FMT_L8>(registry);
}
