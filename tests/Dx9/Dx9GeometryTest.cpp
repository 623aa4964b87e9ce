// Vertex formats, the lock rules of static and dynamic geometry, the shared
// dynamic buffers and drawing, checked by reading pixels back.
#include <gtest/gtest.h>

#include <cstring>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Geometry.h"
#include "Rtl/RefObject.h"

namespace {

using Dx9Test::Device;
using Dx9Test::ReadTarget;

// Pairs of type and usage ended by GR_VT_END; the two TEXCOORD entries get usage indices 0 and 1
// in the order given.
const int32_t kPositionNormalTwoUv[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_FLOAT3, Gr::GR_VU_NORMAL,
                                       Gr::GR_VT_FLOAT2, Gr::GR_VU_TEXCOORD, Gr::GR_VT_FLOAT2, Gr::GR_VU_TEXCOORD,
                                       Gr::GR_VT_END};
const int32_t kPositionOnly[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_END};

// Adopt takes over the reference CreateGeometry returns, and the cast relies on the device
// returning its own geometry class.
TRef<Dx9::CDxGeometry> Create(Dx9::CDxDevice& device, const int32_t* description, uint32_t flags)
{
    return TRef<Dx9::CDxGeometry>::Adopt(static_cast<Dx9::CDxGeometry*>(device.CreateGeometry(description, 0, flags)));
}

TEST(Dx9Geometry, FormatOffsetsUsageIndicesAndStride)
{
    Dx9::CDxDevice& device = Device();
    TRef<Dx9::CDxGeometry> geometry = Create(device, kPositionNormalTwoUv, 0);
    ASSERT_TRUE(geometry);
    const Dx9::CDxVertexFormat* format = geometry->GetFormat();
    // Stride and offsets add up element by element: 12 + 12 + 8 + 8 = 40, giving offsets 0, 12, 24
    // and 32.
    EXPECT_EQ(format->Stride(), 40u);
    const auto& elements = format->Layout().Elements();
    ASSERT_EQ(elements.size(), 4u);
    const uint16_t offsets[] = {0, 12, 24, 32};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(elements[i].offset, offsets[i]);
    EXPECT_EQ(elements[2].usage, Gpu::EUsage::TexCoord);
    EXPECT_EQ(elements[2].usageIndex, 0);
    EXPECT_EQ(elements[3].usageIndex, 1);
    EXPECT_EQ(elements[1].usage, Gpu::EUsage::Normal);
    // A geometry that was never locked has no vertices and no indices.
    EXPECT_EQ(geometry->GetIndexCount(), 0u);
    EXPECT_EQ(geometry->GetVertexCount(), 0u);
}

// Equal descriptions share one format object even when they come from different arrays and the
// flags differ.
TEST(Dx9Geometry, EqualDescriptionsShareOneFormat)
{
    Dx9::CDxDevice& device = Device();
    const size_t before = device.VertexFormats().Count();
    const int32_t copy[] = {Gr::GR_VT_FLOAT3, Gr::GR_VU_POSITION, Gr::GR_VT_FLOAT3, Gr::GR_VU_NORMAL, Gr::GR_VT_FLOAT2,
                            Gr::GR_VU_TEXCOORD, Gr::GR_VT_FLOAT2, Gr::GR_VU_TEXCOORD, Gr::GR_VT_END};
    TRef<Dx9::CDxGeometry> a = Create(device, kPositionNormalTwoUv, 0);
    TRef<Dx9::CDxGeometry> b = Create(device, copy, Gr::GR_GEOM_DYNAMIC);
    EXPECT_EQ(a->GetFormat(), b->GetFormat());
    TRef<Dx9::CDxGeometry> c = Create(device, kPositionOnly, 0);
    EXPECT_NE(a->GetFormat(), c->GetFormat());
    // At most the two new descriptions can add formats; fewer if earlier tests already made them.
    EXPECT_LE(device.VertexFormats().Count(), before + 2);
    const int32_t unterminated[80] = {};  // 40 UBYTE4 positions and no end
    // With no GR_VT_END anywhere in the array, CreateGeometry must return null.
    EXPECT_EQ(device.CreateGeometry(unterminated, 0, 0), nullptr);
    const int32_t badUsage[] = {Gr::GR_VT_FLOAT3, 9, Gr::GR_VT_END};
    // An unknown usage value also makes creation fail.
    EXPECT_EQ(device.CreateGeometry(badUsage, 0, 0), nullptr);
}

TEST(Dx9Geometry, StaticLocksReuseBuffersOfTheSameCount)
{
    Dx9::CDxDevice& device = Device();
    TRef<Dx9::CDxGeometry> geometry = Create(device, kPositionOnly, Gr::GR_GEOM_INDEX32);
    // A lock returns writable memory and sets the locked flag until the matching unlock.
    ASSERT_TRUE(geometry->LockVertices(6));
    EXPECT_TRUE(geometry->GetFlags() & Gr::GR_GEOM_VERTICES_LOCKED);
    geometry->UnlockVertices();
    EXPECT_FALSE(geometry->GetFlags() & Gr::GR_GEOM_VERTICES_LOCKED);
    const Gpu::CBuffer* first = geometry->GetVertexBuffer();
    geometry->LockVertices(6);
    geometry->UnlockVertices();
    // Locking the same count again keeps the same buffer object.
    EXPECT_EQ(geometry->GetVertexBuffer(), first);
    geometry->LockVertices(9);
    geometry->UnlockVertices();
    // A new count gives a buffer sized count x stride: 9 x 12 = 108 bytes.
    EXPECT_EQ(geometry->GetVertexBuffer()->Size(), 9u * 12u);
    EXPECT_EQ(geometry->GetVertexCount(), 9u);
    ASSERT_TRUE(geometry->LockIndices(3));
    EXPECT_TRUE(geometry->GetFlags() & Gr::GR_GEOM_INDICES_LOCKED);
    geometry->UnlockIndices();
    // GR_GEOM_INDEX32 gives 32-bit indices, so 3 indices take 3 x 4 = 12 bytes.
    EXPECT_EQ(geometry->GetIndexBuffer()->Kind(), Gpu::EBufferKind::Index32);
    EXPECT_EQ(geometry->GetIndexBuffer()->Size(), 12u);
    EXPECT_EQ(geometry->GetIndexCount(), 3u);
}

// Both static and dynamic geometry must refuse a count of 0xFFFFFFFF; unlock is still called after
// each failed lock, and Prepare then fails because nothing was ever stored.
TEST(Dx9Geometry, AbsurdCountsGiveNothing)
{
    Dx9::CDxDevice& device = Device();
    for (uint32_t flags : {0u, static_cast<uint32_t>(Gr::GR_GEOM_DYNAMIC)}) {
        TRef<Dx9::CDxGeometry> geometry = Create(device, kPositionNormalTwoUv, flags);
        EXPECT_EQ(geometry->LockVertices(0xFFFFFFFFu), nullptr) << flags;
        geometry->UnlockVertices();
        EXPECT_EQ(geometry->LockIndices(0xFFFFFFFFu), nullptr) << flags;
        geometry->UnlockIndices();
        uint32_t indexOffset = 0, vertexOffset = 0;
        EXPECT_FALSE(geometry->Prepare(&indexOffset, &vertexOffset));
    }
}

// Quad covering the left half of the target as two triangles.
const float kLeftHalf[] = {-1, 1, 0, 0, 1, 0, -1, -1, 0, 0, 1, 0, 0, -1, 0, -1, -1, 0};

// One draw scenario: static or dynamic storage, and drawing as a plain list or through an index
// buffer.
struct SDrawCase {
    const char* name;
    uint32_t flags;
    bool indexed;
};

class Dx9Draw : public testing::TestWithParam<SDrawCase> {};

TEST_P(Dx9Draw, DrawsItsTriangles)
{
    const SDrawCase& c = GetParam();
    Dx9::CDxDevice& device = Device();
    // Geometry is drawn inside a frame, so one is begun first.
    ASSERT_TRUE(device.BeginFrameIfNeeded());
    const uint32_t black = 0xFF000000;
    device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &black);
    TRef<Dx9::CDxGeometry> geometry = Create(device, kPositionOnly, c.flags);
    std::memcpy(geometry->LockVertices(6), kLeftHalf, sizeof kLeftHalf);
    geometry->UnlockVertices();
    if (c.indexed) {
        // Without GR_GEOM_INDEX32 indices are 16-bit; these six just repeat the vertex order.
        auto* indices = static_cast<uint16_t*>(geometry->LockIndices(6));
        const uint16_t values[] = {0, 1, 2, 3, 4, 5};
        std::memcpy(indices, values, sizeof values);
        geometry->UnlockIndices();
    }
    auto program = Dx9Test::SolidProgram(*device.GetGpu(), 0xFFFFFFFF);
    device.GetGpu()->SetProgram(program.get());
    const uint32_t draws = Dx9::g_statDrawCalls;
    uint32_t indexOffset = 0, vertexOffset = 0;
    // Prepare yields the offsets at which the data sits; Draw takes the index offset, and exactly
    // one draw call must be counted.
    ASSERT_TRUE(geometry->Prepare(&indexOffset, &vertexOffset));
    geometry->Draw(indexOffset);
    EXPECT_EQ(Dx9::g_statDrawCalls, draws + 1);
    const std::vector<uint32_t> pixels = ReadTarget(device);
    // Pixels at (5, 10) and (30, 60) lie in the left half and must be white; (40, 10) lies right
    // of the quad and stays black.
    EXPECT_EQ(pixels[10 * 64 + 5], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[60 * 64 + 30], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[10 * 64 + 40], black);
    // The vertex layout is unbound before the frame ends, so later tests start with none bound.
    device.GetGpu()->SetVertexLayout(nullptr);
    device.EndFrame();
}

