// Reads a byte buffer into an XML tree, and the entry points that create roots.
//
// The parser copies the input once into the tree's arena and walks the copy.
// Names, values and texts stay where they are in the copy: the tree points at
// them, entities are decoded in place (the result is always shorter), and a
// zero byte is written after each string as soon as the parser has passed
// the byte it replaces for good. Only text with non-ASCII
// bytes is copied again, after its UTF-8 has been checked. The line counter
// counts line ends of any kind (LF, CR LF, or a CR alone), so files written
// on any system report the line an editor shows.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "Log/Log.h"
#include "Rtl/File.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace IXml {
namespace {

// Character classes, one bit each, for the scanning loops.
enum : uint8_t {
    kSpace = 1,       // tab, line feed, carriage return, space
    kNameEnd = 2,     // whitespace, '/', '=', '>': ends a name
    kDoubleEnd = 4,   // '"' and '&': interrupt a double-quoted value
    kSingleEnd = 8,   // '\'' and '&': interrupt a single-quoted value
    kTextEnd = 16,    // '<' and '&': interrupt text
    kLineEnd = 32,    // carriage return and line feed: may end a line
    kNonAscii = 64,   // 80..FF: part of a UTF-8 sequence, checked when copied
    kZero = 128,      // 00: the byte after the end of the input, or a plain zero byte
};

struct CharClasses {
    uint8_t bits[256] = {};
    constexpr CharClasses()
    {
        for (unsigned char c : {'\t', '\n', '\r', ' '})
            bits[c] |= kSpace | kNameEnd;
        bits[static_cast<unsigned char>('\r')] |= kLineEnd;
        bits[static_cast<unsigned char>('\n')] |= kLineEnd;
        for (unsigned char c : {'/', '=', '>'})
            bits[c] |= kNameEnd;
        bits[static_cast<unsigned char>('"')] |= kDoubleEnd;
        bits[static_cast<unsigned char>('\'')] |= kSingleEnd;
        bits[static_cast<unsigned char>('<')] |= kTextEnd;
        bits[static_cast<unsigned char>('&')] |= kDoubleEnd | kSingleEnd | kTextEnd;
        for (unsigned c = 0x80; c < 0x100; ++c)
            bits[c] |= kNonAscii;
        bits[0] |= kZero;
    }
};
constexpr CharClasses kClasses;

struct Entity {
    std::string_view name;  // the bytes after '&', up to and including ';'
    char value;
};
constexpr Entity kEntities[] = {
    {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}, {"lt;", '<'}, {"gt;", '>'},
};
constexpr size_t kEntityMaxBytes = 7;  // bytes collected after '&' at most

// Zero bytes after the parser's copy of the input: one ends it, the others
// keep an eight-byte read starting at that first zero inside the copy.
constexpr size_t kPadding = 8;
constexpr uint64_t kEightSpaces = 0x2020202020202020u;

uint64_t LoadWord(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);  // unaligned read, one instruction on common targets
    return word;
}

// A run of input bytes and whether it holds non-ASCII bytes.
struct ByteRun {
    uint8_t* data;
    size_t size;
    bool ascii;
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

} // namespace

// One parse of one buffer; discarded afterwards.
class CXmlParser {
public:
    enum class Status { Ok, BadDeclaration, BadElement };
    struct Result {
        XmlNodePtr root;  // null on failure
        Status status;
        unsigned line;    // line ends consumed plus one, where the parse stopped
    };

    static Result Run(const void* data, size_t size)
    {
        if (!data || size > UINT32_MAX)
            return {nullptr, Status::BadDeclaration, 1};
        // The copy plus a tree about as large again fit in the first block.
        XmlNodePtr root = CXmlNode::CreateRoot(2 * size + 1024);
        CXmlArena& arena = *root->m_arena;
        auto* copy = static_cast<uint8_t*>(arena.allocate(size + kPadding, 1));
        if (size)
            std::memcpy(copy, data, size);
        // The first zero stops every scanning loop and ends a string that ends
        // the input; the rest lets word-sized reads start at any byte up to it.
        std::memset(copy + size, 0, kPadding);
        CXmlParser parser(copy, size, arena);
        Status status = Status::BadDeclaration;
        if (parser.CheckDeclaration())
            status = parser.ParseElement(*root, 1) ? Status::Ok : Status::BadElement;
        if (status != Status::Ok)
            root.reset();
        return {std::move(root), status, parser.m_line};
    }

private:
    CXmlParser(uint8_t* data, size_t size, CXmlArena& arena)
        : m_begin(data), m_pos(data), m_end(data + size), m_arena(arena)
    {
    }

