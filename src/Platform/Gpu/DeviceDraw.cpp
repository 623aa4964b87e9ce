// The GPU device's pipeline state and draw calls: pass state, programs,
// textures and samplers, vertex input and the draws themselves. State is
// cached so that repeated settings cost nothing.
#include "Platform/Gpu/Device.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Gpu {

namespace {

// Maps a comparison to its GL function; the enum's values start at 1, so value 1 becomes table
// index 0, and anything outside the eight entries falls back to GL_LEQUAL rather than reading past
// the table.
GLenum GlCompare(ECompare compare)
{
    static const GLenum kMap[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    const int index = static_cast<int>(compare) - 1;
    return index >= 0 && index < 8 ? kMap[index] : GL_LEQUAL;
}

// Same value-minus-one lookup for blend factors, with fifteen entries and GL_ONE for values out of
// range.
GLenum GlBlend(EBlend blend)
{
    static const GLenum kMap[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA, GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR};
    const int index = static_cast<int>(blend) - 1;
    return index >= 0 && index < 15 ? kMap[index] : GL_ONE;
}

// Same lookup for blend operations, with five entries and addition as the fallback.
GLenum GlBlendOp(EBlendOp op)
{
    static const GLenum kMap[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    const int index = static_cast<int>(op) - 1;
    return index >= 0 && index < 5 ? kMap[index] : GL_FUNC_ADD;
}

// Direct3D's obsolete "both" factors set the source and imply the destination.
void BlendPair(EBlend src, EBlend dest, GLenum* glSrc, GLenum* glDest)
{
    *glSrc = GlBlend(src);
    *glDest = GlBlend(dest);
    // For these two source factors the destination passed in is ignored and replaced, so callers
    // may hand in any destination with them.
    if (src == EBlend::BothSrcAlpha)
        *glDest = GL_ONE_MINUS_SRC_ALPHA;
    else if (src == EBlend::BothInvSrcAlpha) {
        *glSrc = GL_ONE_MINUS_SRC_ALPHA;
        *glDest = GL_SRC_ALPHA;
    }
}

// Wrap modes for a sampler; anything not listed, including wrap, repeats.
GLenum GlAddress(EAddress address)
{
    switch (address) {
    case EAddress::Mirror: return GL_MIRRORED_REPEAT;
    case EAddress::Clamp: return GL_CLAMP_TO_EDGE;
    case EAddress::Border: return GL_CLAMP_TO_BORDER;
    // epoxy reports the version times ten, so mirror-once is used as it is only from OpenGL 4.4
    // and degrades to clamping on older contexts.
    case EAddress::MirrorOnce: return epoxy_gl_version() >= 44 ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Combines the minification and mip filters into one GL min filter; anisotropic counts as linear
// here, and a mip filter of None samples only the base level.
GLenum GlMinFilter(EFilter min, EFilter mip)
{
    const bool linear = min == EFilter::Linear || min == EFilter::Anisotropic;
    if (mip == EFilter::None)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == EFilter::Point)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// How one declaration type is described to glVertexAttribPointer.
struct SGlVertexType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// Unknown declaration types fall back to four floats.
SGlVertexType GlVertexType(EDeclType type)
{
    switch (type) {
    case EDeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
    case EDeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
    case EDeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
    case EDeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
    // GL_BGRA as the size reads the colour's bytes in Direct3D's order and swaps red and blue, so
    // shaders see RGBA in 0..1.
    case EDeclType::D3DColor: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case EDeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case EDeclType::Short2: return {2, GL_SHORT, GL_FALSE};
    case EDeclType::Short4: return {4, GL_SHORT, GL_FALSE};
    case EDeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case EDeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
    case EDeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
    case EDeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case EDeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    }
    return {4, GL_FLOAT, GL_FALSE};
}

// Point, line and strip lists map directly; every other value, triangle lists included, draws
// triangles.
GLenum GlPrimitive(EPrimitive primitive)
{
    switch (primitive) {
    case EPrimitive::PointList: return GL_POINTS;
    case EPrimitive::LineList: return GL_LINES;
    case EPrimitive::LineStrip: return GL_LINE_STRIP;
    case EPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;
    }
}

// Turns Direct3D's primitive counts into vertex counts: for example 4 triangles in a strip need 4
// + 2 = 6 vertices, and 4 in a list need 12.
GLsizei VertexCount(EPrimitive primitive, unsigned primitives)
{
    switch (primitive) {
    case EPrimitive::PointList: return static_cast<GLsizei>(primitives);
    case EPrimitive::LineList: return static_cast<GLsizei>(primitives * 2);
    case EPrimitive::LineStrip: return static_cast<GLsizei>(primitives + 1);
    case EPrimitive::TriangleStrip: return static_cast<GLsizei>(primitives + 2);
    default: return static_cast<GLsizei>(primitives * 3);
    }
}

} // namespace

// ---------------------------------------------------------------- pass state

void CDevice::SetRenderState(const SRenderState& state)
{
    // Whole-state comparison first, so a pass that sets the same state again issues no GL calls at
    // all.
    if (state == m_renderState)
        return;
    ApplyRenderState(state, false);
}

// With force false only the fields that differ from the cached state are sent, except the depth
// mask, blend functions and equations and colour mask, which are issued on every apply; force
// sends all of them.
void CDevice::ApplyRenderState(const SRenderState& s, bool force)
{
    const SRenderState& old = m_renderState;
    if (force || s.cull != old.cull) {
        // Clip-space y is flipped, so Direct3D's clockwise is OpenGL's counter-clockwise.
        if (s.cull == ECull::None)
            glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            // Because of the flipped y, culling Direct3D's counter-clockwise faces culls GL back
            // faces, and clockwise culls front faces.
            glCullFace(s.cull == ECull::Ccw ? GL_BACK : GL_FRONT);
        }
    }
    if (force || s.fill != old.fill)
        glPolygonMode(GL_FRONT_AND_BACK, s.fill == EFill::Point ? GL_POINT : s.fill == EFill::Wireframe ? GL_LINE : GL_FILL);
    if (force || s.zEnable != old.zEnable)
        s.zEnable ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
    if (force || s.zFunc != old.zFunc)
        glDepthFunc(GlCompare(s.zFunc));
    if (force || s.blendEnable != old.blendEnable)
        s.blendEnable ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    // The colour pair is always built from the main factors; the alpha pair uses the separate
    // factors only when separate alpha blending is on, otherwise it repeats the colour pair.
    GLenum src, dest, srcAlpha, destAlpha;
    BlendPair(s.srcBlend, s.destBlend, &src, &dest);
    BlendPair(s.separateAlphaBlend ? s.srcBlendAlpha : s.srcBlend,
              s.separateAlphaBlend ? s.destBlendAlpha : s.destBlend, &srcAlpha, &destAlpha);
    glBlendFuncSeparate(src, dest, srcAlpha, destAlpha);
    glBlendEquationSeparate(GlBlendOp(s.blendOp), GlBlendOp(s.separateAlphaBlend ? s.blendOpAlpha : s.blendOp));
    if (force || s.blendFactor != old.blendFactor) {
        // The factor is ARGB like Direct3D's, so it is unpacked to red, green, blue, alpha:
        // 0x80FF0000 gives 1, 0, 0 and about 0.502.
        const uint32_t f = s.blendFactor;
        glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                     ((f >> 24) & 0xFF) / 255.0f);
    }
    // Bits 0 to 3 of the mask enable red, green, blue and alpha writes in that order.
    glColorMask(s.colorWriteMask & 1, (s.colorWriteMask >> 1) & 1, (s.colorWriteMask >> 2) & 1,
                (s.colorWriteMask >> 3) & 1);
    if (force || s.depthBias != old.depthBias || s.slopeScaleDepthBias != old.slopeScaleDepthBias) {
        // Polygon offset is switched on only while either bias is nonzero.
        const bool bias = s.depthBias != 0.0f || s.slopeScaleDepthBias != 0.0f;
        bias ? glEnable(GL_POLYGON_OFFSET_FILL) : glDisable(GL_POLYGON_OFFSET_FILL);
        // Direct3D's bias is in depth units; OpenGL's in steps of a 24-bit buffer.
        glPolygonOffset(s.slopeScaleDepthBias, s.depthBias * 16777215.0f);
    }
    // The cache is updated last so that every comparison above is made against the state that was
    // in force before this call.
    m_renderState = s;
}

// ---------------------------------------------------------------- programs, textures, samplers

void CDevice::SetProgram(CProgram* program)
{
    // Binding the program also rebinds its uniform blocks at binding points 0 and 1; a program
    // without a block leaves whatever was bound there.
    if (program == m_program)
        return;
    m_program = program;
    glUseProgram(program ? program->Handle() : 0);
    if (program && program->BlockBuffer())
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, program->BlockBuffer());
    if (program && program->FragmentBlockBuffer())
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, program->FragmentBlockBuffer());
}

