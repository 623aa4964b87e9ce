// Textures: level counts, locking, saving by extension and loading back,
// cube maps from DDS files, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Texture.h"
#include "Img/GrImage.h"
#include "Img/ImgWrite.h"
#include "Platform/Gpu/TextureIo.h"
#include "Rtl/RefObject.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {

using TestSupport::CLogRecorder;
using Dx9Test::Device;

// Wraps a newly created texture without adding a reference, so the TRef's release at scope end
// balances the creation reference. EveryTextureIsListed relies on this to see the live count fall
// back.
TRef<Gr::ITexture> Adopt(Gr::ITexture* texture)
{
    return TRef<Gr::ITexture>::Adopt(texture);
}

// Returns the device-side texture behind an interface texture. The tests read a null result as a
// failed creation or load, because the failing factory calls still return a texture object.
Gpu::CTexture* GpuOf(const TRef<Gr::ITexture>& texture)
{
    return Dx9::GpuTextureOf(texture.Get());
}

// With flags 0 each size gets a mip chain, so 256 x 256 gives 256, 128, ..., 1, which is 9 levels.
// The odd sizes pin the rounding down. 384 x 200 expects 10 and 3 x 1 expects 3, one more than the
// halvings of the larger side, while 300 x 200 expects 9.
TEST(Dx9Texture, LockableLevelCounts)
{
    Dx9::CDxDevice& device = Device();
    const struct {
        int width, height, levels;
    } cases[] = {{384, 200, 10}, {300, 200, 9}, {256, 256, 9}, {1, 1, 1}, {3, 1, 3}};
    for (const auto& c : cases) {
        TRef<Gr::ITexture> texture = Adopt(device.CreateTexture(c.width, c.height, 0, 0));
        auto* texture2d = static_cast<Dx9::CDxTexture2d*>(texture.Get());
        EXPECT_EQ(texture2d->GetLevelCount(), c.levels) << c.width << "x" << c.height;
        EXPECT_TRUE(GpuOf(texture));
    }
    // With DX_TEXF_AUTOMIP, GetLevelCount reports a single level at the same 384 x 200 that gave
    // 10 above.
    TRef<Gr::ITexture> single = Adopt(device.CreateTexture(384, 200, Dx9::DX_TEXF_AUTOMIP, 0));
    EXPECT_EQ(static_cast<Dx9::CDxTexture2d*>(single.Get())->GetLevelCount(), 1);
}

TEST(Dx9Texture, LockWritesAndReadsTheTopLevel)
{
    Dx9::CDxDevice& device = Device();
    // A pitch of 4 at width 4 means one byte per texel with no row padding, so the 8 values below
    // fill both rows of the top level exactly.
    TRef<Gr::ITexture> texture = Adopt(device.CreateTexture(4, 2, 0, 12));  // "L 8"
    Gr::SLockedRect* locked = texture->Lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->pitch, 4);
    // Lock sets DX_TEXF_LOCKED and Unlock clears it. The second Lock then shows that the bytes
    // written before Unlock were kept.
    EXPECT_TRUE(static_cast<Dx9::CDxTexture*>(texture.Get())->Flags() & Dx9::DX_TEXF_LOCKED);
    const uint8_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(locked->bits, values, 8);
    texture->Unlock();
    EXPECT_FALSE(static_cast<Dx9::CDxTexture*>(texture.Get())->Flags() & Dx9::DX_TEXF_LOCKED);
    locked = texture->Lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ(0, std::memcmp(locked->bits, values, 8));
    texture->Unlock();

    // A render target is read back.
    TRef<Gr::ITexture> target = Adopt(device.CreateRenderTarget(8, 8, 0, 0));
    Gr::ITexture* targets[] = {target.Get()};
    // The target is bound for the clear and unbound again before Lock, so the read-back sees the
    // cleared contents.
    device.SetRenderTargets(1, targets, nullptr);
    const uint32_t colour = 0xFF336699;
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &colour);
    device.SetRenderTargets(0, nullptr, nullptr);
    locked = target->Lock();
    ASSERT_TRUE(locked);
    uint32_t pixel = 0;
    // Reads texel (3, 3): row 3 through the pitch, then byte 12, which is 3 texels of 4 bytes.
    // Every texel of the cleared 8 x 8 target must equal the clear colour.
    std::memcpy(&pixel, static_cast<uint8_t*>(locked->bits) + 3 * locked->pitch + 12, 4);
    EXPECT_EQ(pixel, colour);
    target->Unlock();
}