    bool AtEnd() const { return m_pos == m_end; }

    // A line ends at a carriage return, and at a line feed that does not
    // follow one: a CR LF pair counts once, at its CR, so files with CR LF
    // line ends count as they always did. (A byte before p that the parser
    // has overwritten with a string's zero was never a carriage return: the
    // parser writes a zero only after consuming the whitespace behind it.)
    bool EndsLine(const uint8_t* p) const
    {
        return *p == '\r' || (*p == '\n' && (p == m_begin || p[-1] != '\r'));
    }
    // c is never zero, so the zero byte after the input makes a bounds check unneeded.
    bool NextIs(char c) const { return *m_pos == static_cast<uint8_t>(c); }

    // Consumes the next byte when it is c.
    bool Accept(char c)
    {
        if (!NextIs(c))
            return false;
        ++m_pos;
        return true;
    }

    // Consumes any byte, keeping the line counter.
    void Consume()
    {
        m_line += EndsLine(m_pos);
        ++m_pos;
    }

    // Steps back over one byte, lowering the line counter over a line end.
    void StepBack()
    {
        --m_pos;
        m_line -= EndsLine(m_pos);
    }

    // (The zero byte after the input is not whitespace, so it stops this loop
    // and the scanning loops below.)
    void SkipWhitespace()
    {
        if (kClasses.bits[*m_pos] & kSpace)
            SkipWhitespaceRun();
    }

    // Most calls find no whitespace; the loop is kept out of their way.
    void SkipWhitespaceRun()
    {
        uint8_t* p = m_pos;
        // The single space between attributes is the most common run.
        if (*p == ' ' && !(kClasses.bits[p[1]] & kSpace)) {
            m_pos = p + 1;
            return;
        }
        unsigned lineEnds = 0;
        while (kClasses.bits[*p] & kSpace) {
            // Indentation after a line feed is passed eight spaces at a time.
            if (*p == '\n') {
                lineEnds += EndsLine(p);
                ++p;
                while (LoadWord(p) == kEightSpaces)
                    p += 8;
                continue;
            }
            lineEnds += EndsLine(p);
            ++p;
        }
        m_pos = p;
        m_line += lineEnds;
    }

    // Advances over bytes without any of the stop bits; line ends and
    // non-ASCII bytes are counted and noted on the way when not in stopBits.
    ByteRun Scan(uint8_t stopBits)
    {
        uint8_t* start = m_pos;
        uint8_t* p = m_pos;
        const uint8_t breakBits = stopBits | kLineEnd | kNonAscii | kZero;
        const auto breaks = [breakBits](uint8_t c) { return kClasses.bits[c] & breakBits; };
        bool ascii = true;
        for (;;) {
            // Four bytes a step; the zero after the input stops it in time.
            for (;; p += 4) {
                if (breaks(p[0]))
                    break;
                if (breaks(p[1])) {
                    p += 1;
                    break;
                }
                if (breaks(p[2])) {
                    p += 2;
                    break;
                }
                if (breaks(p[3])) {
                    p += 3;
                    break;
                }
            }
            if (p == m_end || (kClasses.bits[*p] & stopBits))
                break;
            if (kClasses.bits[*p] & kLineEnd)
                m_line += EndsLine(p);
            else if (*p >= 0x80)
                ascii = false;
            ++p;
        }
        m_pos = p;
        return {start, static_cast<size_t>(p - start), ascii};
    }

    // Name rule: bytes up to whitespace, '/', '=', '>' or the end (not consumed).
    ByteRun ReadName() { return Scan(kNameEnd); }

    // A string of the tree: ASCII stays in place (the caller writes its zero
    // byte with Terminate once the parser is past it); other bytes are read as
    // UTF-8 into a checked copy.
    const char* Store(const ByteRun& run) const
    {
        if (!run.ascii)
            return XmlCopyString(m_arena, Str::Utf16ToUtf8(Str::Utf8ToUtf16(run.Bytes())));
        return reinterpret_cast<const char*>(run.data);
    }
    static void Terminate(const ByteRun& run) { run.data[run.size] = 0; }

