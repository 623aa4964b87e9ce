// Number parsing of script.xml attributes.
#include "Demo/ScriptValues.h"

#include <cerrno>
#include <cstdlib>

#include "xml/Xml.h"

std::optional<float> ScanFloat(const char* text)
{
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    // strtof skips leading white space and stops at the first character that is not part of a
    // number. Example: "12.5px" gives 12.5, and "px" gives nullopt because end stays at text.
    const float value = std::strtof(text, &end);
    if (end == text)
        return std::nullopt;
    return value;
}

std::optional<int64_t> ScanInteger(const char* text)
{
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Example: " -42;" gives -42. When the value is beyond the range of long long, strtoll returns
    // its limit.
    const long long value = std::strtoll(text, &end, 10);
    if (end == text)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

float AttributeFloat(const IXmlNode& node, std::string_view name, float def)
{
    // The null default makes a missing attribute reach ScanFloat as null, which yields def.
    return ScanFloat(node.GetAttribute(name, nullptr)).value_or(def);
}

int64_t AttributeInteger(const IXmlNode& node, std::string_view name, int64_t def)
{
    return ScanInteger(node.GetAttribute(name, nullptr)).value_or(def);
}
