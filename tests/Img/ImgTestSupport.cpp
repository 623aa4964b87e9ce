// Helpers of the image library's tests (see ImgTestSupport.h).
#include "Img/ImgTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Img/ImgPngJpeg.h"
#include "support/TestSupport.h"

namespace ImgTest {

namespace fs = std::filesystem;

const fs::path& Fixtures()
{
    static const std::unique_ptr<TestSupport::TempDir> folder = [] {
        auto made = std::make_unique<TestSupport::TempDir>();
        const auto result = TestSupport::RunCommand({TestSupport::DebianPython(),
                                                     (TestSupport::SourceDir() / "tests/Img/make_fixtures.py").string(),
                                                     made->Path().string(), "/usr/bin/convert"});
        if (result.exitCode != 0)
            ADD_FAILURE() << "fixture generation failed: " << result.errors;
        return made;
    }();
    return folder->Path();
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    const std::string text = TestSupport::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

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

std::vector<uint32_t> Argb(const CImgMem& image, uint32_t level, uint32_t face)
{
    CImgMem argb;
    if (image.IsEmpty() || !GrImageConvertTo(argb, image, GR_FMT_ARGB8888))
        return {};
    const uint32_t width = argb.LevelWidth(level), height = argb.LevelHeight(level);
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&pixels[size_t(y) * width], argb.Pixels(level, face) + y * argb.Pitch(level), size_t(width) * 4);
    return pixels;
}

CImgMem MakeArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    CImgMem image;
    image.Create(GR_FMT_ARGB8888, width, height);
    std::memcpy(image.Pixels(), pixels.data(), std::min(pixels.size() * 4, image.LevelBytes(0)));
    return image;
}

::testing::AssertionResult PixelsNear(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                                      uint32_t tolerance, uint32_t ignoreMask)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "pixel counts differ: " << actual.size() << " vs " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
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
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            if (ignoreMask >> shift & 255)
                continue;
            total += std::abs(int(actual[i] >> shift & 255) - int(expected[i] >> shift & 255));
            ++count;
        }
    }
    return actual.size() == expected.size() && count ? total / double(count) : 1e9;
}

Bytes& Bytes::U8(uint32_t v)
{
    data.push_back(uint8_t(v));
    return *this;
}
Bytes& Bytes::U16(uint32_t v) { return U8(v).U8(v >> 8); }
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
    data.resize(data.size() + count, 0);
    return *this;
}

} // namespace ImgTest
