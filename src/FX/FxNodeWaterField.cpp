// Ocean height field: spectrum, FFTW transforms, vertices, normals, chunks.
#include "FX/FxNodeWaterField.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FX/FxRandomDraws.h"

namespace {

constexpr int kN = kWaterGrid;
constexpr int kCells = kN * kN;
constexpr float kWaveStep = 0.09817477f;     // 2 pi / 64
constexpr float kInverseGravity = 0.101936795f;  // 1 / 9.81
constexpr float kGravity = 9.81f;
constexpr float kHalfRoot2 = 0.70710677f;

// Centres the wave numbers on index 32: index 32 gives 0, 0 gives -pi and 63 gives 31 steps.
float WaveNumber(int index)
{
    return static_cast<float>(index - kN / 2) * kWaveStep;
}

// The index holding -k: 1 maps to 63 (-31 and +31 steps) and 32 maps to itself. Index 0 (-pi) also
// maps to itself.
int Mirror(int index)
{
    return (kN - index) % kN;
}

// FFTW's allocator gives the alignment its plans expect, and the grid is zeroed before use.
WaterComplex* AllocateGrid()
{
    auto* grid = static_cast<WaterComplex*>(fftwf_malloc(sizeof(WaterComplex) * kCells));
    std::fill(grid, grid + kCells, WaterComplex());
    return grid;
}

// Plans are tied to these exact buffers, so Update must always write the spectra into m_height,
// m_dx and m_dy. FFTW_ESTIMATE planning does not overwrite the array.
void* PlanInPlace(WaterComplex* grid)
{
    auto* data = reinterpret_cast<fftwf_complex*>(grid);
    // FFTW_BACKWARD is the positive exponent; FFTW does not scale.
    return fftwf_plan_dft_2d(kN, kN, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
}

// A gaussian pair by the polar method, with the base-2 logarithm.
WaterComplex GaussianPair()
{
    // Points outside the unit disc are redrawn. Using log2 instead of ln makes each value larger
    // by sqrt(1 / ln 2), about 1.201.
    float u, v, s;
    do {
        u = RandSignedFloat();
        v = RandSignedFloat();
        s = u * u + v * v;
    } while (!(s < 1.0f));
    // s = 0 would divide by zero: the pair is (0, 0) then.
    if (s == 0.0f)
        return {};
    const float f = std::sqrt(-2.0f * std::log2(s) / s);
    return {u * f, v * f};
}

} // namespace

// The plans are made before GenerateH0 fills m_h0; m_h0 itself needs no plan.
CWaterField::CWaterField()
    : m_h0(AllocateGrid()), m_height(AllocateGrid()), m_dx(AllocateGrid()), m_dy(AllocateGrid())
{
    m_planHeight = PlanInPlace(m_height);
    m_planDx = PlanInPlace(m_dx);
    m_planDy = PlanInPlace(m_dy);
    GenerateH0();
}

CWaterField::~CWaterField()
{
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_planHeight));
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_planDx));
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_planDy));
    fftwf_free(m_h0);
    fftwf_free(m_height);
    fftwf_free(m_dx);
    fftwf_free(m_dy);
}

// Exact comparison: any change, however small, redraws h0 with new random pairs, so the whole wave
// pattern changes rather than only scaling.
bool CWaterField::SetAmplitude(float amplitude)
{
    if (amplitude == m_amplitude)
        return false;
    m_amplitude = amplitude;
    GenerateH0();
    return true;
}

bool CWaterField::SetWind(float x, float y)
{
    if (x == m_windX && y == m_windY)
        return false;
    m_windX = x;
    m_windY = y;
    GenerateH0();
    return true;
}

// Choppiness needs no new h0; it is applied in Update.
bool CWaterField::SetChoppiness(float lambda)
{
    if (lambda == m_lambda)
        return false;
    m_lambda = lambda;
    return true;
}

