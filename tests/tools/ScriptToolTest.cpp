// showrunner-tool script check and save, run as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::BuiltProgram;
using TestSupport::CommandResult;
using TestSupport::ReadFile;
using TestSupport::RunCommand;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Puts "script" in front of the arguments, so each test lists only the subcommand and its
// operands.
CommandResult Script(const std::vector<std::string>& args)
{
    return TestSupport::RunTool({"script"}, args);
}

TEST(ScriptTool, CheckReportsErrorsAndWarningsWithTheFileName)
{
    TempDir temp;
    // There.png holds the single byte "x", which is not an image; this is the source of the "Error
    // loading texture from memory" line.
    WriteFile(temp / "there.png", "x");
    const std::string file = (temp / "script.xml").string();
    // Each defect gives one line below: curve 2 when only one curve is defined, id 3 used twice,
    // id 4000000000 above the limit of 1048575, an unknown effect class, a missing image and an
    // unknown resource type.
    WriteFile(file, R"(<script><config/>
        <resources><resource type="image" file="there.png"/><resource type="image" file="gone.png"/>
            <resource type="sound" file="there.png"/></resources>
        <timeline>
            <effect id="3" type="colorClear"><param name="color_r" curve="2"/></effect>
            <effect id="3" type="colorClear"/>
            <effect id="4000000000" type="colorClear"/>
            <effect id="1" type="Wobble"/>
        </timeline>
        <modifiers><curves><curve/></curves></modifiers></script>)");
    const CommandResult result = Script({"check", file});
    // Exit code 1 follows from the errors; warnings are printed after them, and the summary line
    // comes last.
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    // Image resources load as they are listed: "x" is no image, gone.png is missing.
    const std::string expected = file + ": Error loading texture from memory\n" +
                                 file + ": Error loading texture '" + (temp.Path() / "gone.png").string() + "'\n" +
                                 file + ": Invalid curve id 2.\n" +
                                 file + ": Multiple effects with id 3\n" +
                                 file + ": Effect id 4000000000 out of range (0 to 1048575)\n" +
                                 file + ": warning: effect 1: unknown effect class 'Wobble'\n" +
                                 file + ": warning: resource 1: missing file '" + (temp.Path() / "gone.png").string() + "'\n" +
                                 file + ": warning: resource 2: unknown resource type 'sound'\n" +
                                 "effects: 2, resources: 3, curves: 1\n";
    EXPECT_EQ(result.output, expected);
}

TEST(ScriptTool, CheckPassesACleanScriptAndFailsOneThatDoesNotParse)
{
    TempDir temp;
    const std::string good = (temp / "good.xml").string();
    WriteFile(good, "<script><config/><timeline><effect id='0' type='colorClear'/></timeline></script>");
    const CommandResult clean = Script({"check", good});
    EXPECT_EQ(clean.exitCode, 0) << clean.errors;
    EXPECT_EQ(clean.output, "effects: 1, resources: 0, curves: 0\n");

    const std::string bad = (temp / "bad.xml").string();
    // The CRLF line endings and the unclosed config element must still produce a parse error
    // prefixed with the file name.
    WriteFile(bad, "<script>\r\n<config>\r\n</script>");
    const CommandResult broken = Script({"check", bad});
    EXPECT_EQ(broken.exitCode, 1);
    // rfind with position 0 tests that the output starts with the file name, "Xml:", and the path
    // followed by the opening parenthesis of its location.
    EXPECT_EQ(broken.output.rfind(bad + ": Xml: " + bad + "(", 0), 0u) << broken.output;
    EXPECT_NE(broken.output.find(") : parse error\n"), std::string::npos) << broken.output;
}

TEST(ScriptTool, SaveWritesWhatTheLoaderRead)
{
    TempDir temp;
    const std::string in = (temp / "in.xml").string(), out = (temp / "out.xml").string();
    WriteFile(in, R"(<script><config name="Demo" aspectRatio="16:9"/><resources><resource id="5" type="image" file="a.png"/></resources>
        <timeline><effect id="1" type="colorClear" start="2" length="3"/></timeline></script>)");
    // Saving writes the loaded state, not the input text: the default baseResolution is added,
    // resource id 5 is written as 0, and colorClear gains its color_r parameter with value 0.
    ASSERT_EQ(Script({"save", in, out}).exitCode, 0);
    const std::string saved = ReadFile(out);
    EXPECT_NE(saved.find(R"(<config name="Demo" aspectRatio="16:9" baseResolution="1024x768"/>)"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<resource id="0" name="" type="image" file="a.png"/>)"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(<param name="color_r" value="0"/>)"), std::string::npos) << saved;

    // A missing input or an output directory that does not exist gives exit code 1; a missing
    // argument or an unknown subcommand gives the usage exit code 2.
    EXPECT_EQ(Script({"save", (temp / "none.xml").string(), out}).exitCode, 1);
    EXPECT_EQ(Script({"save", in, (temp / "no" / "dir.xml").string()}).exitCode, 1);
    EXPECT_EQ(Script({"check"}).exitCode, 2);
    EXPECT_EQ(Script({"frobnicate", in}).exitCode, 2);
}

} // namespace
