// The audio layer through its device (SDL's dummy driver in tests): opening
// streams, errors, byte/second conversions, seeks, the position while
// playing and paused, looping, the playback frequency and the FFT.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <thread>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/AudioFixtures.h"
#include "Platform/Audio/Decoder.h"

namespace {

using namespace Audio;
using AudioFixtures::Files;

// Every stream here opens with STREAM_LOOP, which the position test relies on to wrap past the
// end.
constexpr uint32_t kMusicFlags = STREAM_UNICODE | STREAM_PRESCAN | STREAM_LOOP;

class AudioDevice : public testing::Test {
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a driver that is already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless, also when run by hand
        // A non-empty error is ffmpeg's text explaining why the fixture files could not be
        // generated.
        ASSERT_EQ(Files().error, "");
        ASSERT_TRUE(Init(-1, 44100)) << ErrorGetCode();
    }
    void TearDown() override { Free(); }

    // Waits (bounded) until the predicate holds; the device runs in real time.
    template <class Predicate>
    static bool WaitFor(Predicate predicate)
    {
        // 400 tries 5 ms apart give about two seconds before one final check.
        for (int i = 0; i < 400; ++i) {
            if (predicate())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return predicate();
    }
};

TEST_F(AudioDevice, InitTwiceAndCallsWithoutInitFail)
{
    // The fixture has already initialised the device, so a second Init fails with
    // AUDIO_ERROR_ALREADY.
    EXPECT_FALSE(Init(-1, 44100));
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_ALREADY);
    ASSERT_TRUE(Free());
    // After Free, every call fails with AUDIO_ERROR_INIT, and creating a stream returns handle 0.
    EXPECT_EQ(StreamCreateFile(Files().toneOgg.path.string(), kMusicFlags), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_FALSE(Start());
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_INIT);
    // A second Free fails as well.
    EXPECT_FALSE(Free());
    // Initialising again restores the state the fixture set up, so TearDown's Free has a device to
    // free.
    ASSERT_TRUE(Init(-1, 44100));
}

TEST_F(AudioDevice, OpenErrorsAndBadHandles)
{
    const AudioFixtures::FixtureFile& tone = Files().toneOgg;
    const std::filesystem::path text = tone.path.parent_path() / "notes.txt";
    TestSupport::WriteFile(text, "these are not the sounds you are looking for\n");
    // A missing path and a directory both fail to open; a readable file that is not audio fails on
    // its format instead.
    EXPECT_EQ(StreamCreateFile((tone.path.parent_path() / "missing.ogg").string(), kMusicFlags), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
    EXPECT_EQ(StreamCreateFile(tone.path.parent_path().string(), kMusicFlags), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEOPEN);
    EXPECT_EQ(StreamCreateFile(text.string(), kMusicFlags), 0u);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_FILEFORM);
    // Handle 77 was never created, so the position query returns UINT64_MAX; handle 0, which a
    // failed create returns, is refused too.
    EXPECT_EQ(ChannelGetPosition(77), UINT64_MAX);
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_HANDLE);
    EXPECT_FALSE(StreamFree(0));
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_HANDLE);
}

TEST_F(AudioDevice, ConversionsAndSeeksAreSampleExact)
{
    for (const AudioFixtures::FixtureFile* file : {&Files().chirpOgg, &Files().chirpMp3, &Files().chirpVbrMp3}) {
        const HSTREAM stream = StreamCreateFile(file->path.string(), kMusicFlags);
        ASSERT_NE(stream, 0u) << ErrorGetCode();
        uint32_t frequency = 0;
        ASSERT_TRUE(ChannelGetFrequency(stream, &frequency));
        EXPECT_EQ(frequency, static_cast<uint32_t>(file->rate));
        // Two bytes per sample per channel: 4 for the stereo chirps, 2 for the mono VBR one.
        const uint64_t frameBytes = 2u * file->channels;
        EXPECT_NEAR(ChannelBytes2Seconds(stream, ChannelGetLength(stream)), file->seconds,
                    file->lengthTolerance + 1e-6);
        const uint64_t bytes = ChannelSeconds2Bytes(stream, 1.5);
        // For the 44100 Hz stereo chirp, 66150 frames times 4 gives 264600 bytes; for the 48000 Hz
        // mono chirp, 72000 frames times 2 gives 144000.
        EXPECT_EQ(bytes, static_cast<uint64_t>(1.5 * file->rate) * frameBytes);
        EXPECT_EQ(ChannelBytes2Seconds(stream, bytes), 1.5);
        // Negative seconds clamp to 0, while NaN gives UINT64_MAX, the same value
        // ChannelGetPosition returns on failure.
        EXPECT_EQ(ChannelSeconds2Bytes(stream, -3.0), 0u);
        EXPECT_EQ(ChannelSeconds2Bytes(stream, std::nan("")), UINT64_MAX);
        ASSERT_TRUE(ChannelSetPosition(stream, bytes + 1));  // rounded down to the frame
        EXPECT_EQ(ChannelGetPosition(stream), bytes);
        // A position at the length itself lies past the last frame; the refused seek leaves the
        // earlier position in place.
        EXPECT_FALSE(ChannelSetPosition(stream, ChannelGetLength(stream)));
        EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_POSITION);
        EXPECT_EQ(ChannelGetPosition(stream), bytes);
        EXPECT_TRUE(StreamFree(stream));
    }
}

