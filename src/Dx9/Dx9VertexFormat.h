// Vertex formats: one per distinct description (Gr/GrGeometry.h), built once
// and found again through the device's table, with the GPU vertex layout, the
// element offsets and the stride.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Gpu/VertexLayout.h"

namespace Dx9 {

// Longest description read (elements before the end marker).
constexpr size_t kMaxVertexElements = 32;

// Instanced drawing feeds each instance's matrix from stream 1 as its first
// three columns (48 bytes): FLOAT4 elements with usage TEXCOORD and these
// usage indices, which an instanced technique reads as
// "float4 c0 : TEXCOORD5, float4 c1 : TEXCOORD6, float4 c2 : TEXCOORD7"
// (world position = dot(float4(p, 1), cN) for N = 0, 1, 2).
constexpr unsigned kInstanceTexCoord = 5;

class CDxVertexFormat {
public:
    // Null (logged) when the description is not ended within kMaxVertexElements
    // or names an unknown type or usage.
    static std::unique_ptr<CDxVertexFormat> Build(const int32_t* description);

    const std::vector<int32_t>& Description() const { return m_description; }
    const Gpu::CVertexLayout& Layout() const { return *m_layout; }
    // Layout() plus the instance matrix on stream 1 (see kInstanceTexCoord);
    // Layout() alone when the description already uses those coordinates.
    const Gpu::CVertexLayout& InstancedLayout() const { return *m_instancedLayout; }
    unsigned Stride() const { return m_stride; }

private:
    CDxVertexFormat() = default;
    std::vector<int32_t> m_description;  // pairs, without the end marker
    std::unique_ptr<Gpu::CVertexLayout> m_layout;
    std::unique_ptr<Gpu::CVertexLayout> m_instancedLayout;
    unsigned m_stride = 0;
};

// The table of formats, keyed by the whole description.
class CDxVertexFormatTable {
public:
    // The format for a description, built at first request; null when invalid.
    CDxVertexFormat* Find(const int32_t* description);
    size_t Count() const { return m_formats.size(); }
    void Clear() { m_formats.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<CDxVertexFormat>> m_formats;
};

} // namespace Dx9