// The extension in file selects the writer, and mixed case such as "PNG" and "Jpg" must be
// accepted. tolerance bounds the mean per-channel error computed at the end of RoundTrip.
struct SSaveCase {
    const char* file;
    int tolerance;  // mean difference per colour channel (JPEG is lossy)
};

class Dx9Save : public testing::TestWithParam<SSaveCase> {};

// What SaveToFile writes loads back as the same picture.
TEST_P(Dx9Save, RoundTrip)
{
    const SSaveCase& c = GetParam();
    Dx9::CDxDevice& device = Device();
    TRef<Gr::ITexture> source = Adopt(device.CreateTexture(16, 8, Dx9::DX_TEXF_AUTOMIP, 1));
    Gr::SLockedRect* locked = source->Lock();
    ASSERT_TRUE(locked);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Four flat blocks: the left half starts from 0xC02010, the right from 0x2040E0, and
            // the top four rows add 0x008000. So texel (0, 0) is 0xFFC0A010 and texel (15, 7) is
            // 0xFF2040E0.
            const uint32_t pixel = 0xFF000000u | (x < 8 ? 0xC02010u : 0x2040E0u) | (y < 4 ? 0x008000u : 0u);
            std::memcpy(static_cast<uint8_t*>(locked->bits) + y * locked->pitch + x * 4, &pixel, 4);
        }
    source->Unlock();
    TestSupport::TempDir dir;
    const std::string path = (dir / c.file).string();
    ASSERT_TRUE(source->SaveToFile(path));
    const std::string bytes = TestSupport::ReadFile(path);
    // HDR is checked only by its header and is never loaded back. The file must start with the
    // Radiance signature line and carry the resolution line for height 8 and width 16.
    if (std::string(c.file).find(".hdr") != std::string::npos) {
        EXPECT_EQ(bytes.rfind("#?RADIANCE\n", 0), 0u);
        EXPECT_NE(bytes.find("-Y 8 +X 16\n"), std::string::npos);
        return;
    }
    TRef<Gr::ITexture> loaded = Adopt(device.CreateTextureFromMemory(static_cast<uint32_t>(bytes.size()), bytes.data()));
    int width = 0, height = 0;
    loaded->GetSize(&width, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);
    std::vector<uint8_t> expected, actual;
    // The reference bytes come from the source's GPU storage, not from the fill loop, so both
    // sides of the comparison are in the device's layout.
    ASSERT_TRUE(GpuOf(source)->ReadBack(expected));
    CImgMem image;
    ASSERT_TRUE(Gr::ReadTextureImage(*loaded, image));
    CImgMem argb;
    ASSERT_TRUE(GrImageConvertTo(argb, image, GR_FMT_ARGB8888));
    // Only level 0 is compared: 16 * 8 * 4 = 512 bytes, which must match the size read back from
    // the source.
    actual.assign(argb.Pixels(), argb.Pixels() + argb.LevelBytes(0));
    ASSERT_EQ(actual.size(), expected.size());
    double difference = 0.0;
    // Byte 3 of each texel is skipped. On a little-endian machine it holds the alpha from the
    // 0xFF000000 bits, so only colour channels count.
    for (size_t i = 0; i < actual.size(); ++i)
        if (i % 4 != 3)
            difference += std::abs(actual[i] - expected[i]);
    // The divisor is the number of colour bytes, 512 * 3 / 4 = 384. Tolerance 0 demands an exact
    // match, and JPEG may be off by 12 on average.
    EXPECT_LE(difference / (actual.size() * 3 / 4), c.tolerance);
}

// Each test is named by the text after the first dot, such as "PNG" or "Jpg". The six extensions
// differ, so the names do too.
INSTANTIATE_TEST_SUITE_P(Files, Dx9Save,
                         testing::Values(SSaveCase{"shot.PNG", 0}, SSaveCase{"shot.bmp", 0}, SSaveCase{"shot.tga", 0},
                                         SSaveCase{"shot.dds", 0}, SSaveCase{"shot.Jpg", 12}, SSaveCase{"shot.hdr", 0}),
                         [](const testing::TestParamInfo<SSaveCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(name.find('.') + 1);
                         });