// Out-of-range units are ignored, as is setting the texture already recorded for the unit.
void CDevice::SetTexture(int unit, const CTexture* texture)
{
    if (unit < 0 || unit >= kMaxTextureUnits || m_textures[unit] == texture)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    // Depth textures are never bound for sampling: the unit is unbound (using the old texture's
    // target, since GL binds per target) and recorded as empty.
    if (texture && texture->Kind() != ETextureKind::Depth)
        glBindTexture(texture->Target(), texture->Handle());
    else if (m_textures[unit])
        glBindTexture(m_textures[unit]->Target(), 0);
    m_textures[unit] = texture && texture->Kind() != ETextureKind::Depth ? texture : nullptr;
}

// Returns one sampler object per distinct state, found by a linear search of the cache; new ones
// are counted as creations and stay in the cache for the device's life.
unsigned CDevice::SamplerObject(const SSamplerState& state)
{
    for (const SCachedSampler& cached : m_samplerCache)
        if (cached.state == state)
            return cached.sampler;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    CountObjectCreation();
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(state.addressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(state.addressV)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(GlAddress(state.addressW)));
    const bool magLinear = state.magFilter == EFilter::Linear || state.magFilter == EFilter::Anisotropic;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GlMinFilter(state.minFilter, state.mipFilter)));
    const uint32_t c = state.borderColor;
    const float border[4] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                             ((c >> 24) & 0xFF) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Direct3D's maximum mip level names the most detailed level sampled, which is what OpenGL's
    // minimum level of detail limits.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, state.maxMipLevel);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, state.mipLodBias);
    // Anisotropy is applied only with the capability and an anisotropic min filter, and is clamped
    // to the driver's maximum: 16 wanted on a driver offering 8 gives 8.
    if (m_caps.anisotropic && state.minFilter == EFilter::Anisotropic) {
        const float wanted = static_cast<float>(state.maxAnisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, wanted < m_caps.maxAnisotropy ? wanted : m_caps.maxAnisotropy);
    }
    m_samplerCache.push_back({state, sampler});
    return sampler;
}

