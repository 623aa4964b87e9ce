// HLSL to GLSL 330 through glslang and SPIRV-Cross (see EffectFileShaderCompiler.h).
#include "Platform/Gpu/Effect/EffectFileShaderCompiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <regex>

namespace GpuFx {

// ---------------------------------------------------------------------------
// Semantics
// ---------------------------------------------------------------------------

uint8_t FxDeclUsage(const std::string& name)
{
    // The position in this table is the D3DDECLUSAGE value: POSITION is 0, TEXCOORD is 5, COLOR is
    // 10. Matching is case-sensitive, and callers pass names already upper-cased by
    // FxSplitSemantic.
    static const char* const kUsages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                          "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                          "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
    for (size_t i = 0; i < sizeof kUsages / sizeof kUsages[0]; ++i)
        if (name == kUsages[i])
            return static_cast<uint8_t>(i);
    return 255;
}

// Upper-cases the text, then splits off the trailing digits as the index. For example,
// "texcoord12" gives ("TEXCOORD", 12) and "SV_Target1" gives ("COLOR", 1). The SV_ mapping happens
// after the split, so "SV_Position0" also becomes POSITION.
void FxSplitSemantic(const std::string& semantic, std::string& name, uint32_t& index)
{
    std::string upper;
    for (char c : semantic)
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    size_t digits = upper.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(upper[digits - 1])))
        --digits;
    // The index is capped at 255, so "COLOR300" gives index 255. Text made only of digits gives an
    // empty name.
    index = digits < upper.size() ? static_cast<uint32_t>(std::min(std::atoi(upper.c_str() + digits), 255)) : 0u;
    name = upper.substr(0, digits);
    if (name == "SV_POSITION")
        name = "POSITION";
    else if (name == "SV_TARGET")
        name = "COLOR";
    else if (name.rfind("SV_", 0) == 0)
        name = name.substr(3);
}

namespace {

// ---------------------------------------------------------------------------
// glslang
// ---------------------------------------------------------------------------

void InitialiseGlslangOnce()
{
    // call_once makes concurrent first compilations initialise glslang's process state exactly
    // once.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// Parses one HLSL entry point in DX9-compatible mode, links it as a one-shader program and emits
// SPIR-V. On a parse or link failure it writes glslang's log. If no SPIR-V is produced, it returns
// false and leaves the log untouched.
bool HlslToSpirv(const std::string& hlsl, FxStage stage, const std::string& entry, std::vector<uint32_t>& spirv,
                 std::string& log)
{
    InitialiseGlslangOnce();
    const EShLanguage language = stage == FxStage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(language);
    const char* text = hlsl.c_str();
    const int length = static_cast<int>(hlsl.size());
    shader.setStringsWithLengths(&text, &length, 1);
    shader.setEntryPoint(entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    // Automatic locations and bindings let the code link without explicit register annotations.
    // RenameInterface and ClearBindings remove them again before GLSL is written.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                   EShMsgHlslDX9Compatible);
    if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
        log = shader.getInfoLog();
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        log = program.getInfoLog();
        return false;
    }
    glslang::SpvOptions options;
    options.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(language), spirv, &options);
    return !spirv.empty();
}

// ---------------------------------------------------------------------------
// SPIRV-Cross
// ---------------------------------------------------------------------------

struct ContextDeleter {
    // Destroying the context frees everything created from it, including the compiler and the GLSL
    // text it returns. That is why SpirvToGlsl copies the text into out.glsl before returning.
    void operator()(spvc_context_s* context) const { spvc_context_destroy(context); }
};
using Context = std::unique_ptr<spvc_context_s, ContextDeleter>;

// Always appends the index, so a bare "COLOR" becomes "COLOR0". A variable without the decoration
// comes out as "0".
std::string SemanticOf(spvc_compiler compiler, spvc_variable_id id)
{
    const char* semantic = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationUserSemantic);
    std::string name;
    uint32_t index = 0;
    FxSplitSemantic(semantic ? semantic : "", name, index);
    return name + std::to_string(index);
}

