// Programs (reflection, errors, the vertex epilogue), texture formats and
// buffers of the GPU layer.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/Gpu/GpuFixture.h"

namespace {

using GpuTest::Device;

// AppendVertexEpilogue is expected to find main even when written with spaces as "void main ( )",
// rename it to sr_main and add a main that calls sr_main.
TEST(GpuProgram, EpilogueWrapsMain)
{
    const std::string wrapped = Gpu::AppendVertexEpilogue("#version 330\nvoid main ( ) { gl_Position = vec4(0); }\n", false);
    EXPECT_NE(wrapped.find("void sr_main() {"), std::string::npos);
    EXPECT_NE(wrapped.find("sr_main();"), std::string::npos);
    // With false as the second argument, the gl_Position.z term is left out.
    EXPECT_EQ(wrapped.find("2.0 * gl_Position.z"), std::string::npos);
    // With true as the second argument, the gl_Position.z term is added.
    EXPECT_NE(Gpu::AppendVertexEpilogue("void main() {}", true).find("2.0 * gl_Position.z"), std::string::npos);
    // A source with no main yields an empty string.
    EXPECT_TRUE(Gpu::AppendVertexEpilogue("void notmain() {}", false).empty());
}

TEST(GpuProgram, ReflectsBlockAndSamplers)
{
    Device();
    const char* vertex = R"(#version 330
layout(std140) uniform _Global {
    layout(row_major) mat4 WorldViewProjection;
    layout(row_major) mat4x3 Bones[2];
    vec4 Color;
    float Scale[3];
} g;
layout(location = 0) in vec4 pos;
layout(location = 2) in vec4 bi;
void main() { gl_Position = g.WorldViewProjection * vec4(g.Bones[int(bi.x)] * pos, g.Scale[2]) + g.Color; }
)";
    const char* fragment = R"(#version 330
uniform sampler2D Base;
uniform samplerCube Env;
layout(location = 0) out vec4 color;
void main() { color = texture(Base, vec2(0.5)) + texture(Env, vec3(1.0)); }
)";
    std::string errors;
    // The fourth field names the uniform block to reflect; errors receives text when Create
    // returns nothing, and the ASSERT prints it.
    auto program = Gpu::CProgram::Create(Device(), {vertex, fragment, {}, "_Global"}, &errors);
    ASSERT_TRUE(program) << errors;
    const Gpu::SConstant* wvp = program->FindConstant("WorldViewProjection");
    const Gpu::SConstant* bones = program->FindConstant("Bones");
    const Gpu::SConstant* color = program->FindConstant("Color");
    const Gpu::SConstant* scale = program->FindConstant("Scale");
    ASSERT_TRUE(wvp && bones && color && scale);
    // Worked std140 layout: WorldViewProjection fills bytes 0–63; Bones starts at 64, and each
    // row-major element is three rows padded to 16 bytes, so 48 bytes per element and 96 for two,
    // ending at 160 where Color begins; Color ends at 176, and each of Scale's three floats takes
    // a 16-byte slot, ending at 224, which is the block size.
    EXPECT_EQ(wvp->offset, 0u);
    EXPECT_TRUE(wvp->rowMajor);
    // float4x3 arrives as mat4x3: three rows of four, 48 bytes per element.
    EXPECT_EQ(bones->offset, 64u);
    // Four columns and three rows, as a GLSL mat4x3 declares them.
    EXPECT_EQ(bones->columns, 4);
    EXPECT_EQ(bones->rows, 3);
    EXPECT_EQ(bones->arraySize, 2u);
    EXPECT_EQ(bones->arrayStride, 48u);
    EXPECT_EQ(color->offset, 160u);
    EXPECT_EQ(scale->arrayStride, 16u);
    EXPECT_EQ(program->BlockSize(), 224u);
    // An unknown sampler name reports -1, while the two declared samplers get distinct,
    // non-negative units.
    EXPECT_EQ(program->SamplerUnit("Missing"), -1);
    EXPECT_NE(program->SamplerUnit("Base"), program->SamplerUnit("Env"));
    EXPECT_GE(program->SamplerUnit("Env"), 0);

    // A Direct3D matrix with a translation row lands transposed: GLSL row 0 = D3D column 0.
    float d3d[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Element 1 of Bones starts 64 + 48 = 112 bytes into the block data.
    program->SetMatrix(*bones, 1, d3d);
    const float* stored = reinterpret_cast<const float*>(program->BlockData() + bones->offset + bones->arrayStride);
    // Each stored row is one column of the D3D matrix: 1, 5, 9 and 13 are its elements 0, 4, 8 and
    // 12; the fourth column (4, 8, 12, 16) plays no part in the twelve floats checked.
    const float expected[12] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(stored[i], expected[i]) << i;
    // Writes past an array's end are dropped.
    program->SetMatrix(*bones, 2, d3d);
    const float values[4] = {1, 2, 3, 4};
    // Element 2 of Scale lies at its offset + 2 × 16 = 208; only the first of the four values
    // written there is checked.
    program->SetFloats(*scale, 2, values, 4);
    EXPECT_EQ(*reinterpret_cast<const float*>(program->BlockData() + scale->offset + 32), 1.0f);
}

