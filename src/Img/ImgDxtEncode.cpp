// DXT block encoding (method described in Img/ImgDxt.h) and whole levels of
// every DXT format from ARGB 8888.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"
#include "Img/PixelFormat.h"

namespace ImgDxt {

namespace {

struct Vec3 {
    float r, g, b;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Vec3 operator*(Vec3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float Dot(Vec3 a, Vec3 b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

Vec3 ToVec(uint32_t c) { return {float(ImgPixel::R(c)), float(ImgPixel::G(c)), float(ImgPixel::B(c))}; }

// Rounds each channel to the nearest step of its field and clamps it; red 200 gives 200 * 31 / 255
// + 0.5 = 24.8, truncated to 24.
uint32_t Quantise565(Vec3 c)
{
    auto channel = [](float v, float max) {
        return uint32_t(std::clamp(v * max / 255.0f + 0.5f, 0.0f, max));
    };
    return channel(c.r, 31) << 11 | channel(c.g, 63) << 5 | channel(c.b, 31);
}

// Uses the decoder's bit replication, so fit errors are measured against the colours a decoder
// will produce.
Vec3 Expand565(uint32_t c)
{
    const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
    return {float(r << 3 | r >> 2), float(g << 2 | g >> 4), float(b << 3 | b >> 2)};
}

// The colours of one block that take part in the fit (opaque ones for DXT1
// blocks with transparency).
struct ColourSet {
    Vec3 colours[16];
    // Lets StoreColourBlock map each of the 16 pixels back to the index chosen for its colour.
    int slot[16];  // index into colours, -1 for a transparent pixel
    int count = 0;
    bool transparent = false;
};

ColourSet CollectColours(const uint32_t pixels[16], bool dxt1)
{
    ColourSet set;
    for (int i = 0; i < 16; ++i) {
        // Only DXT1 treats alpha below 128 as transparent; such pixels leave the fit and force the
        // three-colour mode.
        if (dxt1 && ImgPixel::A(pixels[i]) < 128) {
            set.slot[i] = -1;
            set.transparent = true;
            continue;
        }
        set.slot[i] = set.count;
        set.colours[set.count++] = ToVec(pixels[i]);
    }
    return set;
}

Vec3 PrincipalAxis(const ColourSet& set, Vec3 mean)
{
    // Upper triangle of the symmetric covariance matrix: rr, rg, rb, gg, gb, bb.
    float cov[6] = {};
    for (int i = 0; i < set.count; ++i) {
        const Vec3 d = set.colours[i] - mean;
        cov[0] += d.r * d.r;
        cov[1] += d.r * d.g;
        cov[2] += d.r * d.b;
        cov[3] += d.g * d.g;
        cov[4] += d.g * d.b;
        cov[5] += d.b * d.b;
    }
    // Eight power-iteration steps from (1, 1, 1), each rescaled so the largest component has
    // magnitude 1; a zero product, as when all colours are equal, keeps the previous axis.
    Vec3 axis{1.0f, 1.0f, 1.0f};
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Vec3 next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                        cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                        cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float length = std::max({std::fabs(next.r), std::fabs(next.g), std::fabs(next.b)});
        if (length <= 0.0f)
            break;
        axis = next * (1.0f / length);
    }
    return axis;
}

// A candidate block: two 565 endpoints, the per-pixel indices and the error.
struct Candidate {
    uint32_t c0 = 0, c1 = 0;
    uint8_t index[16] = {};
    // Starts huge so that the first evaluated candidate always replaces a default one.
    float error = 1e30f;
};

// Palette weights of endpoint 0 for each index.
constexpr float kWeights4[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
// Weight of endpoint 0 per index, matching the decoder's mixes: index 2 is 2/3 e0 + 1/3 e1 in
// four-colour mode and the midpoint in three-colour mode, whose transparent index 3 is never
// chosen here.
constexpr float kWeights3[3] = {1.0f, 0.0f, 0.5f};

// Chooses the nearest palette entry per colour for endpoints c0, c1.
Candidate Evaluate(const ColourSet& set, uint32_t c0, uint32_t c1, bool threeColour)
{
    const Vec3 e0 = Expand565(c0), e1 = Expand565(c1);
    const int entries = threeColour ? 3 : 4;
    Vec3 table[4];
    for (int k = 0; k < entries; ++k) {
        const float w = threeColour ? kWeights3[k] : kWeights4[k];
        table[k] = e0 * w + e1 * (1.0f - w);
    }
    Candidate candidate;
    candidate.c0 = c0;
    candidate.c1 = c1;
    candidate.error = 0.0f;
    for (int i = 0; i < set.count; ++i) {
        float best = 1e30f;
        for (int k = 0; k < entries; ++k) {
            const Vec3 d = set.colours[i] - table[k];
            const float error = Dot(d, d);
            // Strict comparison keeps the lower index on ties; index is stored per fitted colour,
            // not per pixel.
            if (error < best) {
                best = error;
                candidate.index[i] = uint8_t(k);
            }
        }
        candidate.error += best;
    }
    return candidate;
}

// Endpoints minimising the squared error for the candidate's indices.
bool LeastSquares(const ColourSet& set, const Candidate& candidate, bool threeColour, Vec3& e0, Vec3& e1)
{
    float aa = 0, bb = 0, ab = 0;
    Vec3 ax{0, 0, 0}, bx{0, 0, 0};
    // Builds the normal equations of the squared error: [aa ab; ab bb] times (e0, e1) equals (ax,
    // bx), solved below by Cramer's rule.
    for (int i = 0; i < set.count; ++i) {
        const float a = threeColour ? kWeights3[candidate.index[i]] : kWeights4[candidate.index[i]];
        const float b = 1.0f - a;
        aa += a * a;
        bb += b * b;
        ab += a * b;
        ax = ax + set.colours[i] * a;
        bx = bx + set.colours[i] * b;
    }
    const float det = aa * bb - ab * ab;
    // A near-zero determinant, e.g. when every colour has the same index, leaves e0 and e1
    // unchanged and ends the refinement.
    if (std::fabs(det) < 1e-6f)
        return false;
    e0 = (ax * bb - bx * ab) * (1.0f / det);
    e1 = (bx * aa - ax * ab) * (1.0f / det);
    return true;
}

Candidate FitColours(const ColourSet& set, bool threeColour)
{
    Vec3 mean{0, 0, 0};
    for (int i = 0; i < set.count; ++i)
        mean = mean + set.colours[i];
    // EncodeColourBlock calls this only with count > 0, so the mean is defined.
    mean = mean * (1.0f / float(set.count));
    const Vec3 axis = PrincipalAxis(set, mean);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < set.count; ++i) {
        const float t = Dot(set.colours[i] - mean, axis);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    const float axisLength2 = std::max(Dot(axis, axis), 1e-12f);
    // axis is not unit length, so a projection t maps back to the point mean + axis * t / |axis|².
    Vec3 e0 = mean + axis * (hi / axisLength2), e1 = mean + axis * (lo / axisLength2);
    Candidate best;
    // Round 0 tries the extreme ends and rounds 1 and 2 the least-squares refinements; the
    // lowest-error candidate is kept, whichever round produced it.
    for (int round = 0; round < 3; ++round) {
        const Candidate candidate = Evaluate(set, Quantise565(e0), Quantise565(e1), threeColour);
        if (candidate.error < best.error)
            best = candidate;
        if (!LeastSquares(set, candidate, threeColour, e0, e1))
            break;
    }
    return best;
}

// Writes endpoints and indices in the order the decoder's mode needs:
// colour0 > colour1 for four colours, colour0 <= colour1 for three.
void StoreColourBlock(const ColourSet& set, Candidate candidate, bool threeColour, uint8_t* block)
{
    static const uint8_t kSwap4[4] = {1, 0, 3, 2};
    static const uint8_t kSwap3[4] = {1, 0, 2, 3};
    // Four-colour mode needs c0 > c1 and three-colour mode c0 <= c1; swapping the ends exchanges
    // indices 0 and 1, and in four-colour mode also 2 and 3, while the three-colour midpoint stays
    // 2.
    const bool swap = threeColour ? candidate.c0 > candidate.c1 : candidate.c0 < candidate.c1;
    if (swap) {
        std::swap(candidate.c0, candidate.c1);
        for (int i = 0; i < set.count; ++i)
            candidate.index[i] = (threeColour ? kSwap3 : kSwap4)[candidate.index[i]];
    }
    // Equal ends would fail the DXT1 decoder's c0 > c1 test and turn index 3 into transparent
    // black; with all indices 0 every pixel decodes to the endpoint colour.
    if (!threeColour && candidate.c0 == candidate.c1)
        std::fill(candidate.index, candidate.index + 16, 0);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Transparent pixels take index 3, which decodes to transparent black in three-colour
        // mode.
        const uint32_t index = set.slot[i] < 0 ? 3 : candidate.index[set.slot[i]];
        indices |= index << (2 * i);
    }
    ImgPixel::Store16(block, candidate.c0);
    ImgPixel::Store16(block + 2, candidate.c1);
    ImgPixel::Store32(block + 4, indices);
}

// Indices and squared error of an alpha block with endpoints a0, a1.
int FitAlpha(const uint8_t alpha[16], uint32_t a0, uint32_t a1, uint64_t& indices)
{
    uint8_t table[8];
    AlphaTable(a0, a1, table);
    // The full eight-entry table is always searched, and in six-value mode it holds the fixed 0
    // and 255; the total is at most 16 * 255² = 1040400, well within int.
    int total = 0;
    indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 1 << 30, bestIndex = 0;
        for (int k = 0; k < 8; ++k) {
            const int d = (int(alpha[i]) - table[k]) * (int(alpha[i]) - table[k]);
            if (d < best) {
                best = d;
                bestIndex = k;
            }
        }
        total += best;
        indices |= uint64_t(bestIndex) << (3 * i);
    }
    return total;
}

void GatherBlock(const uint8_t* argb, size_t pitch, uint32_t width, uint32_t height, uint32_t bx, uint32_t by,
                 uint32_t pixels[16])
{
    for (uint32_t y = 0; y < 4; ++y) {
        // Coordinates past the level edge are clamped to the last row or column, repeating edge
        // pixels; EncodeLevel calls this only when width and height are at least 1.
        const uint32_t sy = std::min(by + y, height - 1);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t sx = std::min(bx + x, width - 1);
            pixels[4 * y + x] = ImgPixel::Load32(argb + size_t(sy) * pitch + size_t(sx) * 4);
        }
    }
}

void EncodeBlock(int format, uint32_t pixels[16], uint8_t* block)
{
    uint8_t alpha[16];
    for (int i = 0; i < 16; ++i)
        alpha[i] = uint8_t(ImgPixel::A(pixels[i]));
    switch (format) {
    case GR_FMT_DXT1:
        EncodeColourBlock(pixels, block, true);
        return;
    case GR_FMT_DXT3:
        EncodeExplicitAlpha(alpha, block);
        EncodeColourBlock(pixels, block + 8, false);
        return;
    case GR_FMT_DXTA:
        EncodeAlphaBlock(alpha, block);
        return;
    // DXTL still writes an all-255 alpha block, which the decoder ignores.
    case GR_FMT_DXTL:
        std::fill(alpha, alpha + 16, 255);
        break;
    case GR_FMT_DXTN:
        // X (red) goes to the alpha block, Y stays in green.
        for (int i = 0; i < 16; ++i) {
            alpha[i] = uint8_t(ImgPixel::R(pixels[i]));
            // The alpha byte becomes 0 here, but colour blocks of these formats are encoded with
            // dxt1 false, so no pixel is treated as transparent.
            pixels[i] = pixels[i] & 0x0000FF00u;
        }
        break;
    default:
        break;
    }
    EncodeAlphaBlock(alpha, block);
    EncodeColourBlock(pixels, block + 8, false);
}

} // namespace

void EncodeColourBlock(const uint32_t pixels[16], uint8_t* block, bool dxt1)
{
    const ColourSet set = CollectColours(pixels, dxt1);
    // Only an all-transparent DXT1 block has no colours: ends 0 and 0 select three-colour mode,
    // and every index 3 decodes to transparent black.
    if (set.count == 0) {
        ImgPixel::Store16(block, 0);
        ImgPixel::Store16(block + 2, 0);
        ImgPixel::Store32(block + 4, 0xFFFFFFFFu);
        return;
    }
    // Blocks with transparent pixels are fitted in three-colour mode only.
    Candidate best = FitColours(set, set.transparent);
    if (dxt1 && !set.transparent) {
        // The three-colour mode sometimes fits better (e.g. two-colour blocks).
        const Candidate three = FitColours(set, true);
        // On equal error the four-colour fit is kept.
        if (three.error < best.error) {
            StoreColourBlock(set, three, true, block);
            return;
        }
    }
    StoreColourBlock(set, best, set.transparent, block);
}

void EncodeAlphaBlock(const uint8_t alpha[16], uint8_t* block)
{
    // The inner range skips 0 and 255, which the six-value table holds exactly.
    uint32_t lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (int i = 0; i < 16; ++i) {
        lo = std::min<uint32_t>(lo, alpha[i]);
        hi = std::max<uint32_t>(hi, alpha[i]);
        if (alpha[i] != 0 && alpha[i] != 255) {
            innerLo = std::min<uint32_t>(innerLo, alpha[i]);
            innerHi = std::max<uint32_t>(innerHi, alpha[i]);
        }
    }
    // Without inner values both inner ends become lo, and the six-value table still supplies 0 and
    // 255.
    if (innerLo > innerHi)
        innerLo = innerHi = lo;
    uint64_t eight = 0, six = 0;
    // Equal endpoints select the six-value table, whose first entry is exact.
    const int eightError = hi > lo ? FitAlpha(alpha, hi, lo, eight) : 1 << 30;
    // The six-value fit passes innerLo <= innerHi so the decoder picks the six-value table; e.g.
    // alphas 0, 255, 100 and 150 give eight-value ends 255 and 0 but six-value ends 100 and 150,
    // with 0 and 255 exact.
    const int sixError = FitAlpha(alpha, innerLo, innerHi, six);
    // On equal error the six-value mode wins.
    const bool useEight = eightError < sixError;
    block[0] = uint8_t(useEight ? hi : innerLo);
    block[1] = uint8_t(useEight ? lo : innerHi);
    const uint64_t indices = useEight ? eight : six;
    // The 48 index bits are stored lowest byte first, as DecodeAlphaBlock reads them.
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(indices >> (8 * i));
}

void EncodeExplicitAlpha(const uint8_t alpha[16], uint8_t* block)
{
    // Pixel 2i goes in the low nibble and pixel 2i + 1 in the high nibble of byte i, as
    // DecodeExplicitAlpha reads them.
    for (int i = 0; i < 8; ++i)
        block[i] = uint8_t(ImgPixel::Narrow(alpha[2 * i], 4) | ImgPixel::Narrow(alpha[2 * i + 1], 4) << 4);
}

void EncodeLevel(int format, const uint8_t* argb, size_t argbPitch, uint32_t width, uint32_t height, uint8_t* dst,
                 size_t dstPitch)
{
    // dst needs one block per started 4-pixel column in each block row, and block row by / 4
    // starts at that multiple of dstPitch.
    const uint32_t blockBytes = format == GR_FMT_DXT1 || format == GR_FMT_DXTA ? 8 : 16;
    uint32_t pixels[16];
    for (uint32_t by = 0; by < height; by += 4) {
        uint8_t* block = dst + size_t(by / 4) * dstPitch;
        for (uint32_t bx = 0; bx < width; bx += 4, block += blockBytes) {
            GatherBlock(argb, argbPitch, width, height, bx, by, pixels);
            EncodeBlock(format, pixels, block);
        }
    }
}

} // namespace ImgDxt