// Only int32 and uint32 get their own prefixes; every other base type is written as float. A
// vector size of 1 gives a scalar type name.
std::string GlslTypeOf(spvc_compiler compiler, spvc_type_id typeId)
{
    const spvc_type type = spvc_compiler_get_type_handle(compiler, typeId);
    const unsigned size = spvc_type_get_vector_size(type);
    const spvc_basetype base = spvc_type_get_basetype(type);
    const char* prefix = base == SPVC_BASETYPE_INT32 ? "i" : base == SPVC_BASETYPE_UINT32 ? "u" : "";
    if (size <= 1)
        return base == SPVC_BASETYPE_INT32 ? "int" : base == SPVC_BASETYPE_UINT32 ? "uint" : "float";
    return std::string(prefix) + "vec" + std::to_string(size);
}

// If the query fails, the result is a null list with count 0, so loops over it simply do nothing.
const spvc_reflected_resource* Resources(spvc_resources resources, spvc_resource_type type, size_t& count)
{
    const spvc_reflected_resource* list = nullptr;
    count = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
    return list;
}

// Semantics of interface variables. glslang splits an array such as
// "float4 c[3] : COLOR0" into one variable per element, each decorated COLOR0
// at consecutive locations; Direct3D 9 gives them COLOR0, COLOR1, COLOR2.
std::vector<std::string> SemanticsOf(spvc_compiler compiler, const spvc_reflected_resource* list, size_t count)
{
    // Example: three variables all decorated COLOR0 at locations 4, 5 and 6 give lowest = 4 and
    // offsets 0, 1 and 2, so they become COLOR0, COLOR1 and COLOR2. Semantics that occur once are
    // left as they are.
    std::vector<std::string> semantics(count);
    std::map<std::string, uint32_t> lowest;  // per semantic: its lowest location
    for (size_t i = 0; i < count; ++i) {
        semantics[i] = SemanticOf(compiler, list[i].id);
        const uint32_t location = spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation);
        const auto found = lowest.find(semantics[i]);
        if (found == lowest.end() || location < found->second)
            lowest[semantics[i]] = location;
    }
    std::map<std::string, int> seen;
    for (size_t i = 0; i < count; ++i)
        ++seen[semantics[i]];
    for (size_t i = 0; i < count; ++i) {
        if (seen[semantics[i]] < 2)
            continue;
        const uint32_t offset =
            spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationLocation) - lowest[semantics[i]];
        std::string name;
        uint32_t index = 0;
        FxSplitSemantic(semantics[i], name, index);
        // The offset is capped at 64, so an odd location layout cannot push the index arbitrarily
        // high.
        semantics[i] = name + std::to_string(index + std::min<uint32_t>(offset, 64));
    }
    return semantics;
}

// Inputs lose their locations. Vertex inputs become "fx_in_<SEM>" with their usage, and pixel
// inputs become "fx_v_<SEM>" varyings. Vertex outputs become "fx_v_<SEM>" varyings, and pixel
// outputs become "fx_Target<n>" at location n. The same count variable is reused for the output
// list.
void RenameInterface(spvc_compiler compiler, spvc_resources resources, FxStageProgram& out)
{
    size_t count = 0;
    const spvc_reflected_resource* inputs = Resources(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, count);
    const std::vector<std::string> inputSemantics = SemanticsOf(compiler, inputs, count);
    for (size_t i = 0; i < count; ++i) {
        const std::string& semantic = inputSemantics[i];
        spvc_compiler_unset_decoration(compiler, inputs[i].id, SpvDecorationLocation);
        if (out.stage == FxStage::Vertex) {
            std::string name;
            uint32_t index = 0;
            FxSplitSemantic(semantic, name, index);
            const std::string glslName = "fx_in_" + semantic;
            spvc_compiler_set_name(compiler, inputs[i].id, glslName.c_str());
            // An unrecognised semantic name is recorded with usage 255 from FxDeclUsage.
            out.inputs.push_back({glslName, FxDeclUsage(name), static_cast<uint8_t>(index)});
        } else {
            spvc_compiler_set_name(compiler, inputs[i].id, ("fx_v_" + semantic).c_str());
            out.varyings.push_back(semantic);
            out.varyingTypes.push_back(GlslTypeOf(compiler, inputs[i].type_id));
        }
    }
    const spvc_reflected_resource* outputs = Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, count);
    const std::vector<std::string> outputSemantics = SemanticsOf(compiler, outputs, count);
    for (size_t i = 0; i < count; ++i) {
        const std::string& semantic = outputSemantics[i];
        if (out.stage == FxStage::Vertex) {
            spvc_compiler_unset_decoration(compiler, outputs[i].id, SpvDecorationLocation);
            spvc_compiler_set_name(compiler, outputs[i].id, ("fx_v_" + semantic).c_str());
            out.varyings.push_back(semantic);
            out.varyingTypes.push_back(GlslTypeOf(compiler, outputs[i].type_id));
        } else {
            std::string name;
            uint32_t index = 0;
            FxSplitSemantic(semantic, name, index);
            // The pixel output's location is its semantic index: COLOR1 goes to location 1 and is
            // named fx_Target1.
            spvc_compiler_set_decoration(compiler, outputs[i].id, SpvDecorationLocation, index);
            spvc_compiler_set_name(compiler, outputs[i].id, ("fx_Target" + std::to_string(index)).c_str());
        }
    }
}

