// Linking GLSL programs, reflecting their uniform block and samplers, and the
// vertex epilogue that gives OpenGL Direct3D 9's rasterisation conventions.
#include "Platform/Gpu/Program.h"

#include <epoxy/gl.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <set>

#include "Platform/Gpu/Device.h"

namespace Gpu {

namespace {

// Appended to every vertex program; see Program.h for the contract.
constexpr const char* kVertexEpilogue = R"(
uniform vec4 sr_PixelShift;
uniform vec4 sr_ClipPlanes[6];
void main()
{
    sr_main();
    gl_ClipDistance[0] = dot(gl_Position, sr_ClipPlanes[0]);
    gl_ClipDistance[1] = dot(gl_Position, sr_ClipPlanes[1]);
    gl_ClipDistance[2] = dot(gl_Position, sr_ClipPlanes[2]);
    gl_ClipDistance[3] = dot(gl_Position, sr_ClipPlanes[3]);
    gl_ClipDistance[4] = dot(gl_Position, sr_ClipPlanes[4]);
    gl_ClipDistance[5] = dot(gl_Position, sr_ClipPlanes[5]);
    gl_Position.xy += sr_PixelShift.xy * gl_Position.w;
    gl_Position.y = -gl_Position.y;
)";
// Maps Direct3D's clip-space depth range [0, w] onto OpenGL's [-w, w] as z' = 2z - w, so z = 0
// gives -w and z = w gives w. Build asks for it only when the device lacks clip control. The
// epilogue above leaves main open; this line, when wanted, goes before the closing brace.
constexpr const char* kDepthRangeFix = "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";

// Describes a GL uniform type by its scalar type and shape. Scalars and vectors have one column
// and as many rows as components; GL_FLOAT_MATcxr has c columns and r rows.
struct STypeShape {
    GLenum type;
    EBaseType base;
    uint8_t columns;
    uint8_t rows;
};

// Any type not listed here, such as samplers, makes ShapeOf return null, and ReflectMembers then
// leaves that uniform out.
const STypeShape kTypeShapes[] = {
    {GL_FLOAT, EBaseType::Float, 1, 1},        {GL_FLOAT_VEC2, EBaseType::Float, 1, 2},
    {GL_FLOAT_VEC3, EBaseType::Float, 1, 3},   {GL_FLOAT_VEC4, EBaseType::Float, 1, 4},
    {GL_INT, EBaseType::Int, 1, 1},            {GL_INT_VEC2, EBaseType::Int, 1, 2},
    {GL_INT_VEC3, EBaseType::Int, 1, 3},       {GL_INT_VEC4, EBaseType::Int, 1, 4},
    {GL_UNSIGNED_INT, EBaseType::UInt, 1, 1},  {GL_UNSIGNED_INT_VEC2, EBaseType::UInt, 1, 2},
    {GL_UNSIGNED_INT_VEC3, EBaseType::UInt, 1, 3}, {GL_UNSIGNED_INT_VEC4, EBaseType::UInt, 1, 4},
    {GL_BOOL, EBaseType::Bool, 1, 1},          {GL_BOOL_VEC2, EBaseType::Bool, 1, 2},
    {GL_BOOL_VEC3, EBaseType::Bool, 1, 3},     {GL_BOOL_VEC4, EBaseType::Bool, 1, 4},
    {GL_FLOAT_MAT2, EBaseType::Float, 2, 2},   {GL_FLOAT_MAT3, EBaseType::Float, 3, 3},
    {GL_FLOAT_MAT4, EBaseType::Float, 4, 4},   {GL_FLOAT_MAT2x3, EBaseType::Float, 2, 3},
    {GL_FLOAT_MAT2x4, EBaseType::Float, 2, 4}, {GL_FLOAT_MAT3x2, EBaseType::Float, 3, 2},
    {GL_FLOAT_MAT3x4, EBaseType::Float, 3, 4}, {GL_FLOAT_MAT4x2, EBaseType::Float, 4, 2},
    {GL_FLOAT_MAT4x3, EBaseType::Float, 4, 3},
};

// Linear search over the table; null for any type not in it.
const STypeShape* ShapeOf(GLenum type)
{
    for (const STypeShape& shape : kTypeShapes)
        if (shape.type == type)
            return &shape;
    return nullptr;
}

// Only 2D, cube and 3D samplers are recognised. Any other type returns false and leaves *kind
// untouched, so ReflectSamplers skips that uniform.
bool SamplerKindOf(GLenum type, ESamplerKind* kind)
{
    switch (type) {
    case GL_SAMPLER_2D: *kind = ESamplerKind::Tex2D; return true;
    case GL_SAMPLER_CUBE: *kind = ESamplerKind::Cube; return true;
    case GL_SAMPLER_3D: *kind = ESamplerKind::Tex3D; return true;
    default: return false;
    }
}

// The length GL reports counts the terminating null, so the returned text ends with one '\0'
// character; a zero length gives an empty string.
std::string ShaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, text.data());
    return text;
}