void CDevice::SetSamplerState(int unit, const SSamplerState& state)
{
    if (unit < 0 || unit >= kMaxTextureUnits)
        return;
    // Recorded before the cache lookup so RefreshSampledLevels sees the unit's mip use even when
    // the sampler binding does not change.
    m_samplerMipmapped[unit] = state.mipFilter != EFilter::None;
    const GLuint sampler = SamplerObject(state);
    if (m_samplers[unit] == sampler)
        return;
    glBindSampler(static_cast<GLuint>(unit), sampler);
    m_samplers[unit] = sampler;
}

// ---------------------------------------------------------------- vertex input

void CDevice::SetVertexLayout(const CVertexLayout* layout)
{
    // Layout and stream setters only record and mark the input dirty; the GL attribute pointers
    // are specified at the next draw by ApplyVertexInput.
    if (layout != m_layout) {
        m_layout = layout;
        m_vertexInputDirty = true;
    }
}

void CDevice::SetVertexBuffer(int stream, const CBuffer* buffer, size_t offset, unsigned stride)
{
    if (stream < 0 || stream >= kMaxStreams)
        return;
    SStream& s = m_streams[stream];
    if (s.buffer == buffer && s.offset == offset && s.stride == stride)
        return;
    s.buffer = buffer;
    s.offset = offset;
    s.stride = stride;
    m_vertexInputDirty = true;
}

void CDevice::SetStreamDivisor(int stream, unsigned divisor)
{
    if (stream >= 0 && stream < kMaxStreams && m_streams[stream].divisor != divisor) {
        m_streams[stream].divisor = divisor;
        m_vertexInputDirty = true;
    }
}

