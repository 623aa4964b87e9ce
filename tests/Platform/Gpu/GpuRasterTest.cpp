// Read-back tests of the GPU layer's Direct3D conventions: pixel centres,
// image origin, row-vector matrices, culling, clip planes, depth range,
// viewport, scissor and clears, and the default depth buffer every colour
// target without a depth target of its own is drawn with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <random>

#include "Platform/Gpu/GpuFixture.h"

namespace {

using GpuTest::Device;
using GpuTest::Pixel;

std::vector<uint8_t> RandomImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

std::unique_ptr<Gpu::CTexture> Target(Gpu::CDevice& device, int width, int height)
{
    return Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, width, height, 1, Gpu::TEXTURE_RENDER_TARGET);
}

void SetOffset(Gpu::CProgram& program, float u, float v)
{
    const float offset[4] = {u, v, 0, 0};
    program.SetFloats(*program.FindConstant("TexelOffset"), 0, offset, 1);
}

// A quad with the texel-centre term reproduces a same-size source exactly:
// the Direct3D 9 pixel-centre rule holds.
TEST(GpuRaster, SameSizeCopyIsExact)
{
    Gpu::CDevice& device = Device();
    const int width = 40, height = 24;
    const std::vector<uint8_t> source = RandomImage(width, height, 7);
    auto texture = Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, width, height, 1, 0);
    ASSERT_TRUE(texture && texture->Upload(0, 0, source.data(), width * 4));
    auto target = Target(device, width, height);
    auto program = GpuTest::TexturedProgram();
    for (Gpu::EFilter filter : {Gpu::EFilter::Point, Gpu::EFilter::Linear}) {
        SetOffset(*program, 0.5f / width, 0.5f / height);
        Gpu::CTexture* targets[] = {target.get()};
        device.SetRenderTargets(1, targets, nullptr);
        device.SetProgram(program.get());
        device.SetTexture(0, texture.get());
        Gpu::SSamplerState sampler;
        sampler.magFilter = sampler.minFilter = filter;
        device.SetSamplerState(0, sampler);
        GpuTest::DrawFullQuad(device);
        std::vector<uint8_t> result;
        ASSERT_TRUE(target->ReadBack(result));
        EXPECT_EQ(result, source) << "filter " << static_cast<int>(filter);
    }
    // The same inside a viewport of the source's size in a larger target.
    auto large = Target(device, width + 20, height + 10);
    Gpu::CTexture* targets[] = {large.get()};
    device.SetRenderTargets(1, targets, nullptr);
    device.SetViewport({7, 3, 7 + width, 3 + height});
    GpuTest::DrawFullQuad(device);
    std::vector<uint8_t> result;
    ASSERT_TRUE(large->ReadBack(result));
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(0, std::memcmp(&result[(static_cast<size_t>(y + 3) * (width + 20) + 7) * 4], &source[static_cast<size_t>(y) * width * 4],
                                 static_cast<size_t>(width) * 4))
            << "row " << y;
}

// A quarter-size target with the half-texel term of its own size samples the
// centre of each 4 x 4 block: bilinear between its two middle texels.
TEST(GpuRaster, QuarterSizeSamplesBlockCentres)
{
    Gpu::CDevice& device = Device();
    const int width = 32, height = 16;
    std::vector<uint8_t> source = RandomImage(width, height, 11);
    // Middle 2 x 2 texels of every block share one value; the rest is noise.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x % 4 == 1 || x % 4 == 2) && (y % 4 == 1 || y % 4 == 2))
                for (int c = 0; c < 4; ++c)
                    source[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<uint8_t>((x / 4) * 29 + (y / 4) * 53 + c);
    auto texture = Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, width, height, 1, 0);
    ASSERT_TRUE(texture->Upload(0, 0, source.data(), width * 4));
    auto target = Target(device, width / 4, height / 4);
    auto program = GpuTest::TexturedProgram();
    SetOffset(*program, 0.5f / (width / 4), 0.5f / (height / 4));
    Gpu::CTexture* targets[] = {target.get()};
    device.SetRenderTargets(1, targets, nullptr);
    device.SetProgram(program.get());
    device.SetTexture(0, texture.get());
    Gpu::SSamplerState sampler;
    sampler.magFilter = sampler.minFilter = Gpu::EFilter::Linear;
    device.SetSamplerState(0, sampler);
    GpuTest::DrawFullQuad(device);
    std::vector<uint8_t> result;
    ASSERT_TRUE(target->ReadBack(result));
    for (int by = 0; by < height / 4; ++by)
        for (int bx = 0; bx < width / 4; ++bx)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(result[(static_cast<size_t>(by) * (width / 4) + bx) * 4 + c], (bx * 29 + by * 53 + c) & 0xFF)
                    << bx << "," << by << " channel " << c;
}

