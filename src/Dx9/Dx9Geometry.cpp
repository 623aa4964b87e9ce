// Geometry: lock rules for static and dynamic data, preparing and drawing.
#include "Dx9/Dx9Geometry.h"

#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9VertexFormat.h"

namespace Dx9 {

namespace {
// Largest data a geometry keeps in system memory; larger locks give nothing.
constexpr size_t kMaxDynamicBytes = size_t(1) << 30;
} // namespace

CDxGeometry::CDxGeometry(CDxDevice& device, CDxVertexFormat* format, uint32_t boneCount, uint32_t flags)
    : m_device(device), m_boneCount(boneCount), m_flags(flags & 7), m_format(format)
{
}

void* CDxGeometry::LockIndices(uint32_t count)
{
    // The lock bit is set even when the lock returns null.
    m_flags |= Gr::GR_GEOM_INDICES_LOCKED;
    if (Dynamic()) {
        // Dynamic data stays in system memory. A request above 1 GiB returns null and leaves the
        // counts unchanged.
        if (size_t(count) * sizeof(uint16_t) > kMaxDynamicBytes)
            return nullptr;
        m_indexCount = count;
        // Dynamic indices are always 16-bit, since WideIndices is false for dynamic geometry.
        m_dynamicIndices.resize(count);
        return m_dynamicIndices.data();
    }
    Gpu::CDevice* gpu = m_device.GetGpu();
    // With an unchanged count, the static buffer is reused and overwritten in place; any other
    // count creates a new one. Without a GPU device the count is stored, but the lock returns
    // null.
    if (!m_indexBuffer || count != m_indexCount) {
        m_indexBuffer.reset();
        if (gpu)
            m_indexBuffer = Gpu::CBuffer::Create(*gpu, WideIndices() ? Gpu::EBufferKind::Index32 : Gpu::EBufferKind::Index16,
                                                 size_t(count) * (WideIndices() ? 4 : 2), false);
    }
    m_indexCount = count;
    return m_indexBuffer ? m_indexBuffer->Lock() : nullptr;
}

void* CDxGeometry::LockVertices(uint32_t count)
{
    m_flags |= Gr::GR_GEOM_VERTICES_LOCKED;
    // Computed in size_t, so count times stride does not wrap in 32 bits.
    const size_t bytes = size_t(count) * m_format->Stride();
    if (Dynamic()) {
        if (bytes > kMaxDynamicBytes)
            return nullptr;
        m_vertexCount = count;
        m_dynamicVertices.resize(bytes);
        return m_dynamicVertices.data();
    }
    Gpu::CDevice* gpu = m_device.GetGpu();
    if (!m_vertexBuffer || count != m_vertexCount) {
        m_vertexBuffer.reset();
        if (gpu)
            m_vertexBuffer = Gpu::CBuffer::Create(*gpu, Gpu::EBufferKind::Vertex, bytes, false);
    }
    m_vertexCount = count;
    return m_vertexBuffer ? m_vertexBuffer->Lock() : nullptr;
}

void CDxGeometry::UnlockIndices()
{
    m_flags &= ~Gr::GR_GEOM_INDICES_LOCKED;
    if (!Dynamic() && m_indexBuffer)
        m_indexBuffer->Unlock();
}

void CDxGeometry::UnlockVertices()
{
    m_flags &= ~Gr::GR_GEOM_VERTICES_LOCKED;
    if (!Dynamic() && m_vertexBuffer)
        m_vertexBuffer->Unlock();
}

bool CDxGeometry::Prepare(uint32_t* indexOffset, uint32_t* vertexOffset)
{
    *indexOffset = *vertexOffset = 0;
    Gpu::CDevice* gpu = m_device.GetGpu();
    // Geometry with no vertices is not drawn, and both offsets stay 0.
    if (!gpu || !m_vertexCount)
        return false;
    gpu->SetVertexLayout(&m_format->Layout());
    if (!Dynamic()) {
        // Static geometry that has indices but no index buffer cannot be drawn.
        if (!m_vertexBuffer || (m_indexCount && !m_indexBuffer))
            return false;
        gpu->SetVertexBuffer(0, m_vertexBuffer.get(), 0, m_format->Stride());
        gpu->SetIndexBuffer(m_indexBuffer.get());
        return true;
    }
    // Dynamic data is copied into the device's shared buffers on every Prepare; the offsets tell
    // where this copy landed.
    if (!m_device.AppendVertices(m_dynamicVertices.data(), m_dynamicVertices.size(), m_format->Stride(), vertexOffset))
        return false;
    // Without indices only the vertices are appended, and indexOffset stays 0.
    return !m_indexCount ||
           m_device.AppendIndices(m_dynamicIndices.data(), m_dynamicIndices.size() * sizeof(uint16_t), indexOffset);
}

void CDxGeometry::Draw(uint32_t indexOffset, unsigned instances)
{
    Gpu::CDevice* gpu = m_device.GetGpu();
    if (!gpu)
        return;
    // indexOffset is in bytes and becomes a first index, so byte 96 with 16-bit indices starts at
    // index 48. Counts are divided by 3, which drops any leftover vertices or indices.
    if (m_indexCount)
        gpu->DrawIndexed(Gpu::EPrimitive::TriangleList, indexOffset / (WideIndices() ? 4 : 2), m_indexCount / 3,
                         instances);
    else
        gpu->Draw(Gpu::EPrimitive::TriangleList, 0, m_vertexCount / 3, instances);
    // Counted once per call, whatever the instance count.
    ++g_statDrawCalls;
}

} // namespace Dx9
