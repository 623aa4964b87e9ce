// The shared generator's sequence, fixed by its formula.
#include <gtest/gtest.h>

#include "Rtl/Random.h"

namespace {

TEST(Random, SequencesAfterSeeds)
{
    // Each case pairs a seed with the first three values expected right after seeding, and the
    // seeds include both ends of the uint32_t range.
    const struct {
        uint32_t seed;
        int32_t first[3];
    } cases[] = {{1, {41, 18467, 6334}}, {0, {38, 7719, 21238}}, {0xFFFFFFFFu, {35, 29739, 3374}}};
    for (const auto& c : cases) {
        RandSeed(c.seed);
        for (int32_t expected : c.first)
            EXPECT_EQ(RandNext(), expected) << "seed " << c.seed;
    }
}

TEST(Random, StaysInRangeAndReseedRestarts)
{
    RandSeed(12345);
    int32_t first = RandNext();
    // Every one of 100000 draws must lie in the closed range from 0 to kRandMax.
    for (int i = 0; i < 100000; ++i) {
        const int32_t r = RandNext();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kRandMax);
    }
    // Seeding again with the same value must restart the sequence, so the first draw repeats.
    RandSeed(12345);
    EXPECT_EQ(RandNext(), first);
}

} // namespace
