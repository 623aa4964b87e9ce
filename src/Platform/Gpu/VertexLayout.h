// Vertex declarations of the GPU layer: which bytes of which stream feed which
// (usage, usage index) of the vertex program, as Direct3D's vertex declarations.
// Each element goes to the attribute location AttributeLocation(usage, index)
// (Program.h), so geometry and programs meet by usage, never by name.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Gpu/Program.h"

namespace Gpu {

// Direct3D's declaration types (D3DDECLTYPE values) the layer reads.
enum class EDeclType : uint8_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    D3DColor = 4,
    UByte4 = 5,
    Short2 = 6,
    Short4 = 7,
    UByte4N = 8,
    Short2N = 9,
    Short4N = 10,
    UShort2N = 11,
    UShort4N = 12,
};

// Size in bytes of one element of the type.
unsigned DeclTypeSize(EDeclType type);

struct SVertexElement {
    uint8_t stream = 0;       // 0 or 1 (1 carries per-instance data)
    uint16_t offset = 0;      // byte offset within the stream's vertex
    EDeclType type = EDeclType::Float3;
    EUsage usage = EUsage::Position;
    uint8_t usageIndex = 0;
};

constexpr int kMaxStreams = 2;

// An immutable list of elements with their resolved attribute locations.
class CVertexLayout {
public:
    explicit CVertexLayout(std::vector<SVertexElement> elements);
    const std::vector<SVertexElement>& Elements() const { return m_elements; }
    // Attribute location of element i (-1: no slot, the element is not fed).
    int Location(size_t i) const { return m_locations[i]; }
    // Bit per attribute location the layout feeds.
    uint32_t LocationMask() const { return m_mask; }

private:
    std::vector<SVertexElement> m_elements;
    std::vector<int> m_locations;
    uint32_t m_mask = 0;
};

} // namespace Gpu