// Bindings are assigned by the program after linking, by name.
void ClearBindings(spvc_compiler compiler, spvc_resources resources, FxStageProgram& out)
{
    size_t count = 0;
    const spvc_reflected_resource* blocks = Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, count);
    for (size_t b = 0; b < count; ++b) {
        spvc_compiler_unset_decoration(compiler, blocks[b].id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, blocks[b].id, SpvDecorationDescriptorSet);
        spvc_compiler_set_name(compiler, blocks[b].id, "fx_Globals");
    }
    const spvc_reflected_resource* samplers = Resources(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, count);
    for (size_t i = 0; i < count; ++i) {
        spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationDescriptorSet);
        out.samplers.push_back(samplers[i].name);
    }
}

// Direct3D 9 links stages by semantic whatever the sizes: a float3 written as
// TEXCOORD1 may be read as a float4. OpenGL wants equal types, so every float
// varying crosses the stage boundary as a vec4 "fx_o_<SEMANTIC>": the vertex
// stage pads what it wrote (missing w = 1), the pixel stage takes the
// components it declared. The stage's own code keeps its "fx_v_" variables.
void WidenVaryings(std::string& glsl, FxStage stage, std::string& prologue, std::string& epilogue)
{
    // Matches only declarations that start a line and whose type is float to vec4, keeping any
    // interpolation qualifiers in group 1. Integer varyings are not widened.
    static const std::regex kDeclaration(
        R"(\n((?:flat |noperspective |centroid |smooth )*)(out|in) (float|vec2|vec3|vec4) fx_v_(\w+);)");
    // Both tables are indexed by component count. A float x pads to vec4(x, 0.0, 0.0, 1.0), a vec3
    // v pads to vec4(v, 1.0), and a vec4 passes unchanged. kTake picks .x, .xy or .xyz back out.
    static const char* const kPad[] = {"", "vec4(%s, 0.0, 0.0, 1.0)", "vec4(%s, 0.0, 1.0)", "vec4(%s, 1.0)", "%s"};
    static const char* const kTake[] = {"", "%s.x", "%s.xy", "%s.xyz", "%s"};
    std::string result;
    auto begin = std::sregex_iterator(glsl.begin(), glsl.end(), kDeclaration);
    size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const bool isOut = m[2] == "out";
        // Only this stage's side of the boundary is rewritten: outputs of the vertex stage, inputs
        // of the pixel stage. Other matches are copied unchanged with the text that follows them.
        if (isOut != (stage == FxStage::Vertex))
            continue;
        const std::string type = m[3], semantic = m[4];
        // For "vecN", the character at index 3 is the digit N.
        const int size = type == "float" ? 1 : type[3] - '0';
        const std::string local = "fx_v_" + semantic, wide = "fx_o_" + semantic;
        result += glsl.substr(last, static_cast<size_t>(m.position()) - last);
        // Example: "\nout vec3 fx_v_TEXCOORD1;" becomes a plain global "vec3 fx_v_TEXCOORD1;" plus
        // "out vec4 fx_o_TEXCOORD1;". The epilogue then gains "fx_o_TEXCOORD1 =
        // vec4(fx_v_TEXCOORD1, 1.0);".
        result += "\n" + type + " " + local + ";\n" + m[1].str() + m[2].str() + " vec4 " + wide + ";";
        last = static_cast<size_t>(m.position() + m.length());
        char line[160];
        if (isOut) {
            std::snprintf(line, sizeof line, kPad[size], local.c_str());
            epilogue += "    " + wide + " = " + line + ";\n";
        } else {
            std::snprintf(line, sizeof line, kTake[size], wide.c_str());
            prologue += "    " + local + " = " + line + ";\n";
        }
    }
    glsl = result + glsl.substr(last);
}