std::string ProgramLog(GLuint program)
{
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        glGetProgramInfoLog(program, length, nullptr, text.data());
    return text;
}

// Returns the compiled shader, or 0 on failure after appending the stage-tagged log to errors and
// deleting the shader. The creation is counted on the device in both cases.
GLuint CompileShader(CDevice& device, GLenum stage, const std::string& source, std::string* errors)
{
    const GLuint shader = glCreateShader(stage);
    device.CountObjectCreation();
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    if (errors)
        *errors += (stage == GL_VERTEX_SHADER ? "vertex program: " : "fragment program: ") + ShaderLog(shader);
    glDeleteShader(shader);
    return 0;
}

// Drops the block prefix ("_Global.World" -> "World") and a trailing "[0]".
std::string PlainMemberName(std::string name, const std::string& blockName)
{
    // The block name must be followed by a '.', so "_GlobalX.World" keeps its whole name when the
    // block is "_Global".
    if (name.size() > blockName.size() && name.compare(0, blockName.size(), blockName) == 0 &&
        name[blockName.size()] == '.')
        name.erase(0, blockName.size() + 1);
    // GL reports an array member as "Lights[0]"; trimming gives "Lights", the name FindConstant
    // compares against.
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
        name.resize(name.size() - 3);
    return name;
}

// The name the fragment stage's copy of the block is given, so the two copies link as separate
// blocks with their own binding points.
constexpr const char* kFragmentBlock = "sr_FragmentBlock";

