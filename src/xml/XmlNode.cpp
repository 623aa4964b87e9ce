// Node operations of the XML tree: attributes, children, name and text.
#include <new>

#include "Log/Log.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace IXml {

static_assert(std::is_trivially_destructible_v<CXmlNode>, "arena nodes are released without destructor calls");

std::unique_ptr<CXmlNode, XmlTreeDelete> CXmlNode::CreateRoot(size_t arenaHint)
{
    auto* arena = new CXmlArena(arenaHint > 0 ? arenaHint : 1024);
    return std::unique_ptr<CXmlNode, XmlTreeDelete>(new (arena->allocate(sizeof(CXmlNode), alignof(CXmlNode))) CXmlNode(arena));
}

// The root sits inside its own arena, so deleting the arena frees every block, the root included,
// and no node destructor runs.
void XmlTreeDelete::operator()(CXmlNode* root) const
{
    delete root->m_arena;
}

const char* CXmlNode::GetAttribute(std::string_view name, const char* def) const
{
    for (const Attribute& attribute : m_attributes)
        if (attribute.name == name)
            return attribute.value;
    return def;
}

void CXmlNode::SetAttribute(std::string_view name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetAttributeV(name, format, args);
    va_end(args);
}

// The value is formatted, cut and copied into the arena before the search. A replaced value stays
// there until the tree is destroyed. Only the first attribute with that name is changed; later
// duplicates from parsing remain.
void CXmlNode::SetAttributeV(std::string_view name, const char* format, va_list args)
{
    const char* value = Copy(Str::TruncateUtf16(LogFormatV(format, args), kXmlMaxAttributeUnits));
    for (Attribute& attribute : m_attributes) {
        if (attribute.name == name) {
            attribute.value = value;
            return;
        }
    }
    // The name is copied only when a new attribute is appended.
    m_attributes.Insert(*m_arena, m_attributes.size(), Attribute{Copy(name), value});
}

IXmlNode* CXmlNode::FindChild(std::string_view name)
{
    for (CXmlNode* child : m_children)
        if (child->m_name == name)
            return child;
    return nullptr;
}

IXmlNode* CXmlNode::GetChild(int index)
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

int CXmlNode::GetChildCount() const
{
    return static_cast<int>(m_children.size());
}

IXmlNode* CXmlNode::AddChild(std::string_view name, int index)
{
    CXmlNode* child = NewNode();
    child->m_name = Copy(name);
    // With 3 children, index 1 makes the new node the second child; index 3, -1 or 7 appends it.
    const bool insert = index >= 0 && index < GetChildCount();
    m_children.Insert(*m_arena, insert ? static_cast<size_t>(index) : m_children.size(), child);
    return child;
}

void CXmlNode::SetName(std::string_view name)
{
    m_name = Copy(name);
}

// An empty view still gives a non-null empty text, which GetText tells apart from no text.
void CXmlNode::SetText(std::string_view text)
{
    m_text = Copy(text);
}

} // namespace IXml

// A hint of 0 makes CreateRoot start the arena with a 1024-byte block.
XmlNodePtr XmlCreateNode()
{
    return IXml::CXmlNode::CreateRoot(0);
}