// P = A exp(-1 / (k^2 L^2)) / k^4 times the squared cosine between k and the wind, with L = |w|^2
// / g. With the default wind, |w|^2 is about 961 and L about 98. Waves perpendicular to the wind
// get 0, and a NaN wind fails the w2 > 0 test.
float CWaterField::Phillips(float kx, float ky) const
{
    const float k2 = kx * kx + ky * ky;
    const float w2 = m_windX * m_windX + m_windY * m_windY;
    if (k2 == 0.0f || !(w2 > 0.0f))
        return 0.0f;
    const float l = w2 * kInverseGravity;
    const float kw = kx * m_windX + ky * m_windY;
    const float p = m_amplitude * std::exp(-1.0f / (k2 * l * l)) / (k2 * k2) * (kw * kw) / (k2 * w2);
    return std::isfinite(p) && p > 0.0f ? p : 0.0f;
}

// Row m uses ky and column n uses kx. Each cell is a gaussian pair scaled by sqrt(P) / sqrt(2),
// drawn in row order, so the draws consumed depend on rejections.
void CWaterField::GenerateH0()
{
    for (int m = 0; m < kN; ++m) {
        for (int n = 0; n < kN; ++n) {
            const WaterComplex g = GaussianPair();
            const float scale = std::sqrt(Phillips(WaveNumber(n), WaveNumber(m))) * kHalfRoot2;
            m_h0[m * kN + n] = {g.real() * scale, g.imag() * scale};
        }
    }
}

// Displacement spectra are -i (k / |k|) h. At k = 0 they are set to zero rather than dividing 0 by
// 0.
void CWaterField::StoreSpectrum(int m, int n, WaterComplex h, float kx, float ky, float kLength)
{
    const int at = m * kN + n;
    m_height[at] = h;
    if (kLength == 0.0f) {
        m_dx[at] = m_dy[at] = {};
        return;
    }
    // -i (k / |k|) h
    const WaterComplex minusIH(h.imag(), -h.real());
    m_dx[at] = (kx / kLength) * minusIH;
    m_dy[at] = (ky / kLength) * minusIH;
}

// Rows 0 to 32 are computed with the dispersion w = sqrt(g |k|). Rows 33 to 63 come from the
// conjugate written at the mirrored index of rows 31 to 1. Only the real parts of the transforms
// are used afterwards.
void CWaterField::Update(float t)
{
    for (int m = 0; m <= kN / 2; ++m) {
        const float ky = WaveNumber(m);
        for (int n = 0; n < kN; ++n) {
            const float kx = WaveNumber(n);
            const float kLength = std::sqrt(kx * kx + ky * ky);
            const float phase = std::sqrt(kGravity * kLength) * t;
            const float c = std::cos(phase), s = std::sin(phase);
            // h0(k) e^{iwt} + conj(h0(-k)) e^{-iwt}, written out: std::complex's
            // product checks for infinities on every call.
            const WaterComplex a = m_h0[m * kN + n];
            const WaterComplex b = m_h0[Mirror(m) * kN + Mirror(n)];
            const WaterComplex h((a.real() * c - a.imag() * s) + (b.real() * c - b.imag() * s),
                                 (a.real() * s + a.imag() * c) - (b.real() * s + b.imag() * c));
            StoreSpectrum(m, n, h, kx, ky, kLength);
            // Row 32 (ky = 0) is its own mirror, so it is written once.
            if (m != kN / 2)
                StoreSpectrum(Mirror(m), Mirror(n), std::conj(h), -kx, -ky, kLength);
        }
    }
    fftwf_execute(static_cast<fftwf_plan>(m_planHeight));
    // A choppiness of zero or below skips both displacement transforms and zeroes those grids
    // below, so the untransformed spectra never act as displacements.
    const bool choppy = m_lambda > 0.0f;
    if (choppy) {
        fftwf_execute(static_cast<fftwf_plan>(m_planDx));
        fftwf_execute(static_cast<fftwf_plan>(m_planDy));
    }
    for (int m = 0; m < kN; ++m) {
        for (int n = 0; n < kN; ++n) {
            const int at = m * kN + n;
            // Because index j stands for frequency j - 32, the transform carries an extra e^{i pi
            // (m + n)} factor. Multiplying by (-1)^(m+n) removes it.
            const float sign = ((m + n) & 1) ? -1.0f : 1.0f;
            m_height[at] *= sign;
            if (choppy) {
                m_dx[at] *= -m_lambda * sign;
                m_dy[at] *= -m_lambda * sign;
            } else {
                m_dx[at] = m_dy[at] = {};
            }
        }
    }
}

