// Text helpers: UTF conversions, truncation, ordering, ASCII case folding.
#include "Rtl/Str.h"

#include <cstdint>

namespace Str {
namespace {

// The code point that stands for any input that cannot be decoded or converted. It lies below
// 0x10000, so it takes one UTF-16 unit and three UTF-8 bytes.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[pos]; advances pos. Malformed input
// yields U+FFFD and consumes one byte so that decoding always progresses.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    // Reads bytes as unsigned, so the masks and the 0x80 comparisons below work whatever the
    // signedness of char.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // Callers keep pos below text.size(). Bytes below 0x80 are ASCII and stand for themselves.
    const uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the number of continuation bytes and its payload bits.
    // minimum is the smallest code point that needs this length, so an overlong form such as C0 80
    // for U+0000 is rejected below.
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; minimum = 0x10000; }
    else { ++pos; return kReplacement; }
    // The sequence spans pos through pos + extra, so that last index must lie inside the text. A
    // truncated sequence costs only its lead byte, and the bytes after it are decoded afresh.
    if (pos + extra >= text.size()) {
        ++pos;
        return kReplacement;
    }
    // Each continuation byte must be 10xxxxxx and adds six bits. For example, E2 82 AC gives 0x2
    // << 12 | 0x2 << 6 | 0x2C = 0x20AC.
    for (size_t i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) { ++pos; return kReplacement; }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogate values are not characters. Replacing them
    // keeps Utf8ToUtf16 from emitting a lone surrogate.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

// Writes the shortest form. It receives either decoded code points (at most 0x10FFFF) or BMP units
// that are not surrogates, because Utf16ToUtf8 replaces lone surrogates before calling.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The number of UTF-16 units a code point needs: two (a surrogate pair) from U+10000 up, else one.
size_t UnitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit (a four-byte sequence gives two), so
    // text.size() units are enough.
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = DecodeUtf8(text, pos);
        // A supplementary code point splits into a high and a low surrogate. For example, U+1F600
        // gives v = 0xF600, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Only a high surrogate followed at once by a low one forms a pair. The extra ++i consumes
        // both units together.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Decodes with the same rules as Utf8ToUtf16, so the count equals that function's output length.
// Each malformed byte counts as one unit.
size_t Utf16Length(std::string_view text)
{
    size_t units = 0;
    for (size_t pos = 0; pos < text.size();)
        units += UnitsOf(DecodeUtf8(text, pos));
    return units;
}

std::string TruncateUtf16(std::string_view text, size_t maxUnits)
{
    size_t units = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = pos;
        const size_t need = UnitsOf(DecodeUtf8(text, next));
        // Stops before the first character that would exceed the budget. For example, with
        // maxUnits 2, "a" followed by U+1F600 needs 1 + 2 = 3 units, so only "a" is kept.
        if (units + need > maxUnits)
            break;
        units += need;
        pos = next;
    }
    // pos only ever advances past whole decoded sequences, so the prefix never ends inside one.
    return std::string(text.substr(0, pos));
}

std::string_view TruncateUtf8Bytes(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[maxBytes] exists because the text is longer than maxBytes. If it is a lead or ASCII
    // byte the cut stays there; otherwise the cut backs up to the lead byte, dropping the whole
    // sequence. For example, "a" E2 82 AC cut at 2 bytes steps back to 1 and keeps "a".
    size_t cut = maxBytes;
    // Step back over continuation bytes so the cut lands on a sequence start.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

int CompareUtf16(std::string_view a, std::string_view b)
{
    // Converting both strings first makes supplementary characters sort below U+E000 to U+FFFF, as
    // in UTF-16. In UTF-8 byte order they would sort above.
    const std::u16string ua = Utf8ToUtf16(a);
    const std::u16string ub = Utf8ToUtf16(b);
    return ua.compare(ub) < 0 ? -1 : (ua == ub ? 0 : 1);
}

char FoldAscii(char c)
{
    // Only 'A' to 'Z' change. Bytes of multi-byte UTF-8 sequences are never in that range, so such
    // text passes through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = FoldAscii(c);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return CompareNoCase(a, b) == 0;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    // Folded bytes compare as unsigned, so bytes 0x80 and up sort after ASCII. When one string is
    // a prefix of the other, the shorter one comes first.
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<uint8_t>(FoldAscii(a[i]));
        const auto cb = static_cast<uint8_t>(FoldAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string_view FileNamePart(std::string_view path)
{
    // Backslash, slash and colon all end the directory part. "C:\demo\a.x" and "pak:a.x" both give
    // "a.x", and a path ending in a separator gives an empty name.
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace Str
