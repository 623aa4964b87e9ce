// Text helpers. Engine text is UTF-8 in std::string; these helpers give the
// UTF-16 view where behaviour is defined in UTF-16 units (buffer limits, code
// unit ordering), ASCII-only case folding, and the file-name part of a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Str {

// UTF-8 to UTF-16. Malformed bytes become U+FFFD each.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Number of UTF-16 units the UTF-8 text takes.
size_t Utf16Length(std::string_view text);
// Longest prefix of text that fits in maxUnits UTF-16 units without splitting
// a character (a surrogate pair is never cut in half).
std::string TruncateUtf16(std::string_view text, size_t maxUnits);
// Longest prefix of at most maxBytes bytes that does not split a UTF-8 sequence.
std::string_view TruncateUtf8Bytes(std::string_view text, size_t maxBytes);

// Orders two UTF-8 strings as their UTF-16 code units would order: <0, 0, >0.
int CompareUtf16(std::string_view a, std::string_view b);

// ASCII-only case folding (other bytes untouched), as file systems of the
// demos' origin and compound files compare names.
char FoldAscii(char c);
std::string FoldAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
int CompareNoCase(std::string_view a, std::string_view b);

// The file-name part: the text after the last '\', '/' or ':'.
std::string_view FileNamePart(std::string_view path);

} // namespace Str
