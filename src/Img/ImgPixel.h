// Internal to the image library: reading and writing one pixel of each linear
// format as an "ARGB 8888" word, the building block of the linear converters,
// the shrinkers and the writers.
//
// Widening an n-bit channel x to 8 bits gives x * 255 / (2^n - 1) rounded to
// the nearest integer; narrowing v gives v * (2^n - 1) / 255 rounded. Missing
// channels read as in a texture sampler: colour 0 and alpha 255 for alpha-less
// formats, colour 0 for "A 8", green and blue 255 for "R 32F".
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "Img/PixelFormat.h"

namespace ImgPixel {

// Bytes per pixel of a linear format, usable in constant expressions.
constexpr uint32_t BytesOf(int format)
{
    switch (format) {
    case GR_FMT_ARGB8888: case GR_FMT_XRGB8888: case GR_FMT_ARGB1010102: case GR_FMT_R32F:
        return 4;
    case GR_FMT_RGB888:
        return 3;
    case GR_FMT_ARGB4444: case GR_FMT_ARGB1555: case GR_FMT_RGB565: case GR_FMT_RGB555: case GR_FMT_AL88:
    case GR_FMT_VU88:
        return 2;
    default:
        return 1;
    }
}

inline uint32_t Widen(uint32_t x, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (x * 255 + max / 2) / max;
}
inline uint32_t Narrow(uint32_t v, uint32_t bits)
{
    const uint32_t max = (1u << bits) - 1;
    return (v * max + 127) / 255;
}
inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}
inline uint32_t A(uint32_t c) { return c >> 24; }
inline uint32_t R(uint32_t c) { return c >> 16 & 0xFF; }
inline uint32_t G(uint32_t c) { return c >> 8 & 0xFF; }
inline uint32_t B(uint32_t c) { return c & 0xFF; }
// Luminance of a colour with the usual 0.299 / 0.587 / 0.114 weights.
inline uint32_t Luminance(uint32_t c) { return (R(c) * 77 + G(c) * 150 + B(c) * 29 + 128) >> 8; }

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Store32(uint8_t* p, uint32_t v)
{
    Store16(p, v);
    Store16(p + 2, v >> 16);
}

// One pixel of linear format F as ARGB 8888 ("P 8" through the palette).
template <int F>
inline uint32_t Unpack(const uint8_t* p, const uint32_t* palette)
{
    if constexpr (F == GR_FMT_ARGB8888) {
        return Load32(p);
    } else if constexpr (F == GR_FMT_XRGB8888) {
        return Load32(p) | 0xFF000000u;
    } else if constexpr (F == GR_FMT_ARGB4444) {
        const uint32_t v = Load16(p);
        return Argb((v >> 12) * 17, (v >> 8 & 15) * 17, (v >> 4 & 15) * 17, (v & 15) * 17);
    } else if constexpr (F == GR_FMT_ARGB1555) {
        const uint32_t v = Load16(p);
        return Argb(v & 0x8000 ? 255 : 0, Widen(v >> 10 & 31, 5), Widen(v >> 5 & 31, 5), Widen(v & 31, 5));
    } else if constexpr (F == GR_FMT_ARGB1010102) {
        const uint32_t v = Load32(p);
        return Argb((v >> 30) * 85, Widen(v >> 20 & 1023, 10), Widen(v >> 10 & 1023, 10), Widen(v & 1023, 10));
    } else if constexpr (F == GR_FMT_RGB888) {
        return Argb(255, p[2], p[1], p[0]);
    } else if constexpr (F == GR_FMT_RGB565) {
        const uint32_t v = Load16(p);
        return Argb(255, Widen(v >> 11, 5), Widen(v >> 5 & 63, 6), Widen(v & 31, 5));
    } else if constexpr (F == GR_FMT_RGB555) {
        const uint32_t v = Load16(p);
        return Argb(255, Widen(v >> 10 & 31, 5), Widen(v >> 5 & 31, 5), Widen(v & 31, 5));
    } else if constexpr (F == GR_FMT_R32F) {
        float f;
        std::memcpy(&f, p, 4);
        const float clamped = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;  // NaN gives 0
        return Argb(255, uint32_t(clamped * 255.0f + 0.5f), 255, 255);
    } else if constexpr (F == GR_FMT_AL88) {
        return Argb(p[1], p[0], p[0], p[0]);
    } else if constexpr (F == GR_FMT_AL44) {
        const uint32_t l = (p[0] & 15) * 17;
        return Argb((p[0] >> 4) * 17, l, l, l);
    } else if constexpr (F == GR_FMT_AL8) {
        return Argb(p[0], p[0], p[0], p[0]);
    } else if constexpr (F == GR_FMT_L8) {
        return Argb(255, p[0], p[0], p[0]);
    } else if constexpr (F == GR_FMT_A8) {
        return Argb(p[0], 0, 0, 0);
    } else if constexpr (F == GR_FMT_P8) {
        return palette[p[0]];
    } else {
        static_assert(F == GR_FMT_VU88, "linear formats only");
        // Signed U and V become unsigned red and green around 128; blue and
        // alpha full, as a normal map reads.
        return Argb(255, uint8_t(p[0] + 128), uint8_t(p[1] + 128), 255);
    }
}

