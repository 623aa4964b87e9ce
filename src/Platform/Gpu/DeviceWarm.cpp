// Warming programs while a demo loads: llvmpipe turns a program into machine
// code at its first draw (for each pass state and vertex format it meets),
// which costs tens of milliseconds, so a first draw inside a frame shows as a
// hitch. WarmProgram makes that draw early, off screen, with nothing drawn.
#include <epoxy/gl.h>

#include <algorithm>
#include <vector>

#include "Platform/Gpu/Device.h"

namespace Gpu {

namespace {

constexpr int kWarmVertices = 4;           // enough for a triangle or a strip
constexpr unsigned kWarmVertexBytes = 256;  // per vertex: more than any layout's stride

GLenum WarmAttributeType(EDeclType type, GLint* size, GLboolean* normalized)
{
    *normalized = GL_FALSE;
    switch (type) {
    case EDeclType::Float1: *size = 1; return GL_FLOAT;
    case EDeclType::Float2: *size = 2; return GL_FLOAT;
    case EDeclType::Float3: *size = 3; return GL_FLOAT;
    case EDeclType::D3DColor: *size = GL_BGRA; *normalized = GL_TRUE; return GL_UNSIGNED_BYTE;
    case EDeclType::UByte4: *size = 4; return GL_UNSIGNED_BYTE;
    case EDeclType::Short2: *size = 2; return GL_SHORT;
    case EDeclType::Short4: *size = 4; return GL_SHORT;
    case EDeclType::UByte4N: *size = 4; *normalized = GL_TRUE; return GL_UNSIGNED_BYTE;
    case EDeclType::Short2N: *size = 2; *normalized = GL_TRUE; return GL_SHORT;
    case EDeclType::Short4N: *size = 4; *normalized = GL_TRUE; return GL_SHORT;
    case EDeclType::UShort2N: *size = 2; *normalized = GL_TRUE; return GL_UNSIGNED_SHORT;
    case EDeclType::UShort4N: *size = 4; *normalized = GL_TRUE; return GL_UNSIGNED_SHORT;
    default: *size = 4; return GL_FLOAT;
    }
}

} // namespace

// A 1x1 colour target with depth and stencil, as the back buffer and the
// surfaces drawn into are (same formats, so the driver's compiled variants match).
bool CDevice::CreateWarmTarget()
{
    if (m_warmFramebuffer)
        return true;
    glGenRenderbuffers(1, &m_warmColor);
    glBindRenderbuffer(GL_RENDERBUFFER, m_warmColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
    glGenRenderbuffers(1, &m_warmDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_warmDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1, 1);
    glGenFramebuffers(1, &m_warmFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_warmFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_warmColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_warmDepth);
    m_boundFramebuffer = ~0u;
    glGenVertexArrays(1, &m_warmVertexArray);
    glGenBuffers(1, &m_warmVertices);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_warmVertices);
    const std::vector<uint8_t> zeros(static_cast<size_t>(kWarmVertices) * kWarmVertexBytes, 0);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
    CountObjectCreation(5);
    const uint8_t white[4] = {255, 255, 255, 255};
    m_warmTexture = CTexture::Create2D(*this, EFormat::A8R8G8B8, 1, 1, 1, 0);
    if (m_warmTexture)
        m_warmTexture->Upload(0, 0, white, 4);
    return true;
}

void CDevice::DestroyWarmTarget()
{
    m_warmTexture.reset();
    if (m_warmFramebuffer)
        glDeleteFramebuffers(1, &m_warmFramebuffer);
    if (m_warmColor)
        glDeleteRenderbuffers(1, &m_warmColor);
    if (m_warmDepth)
        glDeleteRenderbuffers(1, &m_warmDepth);
    if (m_warmVertexArray)
        glDeleteVertexArrays(1, &m_warmVertexArray);
    if (m_warmVertices)
        glDeleteBuffers(1, &m_warmVertices);
    m_warmFramebuffer = m_warmColor = m_warmDepth = m_warmVertexArray = m_warmVertices = 0;
}

void CDevice::WarmProgram(CProgram& program, const SRenderState& state, const CVertexLayout* layout)
{
    if (!CreateWarmTarget())
        return;
    // The warm target and vertex input: the device's own bindings stay recorded
    // as they are and are sent again below.
    glBindFramebuffer(GL_FRAMEBUFFER, m_warmFramebuffer);
    glViewport(0, 0, 1, 1);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(m_warmVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_warmVertices);
    for (GLuint location = 0; location < kMaxAttributes; ++location)
        glDisableVertexAttribArray(location);
    if (layout) {
        unsigned stride = 0;
        for (const SVertexElement& element : layout->Elements())
            stride = std::max(stride, element.offset + DeclTypeSize(element.type));
        stride = std::min(stride, kWarmVertexBytes);
        for (size_t i = 0; i < layout->Elements().size(); ++i) {
            const SVertexElement& element = layout->Elements()[i];
            const int location = layout->Location(i);
            if (location < 0 || element.offset + DeclTypeSize(element.type) > kWarmVertexBytes)
                continue;
            GLint size = 4;
            GLboolean normalized = GL_FALSE;
            const GLenum type = WarmAttributeType(element.type, &size, &normalized);
            glEnableVertexAttribArray(static_cast<GLuint>(location));
            glVertexAttribPointer(static_cast<GLuint>(location), size, type, normalized,
                                  static_cast<GLsizei>(element.stream == 0 ? stride : 0),
                                  reinterpret_cast<const void*>(static_cast<size_t>(element.offset)));
            glVertexAttribDivisor(static_cast<GLuint>(location), element.stream == 0 ? 0 : 1);
        }
    }
    const SRenderState outside = m_renderState;
    CProgram* const previous = m_program;
    SetRenderState(state);
    SetProgram(&program);
    const CTexture* textures[kMaxTextureUnits] = {};
    std::copy(std::begin(m_textures), std::end(m_textures), textures);
    for (const SSampler& sampler : program.Samplers())
        if (sampler.kind == ESamplerKind::Tex2D && m_warmTexture)
            SetTexture(sampler.unit, m_warmTexture.get());
    ApplyProgramUniforms();
    glDrawArrays(GL_TRIANGLES, 0, 3);

    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        SetTexture(unit, textures[unit]);
    SetProgram(previous);
    SetRenderState(outside);
    glBindVertexArray(m_vertexArray);  // holds the index buffer binding too
    m_vertexInputDirty = true;
    m_boundFramebuffer = ~0u;
    BindFramebuffer(m_colorTargetCount ? m_targetFramebuffer : m_backFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

} // namespace Gpu
