// CEffect: creation, lookup by handle, parameter values.
#include "Platform/Gpu/Effect/Effect.h"

#include <algorithm>
#include <cstring>

#include "Log/Log.h"
#include "Platform/Gpu/Effect/EffectBinary.h"
#include "Platform/Gpu/Effect/EffectFileConstEval.h"
#include "Rtl/Str.h"

namespace Gpu {

using namespace GpuFx;

// ---------------------------------------------------------------------------
// Handles: kind in the top four bits.
// ---------------------------------------------------------------------------

namespace {

// The kind fills bits 28–31, so the four kinds give distinct top nibbles 1 to 4.
enum HandleKind : uint32_t { kParameter = 1, kTechnique = 2, kPass = 3, kAnnotation = 4 };

// Layout: kind in bits 28–31, high in bits 16–27, low in bits 0–15. Example: pass 2 of technique 3
// gives (3<<28)|(3<<16)|2 = 0x30030002.
FXHANDLE MakeHandle(HandleKind kind, uint32_t high, uint32_t low)
{
    return (static_cast<uint32_t>(kind) << 28) | ((high & 0xFFF) << 16) | (low & 0xFFFF);
}
HandleKind KindOf(FXHANDLE h)
{
    return static_cast<HandleKind>(h >> 28);
}
uint32_t High(FXHANDLE h)
{
    return (h >> 16) & 0xFFF;
}
uint32_t Low(FXHANDLE h)
{
    return h & 0xFFFF;
}

// Floats in one element, e.g. 16 for a 4x4 matrix and 1 for a scalar.
size_t PerElement(const FxParameter& p)
{
    return static_cast<size_t>(p.rows) * p.columns;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

std::unique_ptr<CEffect> CEffect::Create(std::string_view bytes, const std::string& fileName,
                                         const SEffectCreateInfo& info)
{
    const std::string name = fileName.empty() ? std::string("(memory)") : fileName;
    // Logs the message as an error, appends it to info.messages when given, and yields null. It is
    // also called for earlier errors with its result discarded.
    auto fail = [&](const std::string& message) -> std::unique_ptr<CEffect> {
        LogPrint(LOG_ERROR, "%s", message.c_str());
        if (info.messages)
            info.messages->push_back(message);
        return nullptr;
    };
    FxCompiledEffect compiled;
    // Three inputs are handled: a D3DX binary is refused, this program's compiled binary is read
    // back, and source text is compiled.
    switch (FxClassifyBytes(bytes)) {
    case FxBytesKind::D3dxBinary:
        return fail(name + ": effect compiled by Microsoft's effect compiler (a D3DX binary); it cannot be "
                           "loaded here, the effect source is needed");
    case FxBytesKind::Compiled: {
        std::string reason;
        if (!FxReadBinary(bytes, compiled, reason))
            return fail(name + ": " + reason);
        break;
    }
    case FxBytesKind::Source: {
        FxCompileMessages messages;
        // Warnings are logged and forwarded even when compilation succeeds.
        const bool ok = CompileFxEffect(bytes, fileName, info.reader, compiled, messages, info.defines);
        for (const std::string& warning : messages.warnings) {
            LogPrint(LOG_INFO, "%s", warning.c_str());
            if (info.messages)
                info.messages->push_back(warning);
        }
        if (!ok) {
            // Every error but the last is reported through fail. The last one is reported too, and
            // its null is returned; a generic message is used if the compiler gave none.
            for (size_t i = 0; i + 1 < messages.errors.size(); ++i)
                fail(messages.errors[i]);
            return fail(messages.errors.empty() ? name + ": cannot compile" : messages.errors.back());
        }
        break;
    }
    }
    std::unique_ptr<CEffect> effect(new CEffect());
    effect->Init(std::move(compiled), name, info);
    return effect;
}

std::unique_ptr<CEffect> CEffect::CreateFromFile(const std::string& path, const SEffectCreateInfo& info)
{
    std::string bytes;
    // Uses the caller's reader when set, otherwise reads from disk. The same info is then passed
    // on to Create.
    if (!(info.reader ? info.reader : FxIncludeReader(ReadFxFileFromDisk))(path, bytes)) {
        const std::string message = path + ": cannot open the effect file";
        LogPrint(LOG_ERROR, "%s", message.c_str());
        if (info.messages)
            info.messages->push_back(message);
        return nullptr;
    }
    return Create(bytes, path, info);
}

// An effect destroyed between Begin and End still runs End.
CEffect::~CEffect()
{
    if (m_begun)
        End();
}

// Each parameter's value starts as its own copy of the defaults. A shared parameter instead points
// at the pool's value when the pool provides one. m_values holds addresses into m_ownValues, so
// m_ownValues is sized once here and must not be resized afterwards.
void CEffect::Init(FxCompiledEffect compiled, const std::string& fileName, const SEffectCreateInfo& info)
{
    m_compiled = std::move(compiled);
    m_fileName = fileName;
    m_device = info.device;
    m_pool = TRef<CEffectPool>::Share(info.pool);
    const auto& parameters = m_compiled.model.parameters;
    m_ownValues.resize(parameters.size());
    m_values.resize(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const FxParameter& p = parameters[i];
        m_ownValues[i].numbers = p.defaults;
        m_values[i] = &m_ownValues[i];
        if (p.shared && m_pool)
            if (SEffectValue* shared = m_pool->Share(p))
                m_values[i] = shared;
        // emplace keeps the first index if two parameters share a name.
        m_parameterIndex.emplace(p.name, static_cast<int>(i));
        // Annotation owners are whole-parameter handles (high 0). Element handles therefore own no
        // annotations. The stored pointers point into m_compiled.model and rely on it staying
        // unchanged.
        for (const FxAnnotation& a : p.annotations)
            m_annotations.push_back({MakeHandle(kParameter, 0, static_cast<uint32_t>(i)), &a});
    }
    const auto& techniques = m_compiled.model.techniques;
    for (size_t t = 0; t < techniques.size(); ++t) {
        for (const FxAnnotation& a : techniques[t].annotations)
            m_annotations.push_back({GetTechnique(static_cast<unsigned>(t)), &a});
        for (size_t p = 0; p < techniques[t].passes.size(); ++p)
            for (const FxAnnotation& a : techniques[t].passes[p].annotations)
                m_annotations.push_back({MakeHandle(kPass, static_cast<uint32_t>(t), static_cast<uint32_t>(p)), &a});
    }
    // The first technique, if any, is the current one until changed.
    if (!techniques.empty())
        m_technique = GetTechnique(0);
}

// Writes a copy with directories stripped from source file names: "fx/water.fx" becomes
// "water.fx". With no separator, npos + 1 wraps to 0 and the name is kept whole.
std::string CEffect::CompiledForm() const
{
    GpuFx::FxCompiledEffect shared = m_compiled;
    for (std::string& file : shared.model.files)
        file = file.substr(file.find_last_of("/\\") + 1);
    return FxWriteBinary(shared);
}

void CEffect::Report(int level, const std::string& message) const
{
    LogPrint(level, "%s", message.c_str());
}

// Linear search: each distinct message is logged once per effect and kept for the effect's
// lifetime.
void CEffect::ReportOnce(const std::string& message)
{
    if (std::find(m_reported.begin(), m_reported.end(), message) != m_reported.end())
        return;
    m_reported.push_back(message);
    Report(LOG_INFO, message);
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------

FXHANDLE CEffect::GetParameter(FXHANDLE parent, unsigned index) const
{
    // Only top-level parameters are indexed here; a non-null parent always yields kNoHandle. The
    // index must fit the 16-bit low field.
    if (parent != kNoHandle || index >= ParameterCount() || index > 0xFFFF)
        return kNoHandle;
    return MakeHandle(kParameter, 0, index);
}

// Members of a struct-typed parameter are parameters named "Param.member"
// (see EffectFileParser.h): by name under their struct's handle, or by the full name.
FXHANDLE CEffect::GetParameterByName(FXHANDLE parent, std::string_view name) const
{
    // An element handle of a struct array adds its index, stored as high minus 1. For example,
    // handle of Lights with high 3 plus "pos" looks up "Lights[2].pos".
    std::string full(name);
    if (parent != kNoHandle) {
        const FxParameter* owner = GetParameterDesc(parent);
        if (!owner || owner->type != FxType::Struct)
            return kNoHandle;
        full = owner->name + (High(parent) ? "[" + std::to_string(High(parent) - 1) + "]" : "") + "." + full;
    }
    const auto it = m_parameterIndex.find(full);
    return it == m_parameterIndex.end() ? kNoHandle : GetParameter(kNoHandle, static_cast<unsigned>(it->second));
}

FXHANDLE CEffect::GetParameterBySemantic(FXHANDLE parent, std::string_view semantic) const
{
    const auto& parameters = m_compiled.model.parameters;
    // The parent test sits in the loop condition, so any non-null parent returns kNoHandle at
    // once. The first parameter whose semantic matches, ignoring case, wins.
    for (size_t i = 0; parent == kNoHandle && i < parameters.size(); ++i)
        if (!parameters[i].semantic.empty() && Str::EqualsNoCase(parameters[i].semantic, semantic))
            return GetParameter(kNoHandle, static_cast<unsigned>(i));
    return kNoHandle;
}

FXHANDLE CEffect::GetParameterElement(FXHANDLE parameter, unsigned index) const
{
    const FxParameter* desc = GetParameterDesc(parameter);
    // Element handles cannot be nested (high must be 0). A parameter with 0 elements has no
    // element handles. high stores index + 1 in 12 bits, so index 0xFFE maps to high 0xFFF.
    if (!desc || High(parameter) != 0 || index >= desc->elements || index >= 0xFFF)
        return kNoHandle;
    return MakeHandle(kParameter, index + 1, Low(parameter));
}

FXHANDLE CEffect::GetTechnique(unsigned index) const
{
    return index < TechniqueCount() && index <= 0xFFFF ? MakeHandle(kTechnique, 0, index) : kNoHandle;
}

FXHANDLE CEffect::GetTechniqueByName(std::string_view name) const
{
    for (unsigned i = 0; i < TechniqueCount(); ++i)
        if (m_compiled.model.techniques[i].name == name)
            return GetTechnique(i);
    return kNoHandle;
}

FXHANDLE CEffect::GetPass(FXHANDLE technique, unsigned index) const
{
    const FxTechnique* desc = GetTechniqueDesc(technique);
    if (!desc || index >= desc->passes.size() || index > 0xFFFF)
        return kNoHandle;
    // The technique index goes into the high field, where GetPassDesc reads it back.
    return MakeHandle(kPass, Low(technique), index);
}

FXHANDLE CEffect::GetPassByName(FXHANDLE technique, std::string_view name) const
{
    const FxTechnique* desc = GetTechniqueDesc(technique);
    for (size_t i = 0; desc && i < desc->passes.size(); ++i)
        if (desc->passes[i].name == name)
            return GetPass(technique, static_cast<unsigned>(i));
    return kNoHandle;
}

// Counts only annotations owned by object, in table order. The post-decrement makes the match come
// on the index-th owned entry. The handle's low field is the entry's position in m_annotations.
FXHANDLE CEffect::GetAnnotation(FXHANDLE object, unsigned index) const
{
    for (size_t i = 0; i < m_annotations.size(); ++i)
        if (m_annotations[i].owner == object && index-- == 0)
            return MakeHandle(kAnnotation, 0, static_cast<uint32_t>(i));
    return kNoHandle;
}

FXHANDLE CEffect::GetAnnotationByName(FXHANDLE object, std::string_view name) const
{
    for (size_t i = 0; i < m_annotations.size(); ++i)
        if (m_annotations[i].owner == object && m_annotations[i].annotation->name == name)
            return MakeHandle(kAnnotation, 0, static_cast<uint32_t>(i));
    return kNoHandle;
}

// The high field is ignored, so an element handle resolves to its whole parameter's description.
const FxParameter* CEffect::GetParameterDesc(FXHANDLE h) const
{
    if (KindOf(h) != kParameter || Low(h) >= ParameterCount())
        return nullptr;
    return &m_compiled.model.parameters[Low(h)];
}

const FxTechnique* CEffect::GetTechniqueDesc(FXHANDLE h) const
{
    if (KindOf(h) != kTechnique || Low(h) >= TechniqueCount())
        return nullptr;
    return &m_compiled.model.techniques[Low(h)];
}

const FxPass* CEffect::GetPassDesc(FXHANDLE h) const
{
    if (KindOf(h) != kPass || High(h) >= TechniqueCount())
        return nullptr;
    const FxTechnique& t = m_compiled.model.techniques[High(h)];
    return Low(h) < t.passes.size() ? &t.passes[Low(h)] : nullptr;
}

const FxAnnotation* CEffect::GetAnnotationDesc(FXHANDLE h) const
{
    if (KindOf(h) != kAnnotation || Low(h) >= m_annotations.size())
        return nullptr;
    return m_annotations[Low(h)].annotation;
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

int CEffect::ParameterIndex(FXHANDLE h, unsigned* element) const
{
    if (!GetParameterDesc(h))
        return -1;
    *element = High(h);  // 0: whole parameter, else element + 1
    return static_cast<int>(Low(h));
}

// The value may be the pool's shared value, so writes through it are seen by every effect sharing
// that parameter.
const SEffectValue* CEffect::Value(FXHANDLE h, const FxParameter** desc, unsigned* element) const
{
    const int index = ParameterIndex(h, element);
    if (index < 0)
        return nullptr;
    *desc = &m_compiled.model.parameters[static_cast<size_t>(index)];
    return m_values[static_cast<size_t>(index)];
}

// The non-const overload reuses the const lookup; the pointer it casts comes from the non-const
// m_values.
SEffectValue* CEffect::Value(FXHANDLE h, const FxParameter** desc, unsigned* element)
{
    return const_cast<SEffectValue*>(static_cast<const CEffect*>(this)->Value(h, desc, element));
}

// Writes count items of perItem floats (taken every stride floats) into the
// parameter, item i filling element i's first perItem numbers.
bool CEffect::WriteNumbers(FXHANDLE h, const float* values, size_t count, size_t stride, size_t perItem)
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    SEffectValue* value = Value(h, &desc, &element);
    if (!value || !FxIsNumeric(desc->type) || !values)
        return false;
    // A whole-parameter handle writes from element 0 across all elements (at least 1 for
    // non-arrays). An element handle writes just that element.
    const size_t per = PerElement(*desc);
    const size_t first = element ? element - 1 : 0;
    const size_t elements = element ? 1 : std::max<size_t>(desc->elements, 1);
    // A plain array of scalars or a whole vector takes consecutive numbers.
    if (perItem > per && per == 1 && elements > 1)
        perItem = 1;
    // Items beyond the parameter's elements are dropped. Numbers past perItem in each element keep
    // their values: SetVector on a 4x4 matrix sets only its first row.
    for (size_t i = 0; i < count && i < elements; ++i) {
        float* out = value->numbers.data() + (first + i) * per;
        for (size_t k = 0; k < std::min(perItem, per); ++k)
            out[k] = values[i * stride + k];
    }
    return true;
}

bool CEffect::SetFloat(FXHANDLE h, float value)
{
    return WriteNumbers(h, &value, 1, 1, 1);
}

bool CEffect::SetInt(FXHANDLE h, int value)
{
    return SetFloat(h, static_cast<float>(value));
}

bool CEffect::SetBool(FXHANDLE h, bool value)
{
    return SetFloat(h, value ? 1.0f : 0.0f);
}

bool CEffect::SetFloatArray(FXHANDLE h, const float* values, unsigned count)
{
    const FxParameter* desc = GetParameterDesc(h);
    if (!desc)
        return false;
    const size_t per = PerElement(*desc);
    // A remainder counts as a whole item. For a float4 array, count 8 gives 2 items read 4 floats
    // apart.
    return WriteNumbers(h, values, count / per + (count % per != 0), per, per);
}

bool CEffect::SetVector(FXHANDLE h, const D3DXVECTOR4* value)
{
    // x, y, z and w are read as four consecutive floats starting at x.
    return value && WriteNumbers(h, &value->x, 1, 4, 4);
}

bool CEffect::SetVectorArray(FXHANDLE h, const D3DXVECTOR4* values, unsigned count)
{
    return values && WriteNumbers(h, &values->x, count, 4, 4);
}

// The top-left rows x columns of the matrix (or of its transpose), row by
// row. Only those elements are read: callers pass 4x3 bone matrices packed
// 48 bytes apart, whose last one has no full D3DXMATRIX behind it.
bool CEffect::WriteMatrix(FXHANDLE h, const D3DXMATRIX* value, bool transpose)
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    SEffectValue* stored = Value(h, &desc, &element);
    if (!stored || !value || !FxIsNumeric(desc->type))
        return false;
    // A whole-parameter handle writes element 0 only; an element handle writes that element.
    const size_t first = element ? element - 1 : 0;
    float* out = stored->numbers.data() + first * PerElement(*desc);
    // Example: for a 4x3 parameter, r runs 0–3 and c runs 0–2. Column 3 of the source is never
    // read, and with transpose the source is read column by column.
    for (int r = 0; r < desc->rows; ++r)
        for (int c = 0; c < desc->columns; ++c)
            out[r * desc->columns + c] = transpose ? value->m[c][r] : value->m[r][c];
    return true;
}

bool CEffect::SetMatrix(FXHANDLE h, const D3DXMATRIX* value)
{
    return WriteMatrix(h, value, false);
}

bool CEffect::SetMatrixTranspose(FXHANDLE h, const D3DXMATRIX* value)
{
    return WriteMatrix(h, value, true);
}

bool CEffect::SetTexture(FXHANDLE h, const CTexture* texture)
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    SEffectValue* value = Value(h, &desc, &element);
    if (!value || !(FxIsTexture(desc->type) || FxIsSampler(desc->type)))
        return false;
    // Only the pointer is stored; the effect takes no ownership of the texture.
    value->texture = texture;
    return true;
}

bool CEffect::GetFloat(FXHANDLE h, float* value) const
{
    // Annotation handles are tried first and give their first number; parameter handles are
    // checked afterwards.
    if (const FxAnnotation* a = GetAnnotationDesc(h)) {
        if (a->numbers.empty())
            return false;
        *value = a->numbers[0];
        return true;
    }
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    const SEffectValue* stored = Value(h, &desc, &element);
    if (!stored || stored->numbers.empty())
        return false;
    *value = stored->numbers[(element ? element - 1 : 0) * PerElement(*desc)];
    return true;
}

bool CEffect::GetInt(FXHANDLE h, int* value) const
{
    float f = 0;
    if (!GetFloat(h, &f))
        return false;
    *value = FxSaturateInt(f);
    return true;
}

bool CEffect::GetBool(FXHANDLE h, bool* value) const
{
    float f = 0;
    if (!GetFloat(h, &f))
        return false;
    *value = f != 0.0f;
    return true;
}

bool CEffect::GetVector(FXHANDLE h, D3DXVECTOR4* value) const
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    const SEffectValue* stored = Value(h, &desc, &element);
    if (!stored || stored->numbers.empty())
        return false;
    // Fewer than four floats are zero-padded and more are cut off. A float3 reads as (x, y, z, 0),
    // and a 4x4 matrix as its first row.
    float v[4] = {0, 0, 0, 0};
    const size_t per = PerElement(*desc);
    const float* in = stored->numbers.data() + (element ? element - 1 : 0) * per;
    std::copy(in, in + std::min<size_t>(per, 4), v);
    *value = D3DXVECTOR4{v[0], v[1], v[2], v[3]};
    return true;
}

bool CEffect::GetMatrix(FXHANDLE h, D3DXMATRIX* value) const
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    const SEffectValue* stored = Value(h, &desc, &element);
    // Only matrix-class parameters are accepted. Cells outside rows x columns stay zero, so a 4x3
    // matrix leaves column 3 empty.
    if (!stored || desc->cls != FxClass::Matrix)
        return false;
    const float* in = stored->numbers.data() + (element ? element - 1 : 0) * PerElement(*desc);
    *value = D3DXMATRIX{};
    for (int r = 0; r < desc->rows; ++r)
        for (int c = 0; c < desc->columns; ++c)
            value->m[r][c] = in[r * desc->columns + c];
    return true;
}

bool CEffect::GetString(FXHANDLE h, std::string* value) const
{
    const FxAnnotation* a = GetAnnotationDesc(h);
    const FxParameter* p = GetParameterDesc(h);
    // A handle is either an annotation or a parameter, never both, so at most one of a and p is
    // non-null.
    if ((a && a->type == FxType::String) || (p && p->type == FxType::String)) {
        *value = a ? a->text : p->text;
        return true;
    }
    return false;
}

bool CEffect::GetTexture(FXHANDLE h, const CTexture** texture) const
{
    const FxParameter* desc = nullptr;
    unsigned element = 0;
    const SEffectValue* stored = Value(h, &desc, &element);
    if (!stored || !(FxIsTexture(desc->type) || FxIsSampler(desc->type)))
        return false;
    *texture = stored->texture;
    return true;
}

} // namespace Gpu
