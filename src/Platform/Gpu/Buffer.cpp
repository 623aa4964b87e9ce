// Vertex and index buffers over OpenGL buffer objects. Writes go through the
// copy-write binding point so that the device's vertex and index bindings stay
// as they are.
#include "Platform/Gpu/Buffer.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Platform/Gpu/Device.h"

namespace Gpu {

namespace {
// Largest buffer the layer creates (larger requests are not meaningful geometry).
constexpr size_t kMaxBufferBytes = size_t(1) << 30;
} // namespace

std::unique_ptr<CBuffer> CBuffer::Create(CDevice& device, EBufferKind kind, size_t bytes, bool dynamic)
{
    if (bytes == 0 || bytes > kMaxBufferBytes)
        return nullptr;
    return std::unique_ptr<CBuffer>(new CBuffer(device, kind, bytes, dynamic));
}

CBuffer::CBuffer(CDevice& device, EBufferKind kind, size_t bytes, bool dynamic)
    : m_device(device), m_kind(kind), m_size(bytes), m_dynamic(dynamic)
{
    if (!dynamic)
        m_shadow.assign(bytes, 0);
    glGenBuffers(1, &m_buffer);
    device.CountObjectCreation();
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes), dynamic ? nullptr : m_shadow.data(),
                 dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
}

CBuffer::~CBuffer()
{
    m_device.ForgetBuffer(this);
    glDeleteBuffers(1, &m_buffer);
}

uint8_t* CBuffer::Lock()
{
    return m_dynamic ? nullptr : m_shadow.data();
}

void CBuffer::Unlock()
{
    if (m_dynamic)
        return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(m_size), m_shadow.data());
}

// NoOverwrite maps the range unsynchronised, as Direct3D's no-overwrite lock:
// the driver does not wait for draws that read other parts of the buffer.
bool CBuffer::Write(size_t offset, const void* data, size_t bytes, EWrite mode)
{
    if (offset > m_size || bytes > m_size - offset)
        return false;
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_buffer);
    if (mode == EWrite::Discard)
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_size), nullptr, GL_STREAM_DRAW);
    if (!bytes)
        return true;
    if (!m_dynamic)
        std::memcpy(m_shadow.data() + offset, data, bytes);
    void* target = glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!target) {
        glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
        return true;
    }
    std::memcpy(target, data, bytes);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    return true;
}

} // namespace Gpu
