// Vertex formats from element descriptions, and their table.
#include "Dx9/Dx9VertexFormat.h"

#include "Dx9/GrGeometry.h"
#include "Log/Log.h"

namespace Dx9 {

namespace {

// Indexed by a description's type code. DescriptionLength rejects codes outside 0..7 before this
// table is read.
const Gpu::EDeclType kDeclTypes[] = {Gpu::EDeclType::UByte4, Gpu::EDeclType::UByte4N, Gpu::EDeclType::D3DColor,
                                     Gpu::EDeclType::Float1, Gpu::EDeclType::Float2,  Gpu::EDeclType::Float3,
                                     Gpu::EDeclType::Float4, Gpu::EDeclType::Short2N};
// Indexed by usage code; code 7 is TexCoord, whose count decides the instanced layout.
const Gpu::EUsage kUsages[] = {Gpu::EUsage::Position, Gpu::EUsage::BlendWeight, Gpu::EUsage::BlendIndices,
                               Gpu::EUsage::Color,    Gpu::EUsage::Normal,      Gpu::EUsage::Tangent,
                               Gpu::EUsage::Binormal, Gpu::EUsage::TexCoord};

// Number of int32 values of the description before its end marker; -1 when invalid.
int DescriptionLength(const int32_t* description)
{
    // Reads up to kMaxVertexElements + 1 pairs, and the end marker must sit in a type slot. For
    // {type, usage, type, usage, END} the length is 4. Thirty-two elements with no marker give -1.
    for (size_t element = 0; element <= kMaxVertexElements; ++element) {
        const int32_t type = description[element * 2];
        if (type == Gr::GR_VT_END)
            return static_cast<int>(element * 2);
        if (element == kMaxVertexElements || type < 0 || type > 7 || description[element * 2 + 1] < 0 ||
            description[element * 2 + 1] > 7)
            return -1;
    }
    return -1;
}

} // namespace

std::unique_ptr<CDxVertexFormat> CDxVertexFormat::Build(const int32_t* description)
{
    const int length = description ? DescriptionLength(description) : -1;
    if (length < 0) {
        LogPrint(LOG_ERROR, "Invalid vertex format description");
        return nullptr;
    }
    std::unique_ptr<CDxVertexFormat> format(new CDxVertexFormat());
    format->m_description.assign(description, description + length);
    std::vector<Gpu::SVertexElement> elements;
    unsigned usageCounts[8] = {};
    for (int i = 0; i < length; i += 2) {
        Gpu::SVertexElement element;
        // Elements are packed: each starts at the running stride, so the final stride is the sum
        // of the type sizes.
        element.offset = static_cast<uint16_t>(format->m_stride);
        element.type = kDeclTypes[description[i]];
        element.usage = kUsages[description[i + 1]];
        // The usage index counts repeats of a usage, so two TexCoord elements get indices 0 and 1.
        element.usageIndex = static_cast<uint8_t>(usageCounts[description[i + 1]]++);
        format->m_stride += Gpu::DeclTypeSize(element.type);
        elements.push_back(element);
    }
    std::vector<Gpu::SVertexElement> instanced = elements;
    // The instance columns use TEXCOORD5 to TEXCOORD7, so they are added only when the description
    // has at most five texture coordinates (indices 0..4). With six or more, the instanced layout
    // equals the plain one.
    if (usageCounts[7] <= kInstanceTexCoord)  // code 7: TEXCOORD
        for (unsigned column = 0; column < 3; ++column) {
            Gpu::SVertexElement element;
            element.stream = 1;
            // Column N sits at byte 16N of stream 1, giving 48 bytes per instance.
            element.offset = static_cast<uint16_t>(column * 16);
            element.type = Gpu::EDeclType::Float4;
            element.usage = Gpu::EUsage::TexCoord;
            element.usageIndex = static_cast<uint8_t>(kInstanceTexCoord + column);
            instanced.push_back(element);
        }
    format->m_layout = std::make_unique<Gpu::CVertexLayout>(std::move(elements));
    format->m_instancedLayout = std::make_unique<Gpu::CVertexLayout>(std::move(instanced));
    return format;
}

CDxVertexFormat* CDxVertexFormatTable::Find(const int32_t* description)
{
    const int length = description ? DescriptionLength(description) : -1;
    if (length < 0) {
        LogPrint(LOG_ERROR, "Invalid vertex format description");
        return nullptr;
    }
    // The raw bytes of the description, without the end marker, form the key, so equal
    // descriptions share one format.
    std::string key(reinterpret_cast<const char*>(description), static_cast<size_t>(length) * sizeof(int32_t));
    auto found = m_formats.find(key);
    if (found != m_formats.end())
        return found->second.get();
    // The description was already validated above, so the format built here is not null.
    std::unique_ptr<CDxVertexFormat> format = CDxVertexFormat::Build(description);
    CDxVertexFormat* result = format.get();
    m_formats.emplace(std::move(key), std::move(format));
    return result;
}

} // namespace Dx9