// Vertex source shared by the block tests; it reads only World from the block.
const char kSharedVertex[] = R"(#version 330
layout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; } g;
layout(location = 0) in vec4 pos;
void main() { gl_Position = g.World * pos; }
)";
// Declares the same _Global block as kSharedVertex but names only Color in its code.
const char kColourFragment[] =
    "#version 330\nlayout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; } g;\n"
    "out vec4 c;\nvoid main() { c = g.Color; }\n";

// The fragment stage's bytes of the block, as its own buffer holds them.
std::vector<uint8_t> FragmentBlockBytes(const Gpu::CProgram& program)
{
    // Reads BlockSize bytes from the start of the fragment copy and leaves that buffer bound to
    // GL_UNIFORM_BUFFER.
    std::vector<uint8_t> bytes(program.BlockSize());
    glBindBuffer(GL_UNIFORM_BUFFER, program.FragmentBlockBuffer());
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
    return bytes;
}

// A block both stages declare gets a fragment copy of its own, sent only when
// a member that the fragment source names changes; the picture stays right.
TEST(GpuProgram, FragmentStageHasItsOwnBlock)
{
    Gpu::CDevice& device = Device();
    std::string errors;
    auto program = Gpu::CProgram::Create(device, {kSharedVertex, kColourFragment, {}, "_Global"}, &errors);
    ASSERT_TRUE(program) << errors;
    ASSERT_NE(program->FragmentBlockBuffer(), 0u);
    const Gpu::SConstant* world = program->FindConstant("World");
    const Gpu::SConstant* color = program->FindConstant("Color");
    ASSERT_TRUE(world && color);
    // World appears only in the vertex source, so only Color is marked as read by the fragment
    // stage.
    EXPECT_FALSE(world->fragmentReads);
    EXPECT_TRUE(color->fragmentReads);

    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The fourth row is the translation (1, 0, 0) in row-vector form, so each x grows by 1 and the
    // quad covers only the right half of clip space.
    const float right[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};  // left half moves off-screen
    std::vector<uint8_t> pixels;
    program->SetMatrix(*world, 0, identity);
    program->SetFloats(*color, 0, red, 1);
    device.SetProgram(program.get());
    device.Clear(Gpu::CLEAR_COLOR, 0xFF000000, 1.0f, 0);
    GpuTest::DrawFullQuad(device);
    // Snapshot of the fragment copy as the first draw left it, after World and Color were both
    // set.
    const std::vector<uint8_t> sent = FragmentBlockBytes(*program);
    program->SetMatrix(*world, 0, right);
    device.Clear(Gpu::CLEAR_COLOR, 0xFF000000, 1.0f, 0);
    GpuTest::DrawFullQuad(device);
    ASSERT_TRUE(device.ReadBackBuffer(pixels));
    // With the quad shifted, the left sample keeps the opaque black clear colour and the right one
    // is red, so the new World reached the vertex stage.
    EXPECT_EQ(GpuTest::Pixel(pixels, 64, 8, 8), 0xFF000000u);
    EXPECT_EQ(GpuTest::Pixel(pixels, 64, 56, 8), 0xFFFF0000u);
    // Changing only World, which the fragment stage does not read, must leave the fragment copy as
    // it was.
    EXPECT_EQ(FragmentBlockBytes(*program), sent) << "a vertex-only member reached the fragment copy";

    program->SetFloats(*color, 0, green, 1);
    // There is no clear before this draw; only the right half, which the quad covers, is checked.
    GpuTest::DrawFullQuad(device);
    ASSERT_TRUE(device.ReadBackBuffer(pixels));
    EXPECT_EQ(GpuTest::Pixel(pixels, 64, 56, 8), 0xFF00FF00u);
    // Changing Color, which the fragment stage reads, does change the fragment copy.
    EXPECT_NE(FragmentBlockBytes(*program), sent);
}

