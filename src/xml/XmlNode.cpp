// Node operations of the XML tree: attributes, children, name and text.
#include "xml/Xml.h"

#include "Log/Log.h"
#include "Rtl/Str.h"

namespace IXml {

CXmlNode::CXmlNode(size_t arenaHint)
    : m_ownedArena(std::make_unique<std::pmr::monotonic_buffer_resource>(arenaHint > 0 ? arenaHint : 1024)),
      m_arena(m_ownedArena.get()),
      m_attributes(m_arena),
      m_children(m_arena),
      m_name(m_arena),
      m_text(m_arena)
{
}

CXmlNode::CXmlNode(PassKey, std::pmr::memory_resource* arena)
    : m_arena(arena), m_attributes(arena), m_children(arena), m_name(arena), m_text(arena)
{
}

CXmlNode::~CXmlNode() = default;

void CXmlNode::ArenaDelete::operator()(CXmlNode* node) const
{
    std::pmr::polymorphic_allocator<CXmlNode>(node->m_arena).delete_object(node);
}

CXmlNode* CXmlNode::NewChild()
{
    return std::pmr::polymorphic_allocator<CXmlNode>(m_arena).new_object<CXmlNode>(PassKey{}, m_arena);
}

CXmlNode::Attribute& CXmlNode::AppendAttribute()
{
    return m_attributes.emplace_back(Attribute{std::pmr::string(m_arena), std::pmr::string(m_arena)});
}

const char* CXmlNode::GetAttribute(std::string_view name, const char* def) const
{
    for (const Attribute& attribute : m_attributes)
        if (attribute.name == name)
            return attribute.value.c_str();
    return def;
}

void CXmlNode::SetAttribute(std::string_view name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetAttributeV(name, format, args);
    va_end(args);
}

void CXmlNode::SetAttributeV(std::string_view name, const char* format, va_list args)
{
    const std::string value = Str::TruncateUtf16(LogFormatV(format, args), kXmlMaxAttributeUnits);
    for (Attribute& attribute : m_attributes) {
        if (attribute.name == name) {
            attribute.value.assign(value);
            return;
        }
    }
    Attribute& added = AppendAttribute();
    added.name.assign(name);
    added.value.assign(value);
}

IXmlNode* CXmlNode::FindChild(std::string_view name)
{
    for (const ChildPtr& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

IXmlNode* CXmlNode::GetChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

int CXmlNode::GetChildCount() const
{
    return static_cast<int>(m_children.size());
}

IXmlNode* CXmlNode::AddChild(std::string_view name, int index)
{
    ChildPtr child(NewChild());
    child->m_name.assign(name);
    CXmlNode* added = child.get();
    const bool insert = index >= 0 && index < GetChildCount();
    m_children.insert(insert ? m_children.begin() + index : m_children.end(), std::move(child));
    return added;
}

void CXmlNode::SetName(std::string_view name)
{
    m_name.assign(name);
}

void CXmlNode::SetText(std::string_view text)
{
    m_text.assign(text);
    m_hasText = true;
}

} // namespace IXml

XmlNodePtr XmlCreateNode()
{
    return std::make_unique<IXml::CXmlNode>();
}