// Calls visit(begin, end) for each identifier of the text until it returns false
// (numbers, with their suffixes and exponents, are skipped).
template <class F>
void ForEachIdentifier(const std::string& text, F visit)
{
    // Letters, digits and '_' form words. A word starting with a digit is skipped whole, so
    // "2.0e3f" yields "2" and "0e3f", and neither reaches visit.
    const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t i = 0;
    while (i < text.size()) {
        if (!word(text[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && word(text[end]))
            ++end;
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && !visit(i, end))
            return;
        i = end;
    }
}

// Where NAME of the first `uniform NAME` stands in the source; npos when nowhere.
size_t BlockNameAt(const std::string& text, const std::string& blockName)
{
    // uniformEnd holds the end of the previous identifier only when that identifier was "uniform".
    // A match also needs nothing but whitespace between the two, so "uniform _Global {" is found,
    // while a comment or a qualifier in between hides it.
    size_t found = std::string::npos, uniformEnd = std::string::npos;
    ForEachIdentifier(text, [&](size_t begin, size_t end) {
        const std::string_view word(text.data() + begin, end - begin);
        if (uniformEnd != std::string::npos && word == blockName &&
            text.find_first_not_of(" \t\r\n", uniformEnd) == begin) {
            found = begin;
            return false;
        }
        uniformEnd = word == "uniform" ? end : std::string::npos;
        return true;
    });
    return found;
}

// The fragment source with its copy of the block renamed to kFragmentBlock,
// or empty when the two stages do not both declare the block.
std::string FragmentWithOwnBlock(const SProgramSource& source)
{
    // Without a block name, or with no block declared in the vertex stage, Create goes straight to
    // the shared build.
    if (source.blockName.empty() || BlockNameAt(source.vertex, source.blockName) == std::string::npos)
        return {};
    const size_t at = BlockNameAt(source.fragment, source.blockName);
    if (at == std::string::npos)
        return {};
    // Only the declaration's name at that position is renamed; member names and other text stay as
    // written.
    return std::string(source.fragment).replace(at, source.blockName.size(), kFragmentBlock);
}

// Every identifier of the fragment source outside the block's own declaration
// (its braces): a member the stage reads is named there. Null when the source
// could build names with the preprocessor, which hides what it reads.
std::unique_ptr<std::set<std::string>> NamesOutsideBlock(const std::string& fragment)
{
    // A null result makes SplitFragmentBlock treat every member as read by the fragment stage.
    if (fragment.find("#define") != std::string::npos || fragment.find("##") != std::string::npos)
        return nullptr;
    std::string text = fragment;
    // Erases from the first '{' after the block name through the next '}', so the member
    // declarations inside the block are not counted as reads. When no block or brace is found,
    // nothing is erased.
    const size_t at = BlockNameAt(text, kFragmentBlock);
    const size_t open = at == std::string::npos ? at : text.find('{', at);
    const size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close != std::string::npos)
        text.erase(open, close - open + 1);
    auto names = std::make_unique<std::set<std::string>>();
    ForEachIdentifier(text, [&](size_t begin, size_t end) {
        names->insert(text.substr(begin, end - begin));
        return true;
    });
    return names;
}

// "Light.Colour" and "Lights[0].Colour" are read through "Light" and "Lights".
std::string RootName(const std::string& member)
{
    // A name with no '.' or '[' comes back whole, since find_first_of returns npos.
    return member.substr(0, member.find_first_of(".["));
}

} // namespace

// Fixed locations per Direct3D usage: Position 0, BlendWeight 1, BlendIndices 2, Normal 3, Color 0
// and 1 at 4 and 5, Tangent 6, Binormal 7, TexCoord 0 to 7 at 8 to 15. Any other usage or index
// gives -1, and Link then binds nothing for it.
int AttributeLocation(EUsage usage, unsigned usageIndex)
{
    switch (usage) {
    case EUsage::Position: return usageIndex == 0 ? 0 : -1;
    case EUsage::BlendWeight: return usageIndex == 0 ? 1 : -1;
    case EUsage::BlendIndices: return usageIndex == 0 ? 2 : -1;
    case EUsage::Normal: return usageIndex == 0 ? 3 : -1;
    case EUsage::Color: return usageIndex < 2 ? 4 + static_cast<int>(usageIndex) : -1;
    case EUsage::Tangent: return usageIndex == 0 ? 6 : -1;
    case EUsage::Binormal: return usageIndex == 0 ? 7 : -1;
    case EUsage::TexCoord: return usageIndex < 8 ? 8 + static_cast<int>(usageIndex) : -1;
    default: return -1;
    }
}

// Renames the first "void main()" or "void main(void)" to sr_main and appends a main that calls
// it, then sets six clip distances, shifts xy by sr_PixelShift scaled by w, and negates y. Because
// the shift is scaled by w, it stays the same after the divide by w. Returns empty when no main is
// matched.
std::string AppendVertexEpilogue(std::string_view vertexSource, bool emulateDepthRange)
{
    // Static, so the pattern is compiled once and reused by every call.
    static const std::regex kMain(R"(\bvoid\s+main\s*\(\s*(void)?\s*\))");
    std::string source(vertexSource);
    std::smatch match;
    if (!std::regex_search(source, match, kMain))
        return {};
    source.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)),
                   "void sr_main()");
    source += kVertexEpilogue;
    if (emulateDepthRange)
        source += kDepthRangeFix;
    source += "}\n";
    return source;
}

