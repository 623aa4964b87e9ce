// Writes an XML tree back as text: four spaces of indentation per level,
// values and text escaped and cut to 2047 bytes, CR LF line ends on disk.
#include <cstdio>
#include <memory>

#include "Rtl/File.h"
#include "Rtl/Str.h"
#include "xml/Xml.h"

namespace IXml {
namespace {

// Appends value with the five markup characters replaced by their entities,
// cut first to the longest prefix of at most 2047 bytes that ends on a
// character boundary.
void AppendEscaped(std::string& out, std::string_view value)
{
    value = Str::TruncateUtf8Bytes(value, kXmlMaxWrittenBytes);
    size_t plainStart = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
            case '"': entity = "&quot;"; break;
            case '&': entity = "&amp;"; break;
            case '\'': entity = "&apos;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            default: continue;
        }
        out.append(value.substr(plainStart, i - plainStart));
        out.append(entity);
        plainStart = i + 1;
    }
    out.append(value.substr(plainStart));
}

// Text mode on disk: every line feed becomes carriage return plus line feed.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct FileClose {
    void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

void CXmlNode::WriteAt(std::string& out, size_t indent) const
{
    out.append(indent, ' ');
    out += '<';
    out.append(m_name);
    for (const Attribute& attribute : m_attributes) {
        out += ' ';
        out.append(attribute.name);
        out += "=\"";
        AppendEscaped(out, attribute.value);
        out += '"';
    }
    if (!m_children.empty()) {
        out += ">\n";
        for (const CXmlNode* child : m_children)
            child->WriteAt(out, indent + 4);
        out.append(indent, ' ');
    } else if (!m_text) {
        out += "/>\n";
        return;
    } else {
        out += '>';
        AppendEscaped(out, m_text);
    }
    out += "</";
    out.append(m_name);
    out += ">\n";
}

void CXmlNode::Write(std::string& out) const
{
    WriteAt(out, 0);
}

bool CXmlNode::Save(std::string_view path) const
{
    std::string text;
    Write(text);
    const std::string bytes = WithCrLf(text);
    std::unique_ptr<FILE, FileClose> file(std::fopen(IFile::FullPath(path).c_str(), "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;
}

} // namespace IXml
