// Building trees in memory, the writer (escaping, the 2047-byte cut, CR LF on
// disk) and loading files with the error message and its line number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogRecorder.h"
#include "support/TestSupport.h"
#include "xml/Xml.h"
#include "xml/XmlTestText.h"

namespace {

using TestSupport::CLogRecorder;

// Returns what Write appends to an empty string.
std::string Written(const IXmlNode& node)
{
    std::string out;
    node.Write(out);
    return out;
}

} // namespace

TEST(XmlTree, BuildsAndWritesATree)
{
    // A new node has an empty name, no text and no children.
    const XmlNodePtr root = XmlCreateNode();
    EXPECT_STREQ(root->GetName(), "");
    EXPECT_EQ(root->GetText(), nullptr);
    EXPECT_EQ(root->GetChildCount(), 0);
    root->SetName("demo");
    root->SetAttribute("version", "%d", 2);
    // The second argument is the position; -1 appends.
    IXmlNode* layer = root->AddChild("layer", -1);
    layer->SetAttribute("name", "%S", "intro & \"title\"");
    layer->SetAttribute("start", "%.3f", 1.5);
    layer->SetAttribute("start", "%.3f", 2.25);  // replaces the value in place
    // Order so far: [layer, last]. "first" at 0 gives [first, layer, last]. Position 99 is past
    // the end and appends. "note" at 2 then lands between layer and last, which is the written
    // order.
    root->AddChild("last", 1);
    root->AddChild("first", 0);
    root->AddChild("appended", 99);
    IXmlNode* note = root->AddChild("note", 2);
    note->SetText("a < b");
    // Empty text is still text, written as "<empty></empty>" rather than the "<empty/>" of a node
    // with none.
    root->AddChild("empty", -1)->SetText("");
    EXPECT_EQ(root->GetChild(1), layer);
    EXPECT_EQ(layer->GetLine(), 0u);
    EXPECT_EQ(Written(*root),
              "<demo version=\"2\">\n"
              "    <first/>\n"
              "    <layer name=\"intro &amp; &quot;title&quot;\" start=\"2.250\"/>\n"
              "    <note>a &lt; b</note>\n"
              "    <last/>\n"
              "    <appended/>\n"
              "    <empty></empty>\n"
              "</demo>\n");
}

TEST(XmlTree, ManyChildrenKeepTheirOrder)
{
    const XmlNodePtr root = XmlCreateNode();
    constexpr int kCount = 5000;
    for (int i = 0; i < kCount; ++i)
        root->AddChild("k", i % 2 ? -1 : 0)->SetAttribute("i", "%d", i);
    ASSERT_EQ(root->GetChildCount(), kCount);
    // even indices were put first in reverse order, odd ones appended in order
    EXPECT_STREQ(root->GetChild(0)->GetAttribute("i", nullptr), "4998");
    // The 2500 even entries are reversed, so index 0 holds 4998 and index 2499 holds 0. Index 2500
    // then holds 1, and the last index holds 4999.
    EXPECT_STREQ(root->GetChild(kCount / 2 - 1)->GetAttribute("i", nullptr), "0");
    EXPECT_STREQ(root->GetChild(kCount / 2)->GetAttribute("i", nullptr), "1");
    EXPECT_STREQ(root->GetChild(kCount - 1)->GetAttribute("i", nullptr), "4999");
}

TEST(XmlTree, TextOfANodeWithChildrenIsNotWritten)
{
    const XmlNodePtr root = XmlCreateNode();
    root->SetName("a");
    root->SetText("lost");
    root->AddChild("b", -1);
    // A node with children writes only the children, so text set on it is dropped.
    EXPECT_EQ(Written(*root), "<a>\n    <b/>\n</a>\n");
    std::string appended = "prefix\n";
    // Write appends to the string it is given, and a child written alone starts at indent zero.
    root->GetChild(0)->Write(appended);
    EXPECT_EQ(appended, "prefix\n<b/>\n");
}

TEST(XmlTree, SetAttributeReplacesTheFirstOfDuplicates)
{
    const std::string input = "<a x='1' x='2'/>";
    const XmlNodePtr root = XmlParseBuffer(input.data(), input.size());
    ASSERT_NE(root, nullptr);
    // Both duplicates are kept, and GetAttribute returns the first one.
    EXPECT_EQ(root->GetAttributeCount(), 2);
    EXPECT_STREQ(root->GetAttribute("x", nullptr), "1");
    root->SetAttribute("x", "%d", 3);
    EXPECT_EQ(Written(*root), "<a x=\"3\" x=\"2\"/>\n");
}

TEST(XmlTree, SetAttributeKeeps1024Utf16Units)
{
    const std::string music = "\xF0\x9F\x8E\xB5";  // two UTF-16 units
    const struct {
        std::string value, stored;
    } cases[] = {
        {std::string(1500, 'v'), std::string(1024, 'v')},
        {std::string(1024, 'v'), std::string(1024, 'v')},
        {"a" + Repeat(music, 600), "a" + Repeat(music, 511)},
    };
    const XmlNodePtr root = XmlCreateNode();
    for (const auto& c : cases) {
        // For example, 600 emoji are 1200 units plus "a", and 511 emoji plus "a" are 1023 units.
        // One more would reach 1025, so the cut falls before it.
        root->SetAttribute("v", "%s", c.value.c_str());
        EXPECT_EQ(root->GetAttribute("v", nullptr), c.stored);
    }
}