// One fragment source and the layout it should produce when paired with kSharedVertex.
struct SBlockCase {
    const char* name;
    const char* fragment;
    bool ownBlock;       // a fragment copy of its own
    bool worldRead;      // World counts as read by the fragment stage
};


// Where the fragment stage's reads cannot be told, every member counts as read;
// where the fragment stage has no block, the stages cannot share one.
const SBlockCase kBlockCases[] = {
    {"names_one_member", kColourFragment, true, false},
    {"names_both", "#version 330\nlayout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; } g;\n"
                   "out vec4 c;\nvoid main() { c = g.Color * g.World[0].x; }\n", true, true},
    {"preprocessor_names", "#version 330\n#define PICK(m) g.m\n"
                           "layout(std140) uniform _Global { layout(row_major) mat4 World; vec4 Color; } g;\n"
                           "out vec4 c;\nvoid main() { c = PICK(Color); }\n", true, true},
    {"no_block", "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", false, true},
};

class GpuProgramBlock : public testing::TestWithParam<SBlockCase> {};

TEST_P(GpuProgramBlock, CountsWhatTheFragmentStageReads)
{
    const SBlockCase& c = GetParam();
    std::string errors;
    auto program = Gpu::CProgram::Create(Device(), {kSharedVertex, c.fragment, {}, "_Global"}, &errors);
    ASSERT_TRUE(program) << errors;
    // FragmentBlockBuffer() returns 0 when the fragment stage has no copy of its own.
    EXPECT_EQ(program->FragmentBlockBuffer() != 0, c.ownBlock);
    const Gpu::SConstant* world = program->FindConstant("World");
    ASSERT_TRUE(world);
    // In preprocessor_names the member is reached only through PICK(Color), so World counts as
    // read; in no_block there is no fragment block at all, and World still counts as read.
    EXPECT_EQ(world->fragmentReads, c.worldRead);
}

// The name field becomes each instance's test name, for example
// Cases/GpuProgramBlock.CountsWhatTheFragmentStageReads/no_block.
INSTANTIATE_TEST_SUITE_P(Cases, GpuProgramBlock, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<SBlockCase>& info) { return std::string(info.param.name); });

TEST(GpuProgram, ReportsCompileErrors)
{
    Device();
    std::string errors;
    // The vertex source uses an undeclared identifier, so Create fails and errors names the
    // failing stage.
    EXPECT_FALSE(Gpu::CProgram::Create(Device(), {"#version 330\nvoid main() { nonsense; }", "#version 330\nvoid main(){}", {}, "_Global"}, &errors));
    EXPECT_NE(errors.find("vertex program"), std::string::npos);
}

// A format, its bytes per texel, and the enumerator's name, which is used as the test name.
struct SFormatCase {
    Gpu::EFormat format;
    int bytesPerPixel;
    const char* name;
};

class GpuFormat : public testing::TestWithParam<SFormatCase> {};

// Uploaded pixels come back as they went in, in the format's own layout.
TEST_P(GpuFormat, UploadReadBackRoundTrip)
{
    const SFormatCase& c = GetParam();
    Gpu::CDevice& device = Device();
    const int width = 5, height = 3;
    // Worked numbers for A8R8G8B8: rows of 5 × 4 = 20 bytes are padded to 23, so the source holds
    // 69 bytes while the read-back is tightly packed at 60.
    const size_t pitch = width * c.bytesPerPixel + 3;  // padded rows
    std::vector<uint8_t> source(pitch * height);
    // The cast wraps the pattern modulo 256, so neighbouring bytes differ.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    // For R32F each texel is replaced by an ordinary float value (x × 10 + y) / 4, for example
    // 10.5 at x = 4, y = 2, because arbitrary bytes can form NaNs whose bits need not survive; the
    // padding keeps the byte pattern.
    if (c.format == Gpu::EFormat::R32F)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float value = static_cast<float>(x * 10 + y) * 0.25f;
                std::memcpy(&source[y * pitch + x * 4], &value, 4);
            }
    auto texture = Gpu::CTexture::Create2D(device, c.format, width, height, 1, 0);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(texture->Upload(0, 0, source.data(), pitch));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(texture->ReadBack(pixels));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height * c.bytesPerPixel));
    // Rows are compared one at a time, so the three padding bytes at the end of each source row
    // are left out.
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(0, std::memcmp(&pixels[y * width * c.bytesPerPixel], &source[y * pitch], width * c.bytesPerPixel)) << "row " << y;
}

