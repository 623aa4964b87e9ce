// The Ogg page walk on generated files: sound files (plain, chained, cut
// short, damaged, from other encoders) pass; files whose stream structure or
// setup header is broken, made by editing the pages of a sound file, and the
// crafted reproducers are refused before libvorbisfile sees them. Also the
// rate limit of a stream opened on a file that claims an absurd sample rate,
// and the audio fuzzer's checksum fixer.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Audio/AudioError.h"
#include "Platform/Audio/AudioFixtures.h"
#include "Platform/Audio/Decoder.h"
#include "Platform/Audio/OggPages.h"
#include "Platform/Audio/Stream.h"
#include "fuzz/ogg_checksums.h"

namespace {

using namespace Audio;
using AudioFixtures::Files;

// One page of a file, split at its header fields so tests can edit them.
struct Page {
    std::string bytes;

    uint8_t& Flags() { return reinterpret_cast<uint8_t&>(bytes[5]); }
    void SetU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    }
    uint32_t U32(size_t at) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    }
    int64_t Granule() const { return static_cast<int64_t>(U32(6) | uint64_t(U32(10)) << 32); }
    void SetGranule(int64_t g)
    {
        SetU32(6, static_cast<uint32_t>(g));
        SetU32(10, static_cast<uint32_t>(static_cast<uint64_t>(g) >> 32));
    }
    uint32_t Serial() const { return U32(14); }
    void SetSerial(uint32_t s) { SetU32(14, s); }
    void SetSequence(uint32_t s) { SetU32(18, s); }
    size_t BodyAt() const { return 27 + static_cast<uint8_t>(bytes[26]); }

    // Ogg's CRC-32 (polynomial 0x04C11DB7, not reflected) over the page with
    // its checksum field zeroed, written into that field.
    void Seal()
    {
        SetU32(22, 0);
        uint32_t crc = 0;
        for (char c : bytes) {
            crc ^= uint32_t(static_cast<uint8_t>(c)) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        SetU32(22, crc);
    }
};

// A file written by a sound encoder splits into its pages and nothing else.
std::vector<Page> Pages(const std::string& file)
{
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= file.size();) {
        EXPECT_EQ(file.compare(at, 4, "OggS"), 0) << at;
        size_t size = 27 + static_cast<uint8_t>(file[at + 26]);
        for (size_t i = 0; i < static_cast<uint8_t>(file[at + 26]); ++i)
            size += static_cast<uint8_t>(file[at + 27 + i]);
        pages.push_back({file.substr(at, size)});
        at += size;
    }
    return pages;
}

// Something that looks like a page of 200 bytes until its checksum is checked.
std::string FalseStarts(size_t count)
{
    const std::string one = "OggS" + std::string(22, '\0') + "\x01\xC8" + std::string(200, 'z');
    std::string all;
    for (size_t i = 0; i < count; ++i)
        all += one;
    return all;
}

// A capture pattern and a header whose segment table claims 65,307 bytes.
std::string LongClaim()
{
    return "OggS" + std::string(22, '\0') + "\xFF" + std::string(255, '\xFF');
}

// Vorbis packs fields least significant bit first.
uint32_t Bits(const std::string& bytes, size_t at, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++at)
        v |= uint32_t((static_cast<uint8_t>(bytes[at / 8]) >> (at % 8)) & 1) << i;
    return v;
}

void SetBits(std::string& bytes, size_t at, int count, uint32_t v)
{
    for (int i = 0; i < count; ++i, ++at) {
        const char bit = static_cast<char>(1 << (at % 8));
        bytes[at / 8] = static_cast<char>((v >> i) & 1 ? bytes[at / 8] | bit : bytes[at / 8] & ~bit);
    }
}

