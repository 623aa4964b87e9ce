// Shrink converters (mipmap generation): each pixel of the next level is the
// rounded mean of a 2x2 box of the level above (a 1-pixel side keeps its
// pixel). Linear formats average their channels through ARGB 8888 ("R 32F"
// averages its floats); DXT formats are decoded, averaged and encoded again.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

// The source coordinates of the 2x2 box of destination pixel (x, y).
struct Box {
    uint32_t x0, x1, y0, y1;
};
// Clamps to the last column and row, so a 1-pixel side reads the same pixel twice: width 1 gives
// x0 = x1 = 0. The last column or row of an odd side is never read; width 5 gives 2 outputs from
// columns 0-3.
Box BoxOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return {std::min(2 * x, width - 1), std::min(2 * x + 1, width - 1), std::min(2 * y, height - 1),
            std::min(2 * y + 1, height - 1)};
}

// Averages each of the four bytes separately, rounding to nearest: bytes 1, 2, 2, 2 sum to 7 and
// give (7 + 2) / 4 = 2. Sums stay below 1023, so no byte carries into the next.
uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = (a >> shift & 255) + (b >> shift & 255) + (c >> shift & 255) + (d >> shift & 255);
        out |= (sum + 2) / 4 << shift;
    }
    return out;
}

template <int F>
class CShrinkLinear final : public CShrinkInterface {
public:
    void Shrink(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const override
    {
        constexpr uint32_t bytes = ImgPixel::BytesOf(F);
        // Halves each side but never goes below 1, so 5x1 becomes 2x1.
        const uint32_t outWidth = std::max(1u, width / 2), outHeight = std::max(1u, height / 2);
        for (uint32_t y = 0; y < outHeight; ++y) {
            for (uint32_t x = 0; x < outWidth; ++x) {
                const Box box = BoxOf(x, y, width, height);
                auto at = [&](uint32_t sx, uint32_t sy) { return src.pixels + sy * src.pitch + sx * bytes; };
                uint8_t* out = dst.pixels + y * dst.pitch + x * bytes;
                // R 32F averages as floats, with no rounding; memcpy reads and writes the floats
                // whatever their alignment.
                if constexpr (F == GR_FMT_R32F) {
                    float v[4];
                    std::memcpy(&v[0], at(box.x0, box.y0), 4);
                    std::memcpy(&v[1], at(box.x1, box.y0), 4);
                    std::memcpy(&v[2], at(box.x0, box.y1), 4);
                    std::memcpy(&v[3], at(box.x1, box.y1), 4);
                    const float mean = (v[0] + v[1] + v[2] + v[3]) * 0.25f;
                    std::memcpy(out, &mean, 4);
                } else {
                    // Every other format goes through ARGB 8888: each pixel is unpacked, the four
                    // are averaged byte by byte, and the mean is packed back.
                    ImgPixel::Pack<F>(out, Average4(ImgPixel::Unpack<F>(at(box.x0, box.y0), nullptr),
                                                    ImgPixel::Unpack<F>(at(box.x1, box.y0), nullptr),
                                                    ImgPixel::Unpack<F>(at(box.x0, box.y1), nullptr),
                                                    ImgPixel::Unpack<F>(at(box.x1, box.y1), nullptr)));
                }
            }
        }
    }
};

// DXT levels: decode, average as ARGB 8888, encode.
class CShrinkDxt : public CShrinkInterface {
public:
    explicit CShrinkDxt(int format) : m_format(format) {}
    // Decodes the whole source level into a width x height ARGB 8888 buffer, shrinks that with
    // m_argb, and encodes the result into dst. Both buffers are allocated again on every call.
    void Shrink(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const override
    {
        const uint32_t outWidth = std::max(1u, width / 2), outHeight = std::max(1u, height / 2);
        std::vector<uint8_t> big(size_t(width) * height * 4), small(size_t(outWidth) * outHeight * 4);
        ImgDxt::DecodeLevel(m_format, src.pixels, src.pitch, width, height, big.data(), size_t(width) * 4);
        m_argb.Shrink({small.data(), size_t(outWidth) * 4}, {big.data(), size_t(width) * 4}, width, height);
        ImgDxt::EncodeLevel(m_format, small.data(), size_t(outWidth) * 4, outWidth, outHeight, dst.pixels, dst.pitch);
    }

private:
    int m_format;
    // Holds no state, so one instance serves every call.
    CShrinkLinear<GR_FMT_ARGB8888> m_argb;
};

class CShrinkDxt1 final : public CShrinkDxt {
public:
    CShrinkDxt1() : CShrinkDxt(GR_FMT_DXT1) {}
};
class CShrinkDxt23 final : public CShrinkDxt {
public:
    CShrinkDxt23() : CShrinkDxt(GR_FMT_DXT3) {}
};
// DXT5 and the formats stored in DXT5 blocks.
class CShrinkDxt45 final : public CShrinkDxt {
public:
    // The format passed in selects which DXT5-block variant is decoded and encoded.
    explicit CShrinkDxt45(int format) : CShrinkDxt(format) {}
};
class CShrinkDxta final : public CShrinkDxt {
public:
    CShrinkDxta() : CShrinkDxt(GR_FMT_DXTA) {}
};

} // namespace

void ImgRegisterShrinks(ImgConverterRegistry& registry)
{
    // Each direct format gets its own static CShrinkLinear, one per instantiation of the lambda,
    // so the registered pointers stay valid for the program's lifetime.
    ImgPixel::ForEachDirectFormat([&]<int F>() {
        static const CShrinkLinear<F> converter;
        registry.shrink.Add(CShrinkHashKey{F}, &converter);
    });
    static const CShrinkDxt1 dxt1;
    static const CShrinkDxt23 dxt3;
    // DXT5, DXTL and DXTN share one class and differ only in the format they pass on.
    static const CShrinkDxt45 dxt5(GR_FMT_DXT5), dxtl(GR_FMT_DXTL), dxtn(GR_FMT_DXTN);
    static const CShrinkDxta dxta;
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXT1}, &dxt1);
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXT3}, &dxt3);
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXT5}, &dxt5);
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXTL}, &dxtl);
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXTN}, &dxtn);
    registry.shrink.Add(CShrinkHashKey{GR_FMT_DXTA}, &dxta);
}