// Stores an ARGB 8888 colour as one pixel of linear format F (not "P 8").
template <int F>
inline void Pack(uint8_t* p, uint32_t c)
{
    if constexpr (F == GR_FMT_ARGB8888 || F == GR_FMT_XRGB8888) {
        Store32(p, c);
    } else if constexpr (F == GR_FMT_ARGB4444) {
        Store16(p, Narrow(A(c), 4) << 12 | Narrow(R(c), 4) << 8 | Narrow(G(c), 4) << 4 | Narrow(B(c), 4));
    } else if constexpr (F == GR_FMT_ARGB1555) {
        Store16(p, (A(c) >= 128 ? 0x8000 : 0) | Narrow(R(c), 5) << 10 | Narrow(G(c), 5) << 5 | Narrow(B(c), 5));
    } else if constexpr (F == GR_FMT_ARGB1010102) {
        Store32(p, Narrow(A(c), 2) << 30 | Narrow(R(c), 10) << 20 | Narrow(G(c), 10) << 10 | Narrow(B(c), 10));
    } else if constexpr (F == GR_FMT_RGB888) {
        p[0] = uint8_t(B(c));
        p[1] = uint8_t(G(c));
        p[2] = uint8_t(R(c));
    } else if constexpr (F == GR_FMT_RGB565) {
        Store16(p, Narrow(R(c), 5) << 11 | Narrow(G(c), 6) << 5 | Narrow(B(c), 5));
    } else if constexpr (F == GR_FMT_RGB555) {
        Store16(p, Narrow(R(c), 5) << 10 | Narrow(G(c), 5) << 5 | Narrow(B(c), 5));
    } else if constexpr (F == GR_FMT_R32F) {
        const float f = float(R(c)) / 255.0f;
        std::memcpy(p, &f, 4);
    } else if constexpr (F == GR_FMT_AL88) {
        p[0] = uint8_t(Luminance(c));
        p[1] = uint8_t(A(c));
    } else if constexpr (F == GR_FMT_AL44) {
        p[0] = uint8_t(Narrow(A(c), 4) << 4 | Narrow(Luminance(c), 4));
    } else if constexpr (F == GR_FMT_AL8 || F == GR_FMT_A8) {
        p[0] = uint8_t(A(c));  // "AL 8" keeps the alpha: its one byte is read as both
    } else if constexpr (F == GR_FMT_L8) {
        p[0] = uint8_t(Luminance(c));
    } else {
        static_assert(F == GR_FMT_VU88, "linear formats other than P 8 only");
        p[0] = uint8_t(int(R(c)) - 128);
        p[1] = uint8_t(int(G(c)) - 128);
    }
}

// Calls visit.template operator()<F>() for every linear format F but "P 8"
// (a converter family registers one instance per format this way).
template <class Visitor>
void ForEachDirectFormat(Visitor&& visit)
{
    auto one = [&]<int F>() {
        if constexpr (F != GR_FMT_P8)
            visit.template operator()<F>();
    };
    [&]<int... F>(std::integer_sequence<int, F...>) {
        (one.template operator()<F>(), ...);
    }(std::make_integer_sequence<int, GR_FMT_VU88 + 1>{});
}

} // namespace ImgPixel
