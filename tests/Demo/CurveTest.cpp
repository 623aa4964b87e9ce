// CCurve: the documented figures of interpolation and modifiers, reference
// counting, and the random table with its reseed of the shared generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Demo/Curve.h"
#include "Rtl/Random.h"

namespace {

// One key of a test curve; the keys are split into parallel time and value arrays before SetKeys.
struct Key {
    float time, value;
};

// One row of kCases: keys, the curve's interpolation and modifier settings, the time t to
// evaluate, and the expected result; rows with no keys and a modifier read the modifier alone.
struct CurveCase {
    const char* what;
    std::vector<Key> keys;
    int32_t interpolation;
    int32_t operation;
    int32_t function;
    float modifierMin, modifierMax, frequency;
    float t;
    float expected;
};

// Spectrum stub: with spectrumBand set to 3 it returns 3 × 0.25 = 0.75, the figure the fft band
// row expects.
float Band(int32_t band)
{
    return band * 0.25f;
}

// Expected values of random-table entries 0, 1 and 2, as the random rows name them.
const float kRand0 = 38.0f / 32767.0f, kRand1 = 7719.0f / 32767.0f, kRand2 = 21238.0f / 32767.0f;

const std::vector<Key> kRamp = {{0, 0}, {1, 10}};
const std::vector<Key> kBump = {{0, 0}, {1, 10}, {2, 0}};

// Worked figures: linear at t = 0.25 on kRamp is 10 × 0.25 = 2.5; square at frequency 2 and t =
// 0.3 is at phase 0.6, above half, so 1, while t = 0.2 (phase 0.4) and exactly 0.5 give 0; saw
// keeps the fraction with its sign, 2.25 → 0.25 and −0.25 → −0.25; the random index is 4 ×
// frequency × t, so 512.25 gives 2049, which wraps past 2048 to entry 1, and t = −3 reads entry 0.
const CurveCase kCases[] = {
    {"no keys", {}, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 3, 0},
    {"linear inside", kRamp, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 0.25f, 2.5f},
    {"linear before first key", kRamp, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, -1, 0},
    {"linear after last key", kRamp, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 5, 10},
    {"linear at a key", kRamp, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 1, 10},
    {"step just before a key", kRamp, CURVE_STEP, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 0.999f, 0},
    {"step at a key uses the segment ending there", kRamp, CURVE_STEP, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 1, 0},
    {"step after the last key", kRamp, CURVE_STEP, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 1.001f, 10},
    {"one key", {{4, 7}}, CURVE_SPLINE, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 0, 7},
    {"two keys at one time", {{1, 5}, {1, 9}}, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 1, 5},
    {"spline through a bump", kBump, CURVE_SPLINE, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 0.5f, 5.625f},
    {"spline second segment", kBump, CURVE_SPLINE, MODIFIER_NONE, MODIFIER_SINE, 0, 1, 1, 1.5f, 5.625f},
    {"sine at 0", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SINE, 0, 1, 1, 0, 0},
    {"sine at 0.5", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SINE, 0, 1, 1, 0.5f, 1},
    {"sine at 0.25", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SINE, 0, 1, 1, 0.25f, 0.5f},
    {"square high", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SQUARE, 0, 1, 2, 0.3f, 1},
    {"square at exactly half", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SQUARE, 0, 1, 1, 0.5f, 0},
    {"square low", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SQUARE, 0, 1, 2, 0.2f, 0},
    {"saw", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SAW, 0, 1, 1, 2.25f, 0.25f},
    {"saw before 0", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SAW, 0, 1, 1, -0.25f, -0.25f},
    {"subtract takes the modifier from the key value", kRamp, CURVE_LINEAR, MODIFIER_SUBTRACT, MODIFIER_SQUARE,
     3, 4, 1, 0.75f, 7.5f - 4},
    {"multiply", kRamp, CURVE_LINEAR, MODIFIER_MULTIPLY, MODIFIER_SAW, 0, 2, 1, 0.25f, 2.5f * 0.5f},
    {"modifier range", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_SAW, 2, 6, 1, 0.5f, 4},
    {"none ignores the modifier", kRamp, CURVE_LINEAR, MODIFIER_NONE, MODIFIER_SQUARE, 5, 9, 1, 0.75f, 7.5f},
    {"fft band", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_FFT, 0, 1, 1, 0, 0.75f},
    {"random table entry 0", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_RANDOM, 0, 1, 1, 0, kRand0},
    {"random table entry 1", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_RANDOM, 0, 1, 1, 0.25f, kRand1},
    {"random table entry 2", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_RANDOM, 0, 1, 1, 0.5f, kRand2},
    {"random before 0 reads entry 0", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_RANDOM, 0, 1, 1, -3, kRand0},
    {"random wraps at 2048", {}, CURVE_SPLINE, MODIFIER_ADD, MODIFIER_RANDOM, 0, 1, 1, 512.25f, kRand1},
};

TEST(Curve, DocumentedValues)
{
    for (const CurveCase& c : kCases) {
        CCurve* curve = new CCurve;
        std::vector<float> times, values;
        for (const Key& key : c.keys) {
            times.push_back(key.time);
            values.push_back(key.value);
        }
        curve->SetKeys(static_cast<int32_t>(times.size()), times.data(), values.data());
        curve->interpolation = c.interpolation;
        curve->modifierOperation = c.operation;
        curve->modifierFunction = c.function;
        curve->modifierMin = c.modifierMin;
        curve->modifierMax = c.modifierMax;
        curve->frequency = c.frequency;
        curve->spectrumFunction = Band;
        curve->spectrumBand = 3;
        // Modifier rows: subtract takes the square's high value, mapped into 3..4 as 4, from the
        // key value 7.5; multiply scales saw 0.25 into 0..2 as 0.5 and gives 2.5 × 0.5; saw 0.5 in
        // 2..6 is 4. c.what names the failing row.
        EXPECT_NEAR(curve->Evaluate(c.t), c.expected, 1e-6f) << c.what;
        // Release deletes the curve at once, though nothing called AddRef and the count is 0.
        curve->Release();
    }
}

// Between table entries the random walk is the spline through the four around.
TEST(Curve, RandomWalksBetweenTableEntries)
{
    CCurve curve;
    curve.modifierOperation = MODIFIER_ADD;
    curve.modifierFunction = MODIFIER_RANDOM;
    curve.frequency = 0.5f;
    // e = 0.5 lies halfway between entries 0 and 1, so the spline takes entry 2047, wrapped round
    // before 0, and entry 2 as its outer points.
    const float expected = CatmullRom(CurveRandomTableEntry(2047), kRand0, kRand1, kRand2, 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), expected);  // e = 0.5 x 0.25 x 4 = 0.5
    // The halfway value differs from entry 0, so the check above cannot pass by reading entry 0
    // unchanged.
    EXPECT_NE(expected, kRand0);
}

