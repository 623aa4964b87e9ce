// capture's chunked runs as an author uses them: supersampling with --chunk,
// --jobs and --video gives the frames and the size of a plain run; every
// option reaches the chunk processes; --jobs shows one progress line; SIGTERM
// and SIGINT stop a capture between frames, leaving only whole files and
// naming the chunks left incomplete.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

class CaptureJobs : public testing::Test {
protected:
    // A red square turning over blue: hard edges that supersampling smooths,
    // in a different place in every frame.
    fs::path WriteSquareDemo()
    {
        WriteFile(m_temp / "red.fx", "shared float4x4 WorldViewProjection;\n"
                                     "float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), "
                                     "WorldViewProjection); }\nfloat4 PS() : COLOR0 { return float4(1, 0, 0, 1); }\n"
                                     "technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); "
                                     "PixelShader = compile ps_2_0 PS(); } }\n");
        WriteFile(m_temp / "square.py", "import demo, render\nRED = r'" + (m_temp / "red.fx").string() + R"('
class Square:
    def create(self):
        self.red = render.Material(RED)
    def render(self, time, step):
        render.clear(render.CLEAR_COLOR_BUFFER, (0.0, 0.0, 1.0, 1.0))
        render.drawQuad(0.0, 0.0, 0.4, 0.4, self.red, 30.0 + time * 90.0)
demo.registerEffect(Square, "square")
)");
        WriteFile(m_temp / "script.xml", "<script><config name='square' aspectRatio='4:3'/><resources>"
                                         "<resource id='0' type='script' file='square.py'/></resources><timeline>"
                                         "<effect id='0' type='square' start='0' length='100000'/></timeline></script>");
        return m_temp / "script.xml";
    }

    TempDir m_temp;
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixels of the frame that are neither the square's red nor the ground's blue.
int EdgePixels(const SFrame& frame)
{
    int mixed = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x)
            mixed += !(frame.At(x, y) == SRgb{255, 0, 0}) && !(frame.At(x, y) == SRgb{0, 0, 255});
    return mixed;
}

TEST_F(CaptureJobs, SupersamplingGoesWithChunksJobsAndVideo)
{
    const fs::path demo = WriteSquareDemo();
    const std::vector<std::string> range = {demo.string(), "--fps", "10", "--frames", "4", "--size", "64x48",
                                            "--supersample", "2"};
    const CommandResult plain = Capture(Joined(range, {"--out", (m_temp / "plain").string()}));
    ASSERT_EQ(plain.exitCode, 0) << plain.errors;
    const auto expected = FolderFiles(m_temp / "plain");
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_GT(EdgePixels(ReadFrame(m_temp / "plain" / FrameName(0))), 20) << "edges are not smoothed";
    EXPECT_NE(expected.at(FrameName(0)), expected.at(FrameName(3))) << "the square does not turn";

    const struct {
        const char* what;
        std::vector<std::vector<std::string>> runs;   // each run's own arguments; NAME.mp4 is made in the test's folder
        std::vector<std::pair<std::string, int>> videos;  // videos made and their frame counts
    } rows[] = {
        {"--chunk with --video", {{"--chunk", "0/2", "--video", "c0.mp4"}, {"--chunk", "1/2", "--video", "c1.mp4"}},
         {{"c0.mp4", 2}, {"c1.mp4", 2}}},
        {"--jobs 2", {{"--jobs", "2"}}, {}},
        {"--video", {{"--video", "one.mp4"}}, {{"one.mp4", 4}}},
        {"--jobs 2 --video", {{"--jobs", "2", "--video", "jobs.mp4"}}, {{"jobs.mp4", 4}}},
    };
    for (const auto& row : rows) {
        const fs::path out = m_temp / (std::string("out ") + row.what);
        for (std::vector<std::string> args : row.runs) {
            for (std::string& arg : args)
                arg = arg.ends_with(".mp4") ? (m_temp / arg).string() : arg;
            const CommandResult run = Capture(Joined(Joined(range, args), {"--out", out.string()}));
            ASSERT_EQ(run.exitCode, 0) << row.what << ": " << run.errors;
        }
        EXPECT_TRUE(FolderFiles(out) == expected) << row.what << ": frames differ from the plain run's";
        for (const auto& [video, frames] : row.videos)
            EXPECT_EQ(ProbeVideo(m_temp / video).streams, "video,64,48," + std::to_string(frames) + "\n")
                << row.what << ": " << video;
    }
}

