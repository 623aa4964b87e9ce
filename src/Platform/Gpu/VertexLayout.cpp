// Vertex declarations: element sizes and attribute locations.
#include "Platform/Gpu/VertexLayout.h"

namespace Gpu {

// 4 bytes per float and 8 for four shorts; the rest (two shorts, four bytes) hit the default 4.
unsigned DeclTypeSize(EDeclType type)
{
    switch (type) {
    case EDeclType::Float1: return 4;
    case EDeclType::Float2: return 8;
    case EDeclType::Float3: return 12;
    case EDeclType::Float4: return 16;
    case EDeclType::Short4:
    case EDeclType::Short4N:
    case EDeclType::UShort4N: return 8;
    default: return 4;
    }
}

CVertexLayout::CVertexLayout(std::vector<SVertexElement> elements) : m_elements(std::move(elements))
{
    // Locations keep element order, so Location(i) matches Elements()[i]; a -1 location sets no
    // mask bit.
    for (const SVertexElement& element : m_elements) {
        const int location = AttributeLocation(element.usage, element.usageIndex);
        m_locations.push_back(location);
        if (location >= 0)
            m_mask |= 1u << location;
    }
}

} // namespace Gpu
