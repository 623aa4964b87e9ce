// Fuzz target: the XML reader on arbitrary bytes, then the writer. What the
// writer produces must parse again into a tree that writes the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/Xml.h"

namespace {

// Trees that cannot come back unchanged by design: a root whose name starts
// with '?' reads as a declaration, a child with an empty name is written
// "</>", which reads as its parent's closing tag. A zero byte can also cut
// a text to nothing or whitespace (which reads as no text) and a root's name
// to nothing (its first attribute's name then reads as the root's name).
bool WritesBackUnchanged(IXml::CXmlNode& node, bool isRoot)
{
    const std::string_view name = node.GetName();
    if (isRoot ? name.starts_with('?') || (name.empty() && node.GetAttributeCount() > 0) : name.empty())
        return false;
    if (const char* text = node.GetText(); text && std::string_view(text).find_first_not_of(" \t\r\n") == std::string_view::npos)
        return false;
    for (int i = 0; i < node.GetChildCount(); ++i)
        if (!WritesBackUnchanged(static_cast<IXml::CXmlNode&>(*node.GetChild(i)), false))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const XmlNodePtr root = XmlParseBuffer(data, size);
    if (!root)
        return 0;
    std::string first;
    root->Write(first);
    if (!WritesBackUnchanged(*root, true))
        return 0;
    const XmlNodePtr again = XmlParseBuffer(first.data(), first.size());
    if (!again)
        __builtin_trap();
    std::string second;
    again->Write(second);
    if (second != first)
        __builtin_trap();
    return 0;
}
