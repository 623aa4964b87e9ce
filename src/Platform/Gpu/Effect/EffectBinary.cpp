// Reading and writing the compiled form of effects. Every count read is checked
// against the bytes that remain, so damaged input cannot make us allocate or
// read beyond it.
#include "Platform/Gpu/Effect/EffectBinary.h"

#include <cstring>

namespace GpuFx {

namespace {

// These four bytes open every compiled effect. FxWriteBinary puts them before the version and the
// payload size, so the header is 12 bytes, and FxClassifyBytes tests them first.
const char kMagic[4] = {'S', 'R', 'F', 'X'};

// Writes each field in little-endian order whatever the host's byte order. Strings and float
// vectors carry a 32-bit count in front, and Reader takes fields back in exactly the order they
// were written, because nothing is tagged.
class Writer {
public:
    void U8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    // Writes the low byte first. For example, 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The float's bit pattern is copied unchanged, so NaNs, infinities and negative zero come back
    // bit for bit.
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        m_out += s;
    }
    void Floats(const std::vector<float>& v)
    {
        U32(static_cast<uint32_t>(v.size()));
        for (float f : v)
            F32(f);
    }
    std::string& Out() { return m_out; }

private:
    std::string m_out;
};

// Failure is sticky. After a read runs past the end or a count is refused, m_ok stays false and
// later reads return zeros and empty values. Callers can therefore read a whole structure and
// check Ok once at the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    // Past the end this returns 0 and marks the reader failed. It never touches memory beyond the
    // view.
    uint8_t U8()
    {
        if (m_pos >= m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        return static_cast<uint8_t>(m_bytes[m_pos++]);
    }
    // Rebuilds the value from four U8 reads, low byte first. On a short read the result is partial
    // and Ok turns false.
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A count of items each at least minBytes long: never more than the bytes left.
    uint32_t Count(size_t minBytes)
    {
        const uint32_t n = U32();
        // The product is taken in 64 bits so that a huge count cannot wrap around. The bytes left
        // come out as 0 if the position is somehow past the end. For example, with 10 bytes left
        // and minBytes 4, a count of 3 needs 12 and is refused.
        if (static_cast<uint64_t>(n) * minBytes > m_bytes.size() - std::min(m_pos, m_bytes.size())) {
            m_ok = false;
            return 0;
        }
        return n;
    }
    std::string Str()
    {
        // Count(1) proves that n bytes are still there before substr copies them.
        const uint32_t n = Count(1);
        if (!m_ok)
            return {};
        std::string s(m_bytes.substr(m_pos, n));
        m_pos += n;
        return s;
    }
    std::vector<float> Floats()
    {
        // The vector is sized from a checked count, so the allocation stays within a quarter of
        // the remaining input.
        std::vector<float> v(Count(4));
        for (float& f : v)
            f = F32();
        return v;
    }
    // Accepts the bytes 0 through limit. A larger byte marks the reader failed but is still
    // returned cast to T, so the caller must check Ok before using it.
    template <class T>
    T Enum(uint8_t limit)
    {
        const uint8_t v = U8();
        if (v > limit)
            m_ok = false;
        return static_cast<T>(v);
    }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};

// ---- writing ----

void WriteAnnotations(Writer& w, const std::vector<FxAnnotation>& annotations)
{
    // The field order here must match ReadAnnotations exactly.
    w.U32(static_cast<uint32_t>(annotations.size()));
    for (const FxAnnotation& a : annotations) {
        w.Str(a.name);
        w.U8(static_cast<uint8_t>(a.type));
        w.U8(static_cast<uint8_t>(a.cls));
        w.U8(a.rows);
        w.U8(a.columns);
        w.Floats(a.numbers);
        w.Str(a.text);
    }
}

void WriteStates(Writer& w, const std::vector<FxStateAssign>& states)
{
    w.U32(static_cast<uint32_t>(states.size()));
    for (const FxStateAssign& s : states) {
        // The state goes in the low 16 bits and its index in the high 16, and ReadStates splits
        // them the same way. For example, state 7 with index 2 is written as 0x00020007.
        w.U32(s.state | (static_cast<uint32_t>(s.index) << 16));
        w.Floats(s.numbers);
        w.Str(s.parameter);
        w.U32(s.file);
        w.U32(s.line);
    }
}

void WriteIndices(Writer& w, const std::vector<uint32_t>& v)
{
    w.U32(static_cast<uint32_t>(v.size()));
    for (uint32_t i : v)
        w.U32(i);
}

void WriteChoice(Writer& w, const FxShaderChoice& c)
{
    WriteIndices(w, c.entries);
    w.Str(c.selector);
}

// Writes files, then parameters, then techniques, then shader entries. Parameters and passes refer
// to shader entries by position in m.shaders, and Consistent checks those positions after reading.
void WriteModel(Writer& w, const FxEffectModel& m)
{
    w.U32(static_cast<uint32_t>(m.files.size()));
    for (const std::string& f : m.files)
        w.Str(f);
    w.U32(static_cast<uint32_t>(m.parameters.size()));
    for (const FxParameter& p : m.parameters) {
        w.Str(p.name);
        w.Str(p.semantic);
        w.U8(static_cast<uint8_t>(p.type));
        w.U8(static_cast<uint8_t>(p.cls));
        w.U8(p.rows);
        w.U8(p.columns);
        w.U32(p.elements);
        w.U8(p.shared);
        WriteAnnotations(w, p.annotations);
        w.Floats(p.defaults);
        w.Str(p.text);
        WriteStates(w, p.samplerStates);
        WriteIndices(w, p.shaders);
    }
    w.U32(static_cast<uint32_t>(m.techniques.size()));
    for (const FxTechnique& t : m.techniques) {
        w.Str(t.name);
        WriteAnnotations(w, t.annotations);
        w.U32(static_cast<uint32_t>(t.passes.size()));
        for (const FxPass& p : t.passes) {
            w.Str(p.name);
            WriteAnnotations(w, p.annotations);
            WriteStates(w, p.states);
            WriteChoice(w, p.vertex);
            WriteChoice(w, p.pixel);
        }
    }
    w.U32(static_cast<uint32_t>(m.shaders.size()));
    for (const FxShaderEntry& s : m.shaders) {
        w.U8(static_cast<uint8_t>(s.stage));
        w.Str(s.profile);
        w.Str(s.function);
        w.U32(static_cast<uint32_t>(s.arguments.size()));
        for (const std::string& a : s.arguments)
            w.Str(a);
        w.U32(s.file);
        w.U32(s.line);
    }
}

void WriteStrings(Writer& w, const std::vector<std::string>& v)
{
    w.U32(static_cast<uint32_t>(v.size()));
    for (const std::string& s : v)
        w.Str(s);
}

// Programs are written in the same order as the model's shader entries. Consistent expects one
// program per entry, with the same stage.
void WritePrograms(Writer& w, const std::vector<FxStageProgram>& programs)
{
    w.U32(static_cast<uint32_t>(programs.size()));
    for (const FxStageProgram& p : programs) {
        w.U8(static_cast<uint8_t>(p.stage));
        w.Str(p.glsl);
        w.U32(static_cast<uint32_t>(p.inputs.size()));
        for (const FxVertexInput& i : p.inputs) {
            w.Str(i.name);
            w.U8(i.usage);
            w.U8(i.usageIndex);
        }
        WriteStrings(w, p.varyings);
        WriteStrings(w, p.varyingTypes);
        WriteStrings(w, p.samplers);
    }
}

// ---- reading ----

std::vector<FxAnnotation> ReadAnnotations(Reader& r)
{
    // Each count passed to Count is taken as the least number of bytes one item can occupy. That
    // bounds how many items a damaged count can make us allocate.
    std::vector<FxAnnotation> v(r.Count(12));
    for (FxAnnotation& a : v) {
        a.name = r.Str();
        a.type = r.Enum<FxType>(static_cast<uint8_t>(FxType::Struct));
        a.cls = r.Enum<FxClass>(static_cast<uint8_t>(FxClass::Struct));
        a.rows = r.U8();
        a.columns = r.U8();
        a.numbers = r.Floats();
        a.text = r.Str();
    }
    return v;
}

std::vector<FxStateAssign> ReadStates(Reader& r)
{
    // 20 bytes is exactly the smallest state: the packed id, the float count, the parameter
    // length, the file and the line.
    std::vector<FxStateAssign> v(r.Count(20));
    for (FxStateAssign& s : v) {
        const uint32_t id = r.U32();
        s.state = static_cast<uint16_t>(id & 0xFFFF);
        s.index = static_cast<uint16_t>(id >> 16);
        s.numbers = r.Floats();
        s.parameter = r.Str();
        s.file = r.U32();
        s.line = r.U32();
    }
    return v;
}

std::vector<uint32_t> ReadIndices(Reader& r)
{
    std::vector<uint32_t> v(r.Count(4));
    for (uint32_t& i : v)
        i = r.U32();
    return v;
}

FxShaderChoice ReadChoice(Reader& r)
{
    FxShaderChoice c;
    c.entries = ReadIndices(r);
    c.selector = r.Str();
    return c;
}

std::vector<std::string> ReadStrings(Reader& r)
{
    std::vector<std::string> v(r.Count(4));
    for (std::string& s : v)
        s = r.Str();
    return v;
}

void ReadModel(Reader& r, FxEffectModel& m)
{
    m.files = ReadStrings(r);
    // For techniques, 12 bytes is a name length, an annotation count and a pass count. For passes,
    // 28 is a name, annotations, states and two choices of 8 bytes each.
    m.parameters.resize(r.Count(32));
    for (FxParameter& p : m.parameters) {
        p.name = r.Str();
        p.semantic = r.Str();
        p.type = r.Enum<FxType>(static_cast<uint8_t>(FxType::Struct));
        p.cls = r.Enum<FxClass>(static_cast<uint8_t>(FxClass::Struct));
        p.rows = r.U8();
        p.columns = r.U8();
        p.elements = r.U32();
        // Any nonzero byte counts as shared.
        p.shared = r.U8() != 0;
        p.annotations = ReadAnnotations(r);
        p.defaults = r.Floats();
        p.text = r.Str();
        p.samplerStates = ReadStates(r);
        p.shaders = ReadIndices(r);
    }
    m.techniques.resize(r.Count(12));
    for (FxTechnique& t : m.techniques) {
        t.name = r.Str();
        t.annotations = ReadAnnotations(r);
        t.passes.resize(r.Count(28));
        for (FxPass& p : t.passes) {
            p.name = r.Str();
            p.annotations = ReadAnnotations(r);
            p.states = ReadStates(r);
            p.vertex = ReadChoice(r);
            p.pixel = ReadChoice(r);
        }
    }
    // 21 bytes is a stage byte plus five 4-byte fields: profile, function, argument count, file
    // and line. The same figure holds for programs below.
    m.shaders.resize(r.Count(21));
    for (FxShaderEntry& s : m.shaders) {
        s.stage = r.Enum<FxStage>(static_cast<uint8_t>(FxStage::Pixel));
        s.profile = r.Str();
        s.function = r.Str();
        s.arguments = ReadStrings(r);
        s.file = r.U32();
        s.line = r.U32();
    }
}

void ReadPrograms(Reader& r, std::vector<FxStageProgram>& programs)
{
    programs.resize(r.Count(21));
    for (FxStageProgram& p : programs) {
        p.stage = r.Enum<FxStage>(static_cast<uint8_t>(FxStage::Pixel));
        p.glsl = r.Str();
        // 6 bytes is a name length plus the usage and usage-index bytes.
        p.inputs.resize(r.Count(6));
        for (FxVertexInput& i : p.inputs) {
            i.name = r.Str();
            i.usage = r.U8();
            i.usageIndex = r.U8();
        }
        p.varyings = ReadStrings(r);
        p.varyingTypes = ReadStrings(r);
        p.samplers = ReadStrings(r);
    }
}

// Indices that point into other tables must be inside them.
bool Consistent(const FxCompiledEffect& e)
{
    // Checks what the byte reader cannot see. There must be one program per shader entry, with
    // matching stages and as many varying types as varyings.
    const size_t shaders = e.model.shaders.size();
    if (e.programs.size() != shaders)
        return false;
    for (size_t i = 0; i < shaders; ++i)
        if (e.programs[i].stage != e.model.shaders[i].stage ||
            e.programs[i].varyings.size() != e.programs[i].varyingTypes.size())
            return false;
    auto inRange = [&](const std::vector<uint32_t>& v) {
        for (uint32_t i : v)
            if (i >= shaders)
                return false;
        return true;
    };
    // Rows and columns must each be 1 to 4. A numeric parameter needs rows*columns*max(elements,1)
    // defaults. For example, a 4x4 array of 2 needs 32, and a 1x3 non-array needs 3.
    for (const FxParameter& p : e.model.parameters) {
        const size_t perElement = static_cast<size_t>(p.rows) * p.columns;
        if (!inRange(p.shaders) || (FxIsNumeric(p.type) && p.defaults.size() != perElement * std::max(p.elements, 1u)) ||
            p.rows < 1 || p.rows > 4 || p.columns < 1 || p.columns > 4)
            return false;
    }
    // Every entry that a pass's vertex or pixel choice lists must name an existing shader entry.
    for (const FxTechnique& t : e.model.techniques)
        for (const FxPass& p : t.passes)
            if (!inRange(p.vertex.entries) || !inRange(p.pixel.entries))
                return false;
    return true;
}

} // namespace