namespace {

FxVec3 FaceNormal(FxVec3 a, FxVec3 b, FxVec3 c)
{
    return Normalise(Cross(b - a, c - a));
}

// Each face normal is normalised before it is added, so every adjacent triangle counts equally
// whatever its area.
void AddFace(WaterVertex* v, int a, int b, int c)
{
    const FxVec3 normal = FaceNormal(v[a].position, v[b].position, v[c].position);
    v[a].normal = v[a].normal + normal;
    v[b].normal = v[b].normal + normal;
    v[c].normal = v[c].normal + normal;
}

// Faces cover vertex rows 0 to 63 and columns 0 to 63. Row 64 and column 64 then copy row 0 and
// column 0, so edges of tiled chunks share normals. The row copy runs first, so the corner (64,
// 64) ends up with vertex 0's normal.
void SumNormals(WaterVertex* v)
{
    const int side = kWaterPatchSide;
    for (int r = 0; r <= kN - 2; ++r) {
        for (int c = 1; c <= kN - 1; ++c) {
            const int at = r * side + c;
            AddFace(v, at + side, at, at - 1);
            AddFace(v, at + side, at - 1, at + side - 1);
        }
    }
    for (int c = 0; c < side; ++c)
        v[kN * side + c].normal = v[c].normal;
    for (int r = 0; r < side; ++r)
        v[r * side + kN].normal = v[r * side].normal;
}

} // namespace

// For example, a chunk size of 4096 gives cells of 64 units and a height scale of 19.2. Vertex (m,
// n) reads grid cell (m % 64, n % 64), so the last row and column repeat the first. The texture
// offset scrolls with time: t = 1500 gives 0.5.
bool CWaterField::WriteVertices(WaterVertex* out, float chunkSize, float t) const
{
    const float cell = chunkSize / static_cast<float>(kN);
    const float heightScale = cell * 0.3f;
    const float offset = std::fmod(t * 0.001f, 1.0f);
    bool finite = true;
    for (int m = 0; m < kWaterPatchSide; ++m) {
        for (int n = 0; n < kWaterPatchSide; ++n) {
            const int grid = (m % kN) * kN + (n % kN);
            WaterVertex& v = out[m * kWaterPatchSide + n];
            v.position = {cell * (static_cast<float>(n) + m_dx[grid].real()),
                          cell * (static_cast<float>(m) + m_dy[grid].real()), heightScale * m_height[grid].real()};
            v.normal = {};
            v.u = static_cast<float>(n) / 64.0f + offset;
            v.v = static_cast<float>(m) / 64.0f + offset;
            finite = finite && IsFinite(v.position);
        }
    }
    // The fallback grid is written before SumNormals, so the normals always match the positions
    // actually written.
    if (!finite)
        for (int m = 0; m < kWaterPatchSide; ++m)
            for (int n = 0; n < kWaterPatchSide; ++n)
                out[m * kWaterPatchSide + n].position = {cell * static_cast<float>(n), cell * static_cast<float>(m), 0.0f};
    SumNormals(out);
    return finite;
}