    // Optional byte-order mark and "<?xml ...?>" as the very first bytes.
    bool CheckDeclaration()
    {
        static constexpr uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
        size_t matched = 0;
        while (matched < 3 && NextIs(static_cast<char>(kMark[matched]))) {
            ++m_pos;
            ++matched;
        }
        if (matched == 1 || matched == 2)
            return false;
        if (AtEnd())
            return true;
        const bool open = NextIs('<');
        Consume();
        if (!open)
            return true;
        if (!NextIs('?')) {
            StepBack();
            return true;
        }
        if (!Str::EqualsNoCase(ReadName().Bytes(), "?xml"))
            return false;
        while (!AtEnd()) {
            const bool question = NextIs('?');
            Consume();
            if (question && Accept('>'))
                return true;
        }
        return false;
    }

    // Element rule, for the root and for children whose '<' is followed by whitespace.
    bool ParseElement(CXmlNode& node, unsigned depth)
    {
        node.m_line = m_line;
        SkipWhitespace();
        if (!Accept('<'))
            return false;
        return ParseElementAfterOpen(node, depth);
    }

    // The element rule from just after its '<'.
    bool ParseElementAfterOpen(CXmlNode& node, unsigned depth)
    {
        SkipWhitespace();
        const ByteRun name = ReadName();
        node.m_name = Store(name);
        if (!ParseAttributes(node))
            return false;
        if (Accept('/')) {
            SkipWhitespace();
            if (!Accept('>'))
                return false;
            Terminate(name);
            SkipWhitespace();
            return true;
        }
        if (!Accept('>'))
            return false;
        Terminate(name);
        uint8_t* contentStart = m_pos;
        const unsigned contentLine = m_line;
        SkipWhitespace();
        if (NextIs('<'))
            return ParseChildren(node, name.Bytes(), depth);
        // Text keeps its leading whitespace: go back to just after '>'.
        m_pos = contentStart;
        m_line = contentLine;
        return ReadContent(node.m_text, '<') && ParseClosingTag(name.Bytes());
    }

    // Attributes are gathered in a scratch list and stored in one exact array.
    bool ParseAttributes(CXmlNode& node)
    {
        m_attributes.clear();
        SkipWhitespace();
        while (!AtEnd() && !NextIs('/') && !NextIs('>')) {
            CXmlNode::Attribute& attribute = m_attributes.emplace_back();
            const ByteRun name = ReadName();
            attribute.name = Store(name);
            SkipWhitespace();
            if (!Accept('='))
                return false;
            Terminate(name);
            SkipWhitespace();
            if (!NextIs('"') && !NextIs('\''))
                return false;
            const char quote = static_cast<char>(*m_pos++);
            if (!ReadContent(attribute.value, quote))
                return false;
            SkipWhitespace();
        }
        node.m_attributes.Assign(m_arena, m_attributes);
        return true;
    }

    // Children path: the parser stands on the first child's '<'. Children are
    // pushed on a scratch stack shared by all levels and stored in one exact
    // array when the element closes.
    bool ParseChildren(CXmlNode& node, std::string_view name, unsigned depth)
    {
        const size_t first = m_children.size();
        for (;;) {
            if (!Accept('<'))
                return false;
            // Usual case: a name or '/' right after '<'; the child goes on from
            // there (no whitespace was skipped, so its line is the current one).
            const bool direct = !(kClasses.bits[*m_pos] & kSpace);
            SkipWhitespace();
            if (NextIs('/'))
                break;
            // Otherwise the child's element rule starts again one byte back.
            if (!direct)
                StepBack();
            if (depth >= kXmlMaxDepth)
                return false;
            CXmlNode* child = node.NewNode();
            m_children.push_back(child);
            child->m_line = m_line;
            if (!(direct ? ParseElementAfterOpen(*child, depth + 1) : ParseElement(*child, depth + 1)))
                return false;
        }
        node.m_children.Assign(m_arena, std::span(m_children).subspan(first));
        m_children.resize(first);
        return ParseClosingTag(name);
    }

    // "/", whitespace, the element's own name exactly, whitespace, ">", whitespace.
    bool ParseClosingTag(std::string_view name)
    {
        if (!Accept('/'))
            return false;
        SkipWhitespace();
        if (ReadName().Bytes() != name)
            return false;
        SkipWhitespace();
        if (!Accept('>'))
            return false;
        SkipWhitespace();
        return true;
    }

