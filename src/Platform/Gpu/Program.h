// Linked GPU programs: the form in which a compiled effect pass reaches OpenGL.
//
// A program is one GLSL 330 vertex source plus one GLSL 330 fragment source, as
// SPIRV-Cross writes them for HLSL shaders. The layer links them, reflects the
// uniform block and the samplers, and appends the Direct3D 9 conventions to
// the vertex stage. What the sources must look like:
//
//   Vertex inputs   `layout(location = N) in ...;` with N = AttributeLocation(usage,
//                   usageIndex) of the input's HLSL semantic (POSITION0 -> Position,0,
//                   TEXCOORD3 -> TexCoord,3, ...). Inputs declared without a location
//                   may instead be listed in SProgramSource::attributes (bound by name).
//                   Vertex elements of a declaration feed the same locations, so
//                   geometry binds to shaders by usage and usage index, as in Direct3D.
//   Uniforms        every non-sampler uniform in ONE std140 block named "_Global"
//                   (SPIRV-Cross's name for HLSL globals; SProgramSource::blockName
//                   overrides it), with or without an instance name. Members are
//                   reflected by their plain name: "World", "Bones" (arrays without
//                   "[0]"). Matrices keep SPIRV-Cross's `layout(row_major)`; see
//                   SetMatrix for how Direct3D row-vector matrices are written.
//   Samplers        plain `uniform sampler2D/samplerCube/sampler3D NAME;` (any
//                   `layout(binding = ...)` is overridden). Each gets its own texture
//                   unit, numbered 0.. in the order of reflection; SamplerUnit(NAME)
//                   tells which. Bind textures and sampler states on that unit.
//   Vertex output   gl_Position in Direct3D clip space: x right, y up, depth z in
//                   0..w. Nothing else about rasterisation is the source's concern.
//   Fragment output `layout(location = i) out vec4 ...;` goes to colour target i.
//   Reserved        identifiers starting with "sr_" belong to the layer.
//
// The vertex source must contain exactly one `void main()`. The layer renames it
// to `sr_main` and appends (texts exactly as in kVertexEpilogue, Program.cpp):
//
//   uniform vec4 sr_PixelShift;       // (+1/width, -1/height) of the viewport
//   uniform vec4 sr_ClipPlanes[6];    // user clip planes in clip space
//   void main() {
//       sr_main();
//       gl_ClipDistance[i] = dot(gl_Position, sr_ClipPlanes[i]);      // i = 0..5
//       gl_Position.xy += sr_PixelShift.xy * gl_Position.w;   // Direct3D 9 pixel centres:
//                                                  // half a pixel right and down
//       gl_Position.y = -gl_Position.y;                       // top-left image origin
//       // + z = 2z - w when the driver lacks glClipControl (depth 0..1)
//   }
//
// When both stages declare the block, the layer renames the fragment stage's
// copy (sr_FragmentBlock, binding 1) and gives it a buffer of its own, which it
// uploads only when a member that the fragment source names changes: llvmpipe
// revalidates its whole fragment state whenever a buffer that stage reads is
// written, so a world matrix written for each draw would cost that at each draw.
//
// The device fills sr_PixelShift and sr_ClipPlanes at each draw (Device.h); only
// the planes enabled with CDevice::SetClipPlanes clip. Images are stored with
// their top row first in every texture and target, so texture coordinate v = 0
// is the top of an image, as in Direct3D.
//
// Use: CProgram::Create (a device must be current) -> write constants with the
// Set* calls (they land in a CPU copy of the block) -> CDevice::SetProgram, which
// uploads the block when it changed. The program is owned by its creator
// (unique_ptr); it must die before the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Gpu {

class CDevice;

// Direct3D's vertex-element usages (D3DDECLUSAGE values).
enum class EUsage : uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    PSize = 4,
    TexCoord = 5,
    Tangent = 6,
    Binormal = 7,
    TessFactor = 8,
    PositionT = 9,
    Color = 10,
    Fog = 11,
    Depth = 12,
    Sample = 13,
};

// Vertex attribute locations: 16, the minimum every OpenGL 3.3 driver has.
constexpr int kMaxAttributes = 16;

// Location of the vertex input with this usage and usage index, or -1 when the
// layer has no slot for it. Fixed table: Position0 0, BlendWeight0 1,
// BlendIndices0 2, Normal0 3, Color0 4, Color1 5, Tangent0 6, Binormal0 7,
// TexCoord0..7 8..15.
int AttributeLocation(EUsage usage, unsigned usageIndex);

// A vertex input without a layout location, bound by name before linking.
struct SAttributeBinding {
    std::string name;
    EUsage usage = EUsage::Position;
    unsigned usageIndex = 0;
};

struct SProgramSource {
    std::string vertex;                          // GLSL 330, see the contract above
    std::string fragment;                        // GLSL 330
    std::vector<SAttributeBinding> attributes;   // optional, for inputs without location
    std::string blockName = "_Global";           // the uniform block to reflect
};

// Scalar type of a uniform-block member.
enum class EBaseType : uint8_t { Float, Int, UInt, Bool };