// v + 65 is the same column one row down and v + 66 the next column. The largest index, 4224, fits
// in uint16_t, and 4096 cells times 6 fill kWaterPatchIndices.
void WriteWaterIndices(uint16_t* out)
{
    for (int m = 0; m < kN; ++m) {
        for (int n = 0; n < kN; ++n) {
            const auto v = static_cast<uint16_t>(kWaterPatchSide * m + n);
            const uint16_t cell[6] = {static_cast<uint16_t>(v + 1),  static_cast<uint16_t>(v + 66), v,
                                      static_cast<uint16_t>(v + 66), static_cast<uint16_t>(v + 65), v};
            std::memcpy(out, cell, sizeof(cell));
            out += 6;
        }
    }
}

namespace {

// floor((c + 1) / 2 * 255). For the non-negative values of c in [-1, 1] the
// conversion's truncation is the floor (and needs no libm call); a component a
// rounding step below -1, or NaN, gives 0 instead of an out-of-range conversion.
uint8_t NormalByte(float c)
{
    // For example, c = 0 gives 127.5, stored as 127; c = 1 gives 255 and c = -1 gives 0.
    const float value = (c + 1.0f) * 0.5f * 255.0f;
    return value > 0.0f ? static_cast<uint8_t>(std::min(value, 255.0f)) : 0;
}

} // namespace

// Only columns 0 to 63 of rows 0 to 63 are read. The pitch lets the texture rows carry padding.
void WriteWaterNormalTexture(const WaterVertex* vertices, uint8_t* bits, int pitch)
{
    for (int r = 0; r < kN; ++r) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(r) * pitch;
        for (int c = 0; c < kN; ++c) {
            const FxVec3 n = Normalise(vertices[r * kWaterPatchSide + c].normal);
            row[4 * c + 0] = NormalByte(n.z);
            row[4 * c + 1] = NormalByte(n.y);
            row[4 * c + 2] = NormalByte(n.x);
            row[4 * c + 3] = 255;
        }
    }
}

// For example, 2.7 gives 5, -3 gives 1 and 10 gives 9.
int WaterChunkSide(float radius)
{
    const float clamped = std::isnan(radius) ? 0.0f : std::clamp(radius, 0.0f, 4.0f);
    return 2 * static_cast<int>(clamped) + 1;
}

// An empty vector is returned for side <= 0, a size that is not positive, or a non-finite eye.
// With size 4096, eye.x = 10000 gives (10000 - 2048) / 4096 = 1.94, so column 1. Each chunk is
// centred on (x, y) and translated by half a size, and places run row by row, which fixes the
// chunk index order.
std::vector<WaterChunkPlace> PlaceWaterChunks(FxVec3 eye, FxVec3 forward, float size, int side, float nodeX,
                                              float nodeY)
{
    std::vector<WaterChunkPlace> places;
    if (side <= 0 || !(size > 0.0f) || !IsFinite(eye))
        return places;
    const int half = (side - 1) / 2;
    // Truncation toward zero; far eyes are kept inside int range.
    const auto cellOf = [size](float e) {
        const float c = (e - size / 2) / size;
        return static_cast<int>(std::clamp(c, -1.0e9f, 1.0e9f));
    };
    const int cx = cellOf(eye.x);
    const int cy = cellOf(eye.y);
    places.reserve(static_cast<size_t>(side) * side);
    for (int j = cy - half; j <= cy + half; ++j) {
        for (int i = cx - half; i <= cx + half; ++i) {
            const float x = static_cast<float>(i) * size + nodeX;
            const float y = static_cast<float>(j) * size + nodeY;
            const FxVec3 toChunk = FxVec3{x, y, 0.0f} - eye;
            const float dx = x - eye.x, dy = y - eye.y;
            // The chunk counts as visible when its centre at height 0 lies ahead of the eye, or
            // its horizontal distance is under two chunk sizes.
            const bool visible = Dot(toChunk, forward) > 0.0f || std::sqrt(dx * dx + dy * dy) < 2.0f * size;
            places.push_back({x - size / 2, y - size / 2, visible});
        }
    }
    return places;
}