// The first attempt passes no error string, so its failures stay silent. If it links but
// SplitFragmentBlock rejects it, the unique_ptr destroys it, and the shared build below reports
// any errors.
std::unique_ptr<CProgram> CProgram::Create(CDevice& device, const SProgramSource& source,
                                           std::string* errors)
{
    // First with the fragment stage's own copy of the block; where that does
    // not link, or lays the block out otherwise, the stages share it.
    const std::string ownBlock = FragmentWithOwnBlock(source);
    if (!ownBlock.empty()) {
        std::unique_ptr<CProgram> program = Build(device, source, ownBlock, nullptr);
        if (program && program->SplitFragmentBlock(ownBlock))
            return program;
    }
    return Build(device, source, source.fragment, errors);
}

std::unique_ptr<CProgram> CProgram::Build(CDevice& device, const SProgramSource& source, const std::string& fragment,
                                          std::string* errors)
{
    // m_device must be set before Link, which counts object creation through it.
    std::unique_ptr<CProgram> program(new CProgram());
    program->m_device = &device;
    device.CountProgramBuild();
    SProgramSource linked = source;
    linked.fragment = fragment;
    // Depth remapping is added only when the device lacks clip control.
    if (!program->Link(linked, !device.Caps().clipControl, errors))
        return nullptr;
    // Uses the original block name: in the own-block attempt the vertex stage still declares it
    // under that name.
    program->ReflectBlock(source.blockName);
    program->ReflectSamplers();
    // Called after ReflectSamplers, which makes this program current through glUseProgram.
    device.RebindProgram();
    return program;
}

// A zero handle means the object was never created, for example when linking failed before the
// buffers were made.
CProgram::~CProgram()
{
    m_device->ForgetProgram(this);
    if (m_blockBuffer)
        glDeleteBuffers(1, &m_blockBuffer);
    if (m_fragmentBlockBuffer)
        glDeleteBuffers(1, &m_fragmentBlockBuffer);
    if (m_program)
        glDeleteProgram(m_program);
}

// Returns false with errors appended when no main is found, a stage fails to compile, or linking
// fails. A program that fails to link stays in m_program and is deleted by the destructor.
bool CProgram::Link(const SProgramSource& source, bool emulateDepthRange, std::string* errors)
{
    const std::string vertexText = AppendVertexEpilogue(source.vertex, emulateDepthRange);
    if (vertexText.empty()) {
        if (errors)
            *errors += "vertex program: no main function";
        return false;
    }
    const GLuint vertex = CompileShader(*m_device, GL_VERTEX_SHADER, vertexText, errors);
    // The fragment stage is compiled only after the vertex stage succeeds, so errors holds the
    // first failing stage's log only.
    const GLuint fragment = vertex ? CompileShader(*m_device, GL_FRAGMENT_SHADER, source.fragment, errors) : 0;
    if (!fragment) {
        if (vertex)
            glDeleteShader(vertex);
        return false;
    }
    m_program = glCreateProgram();
    m_device->CountObjectCreation();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    // Attribute locations take effect only when bound before glLinkProgram; usages without a fixed
    // location are left for GL to assign.
    for (const SAttributeBinding& binding : source.attributes) {
        const int location = AttributeLocation(binding.usage, binding.usageIndex);
        if (location >= 0)
            glBindAttribLocation(m_program, static_cast<GLuint>(location), binding.name.c_str());
    }
    glLinkProgram(m_program);
    // Attached shaders live until the program releases them, so deleting them here, after linking,
    // is allowed.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (errors)
            *errors += "link: " + ProgramLog(m_program);
        return false;
    }
    // Locations are -1 when GL drops these uniforms from the program.
    m_pixelShiftLocation = glGetUniformLocation(m_program, "sr_PixelShift");
    m_clipPlanesLocation = glGetUniformLocation(m_program, "sr_ClipPlanes");
    return true;
}

