// CStream and CFft without a device: resampling, the heard position, looping,
// the mono window the spectrum reads, and the FFT's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Audio/AudioFixtures.h"
#include "Platform/Audio/Fft.h"
#include "Platform/Audio/Stream.h"

namespace {

using namespace Audio;
using AudioFixtures::Files;

constexpr uint32_t kDeviceRate = 44100;
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<IDecoder> OpenTone(const std::filesystem::path& path)
{
    int error = 0;
    return OpenDecoder(OpenFileSource(path.string()), &error);
}

std::vector<float> Mix(CStream& stream, size_t frames)
{
    std::vector<float> out(frames * 2, 0.0f);
    stream.MixInto(out.data(), frames, kDeviceRate);
    return out;
}

// The heard position is the start of the last buffer handed over: after two
// buffers it is one buffer's worth of source frames at the playback rate.
// At 100 source frames per device frame one buffer runs far past the ring
// (and past the end of the 88200-frame tone, which loops).
TEST(Stream, HeardPositionFollowsThePlaybackFrequency)
{
    ASSERT_EQ(Files().error, "");
    const struct {
        uint32_t frequency, deviceRate;
        uint64_t expected;
    } cases[] = {{44100, kDeviceRate, 1024}, {22050, kDeviceRate, 512}, {88200, kDeviceRate, 2048},
                 {11025, kDeviceRate, 256},  {100000, 1000, 102400 - 88200}};
    for (const auto& c : cases) {
        CStream stream(OpenTone(Files().toneOgg.path), true);
        stream.SetFrequency(c.frequency);
        EXPECT_EQ(stream.PositionFrames(), 0u);
        std::vector<float> out(2048);
        stream.MixInto(out.data(), 1024, c.deviceRate);
        EXPECT_EQ(stream.PositionFrames(), 0u) << c.frequency;
        stream.MixInto(out.data(), 1024, c.deviceRate);
        EXPECT_EQ(stream.PositionFrames(), c.expected) << c.frequency;
    }
}

TEST(Stream, LoopingStreamWrapsToZeroAndOtherStreamsStop)
{
    ASSERT_EQ(Files().error, "");
    for (bool loop : {true, false}) {
        CStream stream(OpenTone(Files().toneOgg.path), loop);
        const uint64_t length = stream.LengthFrames();
        ASSERT_TRUE(stream.SeekFrame(length - 100));
        EXPECT_EQ(stream.PositionFrames(), length - 100);
        Mix(stream, 1024);
        const std::vector<float> second = Mix(stream, 1024);
        EXPECT_EQ(stream.PositionFrames(), loop ? 924u : length) << loop;
        // Past the end of a stream that does not loop comes silence.
        EXPECT_EQ(std::count(second.begin(), second.end(), 0.0f) == 2048, !loop);
    }
}

TEST(Stream, OutputAndSpectrumWindowAreTheDecodedFrames)
{
    ASSERT_EQ(Files().error, "");
    auto reference = OpenTone(Files().toneOgg.path);
    std::vector<float> decoded(3000 * 2);
    ASSERT_EQ(reference->Read(decoded.data(), 3000), 3000u);

    CStream stream(OpenTone(Files().toneOgg.path), true);
    ASSERT_TRUE(stream.SeekFrame(0));
    const std::vector<float> out = Mix(stream, 1024);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_EQ(out[i], decoded[i]) << i;
    float mono[1024];
    stream.PeekMono(mono, 1024);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ(mono[i], (decoded[2 * i] + decoded[2 * i + 1]) / 2) << i;
    EXPECT_FALSE(stream.SeekFrame(stream.LengthFrames()));
}

// Hann window magnitude of a sine delta bins away from a bin centre.
double HannPeak(double amplitude, double delta)
{
    if (delta == 0.0)
        return amplitude / 2;
    const double x = kPi * delta;
    return amplitude / 2 * std::fabs(std::sin(x) / x / (1 - delta * delta));
}

TEST(Fft, SineReadsHalfItsAmplitudeAtItsBin)
{
    CFft fft;
    const double binWidth = 44100.0 / 1024;
    const struct {
        double frequency, amplitude;
        size_t bin;
    } cases[] = {{23 * binWidth, 1.0, 23}, {1000.0, 0.9, 23}, {100 * binWidth, 0.25, 100}};
    for (const auto& c : cases) {
        float samples[1024], magnitudes[512];
        for (int n = 0; n < 1024; ++n)
            samples[n] = static_cast<float>(c.amplitude * std::sin(2 * kPi * c.frequency * n / 44100.0));
        fft.Magnitudes(samples, magnitudes);
        const size_t peak = static_cast<size_t>(std::max_element(magnitudes, magnitudes + 512) - magnitudes);
        EXPECT_EQ(peak, c.bin) << c.frequency;
        EXPECT_NEAR(magnitudes[peak], HannPeak(c.amplitude, c.frequency / binWidth - c.bin), 0.01) << c.frequency;
    }
}

} // namespace