// Each case named by its format (the name of the enumerator).
#define FORMAT_CASE(format, bytes) SFormatCase{Gpu::EFormat::format, bytes, #format}
INSTANTIATE_TEST_SUITE_P(Formats, GpuFormat,
                         testing::Values(FORMAT_CASE(A8R8G8B8, 4), FORMAT_CASE(A4R4G4B4, 2), FORMAT_CASE(A1R5G5B5, 2),
                                         FORMAT_CASE(A2R10G10B10, 4), FORMAT_CASE(R8G8B8, 3), FORMAT_CASE(R5G6B5, 2),
                                         FORMAT_CASE(R32F, 4), FORMAT_CASE(A8L8, 2), FORMAT_CASE(L8, 1),
                                         FORMAT_CASE(A8, 1), FORMAT_CASE(V8U8, 2)),
                         [](const testing::TestParamInfo<SFormatCase>& info) { return std::string(info.param.name); });
#undef FORMAT_CASE

TEST(GpuTexture, RefusesUnusableRequests)
{
    Gpu::CDevice& device = Device();
    std::string error;
    // A zero width is refused with a message containing "out of range".
    EXPECT_FALSE(Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, 0, 4, 1, 0, &error));
    EXPECT_NE(error.find("out of range"), std::string::npos);
    EXPECT_FALSE(Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, 100000, 4, 1, 0, &error));
    // A 4×4 texture has three levels (4, 2, 1), so a fifth argument of 4 is refused while 3 is
    // accepted below.
    EXPECT_FALSE(Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, 4, 4, 4, 0, &error));
    // L8 cannot be created as a render target.
    EXPECT_FALSE(Gpu::CTexture::Create2D(device, Gpu::EFormat::L8, 4, 4, 1, Gpu::TEXTURE_RENDER_TARGET, &error));
    EXPECT_TRUE(Gpu::CTexture::Create2D(device, Gpu::EFormat::A8R8G8B8, 4, 4, 3, 0, &error));
}

TEST(GpuTexture, DxtUploadsWhenTheDriverHasS3tc)
{
    Gpu::CDevice& device = Device();
    // Skips rather than fails on drivers that lack S3TC.
    if (!device.Caps().s3tc)
        GTEST_SKIP() << "driver without S3TC";
    // One DXT1 block: colour 0 white, colour 1 black, every index 0.
    const uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    auto texture = Gpu::CTexture::Create2D(device, Gpu::EFormat::DXT1, 4, 4, 1, 0);
    ASSERT_TRUE(texture);
    // One DXT1 block covers the whole 4×4 texture, so one row of blocks is 8 bytes, and that is
    // the pitch passed.
    EXPECT_TRUE(texture->Upload(0, 0, block, 8));
}

TEST(GpuBuffer, WritesStayInRange)
{
    Gpu::CDevice& device = Device();
    // A buffer of size zero is refused.
    EXPECT_FALSE(Gpu::CBuffer::Create(device, Gpu::EBufferKind::Vertex, 0, true));
    auto buffer = Gpu::CBuffer::Create(device, Gpu::EBufferKind::Index16, 64, true);
    const uint8_t data[32] = {};
    // Offset 32 plus 32 bytes ends exactly at the 64-byte end and is accepted; starting at 33 runs
    // one byte past the end.
    EXPECT_TRUE(buffer->Write(32, data, 32, Gpu::EWrite::NoOverwrite));
    EXPECT_FALSE(buffer->Write(33, data, 32, Gpu::EWrite::NoOverwrite));
    // An offset of SIZE_MAX with 2 bytes is refused even though offset plus size wraps round to 1.
    EXPECT_FALSE(buffer->Write(~size_t(0), data, 2, Gpu::EWrite::Discard));
    EXPECT_EQ(buffer->Lock(), nullptr);  // dynamic buffers are written, not locked
}

} // namespace
