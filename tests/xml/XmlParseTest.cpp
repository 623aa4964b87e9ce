// The XML reader: what each input becomes (seen through the writer), what it
// rejects, line numbers, UTF-8 handling and the nesting limit.
#include <gtest/gtest.h>

#include <string>

#include "xml/Xml.h"
#include "xml/XmlTestText.h"

using namespace std::string_view_literals;

namespace {

const char kFailed[] = "<parse failed>";

// The tree the input gives, written back; kFailed when the parse fails.
std::string Rewrite(std::string_view input)
{
    const XmlNodePtr root = XmlParseBuffer(input.data(), input.size());
    if (!root)
        return kFailed;
    std::string out;
    root->Write(out);
    return out;
}

std::string Nested(unsigned depth)
{
    std::string open, close;
    for (unsigned i = 0; i < depth; ++i) {
        open += "<n>";
        close += "</n>";
    }
    return open + close;
}

} // namespace

TEST(XmlParse, InputsAndTheirTrees)
{
    const struct {
        std::string_view input;
        std::string_view written;
    } cases[] = {
        // attributes: either quote, duplicates kept, no space needed between them
        {"<a x='1' x=\"2\"/>", "<a x=\"1\" x=\"2\"/>\n"},
        {"<a x=\"1\"y='2'/>", "<a x=\"1\" y=\"2\"/>\n"},
        {"<a v='say \"hi\"' w=\"it's\"/>", "<a v=\"say &quot;hi&quot;\" w=\"it&apos;s\"/>\n"},
        {"<a v=\"&amp;&apos;&quot;&lt;&gt;\"/>", "<a v=\"&amp;&apos;&quot;&lt;&gt;\"/>\n"},
        {"<a v='x<y>z'/>", "<a v=\"x&lt;y&gt;z\"/>\n"},
        {"<a =\"e\"/>", "<a =\"e\"/>\n"},
        // whitespace-only content: neither text nor children
        {"<a>  </a>", "<a/>\n"},
        {"<a></a>", "<a/>\n"},
        // text keeps leading and trailing whitespace; markup inside text is text
        {"<a> 1 &lt; 2 </a>", "<a> 1 &lt; 2 </a>\n"},
        {"<a>1 < 2</a>", "<a>1 &lt; 2</a>\n"},
        {"<a>x<b/>y</a>", "<a>x&lt;b/&gt;y</a>\n"},
        {"<a>x<!-- c --></a>", "<a>x&lt;!-- c --&gt;</a>\n"},
        {"<a>\r\n t\r\n</a>", "<a>\r\n t\r\n</a>\n"},
        // children, indentation, whitespace inside tags
        {"<a>\n  <b k='v'/>\n  <c>t</c>\n</a>", "<a>\n    <b k=\"v\"/>\n    <c>t</c>\n</a>\n"},
        {"<a><b><c/></b></a>", "<a>\n    <b>\n        <c/>\n    </b>\n</a>\n"},
        {"< a ></ a >", "<a/>\n"},
        {"<a><b/>< /a>", "<a>\n    <b/>\n</a>\n"},
        // declaration, byte-order mark, what precedes and follows the root
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a/>", "<a/>\n"},
        {"<?XML version='1.0'?><a/>", "<a/>\n"},
        {"\xEF\xBB\xBF<?xml version='1.0'?><a/>", "<a/>\n"},
        {"\xEF\xBB\xBF<a/>", "<a/>\n"},
        {"x<a/>", "<a/>\n"},
        {"<a/>trailing <junk", "<a/>\n"},
        // UTF-8: kept as is; malformed bytes become U+FFFD
        {"<\xC3\xA9 v='\xE2\x82\xAC'>\xF0\x9F\x8E\xB5</\xC3\xA9>",
         "<\xC3\xA9 v=\"\xE2\x82\xAC\">\xF0\x9F\x8E\xB5</\xC3\xA9>\n"},
        {"<a v='\xFF'>x\xC3</a>", "<a v=\"\xEF\xBF\xBD\">x\xEF\xBF\xBD</a>\n"},
        // a zero byte ends the string it is in
        {"<a\0b v='x\0y'>t\0u</a\0b>"sv, "<a v=\"x\">t</a>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rewrite(c.input), c.written) << c.input;
}

TEST(XmlParse, RejectedInputs)
{
    const std::string_view cases[] = {
        "", "   ", "<a>", "<a", "<a x='1'", "<a>text", "<a>text</a", "<a/",
        "<a></A>", "<a><b></a>", "<a><b/>x</a>", "<a>< b/></a>", "<a x/>", "<a x=1/>", "<a x='1/>",
        "<a>&#65;</a>", "<a v='&#x41;'/>", "<a>&amp</a>", "<a v='&lt'/>", "<a>&nbsp;</a>", "<a>&AMP;</a>",
        "<a>&amp;amp</a",
        "\r\n<?xml version='1.0'?><a/>", " <?xml version='1.0'?><a/>", "<?xml version='1.0'",
        "<?xml-stylesheet href='s'?><a/>", "<?xml?><a/>", "<?php x ?><a/>",
        "<!-- c --><a/>", "<!DOCTYPE a><a/>", "<a><![CDATA[x]]></a>", "<a><!-- c --></a>",
        "\xEF\xBB<a/>", "\xEF<a/>", "\xEF\xBB",
    };
    for (std::string_view input : cases)
        EXPECT_EQ(Rewrite(input), kFailed) << input;
    EXPECT_EQ(XmlParseBuffer(nullptr, 10), nullptr);
}

TEST(XmlParse, ReadsNodeContents)
{
    const std::string input = "<root id='7'><item name='a'>hello</item><item name='b'/><Item/></root>";
    const XmlNodePtr root = XmlParseBuffer(input.data(), input.size());
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "root");
    EXPECT_STREQ(root->GetAttribute("id", nullptr), "7");
    EXPECT_STREQ(root->GetAttribute("ID", "none"), "none");
    EXPECT_EQ(root->GetText(), nullptr);
    ASSERT_EQ(root->GetChildCount(), 3);
    IXmlNode* first = root->FindChild("item");
    ASSERT_EQ(first, root->GetChild(0));
    EXPECT_STREQ(first->GetText(), "hello");
    EXPECT_STREQ(root->GetChild(1)->GetAttribute("name", ""), "b");
    EXPECT_EQ(root->GetChild(1)->GetText(), nullptr);
    EXPECT_EQ(root->FindChild("Item"), root->GetChild(2));
    EXPECT_EQ(root->FindChild("missing"), nullptr);
    EXPECT_EQ(root->GetChild(3), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
}

TEST(XmlParse, LinesCountLineEndsOfEveryKind)
{
    const struct {
        std::string input;
        unsigned rootLine, firstChildLine, secondChildLine;
    } cases[] = {
        {"<a>\r\n<b/>\r\n<c/>\r\n</a>", 1, 2, 3},
        {"<a>\n<b/>\n<c/>\n</a>", 1, 2, 3},
        {"<a>\r<b/>\r<c/>\r</a>", 1, 2, 3},
        // LF CR is two line ends; CR LF one
        {"<a>\n\r<b/>\r\n\n<c/></a>", 1, 3, 5},
        {"\n\n<a>\n\n<b/><c/></a>", 2, 5, 5},
        {"<a>" + Repeat("\n", 20) + "<b\nx='\n'\n/>\n<c>\n</c></a>", 1, 21, 25},
        {"<a>" + Repeat("\n        ", 9) + "<b/>\t\n <c\n/></a>", 1, 10, 11},
        // an element's line is taken before the whitespace that precedes it
        {"\r\n\r\n<a>\r\n\r\n<b/><c/></a>", 2, 5, 5},
        {"<?xml version='1.0'?>\r\n<a><b/>\r<c/></a>", 1, 2, 3},
        {"<a>" + Repeat("\r\n", 20) + "<b\r\nx='\r'\r\n/>\r\n<c>\r\n</c></a>", 1, 21, 25},
    };
    for (const auto& c : cases) {
        const XmlNodePtr root = XmlParseBuffer(c.input.data(), c.input.size());
        ASSERT_NE(root, nullptr) << c.input;
        ASSERT_EQ(root->GetChildCount(), 2) << c.input;
        EXPECT_EQ(root->GetLine(), c.rootLine) << c.input;
        EXPECT_EQ(root->GetChild(0)->GetLine(), c.firstChildLine) << c.input;
        EXPECT_EQ(root->GetChild(1)->GetLine(), c.secondChildLine) << c.input;
    }
}

TEST(XmlParse, NestingLimit)
{
    EXPECT_NE(Rewrite(Nested(kXmlMaxDepth)), kFailed);
    EXPECT_EQ(Rewrite(Nested(kXmlMaxDepth + 1)), kFailed);
}