INSTANTIATE_TEST_SUITE_P(Cases, Dx9Draw,
                         testing::Values(SDrawCase{"static_list", 0, false}, SDrawCase{"static_indexed", 0, true},
                                         SDrawCase{"dynamic_list", Gr::GR_GEOM_DYNAMIC, false},
                                         SDrawCase{"dynamic_indexed", Gr::GR_GEOM_DYNAMIC, true}),
                         [](const testing::TestParamInfo<SDrawCase>& info) { return std::string(info.param.name); });

// Vertices are appended at whole vertices of their own stride (the device
// draws the offset as a base vertex); indices at whole indices.
TEST(Dx9Geometry, AppendsStartAtWholeElements)
{
    // The offsets below assume the appends of one frame; each starts where the last ended, rounded
    // up to a whole element.
    Dx9::CDxDevice& device = Device();
    ASSERT_TRUE(device.BeginFrameIfNeeded());
    const uint8_t bytes[40] = {};
    uint32_t offset = 0;
    ASSERT_TRUE(device.AppendVertices(bytes, 10, 12, &offset));
    // 20 bytes at stride 20 must start at a multiple of 20, even though only 10 bytes were
    // appended before.
    ASSERT_TRUE(device.AppendVertices(bytes, 20, 20, &offset));
    EXPECT_EQ(offset % 20, 0u);
    const uint32_t after = offset + 20;
    ASSERT_TRUE(device.AppendVertices(bytes, 12, 12, &offset));
    // Traced: if the stride-20 append lands at 20, after is 40 and the next stride-12 append
    // starts at (40 + 11) / 12 x 12 = 48.
    EXPECT_EQ(offset, (after + 11) / 12 * 12);
    ASSERT_TRUE(device.AppendIndices(bytes, 6, &offset));
    ASSERT_TRUE(device.AppendIndices(bytes, 4, &offset));
    // Index appends also start on whole indices, so this offset is even.
    EXPECT_EQ(offset % 2, 0u);
    device.EndFrame();
}

