// Blit converters of the DXT family: decoders to ARGB 8888, encoders from it,
// and block-by-block transcoders between DXT formats that copy whatever block
// part the destination can use as it stands.
#include <algorithm>
#include <cstring>

#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

// Decodes any DXT format into ARGB 8888.
class CBltFromDxt : public CBltInterface {
public:
    explicit CBltFromDxt(int format) : m_format(format) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        ImgDxt::DecodeLevel(m_format, src.pixels, src.pitch, width, height, dst.pixels, dst.pitch);
    }

private:
    int m_format;
};

class CBltFromDxt1 final : public CBltFromDxt {
public:
    CBltFromDxt1() : CBltFromDxt(GR_FMT_DXT1) {}
};
class CBltFromDxt3 final : public CBltFromDxt {
public:
    CBltFromDxt3() : CBltFromDxt(GR_FMT_DXT3) {}
};
// DXT5 and the two formats stored in DXT5 blocks ("DXTL", "DXTN").
class CBltFromDxt45 final : public CBltFromDxt {
public:
    explicit CBltFromDxt45(int format) : CBltFromDxt(format) {}
};
class CBltFromDxta final : public CBltFromDxt {
public:
    CBltFromDxta() : CBltFromDxt(GR_FMT_DXTA) {}
};

// Encodes ARGB 8888 into a DXT format.
class CBltToDxt : public CBltInterface {
public:
    explicit CBltToDxt(int format) : m_format(format) {}
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        ImgDxt::EncodeLevel(m_format, src.pixels, src.pitch, width, height, dst.pixels, dst.pitch);
    }

private:
    int m_format;
};

class CBltToDxt1 final : public CBltToDxt {
public:
    CBltToDxt1() : CBltToDxt(GR_FMT_DXT1) {}
};

// Offset of the colour block inside a block of the format; -1 when none.
int ColourOffset(int format)
{
    return format == GR_FMT_DXT1 ? 0 : format == GR_FMT_DXTA ? -1 : 8;
}

uint32_t BlockBytes(int format)
{
    return format == GR_FMT_DXT1 || format == GR_FMT_DXTA ? 8 : 16;
}

// Transcodes block by block between two DXT formats. The colour block is
// copied when the destination decodes it the same way (a DXT1 three-colour
// block is re-encoded for DXT3/DXT5, whose colour blocks always have four
// colours); a DXT5 alpha block is copied between DXT5 and DXTA; everything
// else is encoded from the decoded block.
template <int Dst, int Src>
class CBltDxtTranscode final : public CBltInterface {
public:
    void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height, const uint32_t*) const override
    {
        for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
            const uint8_t* s = src.pixels + by * src.pitch;
            uint8_t* d = dst.pixels + by * dst.pitch;
            for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx, s += BlockBytes(Src), d += BlockBytes(Dst))
                TranscodeBlock(s, d);
        }
    }

private:
    static void TranscodeBlock(const uint8_t* s, uint8_t* d)
    {
        uint32_t pixels[16];
        ImgDxt::DecodeLevel(Src, s, BlockBytes(Src), 4, 4, reinterpret_cast<uint8_t*>(pixels), 16);
        uint8_t encoded[16];
        ImgDxt::EncodeLevel(Dst, reinterpret_cast<const uint8_t*>(pixels), 16, 4, 4, encoded, 16);
        std::memcpy(d, encoded, BlockBytes(Dst));
        constexpr bool alphaBlocks = (Src == GR_FMT_DXT5 || Src == GR_FMT_DXTA) &&
                                     (Dst == GR_FMT_DXT5 || Dst == GR_FMT_DXTA);
        if (alphaBlocks)
            std::memcpy(d, s, 8);
        if (ColourOffset(Src) >= 0 && ColourOffset(Dst) >= 0 && ColourReusable(s + ColourOffset(Src), pixels))
            std::memcpy(d + ColourOffset(Dst), s + ColourOffset(Src), 8);
    }

    // A source colour block decodes the same in the destination when the
    // four-colour rules apply on both sides (colour0 > colour1) and, for a
    // DXT1 destination, no pixel has to become transparent.
    static bool ColourReusable(const uint8_t* colour, const uint32_t pixels[16])
    {
        if (ImgPixel::Load16(colour) <= ImgPixel::Load16(colour + 2))
            return false;
        if (Dst != GR_FMT_DXT1)
            return true;
        return std::all_of(pixels, pixels + 16, [](uint32_t c) { return ImgPixel::A(c) >= 128; });
    }
};

