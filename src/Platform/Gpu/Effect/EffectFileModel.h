// What an effect file declares, independent of any GPU: parameters with their
// annotations and default values, techniques, passes with their state
// assignments, and the table of shader entry points the passes use. The front
// end fills it; the compiled form stores it; the runtime effect is built on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GpuFx {

enum class FxType : uint8_t {
    Void,
    Bool,
    Int,
    Float,
    String,
    Texture,
    Texture1D,
    Texture2D,
    Texture3D,
    TextureCube,
    Sampler,
    Sampler1D,
    Sampler2D,
    Sampler3D,
    SamplerCube,
    VertexShader,
    PixelShader,
    Struct,
};

enum class FxClass : uint8_t {
    Scalar,
    Vector,
    Matrix,  // rows x columns, values stored row by row
    Object,
    Struct,
};

bool FxIsTexture(FxType type);
bool FxIsSampler(FxType type);
bool FxIsNumeric(FxType type);
const char* FxTypeName(FxType type);

// A value with a type: annotations, and the numbers of a default.
struct FxAnnotation {
    std::string name;
    FxType type = FxType::Float;
    FxClass cls = FxClass::Scalar;
    uint8_t rows = 1, columns = 1;
    std::vector<float> numbers;  // bools and ints too
    std::string text;            // strings
};

// A state assignment in a pass or a sampler_state body. The value is either
// numbers (enumerated names already turned into their Direct3D values) or a
// reference to a parameter (texture, sampler, or a value read at BeginPass).
struct FxStateAssign {
    uint16_t state = 0;          // FxStateId
    uint16_t index = 0;          // [n] after the state name
    std::vector<float> numbers;
    std::string parameter;       // referenced parameter, when not numbers
    uint32_t file = 0, line = 0; // where it was written (for messages)
};

struct FxParameter {
    std::string name;
    std::string semantic;
    FxType type = FxType::Float;
    FxClass cls = FxClass::Scalar;
    uint8_t rows = 1, columns = 1;
    uint32_t elements = 0;       // 0: not an array
    bool shared = false;
    std::vector<FxAnnotation> annotations;
    std::vector<float> defaults; // rows*columns per element, row by row
    std::string text;            // default of a string parameter
    std::vector<FxStateAssign> samplerStates;
    std::vector<uint32_t> shaders; // shader-table entries of a shader (array) parameter
};

enum class FxStage : uint8_t { Vertex, Pixel };

// One entry point compiled for one stage.
struct FxShaderEntry {
    FxStage stage = FxStage::Vertex;
    std::string profile;
    std::string function;
    std::vector<std::string> arguments;  // compile arguments as written
    uint32_t file = 0, line = 0;
};

// A pass's choice of shader for one stage: none, one entry, or an entry of a
// shader array picked by an integer parameter when the pass begins.
struct FxShaderChoice {
    std::vector<uint32_t> entries;  // empty: no shader
    std::string selector;           // index expression over parameters (EffectFileSelector.h); empty for a single entry
};

struct FxPass {
    std::string name;
    std::vector<FxAnnotation> annotations;
    std::vector<FxStateAssign> states;
    FxShaderChoice vertex, pixel;
};

struct FxTechnique {
    std::string name;
    std::vector<FxAnnotation> annotations;
    std::vector<FxPass> passes;
};

struct FxEffectModel {
    std::vector<std::string> files;
    std::vector<FxParameter> parameters;
    std::vector<FxTechnique> techniques;
    std::vector<FxShaderEntry> shaders;
};

} // namespace GpuFx