// Queries seven properties of each active uniform one at a time. Uniforms of other blocks, or of
// types missing from kTypeShapes, are skipped; uniforms outside any block report index -1 and are
// skipped too.
std::vector<SConstant> CProgram::ReflectMembers(unsigned blockIndex, const std::string& blockName) const
{
    std::vector<SConstant> members;
    GLint count = 0;
    glGetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
    for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
        GLint values[7] = {};
        const GLenum queries[7] = {GL_UNIFORM_BLOCK_INDEX, GL_UNIFORM_OFFSET, GL_UNIFORM_ARRAY_STRIDE,
                                   GL_UNIFORM_MATRIX_STRIDE, GL_UNIFORM_IS_ROW_MAJOR, GL_UNIFORM_TYPE,
                                   GL_UNIFORM_SIZE};
        for (int q = 0; q < 7; ++q)
            glGetActiveUniformsiv(m_program, 1, &index, queries[q], &values[q]);
        const STypeShape* shape = ShapeOf(static_cast<GLenum>(values[5]));
        if (values[0] != static_cast<GLint>(blockIndex) || !shape)
            continue;
        char name[256] = {};
        glGetActiveUniformName(m_program, index, sizeof name, nullptr, name);
        SConstant constant;
        constant.name = PlainMemberName(name, blockName);
        constant.base = shape->base;
        constant.columns = shape->columns;
        constant.rows = shape->rows;
        constant.offset = static_cast<uint32_t>(values[1]);
        constant.arrayStride = static_cast<uint32_t>(values[2]);
        constant.matrixStride = static_cast<uint32_t>(values[3]);
        constant.rowMajor = values[4] != 0;
        // Non-array members report size 1 and are treated as one-element arrays, so ElementAddress
        // accepts element 0 for them.
        constant.arraySize = static_cast<uint32_t>(values[6] > 0 ? values[6] : 1);
        members.push_back(std::move(constant));
    }
    return members;
}

void CProgram::ReflectBlock(const std::string& blockName)
{
    // With no such block, no buffer is made, m_block stays empty and m_constants has no members,
    // so every setter finds nothing to write.
    const GLuint blockIndex = glGetUniformBlockIndex(m_program, blockName.c_str());
    if (blockIndex == GL_INVALID_INDEX)
        return;
    // The shared (or vertex) block uses binding point 0; the fragment copy uses 1.
    glUniformBlockBinding(m_program, blockIndex, 0);
    GLint blockSize = 0;
    glGetActiveUniformBlockiv(m_program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &blockSize);
    // The CPU copy starts zero-filled and becomes the buffer's initial contents.
    m_block.assign(static_cast<size_t>(blockSize), 0);
    glGenBuffers(1, &m_blockBuffer);
    m_device->CountObjectCreation();
    glBindBuffer(GL_UNIFORM_BUFFER, m_blockBuffer);
    glBufferData(GL_UNIFORM_BUFFER, blockSize, m_block.data(), GL_DYNAMIC_DRAW);
    m_constants = ReflectMembers(blockIndex, blockName);
}

