// CSpectrum: bands of 8 bins, smoothing 0.8, non-finite levels, the clamped read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Demo/Spectrum.h"

namespace {

TEST(Spectrum, FoldsSmoothsAndClamps)
{
    CSpectrum spectrum;
    EXPECT_FALSE(spectrum.IsFresh());
    float raw[kSpectrumRawBins] = {};
    for (size_t i = 0; i < kSpectrumBinsPerBand; ++i) {
        raw[2 * kSpectrumBinsPerBand + i] = 150.0f / kSpectrumBinsPerBand;  // band 2 sums to 150
        raw[63 * kSpectrumBinsPerBand + i] = 1.0f;                          // band 63 sums to 8
    }
    raw[5 * kSpectrumBinsPerBand + 3] = std::numeric_limits<float>::quiet_NaN();
    raw[6 * kSpectrumBinsPerBand] = std::numeric_limits<float>::infinity();
    spectrum.Update(raw);
    EXPECT_TRUE(spectrum.IsFresh());
    EXPECT_FLOAT_EQ(spectrum.Bands()[2], 120.0f);      // 0 + (150 - 0) x 0.8, kept unclamped
    EXPECT_EQ(spectrum.Band(2), 100.0f);               // read clamped
    EXPECT_EQ(spectrum.Bands()[5], 0.0f);              // not a number: level 0
    EXPECT_EQ(spectrum.Bands()[6], 0.0f);              // not finite: level 0
    EXPECT_FLOAT_EQ(spectrum.Band(63), 6.4f);
    EXPECT_EQ(spectrum.Band(100), spectrum.Band(63));  // above 63 reads 63
    EXPECT_EQ(spectrum.Band(-1), spectrum.Band(63));   // negative, read as unsigned
    EXPECT_EQ(spectrum.Raw()[2 * kSpectrumBinsPerBand], 150.0f / kSpectrumBinsPerBand);

    spectrum.MarkStale();
    EXPECT_FALSE(spectrum.IsFresh());
    for (float& value : raw)
        value = -50.0f / kSpectrumBinsPerBand;  // every band's level is -50
    spectrum.Update(raw);
    EXPECT_FLOAT_EQ(spectrum.Bands()[2], 120.0f + (-50.0f - 120.0f) * 0.8f);
    EXPECT_FLOAT_EQ(spectrum.Bands()[0], -40.0f);
    spectrum.Update(raw);
    spectrum.Update(raw);
    EXPECT_NEAR(spectrum.Bands()[0], -50.0f, 0.5f);
    for (float& value : raw)
        value = -400.0f / kSpectrumBinsPerBand;
    spectrum.Update(raw);
    EXPECT_LT(spectrum.Bands()[0], -kSpectrumLimit);
    EXPECT_EQ(spectrum.Band(0), -kSpectrumLimit);
}

} // namespace
