// CEffect: techniques and passes on the GPU layer (programs, constants,
// textures, render and sampler states).
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Log/Log.h"
#include "Platform/Gpu/Device.h"
#include "Platform/Gpu/Effect/Effect.h"
#include "Platform/Gpu/Effect/EffectFileConstEval.h"
#include "Platform/Gpu/Effect/EffectFileSelector.h"
#include "Platform/Gpu/Effect/EffectFileStates.h"

namespace Gpu {

using namespace GpuFx;

namespace {

// D3DCMP and D3DSTENCILOP values to OpenGL.
GLenum GlCompare(uint32_t cmp)
{
    // Indexes 1 to 8 follow D3DCMP from NEVER to ALWAYS; index 0 and any value above 8 fall back
    // to GL_ALWAYS.
    static const GLenum kCompare[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                      GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return kCompare[cmp <= 8 ? cmp : 0];
}

GLenum GlStencilOp(uint32_t op)
{
    // Indexes 1 to 8 follow D3DSTENCILOP: the saturating INCRSAT and DECRSAT map to GL_INCR and
    // GL_DECR, while the wrapping INCR and DECR map to the _WRAP forms. Index 0 and values above 8
    // give GL_KEEP.
    static const GLenum kOps[] = {GL_KEEP, GL_KEEP,      GL_ZERO,   GL_REPLACE, GL_INCR,
                                  GL_DECR, GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
    return kOps[op <= 8 ? op : 0];
}

uint32_t PackArgb(const std::vector<float>& rgba)
{
    // A single number is taken as a colour that is already packed, not as one channel.
    if (rgba.size() == 1)
        return FxSaturateUint(rgba[0]);
    auto channel = [&](size_t i) {
        // A channel in 0..1 is scaled to 0..255, and the +0.5 rounds it: 0.5 gives 0.5*255+0.5 =
        // 128. A channel the list lacks counts as 0, so {1, 0, 0} has alpha 0.
        return FxSaturateUint((i < rgba.size() ? rgba[i] : 0.0f) * 255.0f + 0.5f, 255);
    };
    // The input is ordered r, g, b, a; the output is packed as A in the top byte, then R, G, B.
    return (channel(3) << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
}

template <class E>
bool InRange(float v, uint32_t low, uint32_t high, E& out)
{
    // The negated form also refuses NaN. On refusal 'out' keeps its earlier value, so an
    // out-of-range state leaves the setting unchanged.
    if (!(v >= static_cast<float>(low) && v <= static_cast<float>(high)))
        return false;
    out = static_cast<E>(FxSaturateUint(v));
    return true;
}

// Direct3D 9 lets a pixel stage read a semantic the vertex stage does not
// write (its value is undefined); OpenGL refuses to link unless the vertex
// stage declares it, so declare it there.
std::string WithUnwrittenVaryings(const FxStageProgram& vertex, const FxStageProgram& pixel)
{
    std::string glsl = vertex.glsl;
    // Declarations go after the first line, which is taken to be #version. If there is no line
    // break, npos + 1 wraps to 0 and they go at the very start.
    const size_t afterVersion = glsl.find('\n') + 1;
    for (size_t i = 0; i < pixel.varyings.size(); ++i) {
        const std::string& type = pixel.varyingTypes[i];
        // Only float and vecN inputs are declared, and each is declared as vec4. Other types are
        // left for the link to report.
        const bool widened = type == "float" || type.rfind("vec", 0) == 0;
        if (widened && std::find(vertex.varyings.begin(), vertex.varyings.end(), pixel.varyings[i]) == vertex.varyings.end())
            glsl.insert(afterVersion, "out vec4 fx_o_" + pixel.varyings[i] + ";\n");
    }
    return glsl;
}

} // namespace

// ---------------------------------------------------------------------------
// Techniques and passes
// ---------------------------------------------------------------------------

bool CEffect::SetTechnique(FXHANDLE technique)
{
    // The technique cannot change between Begin and End.
    if (!GetTechniqueDesc(technique) || m_begun)
        return false;
    m_technique = technique;
    return true;
}

bool CEffect::Begin(unsigned* passes, uint32_t, const SRenderState& outside)
{
    const FxTechnique* technique = GetTechniqueDesc(m_technique);
    if (!technique || m_begun)
        return false;
    // The second argument (flags) is ignored.
    if (passes)
        *passes = static_cast<unsigned>(technique->passes.size());
    m_begun = true;
    // 'outside' is kept so that End can restore it. The running render state starts from it, so
    // any state a pass does not assign keeps the caller's value.
    m_outside = outside;
    m_state = SPassState{};
    m_state.render = outside;
    return true;
}

bool CEffect::BeginPass(unsigned pass)
{
    const FxTechnique* technique = GetTechniqueDesc(m_technique);
    // Only one pass can be open at a time; EndPass must come before the next BeginPass.
    if (!m_begun || m_pass >= 0 || !technique || pass >= technique->passes.size())
        return false;
    const FxPass& desc = technique->passes[pass];
    m_pass = static_cast<int>(pass);
    // States go on top of what earlier passes left, because m_state is reset only in Begin. They
    // are applied even without a device, so the tracked state stays right.
    for (const FxStateAssign& state : desc.states)
        ApplyState(state);
    m_current = nullptr;
    if (!m_device)
        return true;
    ApplyPassState();
    // The pass's name is spelled out only for a message: a pass is begun for every draw.
    const auto where = [&] {
        return m_fileName + ": pass " + (desc.name.empty() ? std::to_string(pass) : desc.name) + " of technique " +
               technique->name;
    };
    std::string problem;  // a shader index out of its array, reported once
    // std::exchange empties 'problem' after the vertex report, so the pixel check below sees only
    // its own message.
    const int vertex = EntryIndex(desc.vertex, nullptr, &problem);
    if (!problem.empty())
        ReportOnce(where() + ": " + std::exchange(problem, {}));
    const int pixel = EntryIndex(desc.pixel, nullptr, &problem);
    if (!problem.empty())
        ReportOnce(where() + ": " + problem);
    const auto linked = m_programs.find(std::make_pair(vertex, pixel));
    // A cached entry with no program is an earlier link failure: it gives null at once, with no
    // second attempt and no new report.
    m_current = linked == m_programs.end() ? Program(vertex, pixel, where())
                                           : (linked->second.program ? &linked->second : nullptr);
    if (!m_current)
        return false;
    m_device->SetProgram(m_current->program.get());
    return CommitChanges();
}

bool CEffect::CommitChanges()
{
    if (m_pass < 0)
        return false;
    if (m_current) {
        // Must follow any parameter changes made inside a pass. Otherwise the program keeps the
        // values from BeginPass or the last commit.
        UploadParameters(*m_current);
        BindTextures(*m_current);
    }
    return true;
}

bool CEffect::EndPass()
{
    if (m_pass < 0)
        return false;
    m_pass = -1;
    return true;
}

bool CEffect::End()
{
    if (!m_begun)
        return false;
    // Closing an open pass here lets a caller end a technique straight after a draw.
    if (m_pass >= 0)
        EndPass();
    m_begun = false;
    m_current = nullptr;
    if (m_device) {
        m_device->SetRenderState(m_outside);
        // ApplyPassState drives stencil and scissor directly through OpenGL, outside the device's
        // render state. They are reset here: stencil off with a full write mask, and scissor back
        // to the device's own setting.
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFFFFFFFF);
        m_device->ScissorEnabled() ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

bool CEffect::LinkAll(std::string* errors)
{
    if (!m_device)
        return false;
    for (const FxTechnique& technique : m_compiled.model.techniques)
        for (const FxPass& pass : technique.passes) {
            const std::string where = m_fileName + ": pass " + pass.name + " of technique " + technique.name;
            // Stops at the first pair that fails to link. The error names the last message
            // reported, or the pass itself if none was kept.
            for (const auto& [v, p] : ProgramsOf(pass))
                if (!Program(v, p, where)) {
                    if (errors)
                        *errors = m_reported.empty() ? where : m_reported.back();
                    return false;
                }
        }
    return true;
}

bool CEffect::Prepare(const CVertexLayout* layout, std::string* errors)
{
    if (!m_device || m_begun)
        return false;
    // Each pass is warmed with its own states, applied from a fresh state. The caller's running
    // state is put back afterwards.
    const SPassState saved = m_state;
    bool ok = true;
    for (const FxTechnique& technique : m_compiled.model.techniques)
        for (const FxPass& pass : technique.passes) {
            const std::string where = m_fileName + ": pass " + pass.name + " of technique " + technique.name;
            m_state = SPassState{};
            for (const FxStateAssign& state : pass.states)
                ApplyState(state);
            for (const auto& [v, p] : ProgramsOf(pass)) {
                SLinked* linked = Program(v, p, where);
                if (!linked) {
                    // Unlike LinkAll, this keeps warming the other pairs after a failure; 'errors'
                    // holds only the first failure.
                    if (ok && errors)
                        *errors = m_reported.empty() ? where : m_reported.back();
                    ok = false;
                    continue;
                }
                // Sampler states are set before warming, so the program is prepared with the
                // sampling that the effect declares.
                for (const SSampler& sampler : linked->program->Samplers()) {
                    const int index = GlslParameter(sampler.name);
                    if (index >= 0)
                        m_device->SetSamplerState(sampler.unit,
                                                  SamplerStateOf(m_compiled.model.parameters[static_cast<size_t>(index)]));
                }
                m_device->WarmProgram(*linked->program, m_state.render, layout);
            }
        }
    m_state = saved;
    return ok;
}

// The (vertex, pixel) entry pairs a pass can use. Shader arrays indexed by
// expressions of one scalar parameter (the XNA stock effects' ShaderIndex)
// give the pairs its values select, over the range the arrays' sizes allow;
// otherwise every vertex entry may meet every pixel entry.
std::set<std::pair<int, int>> CEffect::ProgramsOf(const FxPass& pass) const
{
    std::set<std::string> scalars;
    uint32_t range = 0;
    // Each selector is evaluated only to collect the parameter names it reads: every lookup yields
    // 0. 'range' grows to the largest array size or parameter element count it meets.
    for (const FxShaderChoice* choice : {&pass.vertex, &pass.pixel}) {
        if (choice->selector.empty())
            continue;
        range = std::max<uint32_t>(range, static_cast<uint32_t>(choice->entries.size()));
        float ignored = 0;
        std::string error;
        FxEvalSelector(choice->selector, [&](const std::string& name, bool indexed, uint32_t, float& value) {
            const GpuFx::FxParameter* desc = GetParameterDesc(GetParameterByName(kNoHandle, name));
            if (desc && !indexed)
                scalars.insert(name);
            if (desc)
                range = std::max(range, desc->elements);
            value = 0;
            return desc != nullptr;
        }, ignored, error);
    }
    std::set<std::pair<int, int>> pairs;
    // Example: a vertex array of 4 and a pixel array of 2, both indexed by ShaderIndex, give range
    // 4. The values 0..3 are pinned one by one, and the pixel index is clamped for values above 1.
    // More than one scalar, or a range above 1024, falls back to every combination.
    if (scalars.size() == 1 && range <= 1024) {
        for (uint32_t i = 0; i < range; ++i) {
            const SPin pin{*scalars.begin(), static_cast<float>(i)};
            pairs.insert({EntryIndex(pass.vertex, &pin, nullptr), EntryIndex(pass.pixel, &pin, nullptr)});
        }
        return pairs;
    }
    std::vector<int> vertex(pass.vertex.entries.begin(), pass.vertex.entries.end());
    std::vector<int> pixel(pass.pixel.entries.begin(), pass.pixel.entries.end());
    // A stage with no entries is -1, which Program links with a pass-through stage.
    if (vertex.empty())
        vertex.push_back(-1);
    if (pixel.empty())
        pixel.push_back(-1);
    for (int v : vertex)
        for (int p : pixel)
            pairs.insert({v, p});
    return pairs;
}

// The entry a pass uses now: a shader array follows its index expression
// (with 'pin' holding one parameter at a given value). An index out of the
// array is clamped to it, and 'problem' says so.
int CEffect::EntryIndex(const FxShaderChoice& choice, const SPin* pin, std::string* problem) const
{
    // With no array, the single entry is used and its index is ignored.
    if (choice.entries.empty())
        return -1;
    if (choice.selector.empty())
        return static_cast<int>(choice.entries[0]);
    const auto lookup = [&](const std::string& name, bool indexed, uint32_t element, float& value) {
        // A pinned parameter wins over its stored value, so ProgramsOf can try values without
        // changing the effect.
        if (pin && !indexed && name == pin->name) {
            value = pin->value;
            return true;
        }
        FXHANDLE h = GetParameterByName(kNoHandle, name);
        const GpuFx::FxParameter* desc = GetParameterDesc(h);
        // The selector must use an array parameter with an index and a scalar one without. A
        // mismatch fails the evaluation.
        if (!desc || indexed != (desc->elements != 0))
            return false;
        // An element past the end is clamped to the last one.
        if (indexed)
            h = GetParameterElement(h, std::min(element, desc->elements - 1));
        return GetFloat(h, &value);
    };
    float value = 0;
    std::string error;
    if (!FxEvalSelector(choice.selector, lookup, value, error)) {
        if (problem)
            *problem = "shader index '" + choice.selector + "' cannot be read (" + error + "); entry 0 is used";
        // A selector that cannot be evaluated falls back to entry 0, the same as an index of 0.
        return static_cast<int>(choice.entries[0]);
    }
    const float last = static_cast<float>(choice.entries.size() - 1);
    if (problem && !(value >= 0 && value <= last))
        *problem = "shader index '" + choice.selector + "' is " + std::to_string(static_cast<long long>(std::floor(
                       std::isfinite(value) ? std::clamp(value, -1e9f, 1e9f) : -1.0f))) +
                   ", outside the " + std::to_string(choice.entries.size()) + " shaders of the array; it is clamped";
    // The value is saturated into 0..size-1, so 5.0 with 3 entries uses entry 2.
    return static_cast<int>(choice.entries[FxSaturateUint(value, static_cast<uint32_t>(choice.entries.size() - 1))]);
}

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------

CEffect::SLinked* CEffect::Program(int vertexEntry, int pixelEntry, const std::string& where)
{
    const auto key = std::make_pair(vertexEntry, pixelEntry);
    const auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.program ? &found->second : nullptr;
    // The entry is created before linking, so a failure leaves a cached null program. Each pair is
    // therefore linked and reported at most once.
    SLinked& linked = m_programs[key];
    const auto& programs = m_compiled.programs;
    if (vertexEntry < 0 && pixelEntry < 0) {
        ReportOnce(where + " has no shaders; pass-through stages are used");
    } else if (vertexEntry < 0) {
        ReportOnce(where + " has no vertex shader; a pass-through stage is used");
    } else if (pixelEntry < 0) {
        ReportOnce(where + " has no pixel shader; a pass-through stage is used");
    }
    const FxStageProgram* vertex = vertexEntry >= 0 ? &programs[static_cast<size_t>(vertexEntry)] : nullptr;
    const FxStageProgram* pixel = pixelEntry >= 0 ? &programs[static_cast<size_t>(pixelEntry)] : nullptr;
    FxStageProgram vertexThrough, pixelThrough;
    // The pixel stage is built first. When both stages are missing, the vertex pass-through can
    // then be derived from it.
    if (!pixel) {
        pixelThrough = FxPassThroughPixel(vertex ? *vertex : FxStageProgram{});
        pixel = &pixelThrough;
    }
    if (!vertex) {
        vertexThrough = FxPassThroughVertex(*pixel);
        vertex = &vertexThrough;
    }
    SProgramSource source;
    // Pixel inputs that the vertex stage does not write are declared on the vertex stage so the
    // link succeeds.
    source.vertex = WithUnwrittenVaryings(*vertex, *pixel);
    source.fragment = pixel->glsl;
    source.blockName = "_Global";
    for (const FxVertexInput& input : vertex->inputs)
        if (input.usage <= static_cast<uint8_t>(EUsage::Sample))
            source.attributes.push_back({input.name, static_cast<EUsage>(input.usage), input.usageIndex});
    std::string errors;
    linked.program = CProgram::Create(*m_device, source, &errors);
    if (!linked.program) {
        ReportOnce(where + ": cannot link: " + errors);
        return nullptr;
    }
    for (const SConstant& constant : linked.program->Constants()) {
        // The alpha-test constant is marked with parameter -1; UploadParameters fills it from the
        // pass state.
        if (constant.name == "fx_AlphaTest") {
            linked.bindings.push_back({&constant, -1});
            continue;
        }
        const int index = GlslParameter(constant.name);
        // Only numeric parameters are bound; samplers and textures go through BindTextures.
        if (index >= 0 && FxIsNumeric(m_compiled.model.parameters[static_cast<size_t>(index)].type))
            linked.bindings.push_back({&constant, index});
    }
    return &linked;
}

// The parameter behind a GLSL name: SPIRV-Cross prefixes names that are GLSL
// keywords ("sample", "input", "filter") with an underscore.
int CEffect::GlslParameter(const std::string& glslName) const
{
    auto it = m_parameterIndex.find(glslName);
    // The exact name is tried first, so a parameter whose own name begins with '_' still matches.
    // Only after that does "_sample" fall back to "sample".
    if (it == m_parameterIndex.end() && glslName.size() > 1 && glslName[0] == '_')
        it = m_parameterIndex.find(glslName.substr(1));
    return it == m_parameterIndex.end() ? -1 : it->second;
}

void CEffect::UploadParameters(SLinked& linked)
{
    CProgram& program = *linked.program;
    for (const SBinding& binding : linked.bindings) {
        const SConstant& c = *binding.constant;
        if (binding.parameter < 0) {
            // x holds the compare function (0 when alpha test is off), and y holds the reference
            // scaled to 0..1.
            const float alpha[4] = {m_state.alphaTest ? static_cast<float>(m_state.alphaFunc) : 0.0f, m_state.alphaRef, 0, 0};
            program.SetFloats(c, 0, alpha, 1);
            continue;
        }
        const FxParameter& desc = m_compiled.model.parameters[static_cast<size_t>(binding.parameter)];
        const std::vector<float>& values = m_values[static_cast<size_t>(binding.parameter)]->numbers;
        // A scalar parameter counts as one element. No more elements are sent than the constant's
        // array holds.
        const uint32_t elements = std::min<uint32_t>(std::max<uint32_t>(desc.elements, 1), c.arraySize);
        const size_t per = static_cast<size_t>(desc.rows) * desc.columns;
        // A value list shorter than the constant needs is skipped, leaving the constant unchanged.
        if (values.size() < per * elements)
            continue;
        // A matrix of one row or column is a vector in the shader (see EffectFileIdioms.h).
        if (desc.cls == FxClass::Matrix && desc.rows > 1 && desc.columns > 1) {
            for (uint32_t e = 0; e < elements; ++e) {
                float d3d[16] = {};
                for (int r = 0; r < desc.rows; ++r)
                    for (int col = 0; col < desc.columns; ++col)
                        d3d[r * 4 + col] = values[e * per + static_cast<size_t>(r * desc.columns + col)];
                program.SetMatrix(c, e, d3d);
            }
        } else if (c.base == EBaseType::Float && c.rows == per) {
            program.SetFloats(c, 0, values.data(), elements);
        } else if (c.rows == per) {
            std::vector<int32_t> ints(values.size());
            for (size_t i = 0; i < values.size(); ++i)
                ints[i] = static_cast<int32_t>(values[i]);
            program.SetInts(c, 0, ints.data(), elements);
        }
    }
}

SSamplerState CEffect::SamplerStateOf(const FxParameter& sampler) const
{
    SSamplerState s;
    for (const FxStateAssign& state : sampler.samplerStates) {
        const float v = ScalarOf(state);
        switch (state.state) {
        // Address modes 1..5 follow D3DTADDRESS; 0 or anything higher keeps the default.
        case FXS_ADDRESSU: InRange(v, 1, 5, s.addressU); break;
        case FXS_ADDRESSV: InRange(v, 1, 5, s.addressV); break;
        case FXS_ADDRESSW: InRange(v, 1, 5, s.addressW); break;
        // Filter values above the last supported one are treated as that one. Min and mag filters
        // cap at 3, and the mip filter caps at 2.
        case FXS_MINFILTER: InRange(std::min(v, 3.0f), 0, 3, s.minFilter); break;
        case FXS_MAGFILTER: InRange(std::min(v, 3.0f), 0, 3, s.magFilter); break;
        case FXS_MIPFILTER: InRange(std::min(v, 2.0f), 0, 2, s.mipFilter); break;
        // Anisotropy is held to 1..16.
        case FXS_MAXANISOTROPY: s.maxAnisotropy = static_cast<uint8_t>(std::max(FxSaturateUint(v, 16), 1u)); break;
        case FXS_BORDERCOLOR: s.borderColor = PackArgb(state.numbers); break;
        case FXS_MIPMAPLODBIAS: s.mipLodBias = v; break;
        case FXS_MAXMIPLEVEL: s.maxMipLevel = static_cast<uint8_t>(FxSaturateUint(v, 15)); break;
        default: break;
        }
    }
    return s;
}

void CEffect::BindTextures(const SLinked& linked)
{
    for (const SSampler& sampler : linked.program->Samplers()) {
        const int index = GlslParameter(sampler.name);
        if (index < 0)
            continue;
        const FxParameter& desc = m_compiled.model.parameters[static_cast<size_t>(index)];
        // The sampler starts with its own parameter's texture. A Texture sampler state naming
        // another parameter replaces it, and the last such state wins.
        const CTexture* texture = m_values[static_cast<size_t>(index)]->texture;
        for (const FxStateAssign& state : desc.samplerStates) {
            if (state.state == FXS_SRGBTEXTURE && ScalarOf(state) != 0.0f)
                ReportOnce(m_fileName + "(" + std::to_string(state.line) + "): sampler state SRGBTexture is not supported and is ignored");
            if (state.state != FXS_TEXTURE)
                continue;
            const auto source = m_parameterIndex.find(state.parameter);
            if (source != m_parameterIndex.end())
                texture = m_values[static_cast<size_t>(source->second)]->texture;
        }
        m_device->SetTexture(sampler.unit, texture);
        m_device->SetSamplerState(sampler.unit, SamplerStateOf(desc));
    }
}

// ---------------------------------------------------------------------------
// Render states
// ---------------------------------------------------------------------------

// A state's value: its number, or the referenced parameter's first number.
float CEffect::ScalarOf(const FxStateAssign& state) const
{
    // Reads the parameter's current value each time, so a state bound to a parameter follows later
    // Set calls. A read that fails leaves 0.
    if (!state.parameter.empty()) {
        float value = 0;
        GetFloat(GetParameterByName(kNoHandle, state.parameter), &value);
        return value;
    }
    return state.numbers.empty() ? 0.0f : state.numbers[0];
}

void CEffect::ApplyState(const FxStateAssign& state)
{
    const float v = ScalarOf(state);
    // The unsigned form is used by the stencil masks, the reference and the colour mask.
    const uint32_t u = FxSaturateUint(v);
    SRenderState& r = m_state.render;
    SStencil& s = m_state.stencil;
    switch (state.state) {
    case FXS_ZENABLE: r.zEnable = v != 0; break;
    case FXS_ZWRITEENABLE: r.zWrite = v != 0; break;
    case FXS_ZFUNC: InRange(v, 1, 8, r.zFunc); break;
    case FXS_CULLMODE: InRange(v, 1, 3, r.cull); break;
    case FXS_FILLMODE: InRange(v, 1, 3, r.fill); break;
    case FXS_ALPHABLENDENABLE: r.blendEnable = v != 0; break;
    case FXS_SRCBLEND: InRange(v, 1, 15, r.srcBlend); break;
    case FXS_DESTBLEND: InRange(v, 1, 15, r.destBlend); break;
    case FXS_BLENDOP: InRange(v, 1, 5, r.blendOp); break;
    case FXS_SEPARATEALPHABLENDENABLE: r.separateAlphaBlend = v != 0; break;
    case FXS_SRCBLENDALPHA: InRange(v, 1, 15, r.srcBlendAlpha); break;
    case FXS_DESTBLENDALPHA: InRange(v, 1, 15, r.destBlendAlpha); break;
    case FXS_BLENDOPALPHA: InRange(v, 1, 5, r.blendOpAlpha); break;
    // Literal numbers are packed as RGBA components. A parameter reference gives one value, which
    // PackArgb takes as a colour that is already packed.
    case FXS_BLENDFACTOR: r.blendFactor = PackArgb(state.parameter.empty() ? state.numbers : std::vector<float>{v}); break;
    // Only the low four bits (one per channel) are kept.
    case FXS_COLORWRITEENABLE: r.colorWriteMask = static_cast<uint8_t>(u & 0xF); break;
    case FXS_DEPTHBIAS: r.depthBias = v; break;
    case FXS_SLOPESCALEDEPTHBIAS: r.slopeScaleDepthBias = v; break;
    case FXS_ALPHATESTENABLE: m_state.alphaTest = v != 0; break;
    // The Direct3D reference 0..255 becomes 0..1, as the shader compares it: 128 gives about
    // 0.502.
    case FXS_ALPHAREF: m_state.alphaRef = std::clamp(v, 0.0f, 255.0f) / 255.0f; break;
    case FXS_ALPHAFUNC: InRange(v, 1, 8, m_state.alphaFunc); break;
    case FXS_SCISSORTESTENABLE: m_state.scissor = v != 0; break;
    case FXS_STENCILENABLE: s.enable = v != 0; break;
    case FXS_TWOSIDEDSTENCILMODE: s.twoSided = v != 0; break;
    case FXS_STENCILFUNC: InRange(v, 1, 8, s.func); break;
    case FXS_STENCILREF: s.ref = u; break;
    case FXS_STENCILMASK: s.mask = u; break;
    case FXS_STENCILWRITEMASK: s.writeMask = u; break;
    case FXS_STENCILFAIL: InRange(v, 1, 8, s.fail); break;
    case FXS_STENCILZFAIL: InRange(v, 1, 8, s.zFail); break;
    case FXS_STENCILPASS: InRange(v, 1, 8, s.pass); break;
    case FXS_CCW_STENCILFUNC: InRange(v, 1, 8, s.ccwFunc); break;
    case FXS_CCW_STENCILFAIL: InRange(v, 1, 8, s.ccwFail); break;
    case FXS_CCW_STENCILZFAIL: InRange(v, 1, 8, s.ccwZFail); break;
    case FXS_CCW_STENCILPASS: InRange(v, 1, 8, s.ccwPass); break;
    default: break;
    }
}

// Sends the running pass state to the device. Stencil and the scissor switch
// are outside the device's pass state, so they go to OpenGL here; the device
// flips clip-space y, which makes Direct3D's clockwise faces OpenGL's front faces.
void CEffect::ApplyPassState()
{
    m_device->SetRenderState(m_state.render);
    const SStencil& s = m_state.stencil;
    if (!s.enable) {
        glDisable(GL_STENCIL_TEST);
    } else {
        glEnable(GL_STENCIL_TEST);
        // Only the low 8 bits of the reference are used, matching an 8-bit stencil buffer.
        glStencilFuncSeparate(GL_FRONT, GlCompare(s.func), static_cast<GLint>(s.ref & 0xFF), s.mask);
        glStencilOpSeparate(GL_FRONT, GlStencilOp(s.fail), GlStencilOp(s.zFail), GlStencilOp(s.pass));
        // Without two-sided mode, back faces use the same test and operations as front faces; with
        // it, they use the CCW states.
        glStencilFuncSeparate(GL_BACK, GlCompare(s.twoSided ? s.ccwFunc : s.func), static_cast<GLint>(s.ref & 0xFF),
                              s.mask);
        glStencilOpSeparate(GL_BACK, GlStencilOp(s.twoSided ? s.ccwFail : s.fail),
                            GlStencilOp(s.twoSided ? s.ccwZFail : s.zFail), GlStencilOp(s.twoSided ? s.ccwPass : s.pass));
        glStencilMask(s.writeMask);
    }
    // A negative value means no pass set the scissor switch, so it is left as it is.
    if (m_state.scissor >= 0)
        m_state.scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
}

} // namespace Gpu
