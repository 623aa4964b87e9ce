// The ocean surface of the water node, without the scene graph: the Phillips
// spectrum h0 drawn from the shared generator, the spectrum at a time, its
// inverse FFT (FFTW, planned once per field) into heights and choppy
// displacements, the 65 x 65 patch vertices with their summed normals, the
// normal texture, and where the chunk grid goes around a camera.
//
// Order of calls: construct (draws h0), then per new time Update(t),
// WriteVertices(...), WriteNormalTexture(...). The setters return whether
// anything changed so the node knows to recompute at its next Advance.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "FX/FxVec3.h"

constexpr int kWaterGrid = 64;                                   // FFT size per axis
constexpr int kWaterPatchSide = kWaterGrid + 1;                  // vertices per patch row
constexpr int kWaterPatchVertices = kWaterPatchSide * kWaterPatchSide;  // 4225
constexpr int kWaterPatchIndices = kWaterGrid * kWaterGrid * 6;         // 24576
constexpr float kWaterDefaultAmplitude = 0.0008f;
constexpr float kWaterDefaultWindX = 29.409475f;
constexpr float kWaterDefaultWindY = 9.802177f;
constexpr float kWaterDefaultChoppiness = 0.15f;
// Chunk sizes above this are clamped: the grid's positions and the chunk
// placement stay far inside float range.
constexpr float kWaterMaxChunkSize = 1.0e7f;

// One patch vertex, as the patch geometry declares it.
using WaterVertex = FxMeshVertex;

using WaterComplex = std::complex<float>;

class CWaterField {
public:
    // Default ocean; draws h0 from the shared generator (without reseeding it).
    CWaterField();
    ~CWaterField();
    CWaterField(const CWaterField&) = delete;
    CWaterField& operator=(const CWaterField&) = delete;

    // A = amplitude (already scaled by the caller); regenerates h0 when changed.
    bool SetAmplitude(float amplitude);
    // Regenerates h0 when either component changed.
    bool SetWind(float x, float y);
    bool SetChoppiness(float lambda);
    float Amplitude() const { return m_amplitude; }
    float WindX() const { return m_windX; }
    float WindY() const { return m_windY; }
    float Choppiness() const { return m_lambda; }

    // P(k) for the current amplitude and wind; 0 at k = 0, for a zero wind and
    // wherever float overflow would make it unusable.
    float Phillips(float kx, float ky) const;
    // Draws a new h0, 64 x 64 gaussian pairs, row by row.
    void GenerateH0();

    // Spectrum at time t, inverse transform, (-1)^(m+n) signs: heights and
    // displacements (real parts) are then ready.
    void Update(float t);
    // The patch vertices (4225) for a chunk of the given size at time t,
    // normals summed from the faces as the effect expects them. When a
    // position would not be finite (absurd amplitude, choppiness or size
    // multiplied out past float range) the whole patch is written flat on the
    // regular grid instead and false is returned.
    bool WriteVertices(WaterVertex* out, float chunkSize, float t) const;

    const WaterComplex* H0() const { return m_h0; }
    const WaterComplex* Heights() const { return m_height; }
    const WaterComplex* DisplacementX() const { return m_dx; }
    const WaterComplex* DisplacementY() const { return m_dy; }

private:
    void StoreSpectrum(int m, int n, WaterComplex h, float kx, float ky, float kLength);

    float m_amplitude = kWaterDefaultAmplitude;
    float m_windX = kWaterDefaultWindX;
    float m_windY = kWaterDefaultWindY;
    float m_lambda = kWaterDefaultChoppiness;
    WaterComplex* m_h0 = nullptr;      // initial spectrum (FFTW-aligned arrays)
    WaterComplex* m_height = nullptr;  // height spectrum, then heights
    WaterComplex* m_dx = nullptr;      // x-displacement spectrum, then displacements
    WaterComplex* m_dy = nullptr;
    void* m_planHeight = nullptr;      // fftwf_plan, in place, planned once
    void* m_planDx = nullptr;
    void* m_planDy = nullptr;
};

// The patch's triangle list: (v+1, v+66, v), (v+66, v+65, v) per cell.
void WriteWaterIndices(uint16_t* out);
// Normalises the normals of the first 64 x 64 vertices into B, G, R, A bytes,
// rows `pitch` bytes apart.
void WriteWaterNormalTexture(const WaterVertex* vertices, uint8_t* bits, int pitch);

// The chunk grid's side for a script radius: the radius truncated toward zero,
// clamped to [0, 4] (NaN counts as 0), gives 2r + 1.
int WaterChunkSide(float radius);

struct WaterChunkPlace {
    float x, y;     // translation of the chunk model
    bool visible;   // in front of the eye or close to it
};
// Places side x side chunks of `size` around eye e looking along forward f, the
// grid anchored at the node's translation (nodeX, nodeY).
std::vector<WaterChunkPlace> PlaceWaterChunks(FxVec3 eye, FxVec3 forward, float size, int side,
                                              float nodeX, float nodeY);