TEST(Dx9Texture, UnsupportedExtensionIsNamed)
{
    Dx9::CDxDevice& device = Device();
    TRef<Gr::ITexture> texture = Adopt(device.CreateTexture(4, 4, 0, 0));
    TestSupport::TempDir dir;
    // One name has no extension and one has an unsupported one. For the first, the message quotes
    // the whole path, as the expected text below shows.
    for (const std::string& name : {std::string("shot"), std::string("shot.gif")}) {
        CLogRecorder log;
        const std::string path = (dir / name).string();
        EXPECT_FALSE(texture->SaveToFile(path));
        const std::string extension = name == "shot" ? path : "gif";
        EXPECT_TRUE(log.Contains("Unsupported file extension '" + extension + "'")) << path;
    }
    // A depth texture cannot be saved, even with an extension the colour round trips accept.
    TRef<Gr::ITexture> depth = Adopt(device.CreateDepthTexture(8, 8));
    EXPECT_FALSE(depth->SaveToFile((dir / "depth.png").string()));
}

// Loading an 8 x 4 TGA from disk gives a GPU texture with four levels, yet the wrapper reports a 0
// x 0 size and no pixel format index.
TEST(Dx9Texture, LoadedTexturesReportNoSize)
{
    Dx9::CDxDevice& device = Device();
    CImgMem image;
    ASSERT_TRUE(image.Create(GR_FMT_RGB888, 8, 4));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GrImageWriteTga(image, bytes));
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "grey.tga", std::string(bytes.begin(), bytes.end()));
    TRef<Gr::ITexture> texture = Adopt(device.LoadTexture((dir / "grey.tga").string()));
    ASSERT_TRUE(GpuOf(texture));
    int width = -1, height = -1;
    texture->GetSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(static_cast<Dx9::CDxTexture2d*>(texture.Get())->GetLevelCount(), 4);  // full chain of 8 x 4
    EXPECT_EQ(static_cast<Dx9::CDxTexture2d*>(texture.Get())->GetFormatIndex(), Dx9::kNoPixelFormat);
}

// Six 4 x 4 faces, with face f filled with byte f * 40, so face 1 reads 40 and face 5 reads 200.
// The GPU cube ends up with 3 levels: 4, 2 and 1.
TEST(Dx9Texture, CubeFromDdsCubeMap)
{
    Dx9::CDxDevice& device = Device();
    CImgMem cube;
    ASSERT_TRUE(cube.Create(GR_FMT_ARGB8888, 4, 4, 1, false, 6));
    for (uint32_t face = 0; face < 6; ++face)
        std::memset(cube.Pixels(0, face), static_cast<int>(face * 40), cube.LevelBytes(0));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GrImageWriteDds(cube, bytes));
    TRef<Gr::ITexture> texture = Adopt(device.CreateCubeTexture(static_cast<uint32_t>(bytes.size()), bytes.data()));
    ASSERT_TRUE(GpuOf(texture));
    EXPECT_EQ(GpuOf(texture)->Kind(), Gpu::ETextureKind::Cube);
    EXPECT_EQ(GpuOf(texture)->Levels(), 3);
    std::vector<uint8_t> face;
    // Arguments 0 and 5 read level 0 of face 5, whose first byte is 200.
    ASSERT_TRUE(GpuOf(texture)->ReadBack(face, 0, 5));
    EXPECT_EQ(face[0], 200);
    CImgMem faces;
    ASSERT_TRUE(Gr::ReadTextureImage(*texture, faces));
    ASSERT_TRUE(faces.IsCube());
    EXPECT_EQ(faces.Pixels(0, 5)[0], 200);
    EXPECT_EQ(faces.Pixels(0, 1)[0], 40);
    int width = -1, height = -1;
    texture->GetSize(&width, &height);
    // A cube texture reports no size, and Lock returns null for it.
    EXPECT_EQ(width + height, 0);
    EXPECT_EQ(texture->Lock(), nullptr);

    // A plain image is no cube map.
    CLogRecorder log;
    // Rebuilding cube as a plain single image gives a DDS that CreateCubeTexture rejects. A
    // texture object still comes back, without GPU storage, and the load error is logged.
    ASSERT_TRUE(cube.Create(GR_FMT_ARGB8888, 4, 4));
    ASSERT_TRUE(GrImageWriteDds(cube, bytes));
    TRef<Gr::ITexture> flat = Adopt(device.CreateCubeTexture(static_cast<uint32_t>(bytes.size()), bytes.data()));
    EXPECT_FALSE(GpuOf(flat));
    EXPECT_TRUE(log.Contains("Error loading texture from memory"));
}

