// Vertex and index buffers of the GPU layer.
//
// Static buffers behave like Direct3D's managed pool: Lock hands out a CPU copy
// of the whole buffer and Unlock uploads it. Dynamic buffers are written in
// place with Write: Discard gives the driver a fresh store first (the old
// contents may still be in use by earlier draws), NoOverwrite promises not to
// touch data that earlier draws of the frame use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Gpu {

class CDevice;

enum class EBufferKind : uint8_t { Vertex, Index16, Index32 };
enum class EWrite : uint8_t { Discard, NoOverwrite };

class CBuffer {
public:
    // Null (and nothing allocated) for a size of 0 or beyond what the layer allows.
    static std::unique_ptr<CBuffer> Create(CDevice& device, EBufferKind kind, size_t bytes, bool dynamic);
    ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    EBufferKind Kind() const { return m_kind; }
    size_t Size() const { return m_size; }
    bool Dynamic() const { return m_dynamic; }

    // Static buffers: the whole CPU copy, uploaded again by Unlock.
    uint8_t* Lock();
    void Unlock();
    // Dynamic buffers: copies bytes to offset; false when out of range.
    bool Write(size_t offset, const void* data, size_t bytes, EWrite mode);

    unsigned Handle() const { return m_buffer; }

private:
    CBuffer(CDevice& device, EBufferKind kind, size_t bytes, bool dynamic);
    unsigned Target() const;

    CDevice& m_device;
    EBufferKind m_kind;
    size_t m_size;
    bool m_dynamic;
    unsigned m_buffer = 0;
    std::vector<uint8_t> m_shadow;  // static buffers only
};

} // namespace Gpu