// Lengthens or shortens the longest codeword of the setup header's first
// codebook (on page 1; the encoder writes its lengths as a plain list).
void ChangeLongestCodeword(std::vector<Page>& pages, int change)
{
    std::string& page = pages[1].bytes;
    const size_t setup = page.find("\x05vorbis");
    ASSERT_NE(setup, std::string::npos);
    ASSERT_EQ(page.compare(setup + 8, 3, "BCV"), 0);  // after the book count: the first book
    const uint32_t entries = Bits(page, (setup + 13) * 8, 24);
    const size_t flags = (setup + 16) * 8;
    ASSERT_EQ(Bits(page, flags, 2), 0u);  // not ordered, not sparse
    size_t longest = flags + 2;
    for (uint32_t i = 0; i < entries; ++i)
        if (Bits(page, flags + 2 + 5 * i, 5) > Bits(page, longest, 5))
            longest = flags + 2 + 5 * i;
    const int field = static_cast<int>(Bits(page, longest, 5)) + change;  // length - 1
    ASSERT_TRUE(field >= 0 && field < 32);
    SetBits(page, longest, 5, static_cast<uint32_t>(field));
}

std::string Join(const std::vector<Page>& pages)
{
    std::string file;
    for (const Page& page : pages)
        file += page.bytes;
    return file;
}

bool Sound(const std::string& bytes)
{
    auto source = MemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return OggPagesSound(*source);
}

std::unique_ptr<IDecoder> OpenBytes(const std::string& bytes, int* error)
{
    return OpenDecoder(MemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
}

class OggPages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Files().error, "");
        ASSERT_EQ(ShortPages().error, "");
        m_chirp = ShortPages().bytes;
        m_tone = TestSupport::ReadFile(Files().toneOgg.path);
        m_pages = Pages(m_chirp);
        // The beginning page, one page with the comment and setup headers,
        // then many audio pages.
        ASSERT_GE(m_pages.size(), 12u);
        ASSERT_TRUE(m_pages[0].Flags() & 2);
        ASSERT_EQ(m_pages[1].Granule(), 0);
        ASSERT_GT(m_pages[2].Granule(), 0);
    }

    // The chirp again with a page every 0.1 s, so that pages can be moved about.
    struct Generated {
        TestSupport::TempDir dir;
        std::string error, bytes;
    };
    static const Generated& ShortPages()
    {
        static Generated file;
        static const bool made = [] {
            std::vector<std::string> codec = AudioFixtures::OggCodec();
            codec.insert(codec.end(), {"-page_duration", "100000"});
            const auto path = file.dir / "pages.ogg";
            file.error = AudioFixtures::Generate(path, AudioFixtures::kSilenceThenChirp, 44100, 2, 3.0, codec);
            file.bytes = TestSupport::ReadFile(path);
            return true;
        }();
        (void)made;
        return file;
    }

    // The chirp with one edit made to its pages (resealed).
    std::string Edited(void (*edit)(std::vector<Page>&)) const
    {
        std::vector<Page> pages = m_pages;
        edit(pages);
        for (Page& page : pages)
            page.Seal();
        return Join(pages);
    }

    std::string m_chirp, m_tone;
    std::vector<Page> m_pages;
};

TEST_F(OggPages, SoundFilesPassAndOpen)
{
    std::string damaged = m_chirp;
    const size_t middle = m_pages[0].bytes.size() + m_pages[1].bytes.size() + m_pages[2].bytes.size() +
                          m_pages[3].bytes.size() + 100;
    for (size_t i = middle; i < middle + 50; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);  // page 4's checksum fails: a hole
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"encoder output", m_chirp},
        {"chained", m_chirp + m_tone},
        {"chained, the second link cut short", m_chirp + m_tone.substr(0, m_tone.size() - 500)},
        {"junk before the first page", std::string(300, 'x') + m_chirp},
        {"a damaged page in the middle", damaged},
        {"a hundred false capture patterns at the end", m_chirp + FalseStarts(100)},
        {"a capture pattern claiming more than is left, before the last page",
         m_chirp.substr(0, m_chirp.size() - m_pages.back().bytes.size()) + LongClaim() +
             m_pages.back().bytes},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Sound(c.bytes)) << c.name;
        int error = -1;
        EXPECT_TRUE(OpenBytes(c.bytes, &error)) << c.name;
        EXPECT_EQ(error, AUDIO_OK) << c.name;
    }
    // Other encoders and rates: their setup headers hold other codebooks.
    for (const char* name : {"ff_sine8k.ogg", "ff_noise22k_stereo.ogg", "ff_sine44k.ogg", "oggenc_11k.ogg",
                             "oggenc_48k.ogg", "chained.ogg"}) {
        const std::string bytes = TestSupport::ReadFile(TestSupport::SourceDir() / "fuzz/corpus/audio" / name);
        EXPECT_TRUE(Sound(bytes)) << name;
        int error = -1;
        EXPECT_TRUE(OpenBytes(bytes, &error)) << name;
    }
}