using CBltDxt1To3 = CBltDxtTranscode<GR_FMT_DXT3, GR_FMT_DXT1>;
using CBltDxt1To5 = CBltDxtTranscode<GR_FMT_DXT5, GR_FMT_DXT1>;
using CBltDxt3To1 = CBltDxtTranscode<GR_FMT_DXT1, GR_FMT_DXT3>;
using CBltDxt5To1 = CBltDxtTranscode<GR_FMT_DXT1, GR_FMT_DXT5>;
using CBltDxt5To3 = CBltDxtTranscode<GR_FMT_DXT3, GR_FMT_DXT5>;
using CBltDxtLTo1 = CBltDxtTranscode<GR_FMT_DXT1, GR_FMT_DXTL>;
using CBltDxtaTo3 = CBltDxtTranscode<GR_FMT_DXT3, GR_FMT_DXTA>;
using CBltDxtaTo5 = CBltDxtTranscode<GR_FMT_DXT5, GR_FMT_DXTA>;

template <class Converter>
void AddTranscoder(ImgConverterRegistry& registry, int dst, int src)
{
    static const Converter converter;
    registry.blit.Add(CBltHashKey{dst, src, 0}, &converter);
}

} // namespace

void ImgRegisterDxtBlits(ImgConverterRegistry& registry)
{
    static const CBltFromDxt1 fromDxt1;
    static const CBltFromDxt3 fromDxt3;
    static const CBltFromDxt45 fromDxt5(GR_FMT_DXT5), fromDxtl(GR_FMT_DXTL), fromDxtn(GR_FMT_DXTN);
    static const CBltFromDxta fromDxta;
    static const CBltToDxt1 toDxt1;
    static const CBltToDxt toDxt3(GR_FMT_DXT3), toDxt5(GR_FMT_DXT5), toDxta(GR_FMT_DXTA), toDxtl(GR_FMT_DXTL),
        toDxtn(GR_FMT_DXTN);
    const CBltInterface* decoders[] = {&fromDxt1, &fromDxt3, &fromDxt5, &fromDxta, &fromDxtl, &fromDxtn};
    const CBltInterface* encoders[] = {&toDxt1, &toDxt3, &toDxt5, &toDxta, &toDxtl, &toDxtn};
    for (int i = 0; i < 6; ++i) {
        registry.blit.Add(CBltHashKey{GR_FMT_ARGB8888, GR_FMT_DXT1 + i, 0}, decoders[i]);
        registry.blit.Add(CBltHashKey{GR_FMT_DXT1 + i, GR_FMT_ARGB8888, 0}, encoders[i]);
    }
    AddTranscoder<CBltDxt1To3>(registry, GR_FMT_DXT3, GR_FMT_DXT1);
    AddTranscoder<CBltDxt1To5>(registry, GR_FMT_DXT5, GR_FMT_DXT1);
    AddTranscoder<CBltDxt3To1>(registry, GR_FMT_DXT1, GR_FMT_DXT3);
    AddTranscoder<CBltDxt5To1>(registry, GR_FMT_DXT1, GR_FMT_DXT5);
    AddTranscoder<CBltDxt5To3>(registry, GR_FMT_DXT3, GR_FMT_DXT5);
    AddTranscoder<CBltDxtLTo1>(registry, GR_FMT_DXT1, GR_FMT_DXTL);
    AddTranscoder<CBltDxtaTo3>(registry, GR_FMT_DXT3, GR_FMT_DXTA);
    AddTranscoder<CBltDxtaTo5>(registry, GR_FMT_DXT5, GR_FMT_DXTA);
}
