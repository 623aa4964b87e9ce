// The compiled form of an effect: a versioned binary of our own that holds
// everything needed to recreate the effect without glslang (parameters with
// defaults and annotations, techniques, passes, states, and the GLSL of every
// shader entry). Recognised by its first four bytes, "SRFX".
//
// Effects compiled by Microsoft's compiler (D3DX binaries, as packages exported
// on Windows hold) are recognised too, so that they can be refused by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Gpu/Effect/EffectFileCompiler.h"

namespace GpuFx {

constexpr uint32_t kFxBinaryVersion = 1;

enum class FxBytesKind { Source, Compiled, D3dxBinary };

// What the bytes hold, by their header.
FxBytesKind FxClassifyBytes(std::string_view bytes);

std::string FxWriteBinary(const FxCompiledEffect& effect);
// False (with a reason) on a wrong header, another version, or damaged data.
bool FxReadBinary(std::string_view bytes, FxCompiledEffect& effect, std::string& reason);

} // namespace GpuFx