TEST_F(AudioDevice, PositionAdvancesWhilePlayingStandsWhilePausedAndWraps)
{
    const HSTREAM stream = StreamCreateFile(Files().toneOgg.path.string(), kMusicFlags);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    // The dummy device consumes audio in real time, so the position moves only after some waiting.
    EXPECT_TRUE(WaitFor([&] { return ChannelGetPosition(stream) > 0; }));

    ASSERT_TRUE(Pause());
    const uint64_t paused = ChannelGetPosition(stream);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // While paused, the position must not move at all over 100 ms.
    EXPECT_EQ(ChannelGetPosition(stream), paused);

    // This point is 0.1 s before the end; with STREAM_LOOP, playing on must wrap to a position
    // below it rather than stop.
    const uint64_t nearEnd = ChannelGetLength(stream) - ChannelSeconds2Bytes(stream, 0.1);
    ASSERT_TRUE(ChannelSetPosition(stream, nearEnd));
    // Start resumes the paused device.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(WaitFor([&] { return ChannelGetPosition(stream) < nearEnd; }));
    // After the wrap, the position lies within the first second of the two-second tone.
    EXPECT_LT(ChannelBytes2Seconds(stream, ChannelGetPosition(stream)), 1.0);
}

TEST_F(AudioDevice, FrequencyAttribute)
{
    const HSTREAM stream = StreamCreateFile(Files().toneMp3.path.string(), kMusicFlags);
    ASSERT_NE(stream, 0u);
    const struct {
        int set;
        uint32_t expected;
    } cases[] = {{22050, 22050}, {-1, 22050}, {0, 44100}, {50, 100}, {500000, 100000}, {88200, 88200}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ChannelSetFrequency(stream, c.set)) << c.set;
        uint32_t frequency = 0;
        ASSERT_TRUE(ChannelGetFrequency(stream, &frequency));
        EXPECT_EQ(frequency, c.expected) << c.set;
    }
    // -5 is refused with AUDIO_ERROR_ILLPARAM, unlike -1.
    EXPECT_FALSE(ChannelSetFrequency(stream, -5));
    EXPECT_EQ(ErrorGetCode(), AUDIO_ERROR_ILLPARAM);
}

// Peak level of the decoded file in one second from `from` seconds.
float DecodedAmplitude(const std::filesystem::path& path, double from)
{
    int error = 0;
    auto decoder = OpenDecoder(OpenFileSource(path.string()), &error);
    // The buffer has room for one second: Rate frames of Channels samples each.
    std::vector<float> frames(decoder->Rate() * decoder->Channels());
    // Seek takes frames, so the seconds are multiplied by the rate.
    decoder->Seek(static_cast<uint64_t>(from * decoder->Rate()));
    // Read returns the number of frames read, so only that many frames' samples of the buffer are
    // scanned.
    const size_t count = decoder->Read(frames.data(), decoder->Rate()) * decoder->Channels();
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(frames[i]));
    return peak;
}

// A 1 kHz tone at 44100 Hz peaks in bin 23 (bins are 43.07 Hz wide), 0.22 of
// a bin off its centre: half the amplitude times the Hann window's 0.969.
TEST_F(AudioDevice, SpectrumOfAToneThroughEachCodec)
{
    for (const AudioFixtures::FixtureFile* file : {&Files().toneOgg, &Files().toneMp3}) {
        const HSTREAM stream = StreamCreateFile(file->path.string(), kMusicFlags);
        ASSERT_NE(stream, 0u);
        // Lossy encoding shifts the tone's 0.5 level a little, so the expected bin level is scaled
        // from the decoded peak rather than from 0.5.
        const float amplitude = DecodedAmplitude(file->path, 1.0);
        EXPECT_NEAR(amplitude, 0.5f, 0.05f);
        // Analysis starts one second in, inside the two-second tone.
        ASSERT_TRUE(ChannelSetPosition(stream, ChannelSeconds2Bytes(stream, 1.0)));
        float bins[kFftBins];
        ASSERT_EQ(ChannelGetData(stream, bins, DATA_FFT1024), 2048);
        // peak is the index of the largest bin.
        const size_t peak = static_cast<size_t>(std::max_element(bins, bins + kFftBins) - bins);
        EXPECT_EQ(peak, 23u) << file->path;
        EXPECT_NEAR(bins[peak], amplitude * 0.5 * 0.9693, 0.01) << file->path;
        // Flags of 0 request no data kind, and the call returns -1.
        EXPECT_EQ(ChannelGetData(stream, bins, 0), -1);
        StreamFree(stream);
    }
}

} // namespace
