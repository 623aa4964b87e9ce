// Reads a byte buffer into an XML tree, and the entry points that create roots.
//
// The parser walks the buffer once. Plain runs of bytes are found with a
// character-class table and copied in one piece; only entities and non-ASCII
// bytes take a slower path through a scratch string. The line counter counts
// carriage returns (line feeds do not count), as error messages report it.
#include <cstdint>
#include <cstring>

#include "Log/Log.h"
#include "Rtl/File.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace IXml {
namespace {

// Character classes, one bit each, for the scanning loops.
enum : uint8_t {
    kSpace = 1,        // tab, line feed, carriage return, space
    kNameEnd = 2,      // whitespace, '/', '=', '>'
    kDoubleEnd = 4,    // '"' or '&' inside a double-quoted value
    kSingleEnd = 8,    // '\'' or '&' inside a single-quoted value
    kTextEnd = 16,     // '<' or '&' inside text
};

struct CharClasses {
    uint8_t bits[256] = {};
    constexpr CharClasses()
    {
        for (unsigned char c : {'\t', '\n', '\r', ' '})
            bits[c] |= kSpace | kNameEnd;
        for (unsigned char c : {'/', '=', '>'})
            bits[c] |= kNameEnd;
        bits[static_cast<unsigned char>('"')] |= kDoubleEnd;
        bits[static_cast<unsigned char>('\'')] |= kSingleEnd;
        bits[static_cast<unsigned char>('<')] |= kTextEnd;
        bits[static_cast<unsigned char>('&')] |= kDoubleEnd | kSingleEnd | kTextEnd;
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

} // namespace

// One parse of one buffer; discarded afterwards.
class CXmlParser {
public:
    enum class Status { Ok, BadDeclaration, BadElement };

    CXmlParser(const uint8_t* data, size_t size) : m_pos(data), m_end(data + size) {}

    // Builds the tree into root; on failure root holds a partial tree.
    Status Parse(CXmlNode& root)
    {
        if (!CheckDeclaration())
            return Status::BadDeclaration;
        return ParseElement(root, 1) ? Status::Ok : Status::BadElement;
    }

    // Carriage returns consumed so far, plus one.
    unsigned Line() const { return m_line; }

private:
    bool AtEnd() const { return m_pos == m_end; }
    bool NextIs(char c) const { return m_pos != m_end && *m_pos == static_cast<uint8_t>(c); }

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
        m_line += *m_pos == '\r';
        ++m_pos;
    }

    // Steps back over one byte, lowering the line counter over a carriage return.
    void StepBack()
    {
        --m_pos;
        m_line -= *m_pos == '\r';
    }

    void SkipWhitespace()
    {
        while (m_pos != m_end && (kClasses.bits[*m_pos] & kSpace))
            Consume();
    }

    // Name rule: bytes up to whitespace, '/', '=', '>' or the end (not consumed).
    std::string_view ReadName()
    {
        const uint8_t* start = m_pos;
        while (m_pos != m_end && !(kClasses.bits[*m_pos] & kNameEnd))
            ++m_pos;
        return {reinterpret_cast<const char*>(start), static_cast<size_t>(m_pos - start)};
    }

    // Copies raw input bytes, read as UTF-8, into out.
    static void AssignText(std::pmr::string& out, std::string_view raw, bool ascii)
    {
        if (ascii)
            out.assign(raw);
        else
            out.assign(Str::Utf16ToUtf8(Str::Utf8ToUtf16(raw)));
    }
    static void AppendText(std::string& out, std::string_view raw, bool ascii)
    {
        if (ascii)
            out.append(raw);
        else
            out.append(Str::Utf16ToUtf8(Str::Utf8ToUtf16(raw)));
    }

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
        if (!Str::EqualsNoCase(ReadName(), "?xml"))
            return false;
        while (!AtEnd()) {
            const bool question = NextIs('?');
            Consume();
            if (question && Accept('>'))
                return true;
        }
        return false;
    }

    // Element rule, for the root and recursively for every child.
    bool ParseElement(CXmlNode& node, unsigned depth)
    {
        node.m_line = m_line;
        SkipWhitespace();
        if (!Accept('<'))
            return false;
        SkipWhitespace();
        const std::string_view name = ReadName();
        AssignText(node.m_name, name, IsAscii(name));
        if (!ParseAttributes(node))
            return false;
        if (Accept('/')) {
            SkipWhitespace();
            if (!Accept('>'))
                return false;
            SkipWhitespace();
            return true;
        }
        if (!Accept('>'))
            return false;
        const uint8_t* contentStart = m_pos;
        const unsigned contentLine = m_line;
        SkipWhitespace();
        if (NextIs('<'))
            return ParseChildren(node, name, depth);
        // Text keeps its leading whitespace: go back to just after '>'.
        m_pos = contentStart;
        m_line = contentLine;
        node.m_hasText = true;
        return ReadContent(node.m_text, '<') && ParseClosingTag(name);
    }

    static bool IsAscii(std::string_view raw)
    {
        uint8_t high = 0;
        for (char c : raw)
            high |= static_cast<uint8_t>(c);
        return !(high & 0x80);
    }

