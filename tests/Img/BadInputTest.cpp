// Damaged input: every fixture cut at every length and with random bytes
// changed must decode or fail cleanly (the sanitizers watch every read), and
// headers claiming more than 16384 x 16384 pixels are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "Img/ImgReaders.h"
#include "Img/ImgTestSupport.h"

using namespace ImgTest;

namespace {

void ExpectSane(const std::vector<uint8_t>& bytes)
{
    CImgMem image;
    if (!GrImageDecodeAny(bytes.data(), bytes.size(), image)) {
        EXPECT_TRUE(image.IsEmpty());
        return;
    }
    EXPECT_TRUE(GrImageSizeAcceptable(image.Width(), image.Height()));
    EXPECT_NE(image.Format(), GR_FMT_P8);
    CImgMem argb;
    EXPECT_TRUE(GrImageConvertTo(argb, image, GR_FMT_ARGB8888));
}

} // namespace

TEST(BadInput, TruncatedAndMutatedFixtures)
{
    std::mt19937 random(1234);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Fixtures())) {
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        ++files;
        for (size_t length = 0; length < bytes.size(); length += 1 + length / 16)
            ExpectSane(std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(length)));
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> mutated = bytes;
            for (int n = 0; n < 4; ++n)
                mutated[random() % mutated.size()] = uint8_t(random());
            ExpectSane(mutated);
        }
    }
    EXPECT_GT(files, 30);
}

TEST(BadInput, HugeSizesAreRefused)
{
    // BMP: 20000 x 20000 run-length image that ends at once.
    Bytes bmp;
    bmp.Text("BM").U32(14 + 40 + 1024 + 2).U32(0).U32(14 + 40 + 1024).U32(40).U32(20000).U32(20000).U16(1).U16(8);
    bmp.U32(1).U32(2).U32(0).U32(0).U32(0).U32(0).Zeros(1024).U8(0).U8(1);
    // PSD: 30000 x 30000 grey, raw.
    Bytes psd;
    psd.Text("8BPS").U8(0).U8(1).Zeros(6).U8(0).U8(1);
    psd.U8(0).U8(0).U8(0x75).U8(0x30).U8(0).U8(0).U8(0x75).U8(0x30).U8(0).U8(8).U8(0).U8(1).Zeros(12).Zeros(2);
    // DDS: 65536 x 65536 DXT1 with little data.
    Bytes dds;
    dds.Text("DDS ").U32(124).U32(0x1007).U32(65536).U32(65536).Zeros(56).U32(32).U32(4).Text("DXT1").Zeros(40);
    dds.Zeros(64);
    // PCX: 20000 x 20000, three planes.
    Bytes pcx;
    pcx.U8(10).U8(5).U8(1).U8(8).U16(0).U16(0).U16(19999).U16(19999).Zeros(53).U8(3).U16(20000).U16(1).Zeros(58);
    pcx.Zeros(64);
    for (const Bytes* file : {&bmp, &psd, &dds, &pcx}) {
        CImgMem image;
        EXPECT_FALSE(GrImageDecode(file->data.data(), file->data.size(), image));
        EXPECT_TRUE(image.IsEmpty());
    }
    // The same BMP at 100 x 100 decodes, so the size is what was refused.
    bmp.data[18] = 100;
    bmp.data[19] = 0;
    bmp.data[22] = 100;
    bmp.data[23] = 0;
    EXPECT_FALSE(Decode(bmp.data).IsEmpty());
}

TEST(BadInput, EveryReaderAppliesThePixelLimit)
{
    // 7 x 5 = 35 pixels (8 x 5 for PCX and DCX): refused under a limit of
    // one pixel fewer, decoded at the exact count.
    for (const char* name : {"pil_rgb.tga", "pil_rgb_rle.tga", "pil_pal.bmp", "im_rle8.bmp", "im_565.bmp",
                             "pil_rgb.pcx", "im_pal.dcx", "im_rgb.psd", "im_argb.dds", "rgb.png"}) {
        const std::vector<uint8_t> bytes = ReadBytes(Fixtures() / name);
        const uint64_t pixels = std::string(name).find("pcx") != std::string::npos ||
                                        std::string(name).find("dcx") != std::string::npos
                                    ? 40
                                    : 35;
        CImgMem image;
        EXPECT_FALSE(ImgDecodeAnyWithLimits(CImgBytes(bytes.data(), bytes.size()), image, {pixels - 1})) << name;
        EXPECT_TRUE(image.IsEmpty()) << name;
        EXPECT_TRUE(ImgDecodeAnyWithLimits(CImgBytes(bytes.data(), bytes.size()), image, {pixels})) << name;
    }
}
