// CCurve: a key curve that animates a float parameter of an effect. It
// interpolates between keys (step, linear or uniform Catmull-Rom) and then
// optionally combines the result with a modifier: the music spectrum, a
// smooth random walk, or a saw, sine or square wave of time.
//
// Ownership: a curve starts with a reference count of 0; each holder (the
// script loader while loading, every bound float parameter) calls AddRef and
// later DropRef, and the DropRef that reaches 0 deletes the curve. Release,
// by contrast, deletes the curve at once whatever its count. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Demo/Music.h"
#include "Rtl/Array.h"
#include "Rtl/RefObject.h"

enum CurveInterpolation : int32_t {
    CURVE_STEP = 0,
    CURVE_LINEAR = 1,
    CURVE_SPLINE = 2,
};

enum CurveModifierOperation : int32_t {
    MODIFIER_NONE = 0,
    MODIFIER_ADD = 1,
    MODIFIER_MULTIPLY = 2,
    MODIFIER_SUBTRACT = 3,
};

enum CurveModifierFunction : int32_t {
    MODIFIER_FFT = 0,
    MODIFIER_RANDOM = 1,
    MODIFIER_SAW = 2,
    MODIFIER_SINE = 3,
    MODIFIER_SQUARE = 4,
};

// Names in the order of the enumerations above, as scripts write them.
extern const char* const kCurveInterpolationNames[3];
extern const char* const kCurveOperationNames[4];
extern const char* const kCurveFunctionNames[5];

// Entries of the process-wide random table of the Random modifier.
constexpr int32_t kCurveRandomTableSize = 2048;

class CCurve : public CRefObject {
public:
    CCurve() = default;
    ~CCurve() override = default;

    // Deletes the curve now, whatever its reference count. Returns 0.
    uint32_t Release() override;
    uint32_t AddRef() override;
    uint32_t GetRefCount() const override;
    // Drops one holder's reference; the last one deletes the curve. Returns the count left.
    uint32_t DropRef();

    // Replaces the keys with copies of count times and values.
    virtual void SetKeys(int32_t count, const float* times, const float* values);
    virtual void SetName(std::string_view name);

    // The curve's value at time t (seconds).
    float Evaluate(float t) const;

    int32_t id = -1;                               // number of the curve in its script file
    int32_t modifierFunction = MODIFIER_SINE;      // CurveModifierFunction
    int32_t modifierOperation = MODIFIER_NONE;     // CurveModifierOperation
    float modifierMin = 0.0f;                      // lower end of the modifier's output
    float modifierMax = 1.0f;                      // upper end of the modifier's output
    float frequency = 1.0f;                        // speed of the periodic functions
    SpectrumFunction spectrumFunction = nullptr;   // source of the FFT function
    int32_t spectrumBand = 0;                      // the script's fftPos
    std::string name;                              // display name
    float minimum = 0.0f;                          // display range, not used by Evaluate
    float maximum = 1.0f;
    TArray<float> keyTimes;                        // seconds, in document order
    int32_t interpolation = CURVE_SPLINE;          // CurveInterpolation
    TArray<float> keyValues;                       // one per key time

private:
    float KeyValue(float t) const;
    float ModifierValue(float t) const;

    int32_t m_refCount = 0;
};

// Uniform Catmull-Rom through p0..p3 at u (0 at p1, 1 at p2).
float CatmullRom(float p0, float p1, float p2, float p3, float u);
// Entry i (0..2047) of the random table; builds the table on first use.
float CurveRandomTableEntry(int32_t i);