// The Direct3D alpha test, in the pixel stage's epilogue (the front end
// declares fx_AlphaTest among the globals of every effect).
std::string AlphaTest(const std::string& glsl)
{
    // Returns nothing unless the stage writes fx_Target0 and the globals hold fx_AlphaTest. f uses
    // the kCompare numbering: 0 (off) and 8 pass everything. Any value not listed, such as 1
    // (never), discards every fragment. Example: f = 5 with reference 0.5 discards a fragment
    // whose alpha is 0.4.
    if (glsl.find("fx_Target0") == std::string::npos || glsl.find("fx_AlphaTest") == std::string::npos)
        return {};
    return "    int f = int(fx_Globals.fx_AlphaTest.x);\n"
           "    float a = fx_Target0.a, r = fx_Globals.fx_AlphaTest.y;\n"
           "    bool pass = f == 0 || f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
           "        (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
           "    if (!pass)\n        discard;\n";
}

// HLSL's ldexp and frexp reach GLSL as functions that version 330 lacks
// (they came with 4.00): define them when the code calls them.
void AddMissingBuiltins(std::string& glsl)
{
    // A plain text search decides which helpers are needed, and each needed helper is defined for
    // float through vec4.
    const bool ldexp = glsl.find("ldexp(") != std::string::npos;
    const bool frexp = glsl.find("frexp(") != std::string::npos;
    if (!ldexp && !frexp)
        return;
    static const char* const kTypes[][2] = {{"float", "int"}, {"vec2", "ivec2"}, {"vec3", "ivec3"}, {"vec4", "ivec4"}};
    std::string code;
    for (const auto& t : kTypes) {
        const std::string v = t[0], i = t[1];
        if (ldexp)
            code += v + " ldexp(" + v + " x, " + i + " e) { return x * exp2(" + v + "(e)); }\n";
        // z is 1 where x is 0, so that log2 stays finite and the exponent 0.
        const std::string zero = v == "float" ? "float(x == 0.0)" : v + "(equal(x, " + v + "(0.0)))";
        if (frexp)
            code += v + " frexp(" + v + " x, out " + i + " e) { " + v + " z = " + zero + "; e = " + i +
                    "((floor(log2(abs(x) + z)) + 1.0) * (1.0 - z)); return x * exp2(-" + v + "(e)); }\n";
    }
    // The helpers go right after the first line, which holds the #version directive that
    // SPIRV-Cross writes first.
    const size_t afterVersion = glsl.find('\n') + 1;
    glsl.insert(afterVersion, code);
}

// Wraps the stage's main between the prologue and the epilogue.
void WrapMain(std::string& glsl, const std::string& prologue, const std::string& epilogue)
{
    // Renames the last "void main()" (11 characters) to fx_main. It then appends a new main that
    // runs the prologue, calls fx_main and runs the epilogue. With nothing to add, main is left
    // alone.
    const size_t at = glsl.rfind("void main()");
    if (at == std::string::npos || (prologue.empty() && epilogue.empty()))
        return;
    glsl.replace(at, 11, "void fx_main()");
    glsl += "\nvoid main()\n{\n" + prologue + "    fx_main();\n" + epilogue + "}\n";
}

// Direct3D 9's VPOS is a float2 of pixel coordinates with integer centres;
// SPIRV-Cross assigns gl_FragCoord to it whole. Take its xy (or x) less half a pixel.
// VFACE is a float, positive on front faces: SPIRV-Cross assigns the bool.
void FixPixelPosition(std::string& glsl)
{
    // Example: "vec2 p = gl_FragCoord;" becomes "vec2 p = (vec2(gl_FragCoord) - vec2(0.5));", so
    // the pixel centre (10.5, 3.5) reads as (10, 3).
    static const std::regex kAssign(R"(\b(vec2|float) (\w+) = gl_FragCoord;)");
    static const std::regex kFace(R"(\bfloat (\w+) = gl_FrontFacing;)");
    glsl = std::regex_replace(glsl, kAssign, "$1 $2 = ($1(gl_FragCoord) - $1(0.5));");
    glsl = std::regex_replace(glsl, kFace, "float $1 = gl_FrontFacing ? 1.0 : -1.0;");
}

