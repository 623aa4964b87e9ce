// CSpectrum: the music's smoothed spectrum as the curves' FFT modifier reads
// it: 512 FFT magnitudes folded into 64 bands of 8 bins, each band moving 80%
// of the way to its new level on every read. The owner reads it at most once
// per frame (MarkStale at the start of a frame, Update on the first request).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kSpectrumBands = 64;
constexpr size_t kSpectrumBinsPerBand = 8;
constexpr size_t kSpectrumRawBins = kSpectrumBands * kSpectrumBinsPerBand;  // 512
constexpr float kSpectrumSmoothing = 0.8f;
// Band values handed to curves are limited to -kSpectrumLimit..kSpectrumLimit.
constexpr float kSpectrumLimit = 100.0f;

class CSpectrum {
public:
    void MarkStale() { m_fresh = false; }
    bool IsFresh() const { return m_fresh; }

    // Folds a new FFT (kSpectrumRawBins magnitudes) into the bands: a band's
    // level is the sum of its 8 bins (0 when not finite); the band moves by
    // (level - band) x 0.8. Keeps a copy of the FFT and marks the spectrum fresh.
    void Update(const float* raw);

    // The smoothed bands, unclamped.
    const float* Bands() const { return m_bands; }
    const float* Raw() const { return m_raw; }
    // A band as curves see it: bands above 63 (and negative ones, read as
    // unsigned) give band 63; the value is clamped to +-100, non-finite gives 0.
    float Band(int32_t band) const;

private:
    float m_bands[kSpectrumBands] = {};
    float m_raw[kSpectrumRawBins] = {};
    bool m_fresh = false;
};