// One member of the uniform block, as OpenGL reflected it.
struct SConstant {
    std::string name;          // plain member name, no block prefix, no "[0]"
    EBaseType base = EBaseType::Float;
    uint8_t columns = 1;       // GLSL columns (vecN: 1; matCxR: C)
    uint8_t rows = 1;          // GLSL rows (vecN: N; matCxR: R)
    bool rowMajor = false;     // layout(row_major)
    uint32_t offset = 0;       // byte offset in the block
    uint32_t arraySize = 1;    // elements (1 when not an array)
    uint32_t arrayStride = 0;  // bytes between elements (0 when not an array)
    uint32_t matrixStride = 0; // bytes between matrix columns (rows when rowMajor)
    bool fragmentReads = true; // the fragment source may read it (its name appears there)
};

enum class ESamplerKind : uint8_t { Tex2D, Cube, Tex3D };

struct SSampler {
    std::string name;
    ESamplerKind kind = ESamplerKind::Tex2D;
    int unit = 0;              // texture unit the layer assigned
};

class CProgram {
public:
    // Compiles and links; null with the compiler's or linker's text in *errors
    // (when given) on failure. Failures are not logged here: the caller knows
    // which effect and pass it was.
    static std::unique_ptr<CProgram> Create(CDevice& device, const SProgramSource& source,
                                            std::string* errors = nullptr);
    ~CProgram();
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // Reflection.
    const std::vector<SConstant>& Constants() const { return m_constants; }
    const SConstant* FindConstant(std::string_view name) const;
    const std::vector<SSampler>& Samplers() const { return m_samplers; }
    int SamplerUnit(std::string_view name) const;  // -1 when absent
    uint32_t BlockSize() const { return static_cast<uint32_t>(m_block.size()); }

    // Writers into the CPU copy of the block. Elements past the array's end are
    // ignored. Vectors and scalars: each element takes `rows` values from the
    // input (a float4 takes 4, a float 1), count = number of elements.
    void SetFloats(const SConstant& constant, uint32_t firstElement, const float* values,
                   uint32_t elementCount);
    // Same for int and bool members (bools stored as 0/1).
    void SetInts(const SConstant& constant, uint32_t firstElement, const int32_t* values,
                 uint32_t elementCount);
    // Writes a Direct3D matrix (16 floats, row-major, row vectors: v' = v * M) so
    // that HLSL's mul(v, M) keeps its meaning. glslang + SPIRV-Cross turn HLSL
    // floatRxC into GLSL matRxC-transposed (float4x3 -> mat4x3, three vec4 rows)
    // multiplied as M * v; so GLSL element (row r, column c) receives D3D element
    // [c][r]. A float4x3 therefore takes the first three columns of the D3D matrix.
    void SetMatrix(const SConstant& constant, uint32_t element, const float d3dMatrix[16]);
    // Raw access for callers that pack members themselves.
    uint8_t* BlockData() { return m_block.data(); }
    void MarkBlockDirty() { m_blockDirty = m_fragmentBlockDirty = true; }

    // Used by the device.
    unsigned Handle() const { return m_program; }
    void UploadBlockIfDirty();
    unsigned BlockBuffer() const { return m_blockBuffer; }
    // The fragment stage's own copy of the block (binding 1), or 0 when the
    // stages share binding 0.
    unsigned FragmentBlockBuffer() const { return m_fragmentBlockBuffer; }
    int PixelShiftLocation() const { return m_pixelShiftLocation; }
    int ClipPlanesLocation() const { return m_clipPlanesLocation; }
    // Last values the device sent, so it only sends changes.
    float lastPixelShift[2] = {0.0f, 0.0f};
    uint32_t lastClipPlaneSerial = ~0u;

private:
    CProgram() = default;
    static std::unique_ptr<CProgram> Build(CDevice& device, const SProgramSource& source, const std::string& fragment,
                                           std::string* errors);
    bool Link(const SProgramSource& source, bool emulateDepthRange, std::string* errors);
    std::vector<SConstant> ReflectMembers(unsigned blockIndex, const std::string& blockName) const;
    void ReflectBlock(const std::string& blockName);
    bool SplitFragmentBlock(const std::string& fragmentSource);
    void Store(const SConstant& constant, uint8_t* target, const void* value, size_t bytes);
    void ReflectSamplers();
    uint8_t* ElementAddress(const SConstant& constant, uint32_t element, uint32_t bytes);
    template <class T>
    void StoreElements(const SConstant& constant, uint32_t firstElement, const T* values, uint32_t elementCount);

    CDevice* m_device = nullptr;
    unsigned m_program = 0;
    unsigned m_blockBuffer = 0;
    unsigned m_fragmentBlockBuffer = 0;
    int m_pixelShiftLocation = -1;
    int m_clipPlanesLocation = -1;
    std::vector<SConstant> m_constants;
    std::vector<SSampler> m_samplers;
    std::vector<uint8_t> m_block;
    bool m_blockDirty = false;
    bool m_fragmentBlockDirty = false;
};

// The vertex source with `void main()` renamed to sr_main and the layer's
// epilogue appended; empty when the source has no main. Exposed for tests.
std::string AppendVertexEpilogue(std::string_view vertexSource, bool emulateDepthRange);

} // namespace Gpu