// Names and decorations must be changed before spvc_compiler_compile so that they appear in the
// GLSL. The text passes then run in order, and WrapMain comes last so that it sees the complete
// prologue and epilogue, alpha test included.
bool SpirvToGlsl(const std::vector<uint32_t>& spirv, FxStageProgram& out, std::string& log)
{
    spvc_context raw = nullptr;
    // If the context cannot be created, there is no error string to read, so log is left
    // unchanged.
    if (spvc_context_create(&raw) != SPVC_SUCCESS)
        return false;
    Context context(raw);
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    spvc_resources resources = nullptr;
    const char* glsl = nullptr;
    // With TAKE_OWNERSHIP the compiler takes over the parsed IR, which the context still frees.
    if (spvc_context_parse_spirv(raw, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(raw, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
            SPVC_SUCCESS ||
        spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS) {
        log = spvc_context_get_last_error_string(raw);
        return false;
    }
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
        log = spvc_context_get_last_error_string(raw);
        return false;
    }
    RenameInterface(compiler, resources, out);
    ClearBindings(compiler, resources, out);
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS) {
        log = spvc_context_get_last_error_string(raw);
        return false;
    }
    out.glsl = glsl;
    std::string prologue, epilogue;
    AddMissingBuiltins(out.glsl);
    WidenVaryings(out.glsl, out.stage, prologue, epilogue);
    if (out.stage == FxStage::Pixel) {
        FixPixelPosition(out.glsl);
        epilogue += AlphaTest(out.glsl);
    }
    WrapMain(out.glsl, prologue, epilogue);
    return true;
}

} // namespace

// Resets out first, so nothing from an earlier compilation is left behind. After a SPIRV-Cross
// failure, out may already hold some interface data.
bool CompileFxStage(const std::string& hlsl, FxStage stage, const std::string& entry, FxStageProgram& out,
                    std::string& log)
{
    out = FxStageProgram{};
    out.stage = stage;
    std::vector<uint32_t> spirv;
    return HlslToSpirv(hlsl, stage, entry, spirv, log) && SpirvToGlsl(spirv, out, log);
}

// ---------------------------------------------------------------------------
// Pass-through stages
// ---------------------------------------------------------------------------

FxStageProgram FxPassThroughVertex(const FxStageProgram& pixel)
{
    // The position passes straight through as clip space. Each varying the pixel stage reads is
    // copied from a vertex input of the same semantic when its usage is TEXCOORD (5) or COLOR
    // (10). Any other usage gets the constant (0, 0, 0, 1).
    FxStageProgram stage;
    stage.stage = FxStage::Vertex;
    std::string body;
    stage.glsl = "#version 330\nin vec4 fx_in_POSITION0;\n";
    // The position input is recorded as usage 0 (POSITION) with usage index 0.
    stage.inputs.push_back({"fx_in_POSITION0", 0, 0});
    for (const std::string& semantic : pixel.varyings) {
        std::string name;
        uint32_t index = 0;
        FxSplitSemantic(semantic, name, index);
        const uint8_t usage = FxDeclUsage(name);
        stage.glsl += "out vec4 fx_o_" + semantic + ";\n";
        stage.varyings.push_back(semantic);
        stage.varyingTypes.push_back("vec4");
        if (usage == 5 || usage == 10) {
            stage.glsl += "in vec4 fx_in_" + semantic + ";\n";
            stage.inputs.push_back({"fx_in_" + semantic, usage, static_cast<uint8_t>(index)});
            body += "    fx_o_" + semantic + " = fx_in_" + semantic + ";\n";
        } else {
            body += "    fx_o_" + semantic + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        }
    }
    stage.glsl += "void main()\n{\n    gl_Position = fx_in_POSITION0;\n" + body + "}\n";
    return stage;
}

FxStageProgram FxPassThroughPixel(const FxStageProgram& vertex)
{
    FxStageProgram stage;
    stage.stage = FxStage::Pixel;
    // Only COLOR0 is looked for. The result writes fx_Target0 at location 0 and adds no alpha
    // test.
    const bool hasColour = std::find(vertex.varyings.begin(), vertex.varyings.end(), "COLOR0") != vertex.varyings.end();
    stage.glsl = "#version 330\nlayout(location = 0) out vec4 fx_Target0;\n";
    if (hasColour) {
        stage.glsl += "in vec4 fx_o_COLOR0;\n";
        stage.varyings.push_back("COLOR0");
        stage.varyingTypes.push_back("vec4");
    }
    stage.glsl += std::string("void main()\n{\n    fx_Target0 = ") + (hasColour ? "fx_o_COLOR0" : "vec4(1.0)") +
                  ";\n}\n";
    return stage;
}

} // namespace GpuFx
