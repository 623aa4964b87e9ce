// CCurve: key interpolation, modifiers and the random table.
#include "Demo/Curve.h"

#include <algorithm>
#include <cmath>

#include "Rtl/Random.h"

const char* const kCurveInterpolationNames[3] = {"Step", "Linear", "Spline"};
const char* const kCurveOperationNames[4] = {"None", "Add", "Multiply", "Subtract"};
const char* const kCurveFunctionNames[5] = {"FFT", "Random", "Saw", "Sine", "Square"};

namespace {

// 2 pi and pi / 2 as the floats the sine modifier is defined with.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// 1 / 32767 as a float: scales the generator's output to 0..1.
constexpr float kRandScale = 3.0518509e-5f;

// The random table: 2048 draws from the shared generator after seeding it
// with 0, built once, on the first evaluation of any curve, so that it is
// the same in every run. The reseed also restarts the scripts' sequence.
struct RandomTable {
    float values[kCurveRandomTableSize];
    bool built = false;
};

RandomTable& Table()
{
    static RandomTable table;
    if (!table.built) {
        RandSeed(0);
        for (float& value : table.values)
            value = static_cast<float>(RandNext()) * kRandScale;
        table.built = true;
    }
    return table;
}

// A smooth random walk: Catmull-Rom through the table entries around e.
float RandomWalk(float e)
{
    if (!(e >= 0.0f) || !std::isfinite(e))
        e = 0.0f;
    const float* table = Table().values;
    const int32_t g = static_cast<int32_t>(std::fmod(std::floor(e), static_cast<float>(kCurveRandomTableSize)));
    const float u = std::fmod(e, 1.0f);
    const int32_t mask = kCurveRandomTableSize - 1;
    return CatmullRom(table[(g + mask) & mask], table[g], table[(g + 1) & mask], table[(g + 2) & mask], u);
}

} // namespace

float CatmullRom(float p0, float p1, float p2, float p3, float u)
{
    return p1 + u * (0.5f * (p2 - p0) +
                     u * (p0 + 2.0f * p2 - 0.5f * (5.0f * p1 + p3) + 0.5f * u * (p3 + 3.0f * p1 - p0 - 3.0f * p2)));
}

float CurveRandomTableEntry(int32_t i)
{
    return Table().values[i & (kCurveRandomTableSize - 1)];
}

uint32_t CCurve::Release()
{
    delete this;
    return 0;
}

uint32_t CCurve::AddRef()
{
    return static_cast<uint32_t>(++m_refCount);
}

uint32_t CCurve::GetRefCount() const
{
    return static_cast<uint32_t>(m_refCount);
}

uint32_t CCurve::DropRef()
{
    const int32_t left = --m_refCount;
    if (left <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(left);
}

void CCurve::SetKeys(int32_t count, const float* times, const float* values)
{
    keyTimes.Clear();
    keyValues.Clear();
    for (int32_t i = 0; i < count; ++i) {
        keyTimes.Add(times[i]);
        keyValues.Add(values[i]);
    }
}

void CCurve::SetName(std::string_view newName)
{
    name = newName;
}

float CCurve::KeyValue(float t) const
{
    const size_t count = keyTimes.Count();
    if (count == 0)
        return 0.0f;
    // First key whose time is >= t (times assumed ascending).
    size_t low = 0, high = count;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (keyTimes[middle] < t)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == count || count == 1)
        return keyValues[count - 1];
    const size_t k = low == 0 ? 0 : low - 1;
    const float t0 = keyTimes[k], v0 = keyValues[k];
    const float t1 = keyTimes[k + 1], v1 = keyValues[k + 1];
    if (t < t0)
        return v0;
    const float u = t1 == t0 ? 0.0f : (t - t0) / (t1 - t0);
    switch (interpolation) {
    case CURVE_STEP:
        return v0;
    case CURVE_LINEAR:
        return v0 + u * (v1 - v0);
    default: {
        const float p0 = keyValues[k == 0 ? 0 : k - 1];
        const float p3 = keyValues[k + 2 < count ? k + 2 : k + 1];
        return CatmullRom(p0, v0, v1, p3, u);
    }
    }
}

float CCurve::ModifierValue(float t) const
{
    switch (modifierFunction) {
    case MODIFIER_FFT:
        return spectrumFunction ? spectrumFunction(spectrumBand) : 0.0f;
    case MODIFIER_RANDOM:
        return RandomWalk(frequency * t * 4.0f);
    case MODIFIER_SAW:
        return std::fmod(frequency * t, 1.0f);
    case MODIFIER_SINE:
        return (std::sin(frequency * t * kTwoPi - kHalfPi) + 1.0f) * 0.5f;
    case MODIFIER_SQUARE:
        return std::fmod(frequency * t, 1.0f) > 0.5f ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float CCurve::Evaluate(float t) const
{
    Table();  // the first evaluation of any curve builds the random table
    const float v = KeyValue(t);
    if (modifierOperation == MODIFIER_NONE)
        return v;
    const float m = modifierMin + ModifierValue(t) * (modifierMax - modifierMin);
    switch (modifierOperation) {
    case MODIFIER_ADD:
        return m + v;
    case MODIFIER_MULTIPLY:
        return m * v;
    case MODIFIER_SUBTRACT:
        return v - m;
    default:
        return v;
    }
}