    bool ParseAttributes(CXmlNode& node)
    {
        SkipWhitespace();
        while (!AtEnd() && !NextIs('/') && !NextIs('>')) {
            CXmlNode::Attribute& attribute = node.AppendAttribute();
            const std::string_view name = ReadName();
            AssignText(attribute.name, name, IsAscii(name));
            SkipWhitespace();
            if (!Accept('='))
                return false;
            SkipWhitespace();
            if (!NextIs('"') && !NextIs('\''))
                return false;
            const char quote = static_cast<char>(*m_pos++);
            if (!ReadContent(attribute.value, quote))
                return false;
            SkipWhitespace();
        }
        return true;
    }

    // Children path: the parser stands on the first child's '<'.
    bool ParseChildren(CXmlNode& node, std::string_view name, unsigned depth)
    {
        for (;;) {
            if (!Accept('<'))
                return false;
            SkipWhitespace();
            if (NextIs('/'))
                break;
            // The child's '<' is read again by its own element rule.
            StepBack();
            if (depth >= kXmlMaxDepth)
                return false;
            CXmlNode::ChildPtr& child = node.m_children.emplace_back(node.NewChild());
            if (!ParseElement(*child, depth + 1))
                return false;
        }
        return ParseClosingTag(name);
    }

    // "/", whitespace, the element's own name exactly, whitespace, ">", whitespace.
    bool ParseClosingTag(std::string_view name)
    {
        if (!Accept('/'))
            return false;
        SkipWhitespace();
        if (ReadName() != name)
            return false;
        SkipWhitespace();
        if (!Accept('>'))
            return false;
        SkipWhitespace();
        return true;
    }

    // Reads a quoted value (closer is the quote, already consumed at the
    // start) or text (closer '<', ending only at "</") into out and consumes
    // the closer. False at the end of the buffer or on a bad entity.
    bool ReadContent(std::pmr::string& out, char closer)
    {
        const uint8_t stopBits = closer == '"' ? kDoubleEnd : closer == '\'' ? kSingleEnd : kTextEnd;
        m_scratch.clear();
        bool pieces = false;
        for (;;) {
            const uint8_t* start = m_pos;
            uint8_t high = 0;
            unsigned returns = 0;
            while (m_pos != m_end && !(kClasses.bits[*m_pos] & stopBits)) {
                high |= *m_pos;
                returns += *m_pos == '\r';
                ++m_pos;
            }
            m_line += returns;
            const std::string_view run(reinterpret_cast<const char*>(start), static_cast<size_t>(m_pos - start));
            const bool ascii = !(high & 0x80);
            if (AtEnd())
                return false;
            if (*m_pos == static_cast<uint8_t>(closer) && (closer != '<' || (m_pos + 1 != m_end && m_pos[1] == '/'))) {
                ++m_pos;
                if (pieces) {
                    AppendText(m_scratch, run, ascii);
                    out.assign(m_scratch);
                } else {
                    AssignText(out, run, ascii);
                }
                return true;
            }
            pieces = true;
            AppendText(m_scratch, run, ascii);
            if (*m_pos == '&') {
                if (!ReadEntity(closer))
                    return false;
            } else {
                m_scratch += static_cast<char>(*m_pos++);  // '<' not followed by '/' is text
            }
        }
    }

    // At '&': collects up to seven bytes, stopping after ';', at the end or at
    // the context's closer, and appends the entity's character to the scratch.
    bool ReadEntity(char closer)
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
                m_scratch += entity.value;
                return true;
            }
        }
        return false;
    }

    const uint8_t* m_pos;
    const uint8_t* m_end;
    unsigned m_line = 1;
    std::string m_scratch;  // content with entities or non-ASCII bytes, reused
};

namespace {

struct ParseResult {
    XmlNodePtr root;  // null on failure
    CXmlParser::Status status;
    unsigned line;    // line counter at the end of the parse
};

ParseResult Parse(const void* data, size_t size)
{
    if (!data)
        size = 0;
    // Trees take about as much memory as their text; one arena block covers most.
    auto root = std::make_unique<CXmlNode>(size + 1024);
    CXmlParser parser(static_cast<const uint8_t*>(data), size);
    const CXmlParser::Status status = parser.Parse(*root);
    if (status != CXmlParser::Status::Ok)
        root.reset();
    return {std::move(root), status, parser.Line()};
}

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
    return IXml::Parse(data, size).root;
}

XmlNodePtr XmlLoadFile(std::string_view path)
{
    IXml::LoadedFile file;
    file.handle = IFile::FileOpen(IFile::FILE_OPEN_READ_ALL | IFile::FILE_OPEN_SYSTEM, path);
    if (!file.handle || !IFile::FileReadAll(file.handle, &file.data, &file.size))
        return nullptr;
    IXml::ParseResult result = IXml::Parse(file.data, file.size);
    if (result.status == IXml::CXmlParser::Status::BadElement)
        LogPrintW(LOG_ERROR, "Xml: %s(%u) : parse error", std::string(path).c_str(), result.line);
    return std::move(result.root);
}