struct SSolidCase {
    const char* name;
    float world[16];        // Direct3D row-vector matrix
    Gpu::ECull cull;
    bool mirrored;          // draw the quad with reversed winding
    int clipPlanes;
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

constexpr uint32_t kRed = 0xFFFF0000, kBlack = 0xFF000000;

const SSolidCase kSolidCases[] = {
    {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Gpu::ECull::Ccw, false, 0, kRed, kRed, kRed, kRed},
    // Translation lives in the fourth row of a row-vector matrix.
    {"translate right", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, Gpu::ECull::Ccw, false, 0, kBlack, kRed, kBlack, kRed},
    // Clip-space y up is the top of the image (row 0 of the read-back).
    {"translate up", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, Gpu::ECull::Ccw, false, 0, kRed, kRed, kBlack, kBlack},
    // Direct3D culls counter-clockwise triangles by default.
    {"culled", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Gpu::ECull::Ccw, true, 0, kBlack, kBlack, kBlack, kBlack},
    {"cull cw keeps ccw", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Gpu::ECull::Cw, true, 0, kRed, kRed, kRed, kRed},
    {"cull cw drops cw", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Gpu::ECull::Cw, false, 0, kBlack, kBlack, kBlack, kBlack},
    // Plane x >= 0 keeps the right half.
    {"clip plane", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, Gpu::ECull::Ccw, false, 1, kBlack, kRed, kBlack, kRed},
    // Depth runs 0..1: z = -0.5 is in front of the near plane and clipped.
    {"behind near plane", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -0.5f, 1}, Gpu::ECull::Ccw, false, 0, kBlack, kBlack, kBlack, kBlack},
    {"inside depth range", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.9f, 1}, Gpu::ECull::Ccw, false, 0, kRed, kRed, kRed, kRed},
};

class GpuSolid : public testing::TestWithParam<SSolidCase> {};

