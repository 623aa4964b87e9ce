// The shader code one entry point needs, cut from the effect's shader code:
// the functions it reaches (others are left out, as the Direct3D 9 compiler
// ignored them), and each sampler declared as the lookups of those functions
// need. Direct3D 9 typed a sampler by its use in each shader: a file may
// sample the same sampler as a cube in one entry point and as a 2D texture in
// another; a sampler the entry does not read is left out, so that the other
// stage's declaration is the program's.
#pragma once

#include <vector>

#include "Platform/Gpu/Effect/EffectFileModel.h"
#include "Platform/Gpu/Effect/EffectFileToken.h"

namespace GpuFx {

std::vector<FxToken> FxCodeForEntry(const std::vector<FxToken>& code, const FxShaderEntry& entry);

} // namespace GpuFx
