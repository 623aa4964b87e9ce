// Direct3D 9 HLSL idioms that the old compiler took and glslang refuses,
// rewritten in the shader tokens to HLSL that means the same:
//   - casts of vectors to arrays, "(float[4])v" (the SDK skinning samples):
//     a brace list of the components, "{ (float)(v)[0], ... }";
//   - built-in type names in another letter case ("Matrix", "Float4", as the
//     Direct3D 9 compiler accepted them): the usual spelling;
//   - compound assignment to a matrix swizzle, "m._41_42_43 -= v":
//     "m._41_42_43 = m._41_42_43 - (v)";
//   - a for-loop variable read after its loop (the old compiler gave it the
//     scope of the enclosing block): declared before the loop.
// Runs over the shader code once, without recursion; bad forms are refused
// with a message.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileToken.h"

namespace GpuFx {

// userNames: names the file declares (structs, typedefs, functions,
// parameters), which are never respelled.
bool FxRewriteIdioms(std::vector<FxToken>& tokens, const std::set<std::string>& userNames, FxError& error);

// Vector constructors given more or fewer components than they build
// ("float2(v.xy, 1)", which Direct3D 9 truncated; "float4(v.xy)", whose missing
// components it left zero): glslang refuses them, so the compiler rewrites the
// constructors on the lines glslang named, "(float2)fx_cat(fx_cat(0, 0, a), fx_len(a), b)",
// which packs the components in order into a float4 and truncates it, and
// compiles again. True when some constructor was rewritten.
bool FxRewriteConstructors(std::vector<FxToken>& tokens, const std::set<std::pair<uint32_t, uint32_t>>& lines);

// The helpers the rewritten constructors call.
extern const char kFxConstructorHelpers[];

} // namespace GpuFx