TEST_P(GpuSolid, DrawsWhereDirect3DWould)
{
    const SSolidCase& c = GetParam();
    Gpu::CDevice& device = Device();
    auto program = GpuTest::SolidProgram();
    program->SetMatrix(*program->FindConstant("World"), 0, c.world);
    const float red[4] = {1, 0, 0, 1};
    program->SetFloats(*program->FindConstant("Color"), 0, red, 1);
    const float plane[1][4] = {{1, 0, 0, 0}};
    device.SetClipPlanes(c.clipPlanes, plane);
    Gpu::SRenderState state;
    state.cull = c.cull;
    device.SetRenderState(state);
    device.Clear(Gpu::CLEAR_COLOR | Gpu::CLEAR_DEPTH, kBlack, 1.0f, 0);
    device.SetProgram(program.get());
    Gpu::CVertexLayout layout({{0, 0, Gpu::EDeclType::Float3, Gpu::EUsage::Position, 0}});
    // Two triangles, clockwise on screen unless mirrored.
    float v[18] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0};
    if (c.mirrored)
        for (int i = 0; i < 18; i += 3)
            v[i] = -v[i];
    auto buffer = Gpu::CBuffer::Create(device, Gpu::EBufferKind::Vertex, sizeof v, true);
    ASSERT_TRUE(buffer->Write(0, v, sizeof v, Gpu::EWrite::Discard));
    device.SetVertexLayout(&layout);
    device.SetVertexBuffer(0, buffer.get(), 0, 12);
    device.Draw(Gpu::EPrimitive::TriangleList, 0, 2);
    device.SetVertexLayout(nullptr);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(device.ReadBackBuffer(pixels));
    EXPECT_EQ(Pixel(pixels, 64, 8, 8), c.topLeft);
    EXPECT_EQ(Pixel(pixels, 64, 56, 8), c.topRight);
    EXPECT_EQ(Pixel(pixels, 64, 8, 56), c.bottomLeft);
    EXPECT_EQ(Pixel(pixels, 64, 56, 56), c.bottomRight);
    device.SetClipPlanes(0, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GpuSolid, testing::ValuesIn(kSolidCases),
                         [](const testing::TestParamInfo<SSolidCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A vertex stream that starts past the buffer's start, by whole vertices (a
// base vertex for the draw) or not, draws the same as one at offset 0:
// indexed and not.
TEST(GpuRaster, VertexStreamOffsets)
{
    Gpu::CDevice& device = Device();
    auto program = GpuTest::SolidProgram();
    const float red[4] = {1, 0, 0, 1};
    program->SetFloats(*program->FindConstant("Color"), 0, red, 1);
    device.SetProgram(program.get());
    Gpu::CVertexLayout layout({{0, 0, Gpu::EDeclType::Float3, Gpu::EUsage::Position, 0}});
    // The quad's four corners (a strip; indexed as two triangles), after junk
    // that would draw nothing where it is read instead.
    const float corners[12] = {-1, 1, 0, 1, 1, 0, -1, -1, 0, 1, -1, 0};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto indexBuffer = Gpu::CBuffer::Create(device, Gpu::EBufferKind::Index16, sizeof indices, false);
    std::memcpy(indexBuffer->Lock(), indices, sizeof indices);
    indexBuffer->Unlock();
    for (size_t offset : {size_t(0), size_t(36), size_t(40)}) {
        std::vector<uint8_t> bytes(offset + sizeof corners, 0);
        std::memcpy(bytes.data() + offset, corners, sizeof corners);
        auto buffer = Gpu::CBuffer::Create(device, Gpu::EBufferKind::Vertex, bytes.size(), false);
        std::memcpy(buffer->Lock(), bytes.data(), bytes.size());
        buffer->Unlock();
        for (bool indexed : {false, true}) {
            device.Clear(Gpu::CLEAR_COLOR, kBlack, 1.0f, 0);
            device.SetVertexLayout(&layout);
            device.SetVertexBuffer(0, buffer.get(), offset, 12);
            if (indexed) {
                device.SetIndexBuffer(indexBuffer.get());
                device.DrawIndexed(Gpu::EPrimitive::TriangleList, 0, 2);
            } else {
                device.Draw(Gpu::EPrimitive::TriangleStrip, 0, 2);
            }
            std::vector<uint8_t> pixels;
            ASSERT_TRUE(device.ReadBackBuffer(pixels));
            for (const auto& [x, y] : {std::pair{4, 4}, {60, 4}, {4, 60}, {60, 60}})
                EXPECT_EQ(Pixel(pixels, 64, x, y), kRed) << "offset " << offset << (indexed ? " indexed" : "") << " at " << x
                                                         << "," << y;
        }
    }
    device.SetIndexBuffer(nullptr);
    device.SetVertexLayout(nullptr);
}

// Clears touch the viewport only, and the scissor rectangle when it is on.
TEST(GpuRaster, ClearHonoursViewportAndScissor)
{
    Gpu::CDevice& device = Device();
    device.Clear(Gpu::CLEAR_COLOR, 0xFF0000FF, 1.0f, 0);
    device.SetViewport({8, 4, 32, 20});
    device.Clear(Gpu::CLEAR_COLOR, 0xFF00FF00, 1.0f, 0);
    device.SetScissor({16, 0, 64, 64}, true);
    device.Clear(Gpu::CLEAR_COLOR, 0x80FF0000, 1.0f, 0);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(device.ReadBackBuffer(pixels));
    EXPECT_EQ(Pixel(pixels, 64, 7, 4), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 64, 8, 4), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 64, 15, 19), 0xFF00FF00u);
    EXPECT_EQ(Pixel(pixels, 64, 16, 19), 0x80FF0000u);
    EXPECT_EQ(Pixel(pixels, 64, 31, 4), 0x80FF0000u);
    EXPECT_EQ(Pixel(pixels, 64, 32, 4), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 64, 20, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(pixels, 64, 20, 3), 0xFF0000FFu);
}