TEST(Curve, DefaultsAndSetters)
{
    CCurve curve;
    // A new curve starts with no references; holders add them.
    EXPECT_EQ(curve.GetRefCount(), 0u);
    EXPECT_EQ(curve.id, -1);
    EXPECT_EQ(curve.modifierFunction, MODIFIER_SINE);
    EXPECT_EQ(curve.modifierOperation, MODIFIER_NONE);
    EXPECT_EQ(curve.interpolation, CURVE_SPLINE);
    EXPECT_EQ(curve.modifierMax, 1.0f);
    EXPECT_EQ(curve.frequency, 1.0f);
    EXPECT_EQ(curve.maximum, 1.0f);
    EXPECT_EQ(curve.spectrumFunction, nullptr);
    // FFT without a spectrum function reads 0.
    curve.modifierOperation = MODIFIER_ADD;
    curve.modifierFunction = MODIFIER_FFT;
    EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);

    const float times[] = {0, 1, 2}, values[] = {3, 4, 5};
    curve.SetKeys(3, times, values);
    // A second SetKeys replaces the keys rather than appending: two keys, starting at time 1 and
    // ending at value 5.
    curve.SetKeys(2, times + 1, values + 1);
    ASSERT_EQ(curve.keyTimes.Count(), 2u);
    ASSERT_EQ(curve.keyValues.Count(), 2u);
    EXPECT_EQ(curve.keyTimes[0], 1.0f);
    EXPECT_EQ(curve.keyValues[1], 5.0f);
    // The name is stored byte for byte, UTF-8 included.
    curve.SetName("Glow \xC3\xA9");
    EXPECT_EQ(curve.name, "Glow \xC3\xA9");
    EXPECT_STREQ(kCurveFunctionNames[MODIFIER_SQUARE], "Square");
    EXPECT_STREQ(kCurveOperationNames[MODIFIER_SUBTRACT], "Subtract");
    EXPECT_STREQ(kCurveInterpolationNames[CURVE_LINEAR], "Linear");
}

// Holders count; the last DropRef deletes (AddressSanitizer reports a leak or
// a double delete if it does not happen exactly once).
TEST(Curve, HoldersShareThroughTheCount)
{
    CCurve* curve = new CCurve;
    EXPECT_EQ(curve->AddRef(), 1u);  // the loader
    EXPECT_EQ(curve->AddRef(), 2u);  // a parameter
    EXPECT_EQ(curve->DropRef(), 1u); // the loader is done
    EXPECT_EQ(curve->GetRefCount(), 1u);
    EXPECT_EQ(curve->DropRef(), 0u); // the parameter: deleted
    CCurve* held = new CCurve;
    held->AddRef();
    held->AddRef();
    // Unlike DropRef, Release deletes whatever the count: two AddRefs still end in one delete and
    // a return of 0.
    EXPECT_EQ(held->Release(), 0u);  // Release deletes at once
}

// The table is built on the first evaluation in the process and reseeds the
// shared generator with 0: run in a fresh process to see that first time.
TEST(CurveDeathTest, FirstEvaluationReseedsTheSharedGenerator)
{
    // The threadsafe style runs the death-test body in a newly started copy of the test binary,
    // where the curve table has not yet been built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Seeding with 0 and drawing once per table entry reproduces the generator's state right after
    // the table is built; afterTable is the draw that follows.
    RandSeed(0);
    for (int i = 0; i < kCurveRandomTableSize; ++i)
        RandNext();
    const int32_t afterTable = RandNext();
    // In the child, RandSeed(1) is overwritten when the table is built: the next draw must equal
    // afterTable and entry 0 its expected value; exit code 0 means both held.
    EXPECT_EXIT(
        {
            RandSeed(1);
            CCurve curve;  // no modifier: the table is built all the same
            curve.Evaluate(0.0f);
            std::exit(RandNext() == afterTable && CurveRandomTableEntry(0) == 38 * 3.0518509e-5f ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