TEST_F(OggPages, BrokenStreamStructureIsRefused)
{
    using Edit = void (*)(std::vector<Page>&);
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"no beginning page", [](std::vector<Page>& p) { p.erase(p.begin()); }},
        {"a page repeated", [](std::vector<Page>& p) { p.insert(p.begin() + 5, p[3]); }},
        {"a page missing", [](std::vector<Page>& p) { p.erase(p.begin() + 4); }},
        {"a page of an unannounced stream", [](std::vector<Page>& p) { p[4].SetSerial(p[4].Serial() + 1); }},
        {"granule position going back", [](std::vector<Page>& p) { p[4].SetGranule(p[3].Granule() - 1); }},
        {"a header page with a granule position", [](std::vector<Page>& p) { p[1].SetGranule(64); }},
        {"a page after the end of its stream", [](std::vector<Page>& p) {
             p[3].Flags() |= 4;
         }},
        {"a second stream announced after audio pages", [](std::vector<Page>& p) {
             Page other = p[0];
             other.SetSerial(p[0].Serial() + 7);
             p.insert(p.begin() + 4, other);
         }},
        {"a beginning page marked as continued", [](std::vector<Page>& p) { p[0].Flags() |= 1; }},
        {"sequence numbers restarting", [](std::vector<Page>& p) { p[4].SetSequence(0); }},
        // libvorbis fails to build such a book, and decodes with it zeroed
        // after a seek: a division by zero.
        {"a codebook whose code tree is under-full", [](std::vector<Page>& p) { ChangeLongestCodeword(p, +1); }},
        {"a codebook whose code tree is over-full", [](std::vector<Page>& p) { ChangeLongestCodeword(p, -1); }},
        // A reader that starts inside the outer page (after a seek) finds the
        // hidden one; a reader from the start never does.
        {"a page hidden inside another", [](std::vector<Page>& p) {
             Page hidden = p[0];
             hidden.SetSerial(p[0].Serial() + 9);
             hidden.Seal();
             Page& outer = p[p.size() - 2];  // loud chirp: a long page
             ASSERT_GT(outer.bytes.size(), outer.BodyAt() + 10 + hidden.bytes.size());
             outer.bytes.replace(outer.BodyAt() + 10, hidden.bytes.size(), hidden.bytes);
         }},
        {"a page of version 1", [](std::vector<Page>& p) { p[4].bytes[4] = 1; }},
    };
    for (const auto& c : cases) {
        const std::string bytes = Edited(c.edit);
        EXPECT_FALSE(Sound(bytes)) << c.name;
        int error = AUDIO_OK;
        EXPECT_FALSE(OpenBytes(bytes, &error)) << c.name;
        EXPECT_EQ(error, AUDIO_ERROR_FILEFORM) << c.name;
    }
    // A capture pattern that claims more than is left hides nothing: a
    // reader that starts after it still finds the pages beyond.
    std::vector<Page> pages = m_pages;
    pages.back().SetSerial(pages.back().Serial() + 1);
    pages.back().Seal();
    const std::string unannounced = Join(pages);
    EXPECT_FALSE(Sound(unannounced.substr(0, unannounced.size() - pages.back().bytes.size()) + LongClaim() +
                       pages.back().bytes));
    // A chain whose first link never ends (its last page is gone) is no chain.
    std::vector<Page> first = m_pages;
    first.pop_back();
    EXPECT_FALSE(Sound(Join(first) + m_tone));
    // Each false start costs a checksum: thousands of them are refused.
    EXPECT_FALSE(Sound(m_chirp + FalseStarts(2000)));
    EXPECT_FALSE(Sound(""));
    EXPECT_FALSE(Sound(std::string(5000, 'a')));
}