TEST(GpuRaster, BackBufferCopiesKeepOrientation)
{
    Gpu::CDevice& device = Device();
    device.Clear(Gpu::CLEAR_COLOR, 0xFF123456, 1.0f, 0);
    device.SetViewport({0, 0, 64, 16});
    device.Clear(Gpu::CLEAR_COLOR, 0xFFABCDEF, 1.0f, 0);
    auto copy = Target(device, 64, 64);
    ASSERT_TRUE(device.CopyBackBuffer(*copy));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(copy->ReadBack(pixels));
    EXPECT_EQ(Pixel(pixels, 64, 5, 15), 0xFFABCDEFu);
    EXPECT_EQ(Pixel(pixels, 64, 63, 16), 0xFF123456u);
    auto luminance = Gpu::CTexture::Create2D(device, Gpu::EFormat::L8, 64, 64, 1, 0);
    EXPECT_FALSE(device.CopyBackBuffer(*luminance));
}

// Lower levels left out of date by an upload are made before a draw samples
// them through a mip filter, and before they are read back.
TEST(GpuRaster, OutOfDateLowerLevelsAreMadeWhenNeeded)
{
    Gpu::CDevice& device = Device();
    const auto solid = [](uint32_t argb) { return std::vector<uint32_t>(64, argb); };
    auto texture = Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, 8, 8, 4, Gpu::TEXTURE_AUTO_MIPMAP);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(texture->Upload(0, 0, solid(0xFF0000FF).data(), 32));
    texture->GenerateMipmaps();
    ASSERT_TRUE(texture->Upload(0, 0, solid(0xFF00FF00).data(), 32));
    texture->InvalidateLowerLevels();
    // One target pixel covers all 8 x 8 texels: the draw reads level 3.
    auto target = Target(device, 1, 1);
    auto program = GpuTest::TexturedProgram();
    SetOffset(*program, 0.0f, 0.0f);
    Gpu::CTexture* targets[] = {target.get()};
    device.SetRenderTargets(1, targets, nullptr);
    device.SetProgram(program.get());
    device.SetTexture(0, texture.get());
    Gpu::SSamplerState sampler;
    sampler.magFilter = sampler.minFilter = sampler.mipFilter = Gpu::EFilter::Point;
    device.SetSamplerState(0, sampler);
    GpuTest::DrawFullQuad(device);
    std::vector<uint8_t> result;
    ASSERT_TRUE(target->ReadBack(result));
    EXPECT_EQ(Pixel(result, 1, 0, 0), 0xFF00FF00u);
    device.SetRenderTargets(0, nullptr, nullptr);

    ASSERT_TRUE(texture->Upload(0, 0, solid(0xFFFF0000).data(), 32));
    texture->InvalidateLowerLevels();
    ASSERT_TRUE(texture->ReadBack(result, 1));
    ASSERT_EQ(result.size(), 4u * 4 * 4);
    EXPECT_EQ(Pixel(result, 4, 3, 3), 0xFFFF0000u);
}

