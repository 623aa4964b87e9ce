// capture at scale, run as a user would: chunks of a range give the frames a
// whole run gives (a small demo whose frames depend on every frame before
// them); --jobs
// and GNU parallel runs of --chunk give the frames and the video of one run;
// video join refuses chunks that do not make one range; frames that cannot
// be written fail naming the file; wrong arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// Each frame's red is a walk of the shared random numbers (one draw a frame)
// and its green the frame's smoothed step: a frame depends on every Update
// before it, as particles and the random stream of real demos do.
const char kWalkScript[] = R"(import demo, render, demoMath
class Walk:
    def create(self):
        self.level = 0
    def render(self, time, step):
        self.level = (self.level + demoMath.randInt()) % 256
        render.clear(render.CLEAR_COLOR_BUFFER, (self.level / 255.0, (step * 997.0) % 1.0, 0.5, 1.0))
demo.registerEffect(Walk, "walk")
)";

// A 440 Hz tone of 4 s as the music.
void WriteMusic(const fs::path& file)
{
    // ffmpeg's lavfi sine source makes the tone and encodes it as Vorbis; -y overwrites a file
    // left at that path.
    const CommandResult made = RunCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=4", "-c:a", "libvorbis", file.string()});
    // An ASSERT in a void helper ends only this function, so the caller goes on with no music
    // file.
    ASSERT_EQ(made.exitCode, 0) << made.errors;
}

class CaptureChunks : public testing::Test {
protected:
    // The demo is one walk effect on the timeline, with the music as a second resource only when
    // asked for.
    fs::path WriteWalkDemo(bool withMusic)
    {
        WriteFile(m_temp / "walk.py", kWalkScript);
        std::string resources = "<resource id='0' type='script' file='walk.py'/>";
        if (withMusic) {
            WriteMusic(m_temp / "music.ogg");
            resources += "<resource id='1' type='mp3' file='music.ogg'/>";
        }
        WriteFile(m_temp / "script.xml", "<script><config name='walk'/><resources>" + resources +
                                             "</resources><timeline><effect id='0' type='walk' start='0' "
                                             "length='100'/></timeline></script>");
        return m_temp / "script.xml";
    }

    // Every run uses 10 fps, so a frame is 0.1 s apart and --start 1 begins at frame 10, and a
    // 32x24 frame unless the extra arguments say otherwise.
    CommandResult Run(const fs::path& demo, const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {demo.string(), "--fps", "10", "--size", "32x24"};
        args.insert(args.end(), more.begin(), more.end());
        return Capture(args);
    }

    // Made fresh for each test and removed when the fixture dies, so runs of different tests never
    // share files.
    TempDir m_temp;
};

