// showrunner-tool capture and the end of the music: with music the clock is
// the music, so a time past its end is refused (exit 1, a message naming the
// time, the length and the file) before any frame is written; without music
// any time renders as the clock says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace CaptureSupport;

namespace {

// A colour-clear effect whose red channel follows a linear curve: 10 per
// second from 0 to 100 s (the byte is the value floored, at most 255).
std::string RampDemo(const std::string& resources)
{
    return "<script><config name='ramp' aspectRatio='4:3'/>" + resources +
           "<timeline><effect id='0' type='colorClear' start='0' length='1000'>"
           "<param name='color_r' curve='0'/></effect></timeline><modifiers><curves><curve type='Linear'><keys>"
           "<key time='0' value='0'/><key time='100' value='1000'/></keys></curve></curves></modifiers></script>";
}

class CaptureMusicEnd : public testing::Test {
protected:
    // A loose demo with two seconds of music beside it.
    fs::path DemoWithMusic()
    {
        const fs::path music = m_temp / "short.ogg";
        const CommandResult made = RunCommand({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=frequency=440:duration=2", "-c:a", "libvorbis", music.string()});
        EXPECT_EQ(made.exitCode, 0) << made.errors;
        WriteFile(m_temp / "script.xml", RampDemo("<resources><resource type='mp3' file='short.ogg'/></resources>"));
        return m_temp / "script.xml";
    }

    fs::path DemoWithoutMusic()
    {
        WriteFile(m_temp / "script.xml", RampDemo(""));
        return m_temp / "script.xml";
    }

    int FramesWritten() const
    {
        int count = 0;
        std::error_code code;
        for (const auto& entry : fs::directory_iterator(m_temp / "frames", code))
            count += entry.path().extension() == ".png";
        return count;
    }

    TempDir m_temp;
};

TEST_F(CaptureMusicEnd, TimesBeyondTheMusicAreRefusedBeforeAnyFrame)
{
    const fs::path demo = DemoWithMusic();
    struct SCase {
        std::vector<std::string> times;  // the capture arguments that choose the times
        const char* beyond;              // the first time past the end, as the message gives it
    };
    const SCase cases[] = {
        {{"--times", "0.5,1,2.5,1.5"}, "frame 2 at t = 2.5 s"},
        {{"--times", "30"}, "frame 0 at t = 30 s"},
        {{"--start", "1", "--frames", "5", "--fps", "2"}, "frame 3 at t = 2.5 s"},
    };
    for (const SCase& c : cases) {
        fs::remove_all(m_temp / "frames");
        std::vector<std::string> args = {demo.string(), "--size", "32x24", "--out", (m_temp / "frames").string()};
        args.insert(args.end(), c.times.begin(), c.times.end());
        const CommandResult result = Capture(args);
        EXPECT_EQ(result.exitCode, 1) << c.beyond;
        EXPECT_NE(result.errors.find(std::string(c.beyond) + " is beyond the end of the music ("), std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find("short.ogg"), std::string::npos) << result.errors;
        EXPECT_EQ(FramesWritten(), 0) << c.beyond;
    }
    // Times within the music render as asked: 10 red per second (floored;
    // the halves keep a clock a sample off on the same byte).
    fs::remove_all(m_temp / "frames");
    const CommandResult within =
        Capture({demo.string(), "--times", "0.55,1.55", "--size", "32x24", "--out", (m_temp / "frames").string()});
    ASSERT_EQ(within.exitCode, 0) << within.errors;
    EXPECT_EQ(ReadFrame(m_temp / "frames" / FrameName(0)).At(16, 12).r, 5);
    EXPECT_EQ(ReadFrame(m_temp / "frames" / FrameName(1)).At(16, 12).r, 15);
}

TEST_F(CaptureMusicEnd, WithoutMusicAnyTimeRendersAsTheClockSays)
{
    const fs::path demo = DemoWithoutMusic();
    const CommandResult result =
        Capture({demo.string(), "--times", "2.55,12.05,25.05", "--size", "32x24", "--out", (m_temp / "frames").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    ASSERT_EQ(FramesWritten(), 3);
    EXPECT_EQ(ReadFrame(m_temp / "frames" / FrameName(0)).At(16, 12).r, 25);
    EXPECT_EQ(ReadFrame(m_temp / "frames" / FrameName(1)).At(16, 12).r, 120);
    EXPECT_EQ(ReadFrame(m_temp / "frames" / FrameName(2)).At(16, 12).r, 250);
}

} // namespace
