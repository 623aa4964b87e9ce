// The effect-file level of an .fx file: reads parameters (types, semantics,
// annotations, defaults, sampler_state bodies), techniques and passes (state
// assignments, compile statements, shader arrays) into an FxEffectModel, and
// keeps everything else (structs, functions, static constants) as the HLSL that
// goes to the shader compiler, with fx-only constructs removed or rewritten.
//
// A struct-typed parameter is listed with its members after it, each a
// parameter of its own named "Param.member" ("Param[1].member" for arrays),
// with its share of the initialiser: that is how the program's uniform block
// reflects them, so they are uploaded like any other value.
//
// Direct3D 10/11 effects and shader assembly are refused with a message that
// names the construct.
#pragma once

#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileModel.h"
#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"

namespace GpuFx {

// One parameter of a function, as the compile-statement wrapper needs it.
struct FxFunctionParam {
    bool uniform = false;             // bound by a compile argument
    std::vector<FxToken> declaration; // the parameter as written, without "uniform"
    std::string name;
};

struct FxFunction {
    std::string name;
    std::vector<FxToken> returnType;
    std::string returnSemantic;
    std::vector<FxFunctionParam> params;
};

struct FxParsed {
    FxEffectModel model;
    std::vector<FxToken> hlsl;          // shader code for the compiler
    std::vector<FxFunction> functions;  // in file order
    std::vector<FxError> warnings;      // unsupported states and the like, one per kind
};

bool ParseFx(const FxPreprocessed& source, FxParsed& out, FxError& error);

} // namespace GpuFx
