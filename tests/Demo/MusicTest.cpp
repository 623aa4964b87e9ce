// CMusic on generated files through SDL's dummy audio driver: the clock with
// and without a stream, file names, seeking, speed, the spectrum cache, the
// music slot and the logged messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Demo/Music.h"
#include "Platform/Audio/AudioFixtures.h"
#include "support/CurrentDirectory.h"
#include "support/LogRecorder.h"

namespace {

namespace fs = std::filesystem;
using AudioFixtures::Files;

using TestSupport::CCurrentDirectory;

// Each test gets its own log recorder, alive for the whole test. SetUp selects SDL's dummy audio
// driver and requires the generated audio files to be present.
class Music : public testing::Test {
protected:
    void SetUp() override
    {
        // The final 0 keeps any SDL_AUDIODRIVER already set in the environment; otherwise the
        // dummy driver lets the streams play with no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Files() reports a failure to generate the fixture files through its error text. Stopping
        // here keeps later tests from failing on a missing file instead.
        ASSERT_EQ(Files().error, "");
    }
    // What the log said during the test, every level.
    const std::vector<std::string>& Logged() const { return m_log.Messages(); }

    template <class Predicate>
    static bool WaitFor(Predicate predicate)
    {
        // Polls up to 400 times, 5 ms apart, so for about two seconds at most. The last call
        // decides the result, so a predicate that turns true during the final wait still passes.
        for (int i = 0; i < 400 && !predicate(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return predicate();
    }

private:
    // Collects messages of every level from fixture construction to the end of the test; Logged()
    // reads them.
    TestSupport::CLogRecorder m_log;
};

TEST_F(Music, StartsPausedWithoutAStream)
{
    CMusic music;
    // A new CMusic takes the slot when no other one holds it; TheFirstStateHoldsTheSlot covers the
    // taken case.
    EXPECT_EQ(CMusic::Slot(), &music);
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(music.GetTime(), 0.0f);
    EXPECT_TRUE(music.IsPaused());
    EXPECT_EQ(music.GetSpeed(), 1.0f);
    EXPECT_EQ(music.GetMusicFile(), "");
    EXPECT_EQ(music.GetStream(), 0u);
    // With no stream the length is 0, and IsFinished needs a time strictly past it: -1 and 0 are
    // not finished.
    EXPECT_FALSE(music.IsFinished(-1.0f));
    EXPECT_FALSE(music.IsFinished(0.0f));
    EXPECT_TRUE(music.IsFinished(0.01f));  // no music: finished once the clock passes 0
    EXPECT_EQ(music.GetSpectrumFunction(), &MusicSpectrum);
}

TEST_F(Music, OpensPausedAtZeroAndPlaysOnlyWhenUnpaused)
{
    CMusic music;
    music.SetMusicFile(Files().toneOgg.path.string());
    // If the open failed, the first logged message is printed to show why.
    ASSERT_NE(music.GetStream(), 0u) << (Logged().empty() ? "" : Logged()[0]);
    EXPECT_EQ(music.GetBaseFrequency(), 44100u);
    // The tone lasts 2 s at 44100 Hz, which is the end IsFinished compares with below.
    EXPECT_FLOAT_EQ(music.GetLength(), 2.0f);
    EXPECT_TRUE(music.IsPaused());
    // Opening leaves the stream paused, so 60 ms later the clock still reads exactly 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(music.GetTime(), 0.0f);

    music.SetPaused(false);
    // The dummy driver plays in real time, so the clock should move within WaitFor's two seconds.
    EXPECT_TRUE(WaitFor([&] { return music.GetTime() > 0.0f; }));
    music.SetPaused(true);
    const float paused = music.GetTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(music.GetTime(), paused);
    // The stored clock does not move while paused, nor is it the clock with a stream.
    music.AdvanceStoredTime(5.0f);
    EXPECT_EQ(music.GetTime(), paused);
    // With a stream the end is its 2 s length: 1.9 is before it, and 2.1 is past it.
    EXPECT_FALSE(music.IsFinished(1.9f));
    EXPECT_TRUE(music.IsFinished(2.1f));
}

TEST_F(Music, SeekClampsNegativeTimesAndLandsExactly)
{
    CMusic music;
    music.SetMusicFile(Files().chirpMp3.path.string());
    ASSERT_NE(music.GetStream(), 0u);
    // Seek lands exactly on the requested time, with no rounding visible through GetTime.
    music.Seek(1.5f);
    EXPECT_EQ(music.GetTime(), 1.5f);
    // A negative time is clamped to 0 rather than refused, and seeking does not unpause.
    music.Seek(-3.0f);
    EXPECT_EQ(music.GetTime(), 0.0f);
    EXPECT_TRUE(music.IsPaused());
    // Past the end, or not a number: the stream refuses the position and stays.
    music.Seek(1.25f);
    music.Seek(30.0f);
    EXPECT_EQ(music.GetTime(), 1.25f);
    music.Seek(std::nanf(""));
    EXPECT_EQ(music.GetTime(), 1.25f);
}

TEST_F(Music, SameNameInOtherCaseKeepsTheStream)
{
    CMusic music;
    const std::string path = Files().toneOgg.path.string();
    music.SetMusicFile(path);
    const Audio::HSTREAM stream = music.GetStream();
    ASSERT_NE(stream, 0u);
    music.Seek(1.0f);
    std::string shouted = path;
    // Only the letter case changes. SetMusicFile treats the name as the one already open, so the
    // stream, the 1.0 s position and the stored original spelling all stay.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](char c) { return std::toupper(c); });
    music.SetMusicFile(shouted);
    EXPECT_EQ(music.GetStream(), stream);
    EXPECT_EQ(music.GetTime(), 1.0f);
    EXPECT_EQ(music.GetMusicFile(), path);
    music.SetPaused(false);
    // ForgetMusic drops the stream and the name and pauses, even though the music was just
    // unpaused.
    music.ForgetMusic();
    EXPECT_EQ(music.GetStream(), 0u);
    EXPECT_EQ(music.GetMusicFile(), "");
    EXPECT_EQ(music.GetTime(), 0.0f);  // the stored clock, reset
    EXPECT_TRUE(music.IsPaused());
}

TEST_F(Music, RelativeNamesOpenAgainstTheCurrentDirectory)
{
    TestSupport::TempDir dir;
    fs::create_directory(dir / "sound");
    fs::copy_file(Files().toneOgg.path, dir / "sound" / "tune.ogg");
    // Makes the temporary folder the current directory, so the relative names below resolve inside
    // it.
    CCurrentDirectory here(dir.Path());
    // Backslash, slash and another letter case all find the copied file. GetMusicFile returns the
    // name exactly as given.
    for (const char* name : {"sound\\tune.ogg", "sound/tune.ogg", "SOUND\\Tune.OGG"}) {
        CMusic music;
        music.SetMusicFile(name);
        EXPECT_NE(music.GetStream(), 0u) << name;
        EXPECT_EQ(music.GetMusicFile(), name);
    }
    // The streamed Logged()[0] is only evaluated when the expectation fails, which is when the log
    // is not empty.
    EXPECT_TRUE(Logged().empty()) << Logged()[0];
}

TEST_F(Music, SpeedSetsTheStreamFrequency)
{
    CMusic music;
    music.SetSpeed(2.0f);  // without a stream only the factor is kept
    EXPECT_EQ(music.GetSpeed(), 2.0f);
    music.SetMusicFile(Files().toneOgg.path.string());
    const struct {
        float speed;
        uint32_t frequency;
    } cases[] = {{0.5f, 22050}, {1.0f, 44100}, {1.5f, 66150}, {0.0f, 44100}};
    for (const auto& c : cases) {
        music.SetSpeed(c.speed);
        EXPECT_EQ(music.GetSpeed(), c.speed);
        uint32_t frequency = 0;
        // Reads the frequency back from the audio layer rather than from CMusic's own state.
        ASSERT_TRUE(Audio::ChannelGetFrequency(music.GetStream(), &frequency));
        EXPECT_EQ(frequency, c.frequency) << c.speed;
    }
}

TEST_F(Music, MissingFileIsLoggedAndTheStoredClockRuns)
{
    CMusic music;
    music.SetMusicFile("no-such-music.ogg");
    EXPECT_EQ(music.GetStream(), 0u);
    ASSERT_EQ(Logged().size(), 1u);
    // The name is logged as given, and it is kept as the music file even though no stream opened.
    EXPECT_EQ(Logged()[0], "Error 2 loading audio 'no-such-music.ogg'");
    EXPECT_EQ(music.GetMusicFile(), "no-such-music.ogg");

    music.AdvanceStoredTime(0.5f);  // paused: stands
    EXPECT_EQ(music.GetTime(), 0.0f);
    music.SetPaused(false);
    music.AdvanceStoredTime(0.5f);
    music.SetSpeed(2.0f);
    music.AdvanceStoredTime(0.25f);
    // The stored clock advances by step times speed: 0.5 at speed 1, plus 0.25 at speed 2 (which
    // counts as 0.5), gives 1.0.
    EXPECT_FLOAT_EQ(music.GetTime(), 1.0f);
    // Without a stream the length is 0, so any positive time is finished.
    EXPECT_TRUE(music.IsFinished(music.GetTime()));
    music.Seek(-1.0f);
    EXPECT_EQ(music.GetTime(), 0.0f);

    // A file that is not music gives the format error.
    const fs::path text = Files().dir / "readme.mp3";
    // The file exists but holds no audio, so the logged code differs from the missing-file code 2.
    TestSupport::WriteFile(text, std::string(3000, 'x'));
    music.SetMusicFile(text.string());
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[1], "Error 41 loading audio '" + text.string() + "'");
}

TEST_F(Music, UnreadableCurrentDirectoryIsLogged)
{
    CMusic music;
    TestSupport::TempDir dir;
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    {
        CCurrentDirectory here(gone);
        // The current directory is removed while in use. Resolving the relative name then fails to
        // read it, and both that failure and the load error are logged.
        fs::remove(gone);
        music.SetMusicFile("tune.ogg");
    }
    ASSERT_EQ(Logged().size(), 2u);
    EXPECT_EQ(Logged()[0], "GetDir() failed 0x2");
    EXPECT_EQ(Logged()[1], "Error 2 loading audio 'tune.ogg'");
}

TEST_F(Music, SpectrumIsReadOncePerFrameAndSmoothed)
{
    CMusic music;
    music.SetMusicFile(Files().toneOgg.path.string());
    music.Seek(1.0f);
    // MarkSpectrumStale starts a new frame, so the next ReadSpectrum reads the stream. The
    // returned reference stays valid and shows the values of later reads.
    music.MarkSpectrumStale();
    const CSpectrum& spectrum = music.ReadSpectrum();
    float level = 0.0f;
    for (size_t i = 16; i < 24; ++i)
        level += spectrum.Raw()[i];
    // The tone peaks in raw bin 23, inside band 2's bins 16 to 23, so band 2 is the loudest band.
    EXPECT_EQ(std::max_element(spectrum.Raw(), spectrum.Raw() + kSpectrumRawBins) - spectrum.Raw(), 23);
    // The first read gives 0.8 times the bins' sum, which is smoothing from 0 with the factor
    // checked at the end of this test.
    EXPECT_FLOAT_EQ(spectrum.Bands()[2], level * 0.8f);
    EXPECT_EQ(std::max_element(spectrum.Bands(), spectrum.Bands() + kSpectrumBands) - spectrum.Bands(), 2);
    // MusicSpectrum reads the bands of the music held in the slot.
    EXPECT_EQ(MusicSpectrum(2), spectrum.Bands()[2]);

    // Same frame: the same values, though the music moved.
    music.Seek(0.0f);
    // With no MarkSpectrumStale, the cached band stays as it was, though the seek moved the music.
    EXPECT_EQ(MusicSpectrum(2), level * 0.8f);
    // Next frame: a new read, smoothed towards it.
    music.MarkSpectrumStale();
    music.Seek(1.5f);
    const float before = spectrum.Bands()[2];
    music.ReadSpectrum();
    float next = 0.0f;
    for (size_t i = 16; i < 24; ++i)
        next += spectrum.Raw()[i];
    // The new band is before + (next − before) × 0.8; for example, before 1.0 and next 2.0 give
    // 1.8.
    EXPECT_FLOAT_EQ(spectrum.Bands()[2], before + (next - before) * 0.8f);
    // Index 100, beyond the bands, reads the same value as band 63.
    EXPECT_EQ(MusicSpectrum(100), music.SpectrumBand(63));
}

TEST_F(Music, TheFirstStateHoldsTheSlot)
{
    EXPECT_EQ(CMusic::Slot(), nullptr);
    // With no music in the slot, every MusicSpectrum call gives 0.
    EXPECT_EQ(MusicSpectrum(0), 0.0f);
    auto first = std::make_unique<CMusic>();
    {
        CMusic second;  // the output is taken: reported, and the first keeps playing
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_EQ(Logged()[0], "Error 14 initializing BASS");
        EXPECT_EQ(CMusic::Slot(), first.get());
    }
    first->SetMusicFile(Files().toneOgg.path.string());
    EXPECT_NE(first->GetStream(), 0u);
    // Destroying the holder empties the slot again.
    first.reset();
    EXPECT_EQ(CMusic::Slot(), nullptr);
}

} // namespace
