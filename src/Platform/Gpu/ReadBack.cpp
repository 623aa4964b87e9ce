// Back-buffer reads through two pixel-pack buffers.
#include "Platform/Gpu/ReadBack.h"

#include <epoxy/gl.h>

#include <cstring>

#include "Platform/Gpu/Device.h"

namespace Gpu {

CBackBufferReader::CBackBufferReader(CDevice& device) : m_device(device)
{
    for (SSlot& slot : m_slots)
        glGenBuffers(1, &slot.buffer);
}

CBackBufferReader::~CBackBufferReader()
{
    m_device.MakeCurrent();
    for (SSlot& slot : m_slots)
        glDeleteBuffers(1, &slot.buffer);
}

bool CBackBufferReader::Start()
{
    // Refuses while every slot holds a read not yet taken, so a waiting read is never overwritten;
    // a dry run starts nothing.
    if (m_pending == kSlots || m_device.DryRun())
        return false;
    SSlot& slot = m_slots[m_next];
    const size_t bytes = static_cast<size_t>(m_device.BackBufferWidth()) * m_device.BackBufferHeight() * 4;
    // Buffers only grow: a slot is reallocated only when the back buffer needs more bytes than it
    // holds (640 x 480 needs 1228800).
    if (slot.capacity < bytes) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        slot.capacity = bytes;
    }
    // On failure neither m_next nor m_pending moves, so the next Start reuses this slot.
    if (!m_device.PackBackBuffer(slot.buffer))
        return false;
    slot.bytes = bytes;
    m_next = (m_next + 1) % kSlots;
    ++m_pending;
    return true;
}

bool CBackBufferReader::Take(std::vector<uint8_t>& pixels)
{
    if (m_pending == 0)
        return false;
    // Oldest waiting read: with m_next 0 and two pending this is slot 0, then slot 1.
    SSlot& slot = m_slots[(m_next + kSlots - m_pending) % kSlots];
    // Counted as taken before mapping, so a read that fails to map is dropped rather than retried.
    --m_pending;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(slot.bytes), GL_MAP_READ_BIT);
    bool ok = mapped != nullptr;
    if (ok) {
        pixels.resize(slot.bytes);
        std::memcpy(pixels.data(), mapped, slot.bytes);
        ok = glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return ok;
}

} // namespace Gpu