    // Reads a quoted value (closer is the quote, already consumed at the
    // start) or text (closer '<', ending only at "</") into out and consumes
    // the closer. False at the end of the buffer or on a bad entity. After an
    // entity or a '<' inside text, the rest is moved down over the gap.
    bool ReadContent(const char*& out, char closer)
    {
        const uint8_t stopBits = closer == '"' ? kDoubleEnd : closer == '\'' ? kSingleEnd : kTextEnd;
        // Most contents hold no entity: one run up to the closer.
        const ByteRun first = Scan(stopBits);
        if (!AtEnd() && IsCloser(closer)) {
            ++m_pos;
            out = Store(first);
            Terminate(first);
            return true;
        }
        return ReadDecodedContent(out, closer, stopBits, first);
    }

    bool IsCloser(char closer) const
    {
        // Only called before the end, so m_pos[1] is at most the zero byte after the input.
        return *m_pos == static_cast<uint8_t>(closer) && (closer != '<' || m_pos[1] == '/');
    }

    // The rest of ReadContent once its first run stopped at an entity, at a
    // '<' inside text or at the end.
    [[gnu::noinline]] bool ReadDecodedContent(const char*& out, char closer, uint8_t stopBits, const ByteRun& first)
    {
        uint8_t* start = first.data;
        uint8_t* write = nullptr;  // end of the decoded part once something was decoded
        bool ascii = first.ascii;
        for (ByteRun run = first;; run = Scan(stopBits), ascii &= run.ascii) {
            if (AtEnd())
                return false;
            if (write) {
                std::memmove(write, run.data, run.size);
                write += run.size;
            }
            if (IsCloser(closer)) {
                const ByteRun content{start, static_cast<size_t>((write ? write : m_pos) - start), ascii};
                ++m_pos;
                out = Store(content);
                Terminate(content);
                return true;
            }
            if (!write)
                write = m_pos;
            if (*m_pos == '&') {
                if (!ReadEntity(closer, *write++))
                    return false;
            } else {
                *write++ = *m_pos++;  // '<' not followed by '/' is text
            }
        }
    }

    // At '&': collects up to seven bytes, stopping after ';', at the end or at
    // the context's closer; they must name one of the five entities.
    bool ReadEntity(char closer, uint8_t& decoded)
    {
        ++m_pos;
        const uint8_t* start = m_pos;
        while (static_cast<size_t>(m_pos - start) < kEntityMaxBytes && !AtEnd() && !NextIs(closer)) {
            const bool semicolon = NextIs(';');
            Consume();
            if (semicolon)
                break;
        }
        const std::string_view collected(reinterpret_cast<const char*>(start), static_cast<size_t>(m_pos - start));
        for (const Entity& entity : kEntities) {
            if (collected == entity.name) {
                decoded = static_cast<uint8_t>(entity.value);
                return true;
            }
        }
        return false;
    }

    const uint8_t* m_begin;
    uint8_t* m_pos;  // in the parser's own copy of the input
    uint8_t* m_end;
    unsigned m_line = 1;
    CXmlArena& m_arena;                             // the tree's memory
    std::vector<CXmlNode::Attribute> m_attributes;  // attributes of the element being read
    std::vector<CXmlNode*> m_children;              // children of the open elements, innermost last
};

namespace {

// Releases the file layer's buffer and handle however the load ends.
struct LoadedFile {
    IFile::CFileHandle* handle = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    ~LoadedFile()
    {
        if (data)
            IFile::FileReleaseData(data);
        if (handle)
            handle->Release();
    }
};

} // namespace
} // namespace IXml

XmlNodePtr XmlParseBuffer(const void* data, size_t size)
{
    return IXml::CXmlParser::Run(data, size).root;
}

XmlNodePtr XmlLoadFile(std::string_view path)
{
    IXml::LoadedFile file;
    file.handle = IFile::FileOpen(IFile::FILE_OPEN_READ_ALL | IFile::FILE_OPEN_SYSTEM, path);
    if (!file.handle || !IFile::FileReadAll(file.handle, &file.data, &file.size))
        return nullptr;
    IXml::CXmlParser::Result result = IXml::CXmlParser::Run(file.data, file.size);
    if (result.status == IXml::CXmlParser::Status::BadElement)
        LogPrintW(LOG_ERROR, "Xml: %s(%u) : parse error", std::string(path).c_str(), result.line);
    return std::move(result.root);
}
