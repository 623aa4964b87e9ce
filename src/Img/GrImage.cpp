// Conversion entry points: GrImageBlt with its two-step fallback through
// "ARGB 8888", palette expansion, flipping, mipmap generation and alpha
// unpacking over every level and face of an image.
#include "Img/GrImage.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Img/ImgConverters.h"
#include "Log/Log.h"

namespace {

// Logs an information message unless the same one came from the same place
// less than 10 seconds ago.
void LogInfoRateLimited(const char* place, const std::string& message)
{
    using Clock = std::chrono::steady_clock;
    // Both statics are shared by every caller, so the mutex guards the whole map, and the map
    // keeps one entry per distinct place and message pair.
    static std::mutex mutex;
    static std::map<std::string, Clock::time_point> lastLogged;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The newline separates place from message, so the same message from two operations is
        // limited on its own for each.
        const std::string key = std::string(place) + '\n' + message;
        const auto found = lastLogged.find(key);
        // The stored time moves only when a message is printed. Calls at 0, 3, 9 and 11 seconds
        // print at 0 and at 11, because 11 - 0 is not below 10.
        if (found != lastLogged.end() && now - found->second < std::chrono::seconds(10))
            return;
        lastLogged[key] = now;
    }
    // Printing happens after the lock is released, so a slow log call never blocks other threads
    // checking the map.
    LogPrint(LOG_INFO, "%s", message.c_str());
}

bool SameLayout(const CImgMem& a, const CImgMem& b)
{
    // Level counts are not compared here; each caller limits the loop to the smaller count
    // instead.
    return !a.IsEmpty() && !b.IsEmpty() && a.Width() == b.Width() && a.Height() == b.Height() &&
           a.Faces() == b.Faces();
}

const uint32_t* PaletteOf(const CImgMem& image)
{
    // A null palette tells a converter the source has none.
    return image.HasPalette() ? image.Palette().data() : nullptr;
}

// Converts every level and face with the converters found for the pair.
bool BltLevels(CImgMem& dst, const CImgMem& src, const char* operation)
{
    // A mismatch fails before any lookup, so nothing is logged for it.
    if (!SameLayout(dst, src))
        return false;
    const TImgConverterTable<CBltInterface>& table = ImgConverters().blit;
    const CBltInterface* direct = table.Find(CBltHashKey{dst.Format(), src.Format(), 0});
    const CBltInterface* toArgb = nullptr;
    const CBltInterface* fromArgb = nullptr;
    // With no direct converter, both halves of the ARGB 8888 route must exist before any pixel is
    // written.
    if (!direct) {
        toArgb = table.Find(CBltHashKey{GR_FMT_ARGB8888, src.Format(), 0});
        fromArgb = table.Find(CBltHashKey{dst.Format(), GR_FMT_ARGB8888, 0});
        if (!toArgb || !fromArgb) {
            // This error is logged on every failing call; only the fallback notice below is
            // rate-limited.
            LogPrint(LOG_ERROR, "%s: No blitter for conversion from %s to %s", operation, GrFormatName(src.Format()),
                     GrFormatName(dst.Format()));
            return false;
        }
        LogInfoRateLimited(operation, LogFormat("%s: No direct blitter for conversion from %s to %s%s%s%s", operation,
                                                GrFormatName(src.Format()), GrFormatName(dst.Format()), "", "", ""));
    }
    // The palette is copied before the pixels, and only when both images carry one.
    if (dst.HasPalette() && src.HasPalette())
        dst.Palette() = src.Palette();
    // With 3 destination levels and 5 source levels, only levels 0 to 2 are converted.
    const uint32_t levels = std::min(dst.Levels(), src.Levels());
    std::vector<uint8_t> argb;
    for (uint32_t face = 0; face < src.Faces(); ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t width = src.LevelWidth(level), height = src.LevelHeight(level);
            const ImgLevelRef out{dst.Pixels(level, face), dst.Pitch(level)};
            const ImgConstLevelRef in{src.Pixels(level, face), src.Pitch(level)};
            if (direct) {
                direct->Blt(out, in, width, height, PaletteOf(src));
                continue;
            }
            // The scratch buffer is tightly packed at width * 4 bytes a row and is refilled for
            // every level. A 64 x 32 level takes 8192 bytes.
            argb.assign(size_t(width) * height * 4, 0);
            toArgb->Blt({argb.data(), size_t(width) * 4}, in, width, height, PaletteOf(src));
            // The second step passes no palette because the intermediate pixels are already ARGB
            // 8888.
            fromArgb->Blt(out, {argb.data(), size_t(width) * 4}, width, height, nullptr);
        }
    }
    return true;
}

} // namespace

bool GrImageBlt(CImgMem& dst, const CImgMem& src)
{
    return BltLevels(dst, src, "GrImageBlt()");
}

