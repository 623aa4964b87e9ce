// Dx9::CDxGeometry: a triangle list in a vertex format with optional indices.
// Static geometry keeps its data in GPU buffers (reused while the counts stay
// the same); dynamic geometry keeps it in system memory and streams it through
// the device's shared dynamic buffers at each draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Dx9/GrGeometry.h"
#include "Platform/Gpu/Buffer.h"

namespace Dx9 {

class CDxDevice;
class CDxVertexFormat;

class CDxGeometry : public Gr::CIGrGeometry {
public:
    CDxGeometry(CDxDevice& device, CDxVertexFormat* format, uint32_t boneCount, uint32_t flags);

    uint32_t GetIndexCount() const override { return m_indexCount; }
    uint32_t GetVertexCount() const override { return m_vertexCount; }
    void* LockIndices(uint32_t count) override;
    void* LockVertices(uint32_t count) override;
    void UnlockIndices() override;
    void UnlockVertices() override;

    // Binds the format and the data for drawing: dynamic data is appended to
    // the device's dynamic buffers. Gives the byte offsets of the indices and
    // vertices (0 for static geometry); false when there is nothing to draw.
    bool Prepare(uint32_t* indexOffset, uint32_t* vertexOffset);
    // One triangle list; raises the device's draw-call counter.
    void Draw(uint32_t indexOffset, unsigned instances = 1);

    uint32_t GetFlags() const { return m_flags; }
    uint32_t GetBoneCount() const { return m_boneCount; }
    CDxVertexFormat* GetFormat() const { return m_format; }
    const Gpu::CBuffer* GetVertexBuffer() const { return m_vertexBuffer.get(); }
    const Gpu::CBuffer* GetIndexBuffer() const { return m_indexBuffer.get(); }

private:
    bool Dynamic() const { return m_flags & Gr::GR_GEOM_DYNAMIC; }
    bool WideIndices() const { return (m_flags & Gr::GR_GEOM_INDEX32) && !Dynamic(); }

    CDxDevice& m_device;
    uint32_t m_boneCount;
    uint32_t m_flags;
    uint32_t m_indexCount = 0;
    uint32_t m_vertexCount = 0;
    std::unique_ptr<Gpu::CBuffer> m_vertexBuffer;
    std::unique_ptr<Gpu::CBuffer> m_indexBuffer;
    CDxVertexFormat* m_format;
    std::vector<uint16_t> m_dynamicIndices;
    std::vector<uint8_t> m_dynamicVertices;
};

} // namespace Dx9