// The fragment stage's copy must hold the same members at the same places, so
// that one CPU copy fills both buffers.
bool CProgram::SplitFragmentBlock(const std::string& fragmentSource)
{
    // Fails when the fragment copy is inactive in the linked program or the vertex block was not
    // found; Create then rebuilds with one shared block.
    const GLuint blockIndex = glGetUniformBlockIndex(m_program, kFragmentBlock);
    if (blockIndex == GL_INVALID_INDEX || !m_blockBuffer)
        return false;
    GLint blockSize = 0;
    glGetActiveUniformBlockiv(m_program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &blockSize);
    const std::vector<SConstant> members = ReflectMembers(blockIndex, kFragmentBlock);
    // Sizes and member counts must agree before each member is compared by name and layout.
    if (static_cast<size_t>(blockSize) != m_block.size() || members.size() != m_constants.size())
        return false;
    for (const SConstant& member : members) {
        // Both stages' names have had their own block prefixes stripped, so the names compare
        // directly.
        const SConstant* twin = FindConstant(member.name);
        if (!twin || twin->base != member.base || twin->columns != member.columns || twin->rows != member.rows ||
            twin->rowMajor != member.rowMajor || twin->offset != member.offset || twin->arraySize != member.arraySize ||
            twin->arrayStride != member.arrayStride || twin->matrixStride != member.matrixStride)
            return false;
    }
    glUniformBlockBinding(m_program, blockIndex, 1);
    glGenBuffers(1, &m_fragmentBlockBuffer);
    m_device->CountObjectCreation();
    glBindBuffer(GL_UNIFORM_BUFFER, m_fragmentBlockBuffer);
    // The fragment buffer starts from the CPU copy as it stands, which is still all zeros at build
    // time.
    glBufferData(GL_UNIFORM_BUFFER, blockSize, m_block.data(), GL_DYNAMIC_DRAW);
    const auto names = NamesOutsideBlock(fragmentSource);
    // For example, "Lights[2].Colour" counts as read if "Lights" appears outside the block; with
    // no name set, every member counts as read.
    for (SConstant& constant : m_constants)
        constant.fragmentReads = !names || names->count(RootName(constant.name)) != 0;
    return true;
}

// Units are assigned 0, 1, 2, … in active-uniform order. Samplers beyond kMaxTextureUnits are
// skipped. glUniform1i needs the program current, hence the glUseProgram first.
void CProgram::ReflectSamplers()
{
    glUseProgram(m_program);
    GLint count = 0;
    glGetProgramiv(m_program, GL_ACTIVE_UNIFORMS, &count);
    for (GLuint index = 0; index < static_cast<GLuint>(count); ++index) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(m_program, index, sizeof name, nullptr, &size, &type, name);
        SSampler sampler;
        if (!SamplerKindOf(type, &sampler.kind) || m_samplers.size() >= kMaxTextureUnits)
            continue;
        sampler.name = name;
        sampler.unit = static_cast<int>(m_samplers.size());
        glUniform1i(glGetUniformLocation(m_program, name), sampler.unit);
        m_samplers.push_back(std::move(sampler));
    }
}

// Linear search; the first member with that name, or null.
const SConstant* CProgram::FindConstant(std::string_view name) const
{
    for (const SConstant& constant : m_constants)
        if (constant.name == name)
            return &constant;
    return nullptr;
}

// -1 when no sampler of that name was reflected.
int CProgram::SamplerUnit(std::string_view name) const
{
    for (const SSampler& sampler : m_samplers)
        if (sampler.name == name)
            return sampler.unit;
    return -1;
}

// Address of an element when `bytes` from it fit in the block, else null.
uint8_t* CProgram::ElementAddress(const SConstant& constant, uint32_t element, uint32_t bytes)
{
    // For example, offset 16, stride 16, element 2 and 16 bytes give start 48, which needs a block
    // of at least 64 bytes.
    if (element >= constant.arraySize)
        return nullptr;
    const size_t start = constant.offset + static_cast<size_t>(element) * constant.arrayStride;
    if (start + bytes > m_block.size())
        return nullptr;
    return m_block.data() + start;
}

namespace {

// One scalar as the member's base type wants it (bools as 0/1), in 4 bytes.
template <class T>
uint32_t ScalarBits(EBaseType base, T value)
{
    // Float members receive the value converted to float. Int and UInt members receive a cast to
    // int32_t, so 2.7 becomes 2. Bool members receive 0 or 1.
    uint32_t bits = 0;
    if (base == EBaseType::Float) {
        const auto converted = static_cast<float>(value);
        std::memcpy(&bits, &converted, 4);
    } else {
        const int32_t converted = base == EBaseType::Bool ? (value != T(0)) : static_cast<int32_t>(value);
        std::memcpy(&bits, &converted, 4);
    }
    return bits;
}

} // namespace