bool GrImageBltVariant(CImgMem& dst, const CImgMem& src, GrBltVariant variant)
{
    // The lookup is keyed by destination format, an ARGB 8888 source and the variant, and it runs
    // before the layout check.
    const CBltInterface* blit = ImgConverters().blit.Find(CBltHashKey{dst.Format(), GR_FMT_ARGB8888, variant});
    if (!blit || !SameLayout(dst, src))
        return false;
    CImgMem converted;
    // A non-ARGB source is first converted whole into a temporary; an ARGB 8888 source is used as
    // it stands.
    if (src.Format() != GR_FMT_ARGB8888 && !GrImageConvertTo(converted, src, GR_FMT_ARGB8888))
        return false;
    const CImgMem& argb = src.Format() == GR_FMT_ARGB8888 ? src : converted;
    const uint32_t levels = std::min(dst.Levels(), argb.Levels());
    for (uint32_t face = 0; face < argb.Faces(); ++face)
        for (uint32_t level = 0; level < levels; ++level)
            blit->Blt({dst.Pixels(level, face), dst.Pitch(level)}, {argb.Pixels(level, face), argb.Pitch(level)},
                      argb.LevelWidth(level), argb.LevelHeight(level), nullptr);
    return true;
}

bool GrImageConvertTo(CImgMem& dst, const CImgMem& src, int format)
{
    // An empty source, or a destination that cannot be created, fails before any conversion.
    if (src.IsEmpty() || !dst.Create(format, src.Width(), src.Height(), src.Levels(), false, src.Faces()))
        return false;
    // The operation label passed here is the one that appears in this conversion's log messages.
    if (BltLevels(dst, src, "GrImageBlt()"))
        return true;
    // On failure the half-built destination is cleared rather than left partly converted.
    dst.Clear();
    return false;
}

bool GrDepalettize(CImgMem& image)
{
    // Images that are not "P 8" are reported as successful only when they hold pixels.
    if (image.Format() != GR_FMT_P8)
        return !image.IsEmpty();
    bool translucent = false;
    // Every entry is scanned for alpha in the top byte. One entry such as 0x80FF0000 (alpha 128)
    // is enough to make the target "ARGB 8888".
    for (uint32_t entry : image.Palette())
        translucent |= (entry >> 24) < 255;
    CImgMem expanded;
    if (!expanded.Create(translucent ? GR_FMT_ARGB8888 : GR_FMT_RGB888, image.Width(), image.Height(),
                         image.Levels(), false, image.Faces()) ||
        !BltLevels(expanded, image, "Depalettize()"))
        return false;
    // The image is replaced only after a full successful expansion; on failure it stays "P 8".
    image = std::move(expanded);
    return true;
}

bool GrImageAdjust(CImgMem& image, const GrColourAdjust& adjust)
{
    if (image.Format() == GR_FMT_P8) {
        ImgAdjustPalette(image.Palette(), adjust);
        // For "P 8" only the palette changes, and the result reports whether a palette exists.
        return image.HasPalette();
    }
    const CAdjInterface* adjuster = ImgConverters().adjust.Find(CAdjHashKey{image.Format()});
    if (!adjuster)
        return false;
    // Unlike the blit paths, every level is adjusted, not a shared minimum.
    for (uint32_t face = 0; face < image.Faces(); ++face)
        for (uint32_t level = 0; level < image.Levels(); ++level)
            adjuster->Adjust({image.Pixels(level, face), image.Pitch(level)}, image.LevelWidth(level),
                             image.LevelHeight(level), adjust);
    return true;
}

bool GrImageFlip(CImgMem& image, GrFlipMode mode)
{
    const CFlipInterface* flip = ImgConverters().flip.Find(CFlipHashKey{image.Format(), mode});
    if (!flip)
        return false;
    for (uint32_t face = 0; face < image.Faces(); ++face)
        for (uint32_t level = 0; level < image.Levels(); ++level)
            flip->Flip({image.Pixels(level, face), image.Pitch(level)}, image.LevelWidth(level),
                       image.LevelHeight(level));
    return true;
}

bool GrImageBuildMips(CImgMem& image)
{
    const CShrinkInterface* shrink = ImgConverters().shrink.Find(CShrinkHashKey{image.Format()});
    if (!shrink)
        return false;
    // Levels are filled in rising order because each level is built from the one just below it,
    // using that lower level's size.
    for (uint32_t face = 0; face < image.Faces(); ++face)
        for (uint32_t level = 1; level < image.Levels(); ++level)
            shrink->Shrink({image.Pixels(level, face), image.Pitch(level)},
                           {image.Pixels(level - 1, face), image.Pitch(level - 1)}, image.LevelWidth(level - 1),
                           image.LevelHeight(level - 1));
    return true;
}

bool GrImageUnpackAlpha(CImgMem& dst, const CImgMem& src)
{
    if (!SameLayout(dst, src))
        return false;
    const auto& table = ImgConverters().unpackAlpha;
    const CUnpackAlphaInterface* unpack = table.Find(CUnpackAlphaHashKey{dst.Format(), src.Format()});
    if (!unpack) {
        // Through "ARGB 8888" for sources without their own unpacker.
        CImgMem argb;
        // The ARGB 8888 unpacker is checked before converting, so the recursive call finds a
        // direct unpacker and recurses no further.
        return table.Find(CUnpackAlphaHashKey{dst.Format(), GR_FMT_ARGB8888}) &&
               GrImageConvertTo(argb, src, GR_FMT_ARGB8888) && GrImageUnpackAlpha(dst, argb);
    }
    // Only the levels both images have are unpacked.
    const uint32_t levels = std::min(dst.Levels(), src.Levels());
    for (uint32_t face = 0; face < src.Faces(); ++face)
        for (uint32_t level = 0; level < levels; ++level)
            unpack->Unpack({dst.Pixels(level, face), dst.Pitch(level)}, {src.Pixels(level, face), src.Pitch(level)},
                           src.LevelWidth(level), src.LevelHeight(level));
    return true;
}
