// Effect compilation: front end, HLSL for each entry point, glslang/SPIRV-Cross.
#include "Platform/Gpu/Effect/EffectFileCompiler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "Platform/Gpu/Effect/EffectFileEntryCode.h"
#include "Platform/Gpu/Effect/EffectFileIdioms.h"
#include "Platform/Gpu/Effect/EffectFileParser.h"
#include "Rtl/Str.h"

namespace GpuFx {

namespace {

// HLSL handed to glslang, with the origin of each of its lines.
struct HlslText {
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> origins;  // [line - 1] -> (file, line)
};

bool AfterColon(const std::vector<FxToken>& tokens, size_t i)
{
    // An identifier right after a colon is taken to be a semantic.
    return i > 0 && tokens[i - 1].Is(":");
}

// Semantics glslang reads differently from Direct3D 9: a vertex output POSITION
// is the clip position only as SV_Position; VPOS is the pixel's SV_Position
// (its float2 form is fixed up in the GLSL, see FxShaderCompiler); VFACE is
// SV_IsFrontFace (made +1/-1 there too); DEPTH is SV_Depth.
std::string RewriteToken(const std::vector<FxToken>& tokens, size_t i, FxStage stage)
{
    const FxToken& t = tokens[i];
    // Every tex1D-prefixed call (tex1D, tex1Dlod, tex1Dbias...) is sent to the matching fx_
    // helper.
    if (t.kind == FxTok::Ident && t.text.rfind("tex1D", 0) == 0 && i + 1 < tokens.size() && tokens[i + 1].Is("("))
        return "fx_" + t.text;  // see kTex1D
    if (t.kind != FxTok::Ident || !AfterColon(tokens, i))
        return t.text;
    // Semantics compare without regard to case.
    if (Str::EqualsNoCase(t.text, "POSITION") || Str::EqualsNoCase(t.text, "POSITION0"))
        return "SV_Position";
    if (stage == FxStage::Pixel && Str::EqualsNoCase(t.text, "VPOS"))
        return "SV_Position";
    if (stage == FxStage::Pixel && Str::EqualsNoCase(t.text, "VFACE"))
        return "SV_IsFrontFace";
    if (stage == FxStage::Pixel && (Str::EqualsNoCase(t.text, "DEPTH") || Str::EqualsNoCase(t.text, "DEPTH0")))
        return "SV_Depth";
    return t.text;
}

// 1D samplers are declared as 2D ones (see the parser), so 1D sampling
// becomes 2D sampling along the middle row.
const char kTex1D[] =
    "float4 fx_tex1D(sampler2D s, float x) { return tex2D(s, float2(x, 0.5)); } "
    "float4 fx_tex1D(sampler2D s, float x, float dx, float dy) { return tex2Dgrad(s, float2(x, 0.5), float2(dx, 0), float2(dy, 0)); } "
    "float4 fx_tex1Dlod(sampler2D s, float4 t) { return tex2Dlod(s, float4(t.x, 0.5, 0, t.w)); } "
    "float4 fx_tex1Dbias(sampler2D s, float4 t) { return tex2Dbias(s, float4(t.x, 0.5, 0, t.w)); } "
    "float4 fx_tex1Dgrad(sampler2D s, float x, float dx, float dy) { return tex2Dgrad(s, float2(x, 0.5), float2(dx, 0), float2(dy, 0)); } "
    "float4 fx_tex1Dproj(sampler2D s, float4 t) { return tex2D(s, float2(t.x / t.w, 0.5)); }";

bool UsesTex1D(const std::vector<FxToken>& tokens)
{
    // The whole effect's HLSL is scanned, not only one entry's code. The helpers are therefore
    // added to every entry when any code uses tex1D.
    for (const FxToken& t : tokens)
        if (t.kind == FxTok::Ident && t.text.rfind("tex1D", 0) == 0)
            return true;
    return false;
}

void AppendTokens(HlslText& out, const std::vector<FxToken>& tokens, FxStage stage)
{
    uint32_t file = UINT32_MAX, line = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const FxToken& t = tokens[i];
        // A token from another source line starts a new text line, so glslang's line numbers can
        // be mapped back. A directive always starts its own line.
        if (t.file != file || t.line != line || t.kind == FxTok::Directive) {
            out.text += '\n';
            out.origins.emplace_back(t.file, t.line);
            file = t.file;
            line = t.line;
        } else {
            out.text += ' ';
        }
        out.text += RewriteToken(tokens, i, stage);
        if (t.kind == FxTok::Directive) {
            out.text += '\n';
            out.origins.emplace_back(t.file, t.line);
            // Resetting the line after a directive ensures the next token starts a new line, since
            // a directive must end at its own line break.
            line = 0;
        }
    }
}

const FxFunction* FindEntry(const FxParsed& parsed, const FxShaderEntry& entry)
{
    const FxFunction* fallback = nullptr;
    for (const FxFunction& f : parsed.functions) {
        if (f.name != entry.function)
            continue;
        size_t uniforms = 0;
        for (const FxFunctionParam& p : f.params)
            uniforms += p.uniform;
        // An overload whose uniform count equals the argument count is preferred. Otherwise the
        // last overload with enough parameters is used.
        if (uniforms == entry.arguments.size())
            return &f;
        if (f.params.size() >= entry.arguments.size())
            fallback = &f;
    }
    return fallback;
}

// Compile arguments bind to the parameters marked uniform, in order; a
// function without enough of them binds its parameters that have no semantic.
std::vector<bool> BoundParameters(const FxFunction& f, size_t count)
{
    std::vector<bool> bound(f.params.size(), false);
    size_t uniforms = 0;
    for (const FxFunctionParam& p : f.params)
        uniforms += p.uniform;
    size_t left = count;
    for (size_t i = 0; i < f.params.size() && left; ++i) {
        bool hasSemantic = false;
        for (const FxToken& t : f.params[i].declaration)
            hasSemantic = hasSemantic || t.Is(":");
        // Example: VS(float4 p : TEXCOORD0, float scale) with one argument has no uniform
        // parameters. So 'scale', which has no semantic, is bound.
        if (uniforms >= count ? f.params[i].uniform : !hasSemantic) {
            bound[i] = true;
            --left;
        }
    }
    return bound;
}

std::string Join(const std::vector<FxToken>& tokens)
{
    std::string text;
    for (const FxToken& t : tokens)
        text += (text.empty() ? "" : " ") + t.text;
    return text;
}

// A wrapper entry point that passes the compile arguments.
bool AppendWrapper(HlslText& out, const FxParsed& parsed, const FxShaderEntry& entry, FxStage stage,
                   std::string& entryName, FxError& error)
{
    entryName = entry.function;
    const FxFunction* f = FindEntry(parsed, entry);
    // With no compile arguments the function itself is the entry, and no wrapper is made.
    if (f && entry.arguments.empty())
        return true;
    if (!f && entry.arguments.empty()) {
        error = FxError{entry.file, entry.line, "no function '" + entry.function + "' for " + entry.profile};
        return false;
    }
    if (!f) {
        error = FxError{entry.file, entry.line, "no function '" + entry.function + "' takes " +
                                                    std::to_string(entry.arguments.size()) + " compile arguments"};
        return false;
    }
    const std::vector<bool> bound = BoundParameters(*f, entry.arguments.size());
    entryName = "fx_entry";
    std::vector<FxToken> params;
    std::string call;
    size_t argument = 0;
    for (size_t i = 0; i < f->params.size(); ++i) {
        call += i ? ", " : "";
        if (bound[i]) {
            // Each argument is wrapped in parentheses, so an expression argument keeps its meaning
            // inside the call.
            call += "(" + entry.arguments[argument++] + ")";
            continue;
        }
        if (!params.empty()) {
            FxToken comma;
            comma.kind = FxTok::Punct;
            comma.text = ",";
            params.push_back(comma);
        }
        params.insert(params.end(), f->params[i].declaration.begin(), f->params[i].declaration.end());
        call += f->params[i].name;
    }
    // Fewer parameters were bound than there are arguments.
    if (argument < entry.arguments.size()) {
        error = FxError{entry.file, entry.line, "too many compile arguments for '" + entry.function + "'"};
        return false;
    }
    const bool isVoid = f->returnType.size() == 1 && f->returnType[0].Is("void");
    HlslText signature;
    AppendTokens(signature, params, stage);
    // The signature is flattened into one line, so the wrapper maps to the single origin added
    // below.
    for (char& c : signature.text)
        if (c == '\n')
            c = ' ';
    std::string text = Join(f->returnType) + " fx_entry(" + signature.text + ")";
    if (!f->returnSemantic.empty()) {
        std::vector<FxToken> semantic(2);
        semantic[0].kind = FxTok::Punct;
        semantic[0].text = ":";
        semantic[1].kind = FxTok::Ident;
        semantic[1].text = f->returnSemantic;
        text += " : " + RewriteToken(semantic, 1, stage);
    }
    // Example: VS(float4 p : TEXCOORD0, uniform int n) compiled with argument 2 gives "float4
    // fx_entry(float4 p : TEXCOORD0) { return VS(p, (2)); }".
    text += std::string(" { ") + (isVoid ? "" : "return ") + entry.function + "(" + call + "); }";
    out.text += "\n" + text;
    out.origins.emplace_back(entry.file, entry.line);
    return true;
}

// glslang's "ERROR: 0:LINE: message" lines, with LINE mapped back to the
// effect file when it names a line of the HLSL handed over.
struct GlslangError {
    bool mapped = false;
    std::pair<uint32_t, uint32_t> origin;  // (file, line)
    std::string message;
};

std::vector<GlslangError> GlslangErrors(const std::string& log, const HlslText& hlsl)
{
    std::vector<GlslangError> errors;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.rfind("ERROR: ", 0) != 0)
            continue;
        GlslangError error;
        error.message = line.substr(7);
        char* after = nullptr;
        // The first number is the source-string index and is skipped.
        std::strtol(line.c_str() + 7, &after, 10);
        if (after && *after == ':') {
            const long number = std::strtol(after + 1, &after, 10);
            // Line 1 is empty; line N starts after the (N-1)th line break.
            if (after && *after == ':' && number >= 2 && static_cast<size_t>(number) - 1 <= hlsl.origins.size()) {
                error.mapped = true;
                error.origin = hlsl.origins[static_cast<size_t>(number) - 2];
                error.message = after + 1;
                while (!error.message.empty() && error.message[0] == ' ')
                    error.message.erase(0, 1);
            }
        }
        errors.push_back(std::move(error));
    }
    return errors;
}

