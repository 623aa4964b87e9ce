// Number parsing and formatting shared by the script.xml reader and writer
// and the parameters: how an attribute's text becomes a float or an integer
// the way the C library's scanf reads it, and the "%g" text written back.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A float read from the start of text ("%f": leading white space skipped,
// trailing text ignored); nullopt when no number starts there.
std::optional<float> ScanFloat(const char* text);
// An integer read from the start of text ("%d"), kept in 64 bits so that
// values beyond 32 bits are seen as such; nullopt when none starts there.
std::optional<int64_t> ScanInteger(const char* text);
// The attribute as a float, def when it is missing or does not start with a number.
float AttributeFloat(const class IXmlNode& node, std::string_view name, float def);
// The attribute as an integer, def when missing or unreadable.
int64_t AttributeInteger(const class IXmlNode& node, std::string_view name, int64_t def);