TEST_F(CaptureChunks, ChunksAndLaterRangesGiveTheFramesOfTheWholeRun)
{
    const fs::path demo = WriteWalkDemo(false);
    const fs::path whole = m_temp / "whole";
    // The whole run of 14 frames is the reference every chunk set below must reproduce.
    const CommandResult run = Run(demo, {"--frames", "14", "--out", whole.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto wholeFiles = FolderFiles(whole);
    ASSERT_EQ(wholeFiles.size(), 14u);
    // Frames 3 and 4 differ, so the equalities below cannot hold merely because every frame looks
    // alike.
    EXPECT_NE(wholeFiles.at(FrameName(3)), wholeFiles.at(FrameName(4)));  // the walk does move

    // Three chunks (5, 5 and 4 frames) into one folder, with and without a drawn pre-roll.
    for (const std::string& preroll : {std::string("2"), std::string("0")}) {
        const fs::path chunks = m_temp / ("chunks" + preroll);
        // The chunks run out of order (2, 0, 1) into one folder, so each must compute its own
        // start rather than follow the previous chunk.
        for (const char* chunk : {"2/3", "0/3", "1/3"}) {
            const CommandResult part = Run(demo, {"--frames", "14", "--chunk", chunk, "--preroll", preroll, "--out",
                                                  chunks.string()});
            ASSERT_EQ(part.exitCode, 0) << chunk << ": " << part.errors;
        }
        // The equality is checked for pre-roll 2 and pre-roll 0 alike, so chunks match the whole
        // run either way.
        EXPECT_TRUE(FolderFiles(chunks) == wholeFiles) << "preroll " << preroll;
    }
    // Chunk 1/3 alone holds frames 5 to 9 under their numbers in the range.
    const fs::path one = m_temp / "one";
    ASSERT_EQ(Run(demo, {"--frames", "14", "--chunk", "1/3", "--out", one.string()}).exitCode, 0);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FolderFiles(one))
        names.push_back(name);
    // 14 frames in 3 chunks split 0 to 4, 5 to 9 and 10 to 13, so chunk 1 alone writes frames 5 to
    // 9 and none of the others.
    EXPECT_EQ(names, (std::vector<std::string>{FrameName(5), FrameName(6), FrameName(7), FrameName(8), FrameName(9)}));
    // A range that starts later replays the frames before it from time 0 on.
    const fs::path later = m_temp / "later";
    // --start 1 at 10 fps begins at frame 10, so its frames 0 to 2 must equal the whole run's
    // frames 10 to 12.
    ASSERT_EQ(Run(demo, {"--start", "1", "--frames", "3", "--out", later.string()}).exitCode, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(later / FrameName(i)), wholeFiles.at(FrameName(10 + i))) << "frame " << i;
}

TEST_F(CaptureChunks, JobsAndParallelChunksGiveTheFramesAndVideoOfOneRun)
{
    const fs::path demo = WriteWalkDemo(true);
    // A start of 0.5 s at 10 fps puts the first frame at the whole demo's frame 5, with 25 frames
    // from there.
    const std::vector<std::string> range = {"--start", "0.5", "--frames", "25"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = range;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const fs::path single = m_temp / "single.mp4";
    // The single run's frames and video are the reference the jobs, parallel and script runs are
    // compared with.
    const CommandResult one = Run(demo, with({"--out", (m_temp / "one").string(), "--video", single.string()}));
    ASSERT_EQ(one.exitCode, 0) << one.errors;
    const CommandResult jobs = Run(demo, with({"--jobs", "2", "--out", (m_temp / "jobs").string(), "--video",
                                               (m_temp / "jobs.mp4").string()}));
    ASSERT_EQ(jobs.exitCode, 0) << jobs.errors;
    EXPECT_TRUE(FolderFiles(m_temp / "jobs") == FolderFiles(m_temp / "one"));
    // A leftover chunks folder would mean the jobs run left its intermediate videos behind.
    EXPECT_FALSE(fs::exists(m_temp / "jobs.mp4.chunks"));  // the chunk videos are gone once joined

    // GNU parallel runs the two chunk commands; video join assembles them.
    ASSERT_FALSE(TestSupport::RunCommand({"sh", "-c", "command -v parallel"}).output.empty())
        << "GNU parallel is missing: install Debian's package 'parallel' (scripts/bootstrap does)";
    std::vector<std::string> command = {"parallel", "--will-cite", "-j", "2", BuiltProgram("showrunner-tool"), "capture",
                                        demo.string(), "--fps", "10", "--size", "32x24"};
    command.insert(command.end(), range.begin(), range.end());
    // parallel replaces {} with 0 and then 1 from the list after :::, so two commands run with
    // --chunk 0/2 and --chunk 1/2, writing chunk0.mp4 and chunk1.mp4.
    command.insert(command.end(), {"--out", (m_temp / "parallel").string(), "--chunk", "{}/2", "--video",
                                   (m_temp / "chunk{}.mp4").string(), ":::", "0", "1"});
    // RunTool is not used here, so env puts the tool's sanitizer options in front of parallel,
    // whose children inherit them.
    command.insert(command.begin(), {"/usr/bin/env", ToolAsanOptions()});
    const CommandResult parallel = RunCommand(command);
    ASSERT_EQ(parallel.exitCode, 0) << parallel.errors;
    EXPECT_TRUE(FolderFiles(m_temp / "parallel") == FolderFiles(m_temp / "one"));
    // The chunks are given in reverse order; join must still order them by their place in the
    // range.
    const CommandResult join = RunTool({"video", "join", (m_temp / "joined.mp4").string(), (m_temp / "chunk1.mp4").string(),
                                        (m_temp / "chunk0.mp4").string(), "--music", (m_temp / "music.ogg").string()});
    ASSERT_EQ(join.exitCode, 0) << join.errors;
    EXPECT_EQ(join.output, "joined: 2 chunks, 25 frames\n");

    // The same through scripts/render-parallel, which joins with the chunks' own music.
    const CommandResult script = RunCommand({"env", ToolAsanOptions(),
                                             "SHOWRUNNER_TOOL=" + BuiltProgram("showrunner-tool"),
                                             (TestSupport::SourceDir() / "scripts" / "render-parallel").string(), "-j",
                                             "2", "3", (m_temp / "script.mp4").string(), demo.string(), "--fps", "10",
                                             "--size", "32x24", "--start", "0.5", "--frames", "25"});
    ASSERT_EQ(script.exitCode, 0) << script.errors;
    EXPECT_FALSE(fs::exists(m_temp / "script.mp4.chunks"));

    const SProbe expected = ProbeVideo(single);
    // The probe's "video,32,24,25" is read as a 32x24 video of 25 frames, and the audio stream
    // must be there too.
    EXPECT_NE(expected.streams.find("video,32,24,25"), std::string::npos) << expected.streams;
    EXPECT_NE(expected.streams.find("audio"), std::string::npos) << expected.streams;
    for (const fs::path& video : {m_temp / "jobs.mp4", m_temp / "joined.mp4", m_temp / "script.mp4"}) {
        const SProbe probe = ProbeVideo(video);
        EXPECT_EQ(probe.streams, expected.streams) << video;
        // Durations may differ by at most 0.05 s, half a frame at 10 fps.
        EXPECT_NEAR(probe.duration, expected.duration, 0.05) << video;
    }
}

TEST_F(CaptureChunks, VideoJoinRefusesChunksThatDoNotMakeOneRange)
{
    const fs::path demo = WriteWalkDemo(false);
    // Each --chunk i/3 of 9 frames covers frames 3i to 3i+2; the lambda uses EXPECT, so a failed
    // capture still returns the path and the join cases then report on it.
    auto chunk = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> args = {demo.string(), "--frames", "9", "--video", (m_temp / name).string()};
        args.insert(args.end(), more.begin(), more.end());
        const CommandResult made = Capture(args);
        EXPECT_EQ(made.exitCode, 0) << name << ": " << made.errors;
        return (m_temp / name).string();
    };
    const std::string a = chunk("a.mp4", {"--size", "32x24", "--chunk", "0/3"});
    const std::string b = chunk("b.mp4", {"--size", "32x24", "--chunk", "1/3"});
    const std::string c = chunk("c.mp4", {"--size", "32x24", "--chunk", "2/3"});
    // wide, fast and plain each differ from c in one thing (size, frame rate, not being a chunk),
    // and half splits the 9 frames in two so its frames overlap b's.
    const std::string wide = chunk("wide.mp4", {"--size", "64x24", "--chunk", "2/3"});
    const std::string fast = chunk("fast.mp4", {"--size", "32x24", "--fps", "20", "--chunk", "2/3"});
    const std::string half = chunk("half.mp4", {"--size", "32x24", "--chunk", "1/2"});
    const std::string plain = chunk("plain.mp4", {"--size", "32x24"});
    // The same chunk of another demo (one more effect in its script).
    fs::create_directories(m_temp / "other");
    WriteFile(m_temp / "other" / "walk.py", kWalkScript);
    std::string script = ReadFile(demo);
    // The copy differs from the demo only in one added effect, so its chunk must be told apart
    // from c by the demo it came from.
    script.insert(script.find("</timeline>"), "<effect id='1' type='walk' start='50' length='1'/>");
    WriteFile(m_temp / "other" / "script.xml", script);
    const CommandResult made = Capture({(m_temp / "other" / "script.xml").string(), "--frames", "9", "--size", "32x24",
                                        "--chunk", "2/3", "--video", (m_temp / "other.mp4").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const std::string other = (m_temp / "other.mp4").string();

    const struct {
        std::vector<std::string> chunks;
        std::string error;
    } cases[] = {
        {{a, c}, "frames 3 to 5 of the range are missing"},
        {{a, b}, "frames 6 to 8 of the range are missing"},
        {{a, b, half}, "overlaps"},
        {{a, b, b, c}, "overlaps"},
        {{a, b, wide}, "differ in size"},
        {{a, b, fast}, "differ in frame rate"},
        {{a, b, other}, "are chunks of different demos"},
        {{a, b, plain}, "is not a chunk video"},
        {{a, b, (m_temp / "none.mp4").string()}, "cannot read the chunk"},
    };
    // Each bad set must end with exit code 1 and its own message; the output path is reused since
    // every one of them should fail.
    for (const auto& test : cases) {
        std::vector<std::string> args = {"video", "join", (m_temp / "out.mp4").string()};
        args.insert(args.end(), test.chunks.begin(), test.chunks.end());
        const CommandResult join = RunTool(args);
        EXPECT_EQ(join.exitCode, 1) << testing::PrintToString(test.chunks);
        EXPECT_NE(join.errors.find(test.error), std::string::npos) << join.errors;
    }
    // c, a and b given out of order still join into one 9-frame 32x24 video.
    const CommandResult good = RunTool({"video", "join", (m_temp / "out.mp4").string(), c, a, b});
    EXPECT_EQ(good.exitCode, 0) << good.errors;
    EXPECT_NE(ProbeVideo(m_temp / "out.mp4").streams.find("video,32,24,9"), std::string::npos);
    // Without ffmpeg on the path the author is told which package to install.
    const CommandResult noFfmpeg = RunCommand({"env", "PATH=" + (m_temp / "empty").string(), ToolAsanOptions(),
                                               BuiltProgram("showrunner-tool"), "video", "join",
                                               (m_temp / "x.mp4").string(), a});
    EXPECT_EQ(noFfmpeg.exitCode, 1);
    EXPECT_NE(noFfmpeg.errors.find("install Debian's package 'ffmpeg'"), std::string::npos) << noFfmpeg.errors;
    // Nor does the chunk script run without GNU parallel.
    const CommandResult noParallel = RunCommand({"env", "PATH=" + (m_temp / "empty").string(), "/bin/sh",
                                                 (TestSupport::SourceDir() / "scripts" / "render-parallel").string(),
                                                 "2", (m_temp / "x.mp4").string(), demo.string(), "--frames", "4"});
    EXPECT_EQ(noParallel.exitCode, 1);
    EXPECT_NE(noParallel.errors.find("install Debian's package 'parallel'"), std::string::npos) << noParallel.errors;
}

// A frame that cannot be written ends the capture naming the file, and only
// complete frames are left under frame names: a disk that fills (a file size
// limit here) and a frame name taken by a folder.
TEST_F(CaptureChunks, FramesThatCannotBeWrittenAreNamedAndNoneIsLeftHalfWritten)
{
    const fs::path demo = WriteWalkDemo(false);
    const fs::path taken = m_temp / "taken";
    // A folder with frame 3's name blocks that file, after frames 0 to 2 have been written.
    fs::create_directories(taken / FrameName(3));
    const CommandResult blocked = Run(demo, {"--frames", "6", "--out", taken.string()});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.errors.find("cannot write '" + (taken / FrameName(3)).string() + "'"), std::string::npos)
        << blocked.errors;
    // A failed capture prints no "frames:" summary on standard output.
    EXPECT_EQ(blocked.output.find("frames:"), std::string::npos);

    // Frames of 160x120 need a few kilobytes; the limit lets none be written whole.
    const fs::path full = m_temp / "full";
    // ulimit -f 1 caps each file at one block, and trap '' XFSZ ignores SIGXFSZ so an oversized
    // write fails with an error the tool can report instead of killing it; --png-level 0 keeps the
    // first frame too big for the cap.
    const std::string command = "trap '' XFSZ; ulimit -f 1; exec env '" + ToolAsanOptions() + "' '" +
                                BuiltProgram("showrunner-tool") + "' capture '" + demo.string() +
                                "' --fps 10 --size 160x120 --frames 4 --png-level 0 --out '" + full.string() + "'";
    const CommandResult limited = RunCommand({"sh", "-c", command});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.errors.find("cannot write '" + full.string() + "/frame_00000"), std::string::npos)
        << limited.errors;
    EXPECT_NE(limited.errors.find("(0 frames were written"), std::string::npos) << limited.errors;
    // The folder must end empty: the first frame could not be written whole, and nothing partial
    // may remain.
    EXPECT_TRUE(fs::is_empty(full)) << "a partial frame was left";
}

TEST_F(CaptureChunks, PngLevelTradesSizeForTimeWithTheSamePixels)
{
    const fs::path demo = WriteWalkDemo(false);
    std::vector<SFrame> frames;
    std::vector<uintmax_t> sizes;
    // Levels 0, 1 and 9 each write one 160x120 frame into their own folder.
    for (const std::string& level : {std::string("0"), std::string("1"), std::string("9")}) {
        const fs::path out = m_temp / ("level" + level);
        const CommandResult run = Run(demo, {"--frames", "1", "--size", "160x120", "--png-level", level, "--out", out.string()});
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        frames.push_back(ReadFrame(out / FrameName(0)));
        sizes.push_back(fs::file_size(out / FrameName(0)));
    }
    EXPECT_EQ(frames[0].argb, frames[1].argb);
    EXPECT_EQ(frames[0].argb, frames[2].argb);
    // Level 0 must be strictly larger than level 1, while level 9 may equal level 1, as a small
    // frame can compress no further.
    EXPECT_GT(sizes[0], sizes[1]);
    EXPECT_GE(sizes[1], sizes[2]);
}

TEST_F(CaptureChunks, WrongChunkJobAndLevelArguments)
{
    const fs::path demo = WriteWalkDemo(false);
    const std::string out = (m_temp / "out").string();
    // Each case must end with exit code 2 and the usage text: a chunk index at or past the count,
    // a zero count, non-numeric parts, a missing slash, zero or non-numeric jobs, jobs with a
    // chunk, times with a chunk, level 10, and a negative pre-roll.
    const std::vector<std::vector<std::string>> usage = {
        {"--frames", "4", "--chunk", "3/2", "--out", out},
        {"--frames", "4", "--chunk", "2/2", "--out", out},
        {"--frames", "4", "--chunk", "0/0", "--out", out},
        {"--frames", "4", "--chunk", "a/2", "--out", out},
        {"--frames", "4", "--chunk", "1/x", "--out", out},
        {"--frames", "4", "--chunk", "-1/2", "--out", out},
        {"--frames", "4", "--chunk", "1", "--out", out},
        {"--frames", "4", "--jobs", "0", "--out", out},
        {"--frames", "4", "--jobs", "two", "--out", out},
        {"--frames", "4", "--jobs", "2", "--chunk", "0/2", "--out", out},
        {"--times", "1,2", "--chunk", "0/2", "--out", out},
        {"--frames", "4", "--png-level", "10", "--out", out},
        {"--frames", "4", "--preroll", "-1", "--out", out},
    };
    for (const auto& args : usage) {
        const CommandResult result = Run(demo, args);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(result.errors.find("usage: showrunner-tool capture"), std::string::npos) << result.errors;
    }
    const std::vector<std::vector<std::string>> joinUsage = {
        {"video"}, {"video", "split"}, {"video", "join", "out.mp4"}, {"video", "join", "o.mp4", "a.mp4", "--start", "1"},
        {"video", "join", "o.mp4", "a.mp4", "--music"},
    };
    for (const auto& args : joinUsage)
        EXPECT_EQ(RunTool(args).exitCode, 2) << testing::PrintToString(args);
}

} // namespace