// Bound at once because the element buffer binding belongs to the bound vertex array, not to
// per-draw state.
void CDevice::SetIndexBuffer(const CBuffer* buffer)
{
    if (buffer == m_indexBuffer)
        return;
    m_indexBuffer = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? buffer->Handle() : 0);
}

// Stream 0's offset in whole vertices, drawn as a base vertex: moving the
// attribute pointers for every offset (as appends to the dynamic buffers do)
// makes llvmpipe revalidate and copy its whole fragment state at each draw.
// Instance data ignores the base vertex; a second per-vertex stream would
// need the same shift, so it keeps the offsets in the pointers.
unsigned CDevice::BaseVertex() const
{
    // A base vertex is used only when stream 0 is a plain per-vertex stream with a stride;
    // otherwise it is 0 and offsets go into the pointers.
    const SStream& first = m_streams[0];
    if (!first.buffer || !first.stride || first.divisor)
        return 0;
    for (int stream = 1; stream < kMaxStreams; ++stream)
        if (m_streams[stream].buffer && !m_streams[stream].divisor)
            return 0;
    // Whole vertices only: offset 100 with stride 32 gives base 3, and the remaining 4 bytes stay
    // in the pointer offset.
    return static_cast<unsigned>(first.offset / first.stride);
}

void CDevice::ApplyVertexInput()
{
    m_baseVertex = BaseVertex();
    SStream applied[kMaxStreams];
    std::copy(std::begin(m_streams), std::end(m_streams), applied);
    // Stream 0's pointer offset loses the whole vertices drawn as the base vertex, so appends that
    // advance the offset by whole vertices compare equal to what was applied.
    applied[0].offset -= static_cast<size_t>(m_baseVertex) * applied[0].stride;
    const bool same = m_layout == m_appliedLayout &&
                      std::equal(std::begin(applied), std::end(applied), std::begin(m_appliedStreams),
                                 [](const SStream& a, const SStream& b) {
                                     return a.buffer == b.buffer && a.offset == b.offset && a.stride == b.stride &&
                                            a.divisor == b.divisor;
                                 });
    // Pointers are specified again only when a setter marked the input dirty and the stripped
    // streams differ from those last applied, or the layout changed.
    if (!m_vertexInputDirty && same)
        return;
    m_vertexInputDirty = false;
    m_appliedLayout = m_layout;
    std::copy(std::begin(applied), std::end(applied), m_appliedStreams);
    uint32_t fed = 0;
    if (m_layout) {
        const auto& elements = m_layout->Elements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const int location = m_layout->Location(i);
            // An element naming a stream out of range reads stream 0; elements the program has no
            // location for, or whose stream has no buffer, are left unfed.
            const SStream& stream = applied[elements[i].stream < kMaxStreams ? elements[i].stream : 0];
            if (location < 0 || !stream.buffer)
                continue;
            const SGlVertexType type = GlVertexType(elements[i].type);
            // GL_ARRAY_BUFFER is bound per element because glVertexAttribPointer takes the buffer
            // bound at that moment, and the offset is a byte offset into it.
            glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->Handle());
            glVertexAttribPointer(static_cast<GLuint>(location), type.size, type.type, type.normalized,
                                  static_cast<GLsizei>(stream.stride),
                                  reinterpret_cast<const void*>(stream.offset + elements[i].offset));
            glVertexAttribDivisor(static_cast<GLuint>(location), stream.divisor);
            fed |= 1u << location;
        }
    }
    // Only the locations whose fed bit changed since the last apply are enabled or disabled.
    const uint32_t changed = fed ^ m_enabledAttributes;
    for (int location = 0; location < kMaxAttributes; ++location) {
        if (!((changed >> location) & 1))
            continue;
        if ((fed >> location) & 1)
            glEnableVertexAttribArray(static_cast<GLuint>(location));
        else
            glDisableVertexAttribArray(static_cast<GLuint>(location));
    }
    m_enabledAttributes = fed;
}