// Every option changes the frames (or, for --no-sandbox, what is said), so a
// chunk process that missed one would not give the single run's files.
TEST_F(CaptureJobs, EveryOptionReachesTheChunksAndOneProgressLineShows)
{
    const fs::path demo = WriteSquareDemo();
    const std::vector<std::string> options = {demo.string(), "--fps", "8", "--start", "0.3", "--frames", "6", "--size",
                                              "64x48", "--supersample", "2", "--aspect", "16:9", "--png-level", "0",
                                              "--preroll", "0.5", "--no-sandbox"};
    const CommandResult single = Capture(Joined(options, {"--out", (m_temp / "single").string()}));
    ASSERT_EQ(single.exitCode, 0) << single.errors;
    const CommandResult jobs = Capture(Joined(options, {"--jobs", "2", "--out", (m_temp / "jobs").string()}));
    ASSERT_EQ(jobs.exitCode, 0) << jobs.errors;
    EXPECT_EQ(FolderFiles(m_temp / "single").size(), 6u);
    EXPECT_TRUE(FolderFiles(m_temp / "jobs") == FolderFiles(m_temp / "single"));
    // The 4:3 picture on a 16:9 screen: bars left and right.
    const SFrame frame = ReadFrame(m_temp / "jobs" / FrameName(0));
    EXPECT_EQ(frame.At(2, 24), (SRgb{0, 0, 0}));
    EXPECT_EQ(frame.At(32, 24), (SRgb{255, 0, 0}));

    const std::regex offNotice(R"(\[chunk [01]/2\] showrunner-tool: capture: sandbox off \(--no-sandbox\))");
    EXPECT_EQ(std::distance(std::sregex_iterator(jobs.errors.begin(), jobs.errors.end(), offNotice),
                            std::sregex_iterator()),
              2)
        << jobs.errors;
    EXPECT_EQ(jobs.errors.find("capture chunk "), std::string::npos) << "a chunk's own progress line:\n" << jobs.errors;
    EXPECT_NE(jobs.errors.find("capture: 6 of 6 frames; chunks: 2 of 2 done\n"), std::string::npos) << jobs.errors;
}

// A capture stopped by a signal exits with 128 + the signal, says so, and
// leaves only whole frame files; --jobs passes the signal on and names the
// chunks left incomplete with the commands that finish them.
TEST_F(CaptureJobs, SigtermAndSigintStopBetweenFramesLeavingWholeFiles)
{
    WriteFile(m_temp / "script.xml", "<script><config name='clear'/><timeline><effect id='0' type='colorClear' "
                                     "length='100000'><param name='color_r' value='200'/></effect></timeline></script>");
    const struct {
        const char* signal;
        std::vector<std::string> more;
        int exitCode;
        std::vector<std::string> said;
    } rows[] = {
        {"TERM", {}, 143, {"stopped by SIGTERM"}},
        {"INT", {}, 130, {"stopped by SIGINT"}},
        {"INT", {"--jobs", "2"}, 130,
         {"chunk 0/2 is incomplete (stopped by SIGINT); to finish it, run: ", "chunk 1/2 is incomplete",
          "--chunk 1/2"}},
    };
    for (const auto& row : rows) {
        const fs::path out = m_temp / (std::string("out") + row.signal + std::to_string(row.more.size()));
        std::string command = "exec env '" + ToolAsanOptions() + "' '" + BuiltProgram("showrunner-tool") +
                              "' capture '" + (m_temp / "script.xml").string() + "' --size 32x24 --fps 10 --frames "
                              "100000 --out '" + out.string() + "'";
        for (const std::string& arg : row.more)
            command += " " + arg;
        // The signal goes to the one process started (not to the chunks) once a progress line shows.
        const std::string script = "(" + command + ") 2>'" + (m_temp / "errors").string() + "' & pid=$!; n=0; "
                                   "while kill -0 $pid 2>/dev/null && ! grep -q ' of 100000' '" +
                                   (m_temp / "errors").string() + "' && [ $n -lt 1200 ]; do sleep 0.25; n=$((n+1)); "
                                   "done; kill -" + row.signal + " $pid; wait $pid; echo $?";
        const CommandResult run = RunCommand({"sh", "-c", script});
        const std::string errors = ReadFile(m_temp / "errors");
        EXPECT_EQ(run.output, std::to_string(row.exitCode) + "\n") << row.signal << ": " << errors;
        for (const std::string& said : row.said)
            EXPECT_NE(errors.find(said), std::string::npos) << "'" << said << "' not in:\n" << errors;
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(std::regex_match(name, std::regex(R"(frame_\d{6}\.png)"))) << name;
            EXPECT_EQ(ReadFrame(entry.path()).At(16, 12), (SRgb{200, 0, 0})) << name;
        }
    }
}

} // namespace