// Input shorter than four bytes, or with any other opening bytes, is treated as effect source.
FxBytesKind FxClassifyBytes(std::string_view bytes)
{
    if (bytes.size() >= 4 && !std::memcmp(bytes.data(), kMagic, 4))
        return FxBytesKind::Compiled;
    // fx_2_0 effects start with the version token 0xFEFF0901; Direct3D 10
    // effects are DXBC containers.
    if (bytes.size() >= 4 && (!std::memcmp(bytes.data(), "\x01\x09\xFF\xFE", 4) || !std::memcmp(bytes.data(), "DXBC", 4)))
        return FxBytesKind::D3dxBinary;
    return FxBytesKind::Source;
}

// The payload is built first so that its length can be written into the header ahead of it.
std::string FxWriteBinary(const FxCompiledEffect& effect)
{
    Writer payload;
    WriteModel(payload, effect.model);
    WritePrograms(payload, effect.programs);
    Writer w;
    for (char c : kMagic)
        w.U8(static_cast<uint8_t>(c));
    w.U32(kFxBinaryVersion);
    w.U32(static_cast<uint32_t>(payload.Out().size()));
    return w.Out() + payload.Out();
}

bool FxReadBinary(std::string_view bytes, FxCompiledEffect& effect, std::string& reason)
{
    // Clearing the output first means that every failure path below leaves it empty.
    effect = FxCompiledEffect{};
    if (FxClassifyBytes(bytes) != FxBytesKind::Compiled) {
        reason = "not a compiled effect";
        return false;
    }
    // The magic has already been matched, so reading starts after it.
    Reader header(bytes.substr(4));
    const uint32_t version = header.U32();
    const uint32_t size = header.U32();
    // Input cut short inside the header also ends here, and the message then shows whatever
    // version bytes were read.
    if (!header.Ok() || version != kFxBinaryVersion) {
        reason = "compiled effect of version " + std::to_string(version) + ", expected " +
                 std::to_string(kFxBinaryVersion);
        return false;
    }
    // The size must cover exactly the bytes after the 12-byte header, so extra or missing bytes
    // are refused. Header.Ok having passed guarantees there are at least 12 bytes.
    if (size != bytes.size() - 12) {
        reason = "compiled effect of the wrong size";
        return false;
    }
    Reader r(bytes.substr(12));
    ReadModel(r, effect.model);
    ReadPrograms(r, effect.programs);
    // All bytes must be used up. On any failure the partly read effect is cleared again, so the
    // caller never sees half a model.
    if (!r.Ok() || !r.AtEnd() || !Consistent(effect)) {
        effect = FxCompiledEffect{};
        reason = "damaged compiled effect";
        return false;
    }
    return true;
}

} // namespace GpuFx
