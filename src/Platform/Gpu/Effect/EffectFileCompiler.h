// Compiles effect-file text: preprocess, read the effect level, then compile
// every shader entry the passes use to GLSL 330. The result holds everything a
// runtime effect needs and nothing of glslang, so it can be stored (the
// compiled form) and turned into an effect later.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileModel.h"
#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"
#include "Platform/Gpu/Effect/EffectFileShaderCompiler.h"

namespace GpuFx {

struct FxCompiledEffect {
    FxEffectModel model;
    std::vector<FxStageProgram> programs;  // one per model.shaders entry
};

struct FxCompileMessages {
    std::vector<std::string> errors;    // "file(line): message"
    std::vector<std::string> warnings;
};

// fileName names the text in messages and anchors relative includes (empty for
// text from memory). False with at least one error message on failure.
// defines: macros the host passes, as D3DXMACRO does.
bool CompileFxEffect(std::string_view text, const std::string& fileName, const FxIncludeReader& reader,
                     FxCompiledEffect& out, FxCompileMessages& messages, const FxDefines& defines = {});

// "file(line): message" (just "file: message" when the line is unknown).
std::string FxFormatMessage(const std::vector<std::string>& files, const FxError& error);

} // namespace GpuFx