void ReportGlslang(const std::string& log, const HlslText& hlsl, const FxShaderEntry& entry,
                   const std::vector<std::string>& files, std::vector<std::string>& errors)
{
    for (const GlslangError& e : GlslangErrors(log, hlsl)) {
        // glslang's closing summary lines are dropped, since they name no place in the effect.
        if (e.message.rfind("compilation terminated", 0) == 0 || e.message.find("compilation errors") != std::string::npos)
            continue;
        const FxError error{e.mapped ? e.origin.first : entry.file, e.mapped ? e.origin.second : entry.line, e.message};
        errors.push_back(FxFormatMessage(files, error) + " (" + entry.profile + " " + entry.function + ")");
    }
    // If no error line could be read, the whole log is reported against the entry.
    if (errors.empty())
        errors.push_back(FxFormatMessage(files, FxError{entry.file, entry.line, "cannot compile " + entry.function +
                                                                                    ": " + log}));
}

// Effect-file lines where glslang refused a constructor for its number of components.
std::set<std::pair<uint32_t, uint32_t>> ConstructorErrorLines(const std::string& log, const HlslText& hlsl)
{
    std::set<std::pair<uint32_t, uint32_t>> lines;
    for (const GlslangError& e : GlslangErrors(log, hlsl))
        if (e.mapped && e.message.find("constructor") != std::string::npos &&
            (e.message.find("too many arguments") != std::string::npos ||
             e.message.find("not enough data provided") != std::string::npos))
            lines.insert(e.origin);
    return lines;
}

