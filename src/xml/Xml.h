// A small XML tree for the demo script: read a byte buffer or a file into a
// tree of elements (name, ordered attributes, optional text, ordered children)
// and write such a tree back as indented text.
//
// Usage: XmlLoadFile(path) or XmlParseBuffer(data, size) give the root, or
// null when the input breaks a rule; XmlCreateNode() gives an empty root to
// build on with SetName/AddChild/SetAttribute, then Write or Save. The caller
// owns the root (XmlNodePtr); the whole tree lives in memory the root owns,
// so dropping the root destroys the tree. Nodes are not shared and not
// reference-counted; children cannot be detached.
//
// Text is UTF-8 everywhere. Input bytes are read as UTF-8: a malformed byte
// (including FE and FF) becomes U+FFFD, so a tree always holds valid UTF-8.
// Strings are zero-terminated: a zero byte in the input ends the name, value
// or text it appears in (the rest of it is dropped). Inputs of 4 GiB or more
// are refused. Strings returned by a node point into the tree's memory and
// stay valid until the tree is destroyed.
//
// Accepted input: one optional "<?xml ...?>" declaration as the very first
// bytes (after an optional byte-order mark), elements, attributes in single or
// double quotes, text, and the five entities &amp; &apos; &quot; &lt; &gt;.
// Comments, CDATA, other processing instructions, doctypes and numeric
// character references fail the parse. Markup inside text is not parsed:
// "<a>x<b/>y</a>" gives a the text "x<b/>y". Elements nest at most
// kXmlMaxDepth deep (deeper input fails instead of exhausting the stack).
#pragma once

#include <cstddef>
#include <cstdarg>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "xml/XmlArena.h"

class IXmlNode {
public:
    // Value of the first attribute named exactly `name`, else `def`.
    virtual const char* GetAttribute(std::string_view name, const char* def) const = 0;
    // printf-style value ("%S" is a UTF-8 string too), cut to 1024 UTF-16
    // units; replaces the first attribute of that name or appends one.
    virtual void SetAttribute(std::string_view name, const char* format, ...) = 0;
    // First child named exactly `name`, or null.
    virtual IXmlNode* FindChild(std::string_view name) = 0;
    // Child at index, or null when index is outside 0..count-1.
    virtual IXmlNode* GetChild(int index) = 0;
    virtual int GetChildCount() const = 0;
    // New child named `name` inserted before position index; -1, the count or
    // any index outside 0..count appends. Returns the new child.
    virtual IXmlNode* AddChild(std::string_view name, int index) = 0;
    // Line on which the parser started the element; 0 for nodes built in memory.
    virtual unsigned GetLine() const = 0;
    virtual const char* GetName() const = 0;
    virtual void SetName(std::string_view name) = 0;
    // Appends the indented document text of this subtree to out.
    virtual void Write(std::string& out) const = 0;
    // Writes the document text to a file with CR LF line ends; false (and
    // nothing written) when the file cannot be created or written.
    virtual bool Save(std::string_view path) const = 0;
    // The text, or null when the element has none (distinct from empty).
    virtual const char* GetText() const = 0;
    virtual void SetText(std::string_view text) = 0;

protected:
    ~IXmlNode() = default;  // trees are destroyed through their root's owner
};

constexpr unsigned kXmlMaxDepth = 1000;         // deepest element nesting the parser accepts
constexpr size_t kXmlMaxAttributeUnits = 1024;  // SetAttribute keeps this many UTF-16 units
constexpr size_t kXmlMaxWrittenBytes = 2047;    // longest value or text the writer emits

namespace IXml {

class CXmlParser;
struct XmlTreeDelete;

// The only node implementation. All nodes of a tree live in the arena that
// the root owns (see XmlArena.h); a node's children are owned through it.
class CXmlNode final : public IXmlNode {
public:
    const char* GetAttribute(std::string_view name, const char* def) const override;
    void SetAttribute(std::string_view name, const char* format, ...) override;
    void SetAttributeV(std::string_view name, const char* format, va_list args);
    IXmlNode* FindChild(std::string_view name) override;
    IXmlNode* GetChild(int index) override;
    int GetChildCount() const override;
    IXmlNode* AddChild(std::string_view name, int index) override;
    unsigned GetLine() const override { return m_line; }
    const char* GetName() const override { return m_name; }
    void SetName(std::string_view name) override;
    void Write(std::string& out) const override;
    bool Save(std::string_view path) const override;
    const char* GetText() const override { return m_text; }
    void SetText(std::string_view text) override;

    int GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }

    // A new empty root with its own arena, first sized for about arenaHint bytes.
    static std::unique_ptr<CXmlNode, XmlTreeDelete> CreateRoot(size_t arenaHint);

private:
    friend class CXmlParser;
    friend struct XmlTreeDelete;

    struct Attribute {
        const char* name;
        const char* value;
    };

    explicit CXmlNode(CXmlArena* arena) : m_arena(arena) {}
    // Inline: the parser makes one per element.
    CXmlNode* NewNode() const { return new (m_arena->allocate(sizeof(CXmlNode), alignof(CXmlNode))) CXmlNode(m_arena); }
    const char* Copy(std::string_view text) const { return XmlCopyString(*m_arena, text); }
    void WriteAt(std::string& out, size_t indent) const;

    CXmlArena* m_arena;                 // the tree's memory; owned by the root's XmlNodePtr
    TXmlArray<Attribute> m_attributes;  // document order, duplicates kept
    TXmlArray<CXmlNode*> m_children;    // document order
    const char* m_name = "";
    const char* m_text = nullptr;       // null: no text (distinct from empty)
    unsigned m_line = 0;
};

// Destroys a whole tree given its root: releases the arena that holds it.
struct XmlTreeDelete {
    void operator()(CXmlNode* root) const;
};

} // namespace IXml

using XmlNodePtr = std::unique_ptr<IXml::CXmlNode, IXml::XmlTreeDelete>;

// Reads and parses a file on disk (never from a mounted package). Null when the
// file cannot be opened or its byte-order mark or declaration is bad (no
// message), or when an element breaks a rule: that is logged as an error
// "Xml: PATH(LINE) : parse error", LINE counting line ends (LF, CR LF or CR) plus one.
XmlNodePtr XmlLoadFile(std::string_view path);
// Parses a caller's buffer; null on any error, never logs.
XmlNodePtr XmlParseBuffer(const void* data, size_t size);
// A new empty root: no name, attributes, text or children.
XmlNodePtr XmlCreateNode();
