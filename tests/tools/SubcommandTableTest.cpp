// Every showrunner-tool subcommand's interface as a table: --help (exit 0, the
// usage on standard output), usage errors (exit 2, the usage or one prefixed
// line on standard error) and failures (exit 1 with the line that says what
// went wrong). It pins what users and scripts see, so that restructuring the
// subcommands cannot change it unnoticed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CaptureSupport.h"

namespace {

// A path that does not exist anywhere.
const std::string kMissing = "/nonexistent-showrunner-input/missing";

struct SRow {
    std::string name;               // the CTest name's suffix
    std::vector<std::string> args;  // after showrunner-tool
    int exitCode;
    bool onStdout;                  // where the expected line goes; the other stream's first line is not checked
    std::string linePrefix;         // some line of that stream starts with this
};

std::vector<SRow> Rows()
{
    std::vector<SRow> rows;
    // --help and usage errors of the commands whose usage line is "usage: showrunner-tool NAME ...".
    const std::vector<std::vector<std::string>> commands = {
        {"capture"}, {"cpu"},     {"fx"},     {"gpu"},   {"image"},   {"launch-window"},   {"music"},
        {"new"},     {"pack"},    {"play"},    {"post"},   {"script"}, {"texture"}, {"xml"},             {"scene"},
        {"scene", "compress"}, {"scene", "decompress"}, {"scene", "import"}, {"scene", "info"}, {"scene", "render"},
    };
    for (const auto& command : commands) {
        std::string joined, id;
        for (const std::string& word : command) {
            joined += (joined.empty() ? "" : " ") + word;
            id += (id.empty() ? "" : "_") + word;
        }
        for (char& c : id)
            if (c == '-')
                c = '_';
        const std::string usage = "usage: showrunner-tool " + joined;
        std::vector<std::string> help = command;
        help.push_back("--help");
        rows.push_back({id + "_help", help, 0, true, usage});
        if (joined != "cpu")  // cpu without arguments scans the processors
            rows.push_back({id + "_no_arguments", command, 2, false, usage});
    }
    // Unknown options: most commands answer with their usage; some take the
    // word for a file name and fail on it (exit 1).
    const struct {
        std::vector<std::string> command;
        int exitCode;
        std::string line;
    } unknown[] = {
        {{"capture"}, 2, "usage: showrunner-tool capture"},
        {{"cpu"}, 2, "usage: showrunner-tool cpu"},
        {{"fx"}, 2, "showrunner-tool: fx: unknown option '--bogus-option'"},
        {{"gpu"}, 2, "usage: showrunner-tool gpu"},
        {{"image"}, 2, "usage: showrunner-tool image"},
        {{"launch-window"}, 2, "usage: showrunner-tool launch-window"},
        {{"music"}, 1, "showrunner: error: Error 2 loading audio '--bogus-option'"},
        {{"new"}, 2, "usage: showrunner-tool new"},
        {{"pack"}, 2, "usage: showrunner-tool pack"},
        {{"play"}, 2, "usage: showrunner-tool play"},
        {{"post"}, 2, "usage: showrunner-tool post"},
        {{"script"}, 2, "usage: showrunner-tool script"},
        {{"texture"}, 2, "usage: showrunner-tool texture"},
        {{"xml"}, 1, "showrunner-tool: xml: --bogus-option was not loaded"},
        {{"scene"}, 2, "usage: showrunner-tool scene SUBCOMMAND"},
        {{"scene", "info"}, 2, "usage: showrunner-tool scene info"},
        {{"scene", "render"}, 2, "usage: showrunner-tool scene render"},
    };
    for (const auto& u : unknown) {
        std::string id;
        for (const std::string& word : u.command)
            id += (id.empty() ? "" : "_") + word;
        for (char& c : id)
            if (c == '-')
                c = '_';
        std::vector<std::string> args = u.command;
        args.push_back("--bogus-option");
        rows.push_back({id + "_unknown_option", args, u.exitCode, false, u.line});
    }
    // Commands and subcommands that do not exist, and malformed values.
    rows.push_back({"unknown_command", {"bogus"}, 2, false, "usage: showrunner-tool COMMAND"});
    rows.push_back({"no_command", {}, 2, false, "usage: showrunner-tool COMMAND"});
    rows.push_back({"overview_help", {"--help"}, 0, true, "usage: showrunner-tool COMMAND"});
    rows.push_back({"unknown_scene_subcommand", {"scene", "bogus"}, 2, false, "usage: showrunner-tool scene SUBCOMMAND"});
    rows.push_back({"gpu_malformed_modes", {"gpu", "info", "--modes", "bad"}, 2, false,
                    "showrunner-tool: gpu: malformed mode list 'bad'"});
    // Failures on an input that does not exist: exit 1 and the line naming it.
    const std::string dat = kMissing + ".dat", png = kMissing + ".png", ds2 = kMissing + ".ds2";
    rows.push_back({"capture_missing_input", {"capture", dat, "--frames", "1", "--out", kMissing + "-frames"}, 1, false,
                    "showrunner-tool: capture: cannot read '" + dat + "'"});
    rows.push_back({"fx_missing_input", {"fx", kMissing + ".fx"}, 1, true, kMissing + ".fx: FAILED"});
    rows.push_back({"image_missing_input", {"image", "info", png}, 1, false,
                    "showrunner-tool: image: no reader accepts '" + png + "'"});
    rows.push_back({"music_missing_input", {"music", kMissing + ".ogg"}, 1, false,
                    "showrunner: error: Error 2 loading audio '" + kMissing + ".ogg'"});
    rows.push_back({"pack_missing_input", {"pack", "list", dat}, 1, false,
                    "showrunner-tool: pack: cannot open '" + dat + "': no such file"});
    rows.push_back({"play_missing_input", {"play", dat}, 1, false, "showrunner-tool: play: cannot read '" + dat + "'"});
    rows.push_back({"post_missing_input", {"post", "copy", png, kMissing + "-out.png"}, 1, false,
                    "showrunner-tool: post: cannot read the image '" + png + "'"});
    rows.push_back({"script_missing_input", {"script", "check", kMissing + ".xml"}, 1, true,
                    kMissing + ".xml: cannot read the file"});
    rows.push_back({"texture_missing_input", {"texture", "convert", png, kMissing + "-out.png"}, 1, false,
                    "showrunner-tool: texture: " + png + " was not loaded"});
    rows.push_back({"xml_missing_input", {"xml", kMissing + ".xml"}, 1, false,
                    "showrunner-tool: xml: " + kMissing + ".xml was not loaded"});
    rows.push_back({"scene_compress_missing_input", {"scene", "compress", ds2, kMissing + "-out.ds2"}, 1, false,
                    "showrunner-tool: scene compress: cannot read '" + ds2 + "'"});
    rows.push_back({"scene_decompress_missing_input", {"scene", "decompress", ds2, kMissing + "-out.ds2"}, 1, false,
                    "showrunner-tool: scene decompress: cannot read '" + ds2 + "'"});
    rows.push_back({"scene_import_missing_input", {"scene", "import", kMissing + ".obj", kMissing + "-out.ds2"}, 1,
                    false, "showrunner-tool: scene import: cannot open " + kMissing + ".obj"});
    rows.push_back({"scene_info_missing_input", {"scene", "info", ds2}, 1, false,
                    "showrunner-tool: scene info: cannot open " + ds2});
    return rows;
}

bool HasLineStartingWith(const std::string& text, const std::string& prefix)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class SubcommandTable : public testing::TestWithParam<SRow> {};

TEST_P(SubcommandTable, ExitCodeAndMessage)
{
    const SRow& row = GetParam();
    const TestSupport::CommandResult result = CaptureSupport::RunTool(row.args);
    EXPECT_EQ(result.exitCode, row.exitCode) << result.output << result.errors;
    const std::string& stream = row.onStdout ? result.output : result.errors;
    EXPECT_TRUE(HasLineStartingWith(stream, row.linePrefix))
        << "no line starting with '" << row.linePrefix << "' on " << (row.onStdout ? "stdout" : "stderr") << ":\n"
        << stream;
    if (row.exitCode == 0) {
        EXPECT_EQ(result.errors, "") << "help prints nothing on standard error";
    }
}

INSTANTIATE_TEST_SUITE_P(Tool, SubcommandTable, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<SRow>& info) { return info.param.name; });

} // namespace