bool CompileEntries(const FxParsed& parsed, FxCompiledEffect& out, FxCompileMessages& messages)
{
    for (const FxShaderEntry& entry : parsed.model.shaders) {
        HlslText hlsl;
        // The tex1D helpers come first, so every later line can call them.
        if (UsesTex1D(parsed.hlsl)) {
            hlsl.text += std::string("\n") + kTex1D;
            hlsl.origins.emplace_back(entry.file, entry.line);
        }
        std::vector<FxToken> code = FxCodeForEntry(parsed.hlsl, entry);
        FxStageProgram program;
        // Attempt 0 compiles as written. Later attempts add the constructor helpers and compile
        // code that FxRewriteConstructors has changed at the lines glslang refused. This is at
        // most five attempts, and it stops once nothing more is rewritten.
        for (int attempt = 0;; ++attempt) {
            HlslText text = hlsl;
            if (attempt > 0) {
                text.text += std::string("\n") + kFxConstructorHelpers;
                text.origins.emplace_back(entry.file, entry.line);
            }
            AppendTokens(text, code, entry.stage);
            std::string entryName;
            FxError error;
            if (!AppendWrapper(text, parsed, entry, entry.stage, entryName, error)) {
                messages.errors.push_back(FxFormatMessage(parsed.model.files, error));
                return false;
            }
            std::string log;
            if (CompileFxStage(text.text, entry.stage, entryName, program, log))
                break;
            // Constructors of more or fewer components than they build: rewritten, then again.
            if (attempt >= 4 || !FxRewriteConstructors(code, ConstructorErrorLines(log, text))) {
                ReportGlslang(log, text, entry, parsed.model.files, messages.errors);
                return false;
            }
            // The half-filled result of the failed attempt is cleared before the next one.
            program = FxStageProgram{};
        }
        // Programs are pushed in shader-entry order, so a pass's entry index is also its index
        // into 'programs'.
        out.programs.push_back(std::move(program));
    }
    return true;
}

} // namespace

