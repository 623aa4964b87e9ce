// Decoders on generated MP3 and Ogg files: length, rate, sample-exact seeks,
// and damaged or foreign input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/Audio/AudioError.h"
#include "Platform/Audio/Decoder.h"
#include "Platform/Audio/AudioFixtures.h"

namespace {

using namespace Audio;
using AudioFixtures::FixtureFile;
using AudioFixtures::Files;

// Opens a decoder on a file source; error receives the status.
std::unique_ptr<IDecoder> Open(const std::filesystem::path& path, int* error)
{
    return OpenDecoder(OpenFileSource(path.string()), error);
}

// Reads 4096 frames at a time until Read returns 0. got counts frames, so got times Channels
// floats are kept from each chunk.
std::vector<float> DecodeAll(IDecoder& decoder)
{
    std::vector<float> all;
    std::vector<float> chunk(4096 * decoder.Channels());
    for (size_t got; (got = decoder.Read(chunk.data(), 4096)) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got * decoder.Channels()));
    return all;
}

// The parameter is a function that returns the fixture. Files(), which runs ffmpeg, is therefore
// called when a test runs, not when the suite is instantiated.
class DecoderFiles : public testing::TestWithParam<const FixtureFile* (*)()> {
protected:
    void SetUp() override { ASSERT_EQ(Files().error, ""); }
};

TEST_P(DecoderFiles, LengthAndRateAreThoseOfTheSignal)
{
    const FixtureFile& file = *GetParam()();
    // Starting from -2 lets the AUDIO_OK check below show that Open wrote the status.
    int error = -2;
    auto decoder = Open(file.path, &error);
    ASSERT_TRUE(decoder) << file.path;
    EXPECT_EQ(error, AUDIO_OK);
    EXPECT_EQ(decoder->Rate(), static_cast<uint32_t>(file.rate));
    EXPECT_EQ(decoder->Channels(), static_cast<uint32_t>(file.channels));
    const double seconds = static_cast<double>(decoder->LengthFrames()) / file.rate;
    // The tolerance is the file's own plus half a frame's duration, 0.5 / rate seconds.
    EXPECT_NEAR(seconds, file.seconds, file.lengthTolerance + 0.5 / file.rate);
    // The scanned length is what decoding really delivers.
    EXPECT_EQ(DecodeAll(*decoder).size(), decoder->LengthFrames() * decoder->Channels());
}

TEST_P(DecoderFiles, SeekLandsOnTheExactSample)
{
    const FixtureFile& file = *GetParam()();
    int error = 0;
    auto decoder = Open(file.path, &error);
    ASSERT_TRUE(decoder);
    // The whole decode from the start is the reference that each seek is compared against.
    const std::vector<float> whole = DecodeAll(*decoder);
    const uint32_t channels = decoder->Channels();
    const uint64_t length = decoder->LengthFrames();
    // Frame boundaries, odd frames, far back after far forward, near the end.
    for (uint64_t frame : {uint64_t(70001), uint64_t(1), uint64_t(1152), uint64_t(50000), length - 300, uint64_t(0)}) {
        ASSERT_TRUE(decoder->Seek(frame)) << frame;
        std::vector<float> got(256 * channels);
        const size_t count = decoder->Read(got.data(), 256);
        // Near the end only length - frame frames remain. For length - 300 that is still more than
        // 256, so every case here expects 256.
        ASSERT_EQ(count, std::min<uint64_t>(256, length - frame));
        float worst = 0.0f;
        for (size_t i = 0; i < count * channels; ++i)
            worst = std::max(worst, std::fabs(got[i] - whole[frame * channels + i]));
        // Samples must match the reference within 1e-4, so a seek that is off by one frame shows
        // on the chirp.
        EXPECT_LT(worst, 1e-4f) << "seek to " << frame;
    }
    // Seeking to the length itself fails.
    EXPECT_FALSE(decoder->Seek(length));
}

const FixtureFile* ChirpOgg() { return &Files().chirpOgg; }
const FixtureFile* ChirpMp3() { return &Files().chirpMp3; }
const FixtureFile* ChirpVbrMp3() { return &Files().chirpVbrMp3; }

INSTANTIATE_TEST_SUITE_P(Formats, DecoderFiles, testing::Values(ChirpOgg, ChirpMp3, ChirpVbrMp3),
                         [](const auto& info) {
                             // Names each instance by its index in the Values list.
                             return std::string(info.index == 0 ? "Ogg" : info.index == 1 ? "Mp3" : "VbrMp3NoXing");
                         });

// Damaged and foreign files: refused with the format error, or opened and
// decoded to their end, and never a word from the libraries on stderr.
TEST(DecoderBadInput, RefusesOrDecodesQuietly)
{
    ASSERT_EQ(Files().error, "");
    const std::string ogg = TestSupport::ReadFile(Files().chirpOgg.path);
    const std::string mp3 = TestSupport::ReadFile(Files().chirpMp3.path);
    std::string noise(30000, '\0');
    uint32_t state = 12345;
    for (char& c : noise)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    std::string corruptMp3 = mp3, corruptOgg = ogg;
    // 4000 bytes from a third of the way into the MP3 are replaced with noise.
    for (size_t i = mp3.size() / 3; i < mp3.size() / 3 + 4000; ++i)
        corruptMp3[i] = noise[i % noise.size()];
    // (An Ogg file's first third holds its codebooks; damage the audio after them.)
    for (size_t i = ogg.size() * 2 / 3; i < ogg.size() * 2 / 3 + 2000; ++i)
        corruptOgg[i] = noise[i % noise.size()];

    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"noise", noise, false},
        {"text", std::string(2000, 'a') + "\nnot music at all\n", false},
        {"ogg header only", ogg.substr(0, 60), false},
        {"truncated ogg", ogg.substr(0, ogg.size() / 2), true},
        {"truncated mp3", mp3.substr(0, mp3.size() / 2), true},
        {"corrupt ogg", corruptOgg, true},
        {"corrupt mp3", corruptMp3, true},
    };
    for (const Case& c : cases) {
        // A fresh catcher is made for each case. Text stops catching before the check, and the
        // destructor restores stderr if Text has not.
        AudioFixtures::CStderrCatcher catcher;
        // error starts at AUDIO_OK, so the refused cases show that OpenDecoder set
        // AUDIO_ERROR_FILEFORM.
        int error = AUDIO_OK;
        auto decoder = OpenDecoder(MemorySource(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                                   &error);
        size_t decoded = 0;
        // Decoding to the end also happens while stderr is caught, so messages printed during
        // decoding fail the check too.
        if (decoder)
            decoded = DecodeAll(*decoder).size();
        EXPECT_EQ(catcher.Text(), "") << c.name;
        EXPECT_EQ(decoder != nullptr, c.opens) << c.name;
        EXPECT_EQ(error, c.opens ? AUDIO_OK : AUDIO_ERROR_FILEFORM) << c.name;
        if (decoder) {
            // Any decoder that opens must deliver at least some samples.
            EXPECT_GT(decoded, 0u) << c.name;
        }
    }
}

} // namespace