void CDevice::ApplyProgramUniforms()
{
    if (!m_program)
        return;
    // Pending block changes are uploaded before every draw that uses the program.
    m_program->UploadBlockIfDirty();
    // Direct3D 9 centres pixels on integer coordinates, OpenGL on half-integers:
    // moving the geometry half a pixel right and down covers the same pixels.
    // Half a pixel of the viewport, which is what clip space spans.
    const int width = m_viewport.right - m_viewport.left, height = m_viewport.bottom - m_viewport.top;
    // Clip space spans 2 across the viewport, so half a pixel is 1 / width: an 800-pixel viewport
    // gives 0.00125; an empty viewport is treated as one pixel.
    const float shiftX = 1.0f / static_cast<float>(width > 0 ? width : 1);
    const float shiftY = -1.0f / static_cast<float>(height > 0 ? height : 1);
    // Each program remembers the last shift and clip-plane serial it received, so switching
    // between programs uploads only what changed for each.
    if (m_program->lastPixelShift[0] != shiftX || m_program->lastPixelShift[1] != shiftY) {
        glUniform4f(m_program->PixelShiftLocation(), shiftX, shiftY, 0.0f, 0.0f);
        m_program->lastPixelShift[0] = shiftX;
        m_program->lastPixelShift[1] = shiftY;
    }
    if (m_program->lastClipPlaneSerial != m_clipPlaneSerial) {
        glUniform4fv(m_program->ClipPlanesLocation(), kMaxClipPlanes, &m_clipPlanes[0][0]);
        m_program->lastClipPlaneSerial = m_clipPlaneSerial;
    }
}

// Lower levels left out of date by an upload are made before a draw samples them.
void CDevice::RefreshSampledLevels()
{
    // Only units that have a texture and whose sampler reads lower levels are refreshed.
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        if (m_textures[unit] && m_samplerMipmapped[unit])
            m_textures[unit]->RefreshLowerLevels();
}

// ---------------------------------------------------------------- draws

void CDevice::Draw(EPrimitive primitive, unsigned startVertex, unsigned primitiveCount, unsigned instances)
{
    // Empty draws return before the watch, so they never count as reading earlier frames.
    if (!primitiveCount || !instances)
        return;
    // The watch runs before the dry-run return, which is how it still works when nothing is drawn.
    CheckEarlierFrameReads();
    if (m_dryRun)
        return;
    // Input, uniforms and lower levels are brought up to date in this order before the GL draw,
    // and only for draws that really happen.
    ApplyVertexInput();
    ApplyProgramUniforms();
    RefreshSampledLevels();
    // The base vertex found for stream 0 is added to the caller's start, undoing the offset
    // removed from the pointers.
    const auto first = static_cast<GLint>(startVertex + m_baseVertex);
    if (instances == 1)
        glDrawArrays(GlPrimitive(primitive), first, VertexCount(primitive, primitiveCount));
    else
        glDrawArraysInstanced(GlPrimitive(primitive), first, VertexCount(primitive, primitiveCount),
                              static_cast<GLsizei>(instances));
}

void CDevice::DrawIndexed(EPrimitive primitive, unsigned startIndex, unsigned primitiveCount, unsigned instances)
{
    // Without an index buffer an indexed draw is dropped entirely.
    if (!primitiveCount || !m_indexBuffer || !instances)
        return;
    CheckEarlierFrameReads();
    if (m_dryRun)
        return;
    ApplyVertexInput();
    ApplyProgramUniforms();
    RefreshSampledLevels();
    const bool wide = m_indexBuffer->Kind() == EBufferKind::Index32;
    // The start is a byte offset into the bound index buffer: index 300 of 16-bit indices starts
    // at byte 600, of 32-bit ones at byte 1200.
    const auto* start = reinterpret_cast<const void*>(static_cast<size_t>(startIndex) * (wide ? 4 : 2));
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // Added to every index fetched, matching the offset stripped from stream 0's pointers.
    const auto base = static_cast<GLint>(m_baseVertex);
    if (instances == 1)
        glDrawElementsBaseVertex(GlPrimitive(primitive), VertexCount(primitive, primitiveCount), type, start, base);
    else
        glDrawElementsInstancedBaseVertex(GlPrimitive(primitive), VertexCount(primitive, primitiveCount), type, start,
                                          static_cast<GLsizei>(instances), base);
}

} // namespace Gpu