std::string FxFormatMessage(const std::vector<std::string>& files, const FxError& error)
{
    const std::string file = error.file < files.size() ? files[error.file] : std::string("(effect)");
    if (!error.line)
        return file + ": " + error.message;
    return file + "(" + std::to_string(error.line) + "): " + error.message;
}

bool CompileFxEffect(std::string_view text, const std::string& fileName, const FxIncludeReader& reader,
                     FxCompiledEffect& out, FxCompileMessages& messages, const FxDefines& defines)
{
    // The output is cleared first. On failure it can still hold the programs of the entries
    // compiled before the error, but never the model.
    out = FxCompiledEffect{};
    FxPreprocessed source;
    FxError error;
    if (!PreprocessFx(text, fileName, reader, source, error, FxPreprocessLimits{}, defines)) {
        messages.errors.push_back(FxFormatMessage(source.files, error));
        return false;
    }
    FxParsed parsed;
    const bool parsedOk = ParseFx(source, parsed, error);
    // Parser warnings are kept even when parsing then fails.
    for (const FxError& warning : parsed.warnings)
        messages.warnings.push_back(FxFormatMessage(source.files, warning));
    if (!parsedOk) {
        messages.errors.push_back(FxFormatMessage(source.files, error));
        return false;
    }
    if (!CompileEntries(parsed, out, messages))
        return false;
    // The model is moved in only after every entry has compiled.
    out.model = std::move(parsed.model);
    return true;
}

} // namespace GpuFx