// The crafted files kept from the reports and from fuzzing (they live among
// the fuzz seeds).
TEST_F(OggPages, CraftedReproducersAreRefused)
{
    for (const char* name :
         {"ogg-interleaved-seek-crash.ogg", "ogg-open-leak.ogg", "vorbis-incomplete-code-tree-seek-crash.ogg",
          "ogg-setup-behind-a-page-of-another-version-seek-crash.ogg"}) {
        const std::string bytes = TestSupport::ReadFile(TestSupport::SourceDir() / "fuzz/corpus/audio" / name);
        ASSERT_FALSE(bytes.empty()) << name;
        int error = AUDIO_OK;
        EXPECT_FALSE(OpenBytes(bytes, &error)) << name;
        EXPECT_EQ(error, AUDIO_ERROR_FILEFORM) << name;
    }
}

// A header that claims 4,000,000,000 Hz: the stream plays at the highest
// playback frequency, and one device buffer decodes only what that needs.
TEST_F(OggPages, AbsurdSampleRateIsLimitedWhenTheStreamOpens)
{
    const std::string bytes = Edited([](std::vector<Page>& p) {
        Page& id = p[0];  // "\x01vorbis", version (4 bytes), channels (1), rate (4)
        id.SetU32(id.BodyAt() + 12, 4000000000u);
    });
    int error = -1;
    auto decoder = OpenBytes(bytes, &error);
    ASSERT_TRUE(decoder);
    EXPECT_EQ(decoder->Rate(), 4000000000u);
    CStream stream(std::move(decoder), true);
    EXPECT_EQ(stream.Frequency(), kMaxFrequency);
    std::vector<float> out(2048);
    stream.MixInto(out.data(), 1024, 44100);
    stream.MixInto(out.data(), 1024, 44100);
    // 1024 device frames at 100000 / 44100 source frames each.
    EXPECT_NEAR(static_cast<double>(stream.PositionFrames()), 1024.0 * 100000 / 44100, 1.0);
    stream.SetFrequency(0);
    EXPECT_EQ(stream.Frequency(), kMinFrequency);
}

// The audio fuzzer's mutator rewrites page checksums, so that a changed byte
// reaches the decoders instead of dropping its page. Bytes that are no page
// and a page cut short at the end are passed over, as the reader passes them.
TEST_F(OggPages, FuzzMutatorRewritesPageChecksums)
{
    std::vector<Page> pages = m_pages;
    for (size_t i = 2; i < pages.size(); ++i)
        pages[i].bytes.back() ^= 0x5A;  // audio data
    std::vector<Page> sealed = pages;
    for (size_t i = 0; i + 1 < sealed.size(); ++i)
        sealed[i].Seal();
    auto damaged = [](std::vector<Page> file) {
        file[3].bytes.insert(0, "no page here");
        file.back().bytes.resize(file.back().bytes.size() / 2);
        return Join(file);
    };
    std::string mutated = damaged(pages);
    const std::string expected = damaged(sealed);
    ASSERT_NE(mutated, expected);

    FixOggPageCrcs(reinterpret_cast<uint8_t*>(mutated.data()), mutated.size());
    EXPECT_EQ(mutated, expected);
    EXPECT_TRUE(Sound(mutated));
}

} // namespace
