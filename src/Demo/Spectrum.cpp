// CSpectrum: band folding, smoothing and the clamped read.
#include "Demo/Spectrum.h"

#include <algorithm>
#include <cmath>

void CSpectrum::Update(const float* raw)
{
    std::copy_n(raw, kSpectrumRawBins, m_raw);
    for (size_t k = 0; k < kSpectrumBands; ++k) {
        float level = 0.0f;
        for (size_t i = 0; i < kSpectrumBinsPerBand; ++i)
            level += raw[k * kSpectrumBinsPerBand + i];
        // A sum that is not finite, for example from one NaN bin, counts as level 0, so the band
        // is pulled toward 0 instead of staying NaN from then on.
        if (!std::isfinite(level))
            level = 0.0f;
        // Example: band 10 with new level 20 becomes 10 + (20 - 10) x 0.8 = 18.
        m_bands[k] += (level - m_bands[k]) * kSpectrumSmoothing;
    }
    m_fresh = true;
}

float CSpectrum::Band(int32_t band) const
{
    const uint32_t index = std::min<uint32_t>(static_cast<uint32_t>(band), kSpectrumBands - 1);
    const float value = m_bands[index];
    if (!std::isfinite(value))
        return 0.0f;
    return std::clamp(value, -kSpectrumLimit, kSpectrumLimit);
}
