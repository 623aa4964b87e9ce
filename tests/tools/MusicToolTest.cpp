// showrunner-tool music, run as a user runs it, on a generated tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Audio/AudioFixtures.h"
#include "support/TestSupport.h"

namespace {

using AudioFixtures::Files;
using TestSupport::BuiltProgram;
using TestSupport::RunCommand;

TEST(MusicTool, PrintsFrequencyLengthAndBands)
{
    // An empty error means the audio fixtures, including the tone file, were generated.
    ASSERT_EQ(Files().error, "");
    // --at 1.25 asks for the bands at 1.25 seconds into the tone, whose length prints as 2.
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "music", Files().toneOgg.path.string(),
                                    "--at", "1.25"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    std::istringstream lines(result.output);
    std::string frequency, length, bands, extra;
    std::getline(lines, frequency);
    std::getline(lines, length);
    std::getline(lines, bands);
    // The output must be exactly three lines.
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_EQ(frequency, "frequency: 44100");
    EXPECT_EQ(length, "length: 2");
    ASSERT_EQ(bands.rfind("bands: ", 0), 0u) << bands;
    // The 7 characters of "bands: " are skipped, so only the numbers are read.
    std::istringstream numbers(bands.substr(7));
    std::vector<float> values;
    for (float value; numbers >> value;)
        values.push_back(value);
    ASSERT_EQ(values.size(), 64u) << bands;
    // The 1 kHz tone lies in band 2 (bins 16..23): bin 23 at about 0.24, leaking into 22.
    EXPECT_EQ(std::max_element(values.begin(), values.end()) - values.begin(), 2);
    // Band 2 must hold more than 0.16, so the peak is more than a rounding difference from the
    // other bands.
    EXPECT_GT(values[2], 0.8f * 0.2f);
}

TEST(MusicTool, UnreadableFileGivesTheMessage)
{
    ASSERT_EQ(Files().error, "");
    const std::string missing = (Files().dir / "absent.mp3").string();
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "music", missing});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    // A missing file gives exit 1, nothing on standard output, and a message with error 2 and the
    // quoted path.
    EXPECT_NE(result.errors.find("Error 2 loading audio '" + missing + "'"), std::string::npos) << result.errors;
}

TEST(MusicTool, HelpAndBadArguments)
{
    const std::string tool = BuiltProgram("showrunner-tool");
    const auto help = RunCommand({tool, "music", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: showrunner-tool music FILE [--at SECONDS]"), std::string::npos);
    EXPECT_EQ(RunCommand({tool, "music"}).exitCode, 2);
    // A time that is not a number exits 1, not the usage code 2.
    EXPECT_EQ(RunCommand({tool, "music", "a.ogg", "--at", "soon"}).exitCode, 1);
}

} // namespace
