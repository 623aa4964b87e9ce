// One shader stage from HLSL (Direct3D 9 dialect) to GLSL 330: glslang's HLSL
// front end in DX9-compatible mode makes SPIR-V, SPIRV-Cross makes GLSL and
// tells what the program needs to bind it:
//   - vertex inputs, renamed "fx_in_<SEMANTIC><n>" with their declaration usage
//     and usage index, without locations (the program binds them by name);
//   - varyings cross between the stages as "vec4 fx_o_<SEMANTIC><n>", so that
//     vertex outputs and pixel inputs match by semantic, not by HLSL variable
//     name, and a float3 written may be read as a float4, as in Direct3D 9;
//   - pixel outputs "fx_Target<n>" at location n;
//   - every uniform in one std140 block "_Global" (members keep their names,
//     except GLSL keywords, which SPIRV-Cross prefixes with '_'; matrices may
//     be row_major), reflected by the program after linking;
//   - samplers by name, without bindings (units are assigned after linking).
// Each stage's main() is wrapped (copying the varyings) and pixel programs end
// with the Direct3D alpha test, driven by the block member
// fx_AlphaTest (x: a D3DCMP value, 0 = off; y: the reference, 0..1), which
// the front end adds to every effect's globals. The block instance is "fx_Globals".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileModel.h"

namespace GpuFx {

struct FxVertexInput {
    std::string name;
    uint8_t usage = 0;        // D3DDECLUSAGE
    uint8_t usageIndex = 0;
};

struct FxStageProgram {
    FxStage stage = FxStage::Vertex;
    std::string glsl;
    std::vector<FxVertexInput> inputs;       // vertex stage
    std::vector<std::string> varyings;       // semantics read (pixel) or written (vertex), e.g. "TEXCOORD0"
    std::vector<std::string> varyingTypes;   // their GLSL types ("vec2"...)
    std::vector<std::string> samplers;
};

// D3DDECLUSAGE of a semantic name without its index ("TEXCOORD" -> 5); 255 if unknown.
uint8_t FxDeclUsage(const std::string& semanticName);
// "TEXCOORD1" -> ("TEXCOORD", 1); "SV_Position" -> ("POSITION", 0); "COLOR" -> ("COLOR", 0).
void FxSplitSemantic(const std::string& semantic, std::string& name, uint32_t& index);

// Compiles one entry point. On failure log holds glslang's messages
// ("ERROR: 0:LINE: ..." lines, LINE counting lines of hlsl).
bool CompileFxStage(const std::string& hlsl, FxStage stage, const std::string& entry, FxStageProgram& out,
                    std::string& log);

// Pass-through stages for a pass that lacks one: a vertex stage that hands the
// position through as clip space and copies the varyings the pixel stage reads
// from the inputs of the same semantic; a pixel stage that writes COLOR0 when
// the vertex stage has it, else white.
FxStageProgram FxPassThroughVertex(const FxStageProgram& pixel);
FxStageProgram FxPassThroughPixel(const FxStageProgram& vertex);

} // namespace GpuFx