// Draws the whole-target quad at depth z in the colour.
void DrawQuadAtDepth(Gpu::CDevice& device, Gpu::CProgram& program, float z, uint32_t argb)
{
    const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, z, 1};
    program.SetMatrix(*program.FindConstant("World"), 0, world);
    const float colour[4] = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, 1};
    program.SetFloats(*program.FindConstant("Color"), 0, colour, 1);
    device.SetProgram(&program);
    GpuTest::DrawFullQuad(device);
}

// A colour target bound without a depth target is depth-tested against the
// default depth buffer, smaller or larger than the back buffer (64 x 64):
// the near quad wins in either drawing order, a depth clear lets a far quad
// through, and a depth clear made on the back buffer holds for the target
// (one depth buffer, as Direct3D 9's default depth surface).
TEST(GpuRaster, TargetsWithoutTheirOwnDepthAreDepthTested)
{
    constexpr uint32_t kBlue = 0xFF0000FF;
    Gpu::CDevice& device = Device();
    auto program = GpuTest::SolidProgram();
    device.SetRenderState(Gpu::SRenderState());  // depth test and writes on, LESSEQUAL
    for (const auto& [width, height] : {std::pair{32, 16}, {160, 96}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto target = Target(device, width, height);
        Gpu::CTexture* targets[] = {target.get()};
        const auto centre = [&] {
            std::vector<uint8_t> pixels;
            EXPECT_TRUE(target->ReadBack(pixels));
            return Pixel(pixels, width, width / 2, height / 2);
        };
        for (bool nearFirst : {true, false}) {
            ASSERT_TRUE(device.SetRenderTargets(1, targets, nullptr));
            device.Clear(Gpu::CLEAR_COLOR | Gpu::CLEAR_DEPTH, kBlack, 1.0f, 0);
            DrawQuadAtDepth(device, *program, nearFirst ? 0.2f : 0.8f, nearFirst ? kRed : kBlue);
            DrawQuadAtDepth(device, *program, nearFirst ? 0.8f : 0.2f, nearFirst ? kBlue : kRed);
            EXPECT_EQ(centre(), kRed) << (nearFirst ? "near first" : "far first");
        }
        device.Clear(Gpu::CLEAR_DEPTH, 0, 1.0f, 0);
        DrawQuadAtDepth(device, *program, 0.8f, kBlue);
        EXPECT_EQ(centre(), kBlue) << "after a depth clear";
        EXPECT_GE(device.DefaultDepthWidth(), width);
        EXPECT_GE(device.DefaultDepthHeight(), height);

        DrawQuadAtDepth(device, *program, 0.2f, kRed);
        device.SetRenderTargets(0, nullptr, nullptr);
        device.Clear(Gpu::CLEAR_DEPTH, 0, 1.0f, 0);
        device.SetRenderTargets(1, targets, nullptr);
        DrawQuadAtDepth(device, *program, 0.8f, kBlue);
        EXPECT_EQ(centre(), kBlue) << "the back buffer's depth clear did not reach the target";
    }
    device.SetRenderTargets(0, nullptr, nullptr);
}

// Sizes past what the driver draws into are refused with the limit named.
TEST(GpuRaster, TargetSizeProblemNamesTheLimit)
{
    Gpu::CDevice& device = Device();
    const Gpu::SCaps& caps = device.Caps();
    const int largest = std::min({caps.maxTextureSize, caps.maxRenderbufferSize, caps.maxViewportWidth,
                                  caps.maxViewportHeight, Gpu::kMaxTextureSide});
    EXPECT_EQ(device.TargetSizeProblem(largest, 1), "");
    EXPECT_NE(device.TargetSizeProblem(1, largest + 1), "");
    const std::string problem = device.TargetSizeProblem(100000, 100000);
    EXPECT_NE(problem.find("GL_MAX_TEXTURE_SIZE"), std::string::npos) << problem;
    EXPECT_NE(problem.find(std::to_string(device.Caps().maxTextureSize)), std::string::npos) << problem;
    EXPECT_FALSE(device.Reset(100000, 64, false));
    EXPECT_TRUE(device.Reset(64, 64, false));
}

} // namespace
