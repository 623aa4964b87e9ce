// Evaluates the constant expressions of effect files that the front end must
// read itself: default values of parameters (brace lists, constructors such as
// float4(1, 0, 0, 1), simple arithmetic like 1.0/512), annotation values and
// state values. Everything is flattened to a list of floats.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileToken.h"

namespace GpuFx {

// Named constants the expressions may use (the effect's static consts).
using FxConstants = std::map<std::string, std::vector<float>>;

// Tokens [begin, end) as numbers; false when the expression is not constant
// (it refers to an unknown name, calls a function, ...).
bool FxEvalConstant(const FxToken* begin, const FxToken* end, std::vector<float>& numbers,
                    const FxConstants* constants = nullptr);

// Effect values are floats; these turn them into integers without undefined
// behaviour: NaN and values below the range give the low end, values above it the high end.
uint32_t FxSaturateUint(float value, uint32_t high = 0xFFFFFFFFu);
int32_t FxSaturateInt(float value);

} // namespace GpuFx
