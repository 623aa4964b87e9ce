// showrunner-tool xml: writes the parsed tree back, reports parse errors.
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

// Every test runs the xml subcommand through this, with its own arguments after it.
TestSupport::CommandResult RunXml(const std::vector<std::string>& args)
{
    return TestSupport::RunTool({"xml"}, args);
}

} // namespace

TEST(XmlTool, WritesTheTreeBack)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "script.xml").string();
    // The input has a declaration, CR LF line ends and an escaped ampersand in an attribute.
    TestSupport::WriteFile(path, "<?xml version='1.0'?>\r\n<demo a='1 &amp; 2'>\r\n  <layer/>\r\n  <t> x </t>\r\n</demo>\r\n");
    const TestSupport::CommandResult result = RunXml({path});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // The output drops the declaration, uses LF, four-space indents and double quotes, and keeps
    // &amp; escaped.
    EXPECT_EQ(result.output, "<demo a=\"1 &amp; 2\">\n    <layer/>\n    <t> x </t>\n</demo>\n");
}

TEST(XmlTool, ParseErrorPrintsTheLogLineAndFails)
{
    TestSupport::TempDir dir;
    const std::string path = (dir / "bad.xml").string();
    TestSupport::WriteFile(path, "<demo>\r\n  <layer/>\r\n  <t>&#65;</t>\r\n</demo>\r\n");
    const TestSupport::CommandResult result = RunXml({path});
    EXPECT_EQ(result.exitCode, 1);
    // A failed parse prints nothing to standard output.
    EXPECT_EQ(result.output, "");
    EXPECT_NE(result.errors.find("Xml: " + path + "(3) : parse error"), std::string::npos) << result.errors;
}

TEST(XmlTool, HelpMissingFileAndBadArguments)
{
    const TestSupport::CommandResult help = RunXml({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: showrunner-tool xml FILE"), std::string::npos);
    TestSupport::TempDir dir;
    EXPECT_EQ(RunXml({(dir / "absent.xml").string()}).exitCode, 1);
    // A missing file fails with 1, but no file argument at all gives 2.
    EXPECT_EQ(RunXml({}).exitCode, 2);
}
