// Index expressions of shader arrays in passes: "VSArray[VSIndices[ShaderIndex]]"
// picks its entry from the effect's values when the pass begins, as the XNA
// stock effects expect. The expression is kept as text in the model; this
// evaluates it with numbers, parameter names, parameter elements (Name[expr]),
// parentheses, unary minus and + - * / %. Deeply nested or malformed text is
// refused, never followed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace GpuFx {

// Value of parameter 'name' (element 'element' of an array, 0 otherwise);
// 'indexed' tells whether the expression wrote "name[...]". False: unknown.
using FxSelectorLookup = std::function<bool(const std::string& name, bool indexed, uint32_t element, float& value)>;

// False with a message in 'error' when the text is malformed or names an
// unknown value.
bool FxEvalSelector(const std::string& expression, const FxSelectorLookup& lookup, float& value, std::string& error);

} // namespace GpuFx
