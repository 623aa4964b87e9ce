// Helpers of the image library's tests (see ImgTestSupport.h).
#include "Img/ImgTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "Img/ImgPngJpeg.h"
#include "support/TestSupport.h"

namespace ImgTest {

namespace fs = std::filesystem;

namespace {

bool Generate(const fs::path& folder)
{
    // Runs the fixture script with Python, giving it the target folder and the path of
    // ImageMagick's convert.
    const auto result = TestSupport::RunCommand({TestSupport::DebianPython(),
                                                 (TestSupport::SourceDir() / "tests/Img/make_fixtures.py").string(),
                                                 folder.string(), "/usr/bin/convert"});
    // The script's error output goes into the failure message.
    if (result.exitCode != 0)
        ADD_FAILURE() << "fixture generation failed: " << result.errors;
    return result.exitCode == 0;
}

// Under CTest every test is its own process: the fixtures are made once into
// the build tree beside the test program, in a folder named after the
// generator's time stamp, and moved into place whole so that parallel tests
// never see half a set.
fs::path CachedFixtures()
{
    const fs::path script = TestSupport::SourceDir() / "tests/Img/make_fixtures.py";
    std::error_code ec;
    // The script's modification time names the folder, so editing the script gives a new set of
    // fixtures.
    const auto stamp = fs::last_write_time(script, ec).time_since_epoch().count();
    // Two levels up from the running test program.
    const fs::path buildTree = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
    if (ec)
        return {};
    const fs::path folder = buildTree / "test-fixtures" / ("img-" + std::to_string(stamp));
    // An existing folder is complete, since folders only appear by the rename below.
    if (fs::is_directory(folder, ec))
        return folder;
    TestSupport::TempDir scratch;
    if (!Generate(scratch.Path()))
        return {};
    fs::create_directories(folder.parent_path(), ec);
    // The process id keeps staging folders of parallel processes apart.
    const fs::path staging = folder.string() + ".tmp" + std::to_string(::getpid());
    fs::copy(scratch.Path(), staging, fs::copy_options::recursive, ec);
    // The rename places the whole set at once.
    fs::rename(staging, folder, ec);
    if (ec)  // another test process was first
        fs::remove_all(staging, ec);
    return folder;
}

} // namespace

// Static locals are set up once per process; the scratch folder lives until exit, so the fallback
// path stays valid.
const fs::path& Fixtures()
{
    static TestSupport::TempDir scratch;
    static const fs::path folder = [] {
        fs::path cached = CachedFixtures();
        if (!cached.empty())
            return cached;
        // Fallback when caching fails: generate into the scratch folder.
        Generate(scratch.Path());
        return scratch.Path();
    }();
    return folder;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    const std::string text = TestSupport::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Failure is not reported here; callers check IsEmpty on the result.
CImgMem Decode(const std::vector<uint8_t>& bytes)
{
    CImgMem image;
    GrImageDecode(bytes.data(), bytes.size(), image);
    return image;
}

CImgMem DecodeFixture(const std::string& name)
{
    return Decode(ReadBytes(Fixtures() / name));
}

std::vector<uint32_t> ReferencePixels(const std::string& pngName)
{
    const std::vector<uint8_t> bytes = ReadBytes(Fixtures() / pngName);
    CImgMem image;
    if (!ImgReadPng(bytes.data(), bytes.size(), image, 1u << 20))
        ADD_FAILURE() << "libpng cannot read " << pngName;
    return Argb(image);
}

// Returns an empty vector when the image is empty or cannot become ARGB8888.
std::vector<uint32_t> Argb(const CImgMem& image, uint32_t level, uint32_t face)
{
    CImgMem argb;
    if (image.IsEmpty() || !GrImageConvertTo(argb, image, GR_FMT_ARGB8888))
        return {};
    const uint32_t width = argb.LevelWidth(level), height = argb.LevelHeight(level);
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Rows are copied one by one because the pitch may exceed width * 4.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * width], argb.Pixels(level, face) + y * argb.Pitch(level), size_t(width) * 4);
    return pixels;
}

CImgMem MakeArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    CImgMem image;
    image.Create(GR_FMT_ARGB8888, width, height);
    // The copy is clipped to the level's size; a shorter vector leaves the rest as Create left it.
    std::memcpy(image.Pixels(), pixels.data(), std::min(pixels.size() * 4, image.LevelBytes(0)));
    return image;
}

::testing::AssertionResult PixelsNear(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                                      uint32_t tolerance, uint32_t ignoreMask)
{
    // Different counts fail at once, before any pixel is compared.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "pixel counts differ: " << actual.size() << " vs " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            // A nonzero mask byte skips that channel, e.g. 0x00FFFFFF compares alpha only.
            if (ignoreMask >> shift & 255)
                continue;
            const int a = int(actual[i] >> shift & 255), e = int(expected[i] >> shift & 255);
            if (uint32_t(std::abs(a - e)) > tolerance) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %zu: %08X, expected %08X (tolerance %u)", i, actual[i],
                              expected[i], tolerance);
                return ::testing::AssertionFailure() << text;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

double MeanChannelError(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                        uint32_t ignoreMask)
{
    double total = 0;
    size_t count = 0;
    // Only the common length is compared, and the size check below rejects a mismatch anyway.
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (ignoreMask >> shift & 255)
                continue;
            total += std::abs(int(actual[i] >> shift & 255) - int(expected[i] >> shift & 255));
            ++count;
        }
    }
    // Different sizes, or no channel compared at all, give 1e9 so that every bound fails.
    return actual.size() == expected.size() && count ? total / double(count) : 1e9;
}

Bytes& Bytes::U8(uint32_t v)
{
    data.push_back(uint8_t(v));
    return *this;
}
// Little-endian, low byte first: U16(0x1234) adds 0x34 then 0x12.
Bytes& Bytes::U16(uint32_t v) { return U8(v).U8(v >> 8); }
// Low half first, so U32 is little-endian too.
Bytes& Bytes::U32(uint32_t v) { return U16(v).U16(v >> 16); }
Bytes& Bytes::Text(const std::string& text)
{
    data.insert(data.end(), text.begin(), text.end());
    return *this;
}
Bytes& Bytes::Append(const std::vector<uint8_t>& more)
{
    data.insert(data.end(), more.begin(), more.end());
    return *this;
}
Bytes& Bytes::Zeros(size_t count)
{
    // Adds count zero bytes after the current end.
    data.resize(data.size() + count, 0);
    return *this;
}

} // namespace ImgTest