// Only a change marks the block for upload (effects write every parameter at
// each commit); the fragment stage's copy only for members it reads.
void CProgram::Store(const SConstant& constant, uint8_t* target, const void* value, size_t bytes)
{
    // Unchanged bytes leave both dirty flags alone.
    if (std::memcmp(target, value, bytes) == 0)
        return;
    std::memcpy(target, value, bytes);
    m_blockDirty = true;
    // Stays set until UploadBlockIfDirty clears it, even if later stores touch only vertex-only
    // members.
    m_fragmentBlockDirty = m_fragmentBlockDirty || constant.fragmentReads;
}

// Handles scalars and vectors only; matrices go through SetMatrix. values must hold elementCount ×
// rows entries, read in order. For a vec3 array with firstElement 1 and count 2, values[0..2] fill
// element 1 and values[3..5] fill element 2. The loop stops at the first element outside the array
// or block.
template <class T>
void CProgram::StoreElements(const SConstant& constant, uint32_t firstElement, const T* values, uint32_t elementCount)
{
    if (constant.columns != 1)
        return;
    for (uint32_t i = 0; i < elementCount; ++i) {
        uint8_t* target = ElementAddress(constant, firstElement + i, constant.rows * 4u);
        if (!target)
            break;
        uint32_t bits[4] = {};
        for (uint32_t c = 0; c < constant.rows; ++c)
            bits[c] = ScalarBits(constant.base, values[i * constant.rows + c]);
        Store(constant, target, bits, constant.rows * 4u);
    }
}

// Float data for Float, Int, UInt or Bool members, converted by ScalarBits.
void CProgram::SetFloats(const SConstant& constant, uint32_t firstElement, const float* values,
                         uint32_t elementCount)
{
    StoreElements(constant, firstElement, values, elementCount);
}

void CProgram::SetInts(const SConstant& constant, uint32_t firstElement, const int32_t* values,
                       uint32_t elementCount)
{
    StoreElements(constant, firstElement, values, elementCount);
}

// Entry (row r, column c) of the member takes d3dMatrix[c * 4 + r], so for a mat4, row 0 column 1
// takes d3dMatrix[4]. Calls on non-matrix or non-float members are ignored.
void CProgram::SetMatrix(const SConstant& constant, uint32_t element, const float d3dMatrix[16])
{
    if (constant.columns < 2 || constant.base != EBaseType::Float)
        return;
    const uint32_t lines = constant.rowMajor ? constant.rows : constant.columns;
    // Lines are the stride-separated rows or columns. A full 16 bytes is reserved for the last one
    // even for a mat3, so a column-major mat3 with stride 16 needs 2 × 16 + 16 = 48 bytes.
    uint8_t* base = ElementAddress(constant, element, (lines - 1) * constant.matrixStride + 16);
    if (!base)
        return;
    for (uint32_t r = 0; r < constant.rows; ++r) {
        for (uint32_t c = 0; c < constant.columns; ++c) {
            const float value = d3dMatrix[c * 4 + r];
            const size_t at = constant.rowMajor ? r * constant.matrixStride + c * 4 : c * constant.matrixStride + r * 4;
            // Each scalar is stored separately, so only the scalars that changed mark the block
            // dirty.
            Store(constant, base + at, &value, 4);
        }
    }
}

// Each dirty buffer receives the whole block, which is valid for the fragment copy because
// SplitFragmentBlock required identical layouts. Both flags are cleared even when a buffer does
// not exist, and the last uploaded buffer stays bound to GL_UNIFORM_BUFFER.
void CProgram::UploadBlockIfDirty()
{
    const auto upload = [this](unsigned buffer) {
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(m_block.size()), m_block.data());
    };
    if (m_blockDirty && m_blockBuffer)
        upload(m_blockBuffer);
    if (m_fragmentBlockDirty && m_fragmentBlockBuffer)
        upload(m_fragmentBlockBuffer);
    m_blockDirty = m_fragmentBlockDirty = false;
}

} // namespace Gpu
