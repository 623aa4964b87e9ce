// Internal to the image library: the converter registry. Every converter is a
// static object registered once, at first use, under its key in the hash
// table of its family:
//   blit          CBltInterface          (destination, source, variant:
//                                         0 conversion, else a GrBltVariant)
//   adjust        CAdjInterface          (format)
//   flip          CFlipInterface         (format, flip mode)
//   shrink        CShrinkInterface       (format)
//   alpha unpack  CUnpackAlphaInterface  (destination, source)
// A level is handed over as rows of `pitch` bytes (block rows for block
// formats); width and height are in pixels.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "Img/PixelFormat.h"

struct ImgLevelRef {
    uint8_t* pixels;
    size_t pitch;
};
struct ImgConstLevelRef {
    const uint8_t* pixels;
    size_t pitch;
};

// --- Blit -------------------------------------------------------------------

struct CBltHashKey {
    int dst;
    int src;
    int variant;
    uint32_t Packed() const { return uint32_t(dst) << 16 | uint32_t(src) << 8 | uint32_t(variant); }
};

class CBltInterface {
public:
    virtual ~CBltInterface() = default;
    // Converts width x height pixels; palette is the source's 256 entries
    // (only read for "P 8").
    virtual void Blt(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height,
                     const uint32_t* palette) const = 0;
};

// --- Adjust -----------------------------------------------------------------

struct GrColourAdjust;

struct CAdjHashKey {
    int format;
    uint32_t Packed() const { return uint32_t(format); }
};

class CAdjInterface {
public:
    virtual ~CAdjInterface() = default;
    virtual void Adjust(ImgLevelRef level, uint32_t width, uint32_t height, const GrColourAdjust& adjust) const = 0;
};

// "P 8" images adjust their 256 palette entries instead of their pixels.
void ImgAdjustPalette(std::array<uint32_t, 256>& palette, const GrColourAdjust& adjust);

// --- Flip -------------------------------------------------------------------

struct CFlipHashKey {
    int format;
    int mode;  // GrFlipMode
    uint32_t Packed() const { return uint32_t(format) << 8 | uint32_t(mode); }
};

class CFlipInterface {
public:
    virtual ~CFlipInterface() = default;
    virtual void Flip(ImgLevelRef level, uint32_t width, uint32_t height) const = 0;
};

// --- Shrink -----------------------------------------------------------------

struct CShrinkHashKey {
    int format;
    uint32_t Packed() const { return uint32_t(format); }
};

class CShrinkInterface {
public:
    virtual ~CShrinkInterface() = default;
    // dst is the next level: max(1, width / 2) x max(1, height / 2).
    virtual void Shrink(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const = 0;
};

// --- Alpha unpacking --------------------------------------------------------

struct CUnpackAlphaHashKey {
    int dst;
    int src;
    uint32_t Packed() const { return uint32_t(dst) << 8 | uint32_t(src); }
};

class CUnpackAlphaInterface {
public:
    virtual ~CUnpackAlphaInterface() = default;
    virtual void Unpack(ImgLevelRef dst, ImgConstLevelRef src, uint32_t width, uint32_t height) const = 0;
};

// --- Registry ---------------------------------------------------------------

template <class Interface>
class TImgConverterTable {
public:
    template <class Key>
    void Add(const Key& key, const Interface* converter) { m_table[key.Packed()] = converter; }
    template <class Key>
    const Interface* Find(const Key& key) const
    {
        const auto found = m_table.find(key.Packed());
        return found == m_table.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<uint32_t, const Interface*> m_table;
};

struct ImgConverterRegistry {
    TImgConverterTable<CBltInterface> blit;
    TImgConverterTable<CAdjInterface> adjust;
    TImgConverterTable<CFlipInterface> flip;
    TImgConverterTable<CShrinkInterface> shrink;
    TImgConverterTable<CUnpackAlphaInterface> unpackAlpha;
};

// The process-wide registry, filled on first use (thread-safe).
const ImgConverterRegistry& ImgConverters();

// Registration functions of the converter files, called once by ImgConverters().
void ImgRegisterLinearBlits(ImgConverterRegistry& registry);
void ImgRegisterDxtBlits(ImgConverterRegistry& registry);
void ImgRegisterBlendBlits(ImgConverterRegistry& registry);
void ImgRegisterAdjusters(ImgConverterRegistry& registry);
void ImgRegisterFlips(ImgConverterRegistry& registry);
void ImgRegisterShrinks(ImgConverterRegistry& registry);
void ImgRegisterAlphaUnpackers(ImgConverterRegistry& registry);