// DXT files go to the driver as they are when it has S3TC, else decoded.
TEST(Dx9Texture, DxtWithAndWithoutS3tc)
{
    Dx9::CDxDevice& device = Device();
    CImgMem image;
    ASSERT_TRUE(image.Create(GR_FMT_DXT1, 4, 4));
    // Colour 0 pure red (RGB 565), colour 1 black, every index 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::memcpy(image.Pixels(), block, 8);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GrImageWriteDds(image, bytes));
    // The real caps are kept so each S3TC setting can be forced and the original restored after
    // the loop.
    const Gpu::SCaps caps = device.GetGpu()->Caps();
    for (bool s3tc : {true, false}) {
        Gpu::SCaps changed = caps;
        changed.s3tc = s3tc;
        device.GetGpu()->OverrideCaps(changed);
        TRef<Gr::ITexture> texture = Adopt(device.CreateTextureFromMemory(static_cast<uint32_t>(bytes.size()), bytes.data()));
        ASSERT_TRUE(GpuOf(texture)) << s3tc;
        // With S3TC the block stays DXT1 on the GPU; without it the data is decoded to A8R8G8B8.
        // Either way, converting the read-back to ARGB8888 must give opaque red.
        EXPECT_EQ(GpuOf(texture)->Format(), s3tc ? Gpu::EFormat::DXT1 : Gpu::EFormat::A8R8G8B8);
        CImgMem read, argb;
        ASSERT_TRUE(Gr::ReadTextureImage(*texture, read));
        ASSERT_TRUE(GrImageConvertTo(argb, read, GR_FMT_ARGB8888));
        uint32_t pixel = 0;
        std::memcpy(&pixel, argb.Pixels(), 4);
        EXPECT_EQ(pixel, 0xFFFF0000u) << s3tc;
    }
    device.GetGpu()->OverrideCaps(caps);
}

// Each bad input still yields a texture object, just without GPU storage. Lock returns null and
// leaves DX_TEXF_LOCKED clear, and ReadTextureImage fails.
TEST(Dx9Texture, BadInputGivesTexturesWithoutImage)
{
    Dx9::CDxDevice& device = Device();
    {
        CLogRecorder log;
        const char garbage[] = "this is no image at all";
        TRef<Gr::ITexture> texture = Adopt(device.CreateTextureFromMemory(sizeof garbage, garbage));
        EXPECT_FALSE(GpuOf(texture));
        CImgMem image;
        EXPECT_FALSE(Gr::ReadTextureImage(*texture, image));
        EXPECT_EQ(texture->Lock(), nullptr);
        EXPECT_FALSE(static_cast<Dx9::CDxTexture*>(texture.Get())->Flags() & Dx9::DX_TEXF_LOCKED);
        EXPECT_TRUE(log.Contains("Error loading texture from memory"));
        // Zero bytes with a null pointer also give a texture without storage.
        TRef<Gr::ITexture> empty = Adopt(device.CreateTextureFromMemory(0, nullptr));
        EXPECT_FALSE(GpuOf(empty));
    }
    {
        CLogRecorder log;
        TRef<Gr::ITexture> missing = Adopt(device.LoadTexture("no\\such\\file.png"));
        EXPECT_FALSE(GpuOf(missing));
        EXPECT_TRUE(log.Contains("Error loading texture no\\such\\file.png"));
        TRef<Gr::ITexture> cube = Adopt(device.LoadCubeTexture("nothing.dds"));
        EXPECT_TRUE(log.Contains("Error loading cube texture nothing.dds"));
    }
    {
        CLogRecorder log;
        // A width of 1 << 20 is rejected as out of range. A negative width and kNoPixelFormat
        // likewise give no GPU texture.
        TRef<Gr::ITexture> huge = Adopt(device.CreateTexture(1 << 20, 4, 0, 0));
        EXPECT_FALSE(GpuOf(huge));
        EXPECT_TRUE(log.Contains("out of range"));
        TRef<Gr::ITexture> negative = Adopt(device.CreateRenderTarget(-5, 4, 0, 0));
        EXPECT_FALSE(GpuOf(negative));
        TRef<Gr::ITexture> noFormat = Adopt(device.CreateTexture(4, 4, 0, Dx9::kNoPixelFormat));
        EXPECT_FALSE(GpuOf(noFormat));
    }
}

// LiveCount includes depth textures as well as colour ones. It falls back once the last reference
// to each is released at the end of the inner scope.
TEST(Dx9Texture, EveryTextureIsListed)
{
    Dx9::CDxDevice& device = Device();
    const size_t before = Dx9::CDxTexture::LiveCount();
    {
        TRef<Gr::ITexture> a = Adopt(device.CreateTexture(4, 4, 0, 0));
        TRef<Gr::ITexture> b = Adopt(device.CreateDepthTexture(4, 4));
        EXPECT_EQ(Dx9::CDxTexture::LiveCount(), before + 2);
    }
    EXPECT_EQ(Dx9::CDxTexture::LiveCount(), before);
}

} // namespace