// Appends that do not fit start again at offset 0, and what is drawn from
// there is the new data.
TEST(Dx9Geometry, DynamicBufferWraps)
{
    Dx9::CDxDevice& device = Device();
    ASSERT_TRUE(device.BeginFrameIfNeeded());
    // Three 300000-byte appends land at 0, 300000 and 600000; the fourth does not fit and starts
    // again at 0, so the buffer holds at least 900000 bytes and fewer than 1200000.
    std::vector<uint8_t> chunk(300000, 0);
    uint32_t offset = 0;
    const uint32_t expected[] = {0, 300000, 600000, 0};
    for (uint32_t want : expected) {
        ASSERT_TRUE(device.AppendVertices(chunk.data(), chunk.size(), 12, &offset));
        EXPECT_EQ(offset, want);
    }
    std::vector<uint8_t> tooBig(Dx9::kDynamicVertexBytes + 1);
    // One byte more than the whole buffer can never fit, so the append fails instead of wrapping.
    EXPECT_FALSE(device.AppendVertices(tooBig.data(), tooBig.size(), 12, &offset));

    const uint32_t black = 0xFF000000;
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &black);
    TRef<Dx9::CDxGeometry> geometry = Create(device, kPositionOnly, Gr::GR_GEOM_DYNAMIC);
    std::memcpy(geometry->LockVertices(6), kLeftHalf, sizeof kLeftHalf);
    geometry->UnlockVertices();
    auto program = Dx9Test::SolidProgram(*device.GetGpu(), 0xFFFFFFFF);
    device.GetGpu()->SetProgram(program.get());
    // Fill up to just below the end so that the geometry wraps to offset 0.
    ASSERT_TRUE(device.AppendVertices(tooBig.data(), Dx9::kDynamicVertexBytes - 300000 - 50, 12, &offset));
    uint32_t indexOffset = 0, vertexOffset = 0;
    ASSERT_TRUE(geometry->Prepare(&indexOffset, &vertexOffset));
    EXPECT_EQ(vertexOffset, 0u);
    geometry->Draw(indexOffset);
    // A white pixel inside the left half shows that what was drawn from offset 0 is the geometry's
    // data and not the filler.
    EXPECT_EQ(ReadTarget(device)[10 * 64 + 5], 0xFFFFFFFFu);
    device.GetGpu()->SetVertexLayout(nullptr);
    device.EndFrame();
}

} // namespace