TEST(XmlTree, WriterCutsValuesTo2047BytesOnCharacterBoundaries)
{
    const std::string e = "\xC3\xA9";  // two bytes
    const struct {
        std::string value, written;
    } cases[] = {
        {std::string(3000, 'x'), std::string(2047, 'x')},
        {std::string(2047, 'x'), std::string(2047, 'x')},
        {Repeat(e, 1500), Repeat(e, 1023)},            // 2046: the next é would end at byte 2048
        {"x" + Repeat(e, 1500), "x" + Repeat(e, 1023)},  // exactly 2047
        {std::string(3000, '&'), Repeat("&amp;", 2047)},  // cut first, then escaped
    };
    for (const auto& c : cases) {
        const XmlNodePtr root = XmlCreateNode();
        root->SetName("a");
        root->SetText(c.value);
        // Text is cut to 2047 bytes, never inside a character, and only then escaped.
        EXPECT_EQ(Written(*root), "<a>" + c.written + "</a>\n");
        // attribute values are cut the same way (SetAttribute itself keeps 1024 units)
        std::string escaped;
        // Ampersands are escaped so the parser accepts the value before it is written back.
        for (char ch : c.value)
            escaped += ch == '&' ? std::string("&amp;") : std::string(1, ch);
        const std::string input = "<a v='" + escaped + "'/>";
        const XmlNodePtr parsed = XmlParseBuffer(input.data(), input.size());
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(Written(*parsed), "<a v=\"" + c.written + "\"/>\n");
    }
}

TEST(XmlTree, SaveWritesCrLfAndLoadReadsItBack)
{
    TestSupport::TempDir dir;
    const XmlNodePtr root = XmlCreateNode();
    root->SetName("demo");
    root->AddChild("layer", -1)->SetAttribute("name", "%s", "one");
    root->AddChild("text", -1)->SetText("line");
    const std::string path = (dir / "script.xml").string();
    // Save returns true once the file is written.
    ASSERT_TRUE(root->Save(path));
    // On disk, lines end in CR LF, while Write uses LF.
    EXPECT_EQ(TestSupport::ReadFile(path),
              "<demo>\r\n    <layer name=\"one\"/>\r\n    <text>line</text>\r\n</demo>\r\n");

    const XmlNodePtr loaded = XmlLoadFile(path);
    ASSERT_NE(loaded, nullptr);
    // Loading the saved file gives the same tree back.
    EXPECT_EQ(Written(*loaded), Written(*root));
    // The text child is on the third line of the saved file.
    EXPECT_EQ(loaded->GetChild(1)->GetLine(), 3u);

    // Save fails with false when the folder does not exist.
    EXPECT_FALSE(root->Save((dir / "missing" / "script.xml").string()));
}

TEST(XmlTree, LoadReportsTheLineOfAParseError)
{
    TestSupport::TempDir dir;
    const struct {
        std::string content;
        unsigned line;
    } cases[] = {
        {"<a>\r\n<b/>\r\n<c x></c>\r\n</a>\r\n", 3},
        {"<a>\n<b/>\n<c x></c>\n</a>\n", 3},
        {"<a>\r<b/>\r<c x></c>\r</a>\r", 3},
        {"<a>\n<b>text\nmore\n</c>\n</a>\n", 4},
        {"<a>\n<b v='x\ny'\n\n w></b></a>", 5},
        {"<a>\r\n<b v='&#65;'/>\r\n</a>", 2},
        {"<a>\r\n</b>", 2},
    };
    // Each row gets its own file name, so the expected message names a distinct path.
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = (dir / ("bad" + std::to_string(index++) + ".xml")).string();
        TestSupport::WriteFile(path, c.content);
        CLogRecorder log({}, CLogRecorder::EPrefix::Level);
        EXPECT_EQ(XmlLoadFile(path), nullptr) << c.content;
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"2 Xml: " + path + "(" + std::to_string(c.line) + ") : parse error"})
            << c.content;
    }
}

TEST(XmlTree, LoadFailsSilentlyOnOpenMarkOrDeclaration)
{
    TestSupport::TempDir dir;
    // A byte-order mark cut short and a declaration other than xml both fail without logging
    // anything.
    const std::string cases[] = {"\xEF\xBB<a/>", "<?xsl x?><a/>"};
    int index = 0;
    for (const std::string& content : cases) {
        const std::string path = (dir / ("quiet" + std::to_string(index++) + ".xml")).string();
        TestSupport::WriteFile(path, content);
        CLogRecorder log({}, CLogRecorder::EPrefix::Level);
        EXPECT_EQ(XmlLoadFile(path), nullptr);
        EXPECT_TRUE(log.Messages().empty()) << content;
    }
    CLogRecorder log({}, CLogRecorder::EPrefix::Level);
    // A file that does not exist also fails silently.
    EXPECT_EQ(XmlLoadFile((dir / "absent.xml").string()), nullptr);
    EXPECT_TRUE(log.Messages().empty());
}
