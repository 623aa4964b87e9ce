// Evaluates the constant expressions of effect files that the front end must
// read itself: default values of parameters (brace lists, constructors such as
// float4(1, 0, 0, 1), simple arithmetic like 1.0/512), annotation values and
// state values. Everything is flattened to a list of floats.
#pragma once

#include <vector>

#include "Platform/Gpu/Effect/FxToken.h"

namespace GpuFx {

// Tokens [begin, end) as numbers; false when the expression is not constant
// (it refers to a name, calls a function, ...).
bool FxEvalConstant(const FxToken* begin, const FxToken* end, std::vector<float>& numbers);

} // namespace GpuFx
