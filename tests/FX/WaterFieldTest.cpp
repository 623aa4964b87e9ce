// The ocean height field against an independent numpy computation (spectrum
// draws, FFT, displacements, vertices, normals, texture), its edge cases, and
// the chunk grid's radius clamp and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FX/FxNodeWaterField.h"
#include "FX/SceneFxReference.h"
#include "Rtl/Random.h"

namespace {

// Compares n values read through get(i) with expected, relative to the array's
// largest magnitude scaled by floorFraction.
template <typename Get>
void ExpectArrayNear(const char* what, const std::vector<double>& expected, size_t n, Get get, double floorFraction)
{
    ASSERT_EQ(expected.size(), n) << what;
    const double floor = MaxAbs(expected) * floorFraction;
    size_t bad = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!NearRelative(get(i), expected[i], floor) && bad++ < 5)
            ADD_FAILURE() << what << "[" << i << "] = " << get(i) << ", expected " << expected[i];
    }
    EXPECT_EQ(bad, 0u) << what;
}

TEST(WaterField, SpectrumAndHeightFieldMatchReference)
{
    const ReferenceArrays ref = RunSceneFxReference({"water", "7", "12.5", "0.15"});
    ASSERT_FALSE(ref.empty());
    RandSeed(7);
    CWaterField field;
    // The same draws: the generator stands at the same place afterwards.
    EXPECT_EQ(RandNext(), static_cast<int32_t>(ref.at("next_rand").at(0)));
    const WaterComplex* h0 = field.H0();
    ExpectArrayNear("h0", ref.at("h0"), 2 * 4096,
                    [&](size_t i) { return i % 2 ? h0[i / 2].imag() : h0[i / 2].real(); }, 1e-3);

    field.Update(12.5f);
    const auto real = [](const WaterComplex* a) { return [a](size_t i) { return double(a[i].real()); }; };
    ExpectArrayNear("heights", ref.at("heights"), 4096, real(field.Heights()), 1.0);
    ExpectArrayNear("dispx", ref.at("dispx"), 4096, real(field.DisplacementX()), 1.0);
    ExpectArrayNear("dispy", ref.at("dispy"), 4096, real(field.DisplacementY()), 1.0);

    std::vector<WaterVertex> vertices(kWaterPatchVertices);
    field.WriteVertices(vertices.data(), 4096.0f, 12.5f);
    const auto component = [&](bool normal) {
        return [&vertices, normal](size_t i) {
            const FxVec3& v = normal ? vertices[i / 3].normal : vertices[i / 3].position;
            return double(i % 3 == 0 ? v.x : i % 3 == 1 ? v.y : v.z);
        };
    };
    ExpectArrayNear("positions", ref.at("positions"), 3 * kWaterPatchVertices, component(false), 1.0);
    ExpectArrayNear("normals", ref.at("normals"), 3 * kWaterPatchVertices, component(true), 1.0);

    std::vector<uint8_t> texture(256 * 64, 0);
    WriteWaterNormalTexture(vertices.data(), texture.data(), 256);
    const std::vector<double>& bytes = ref.at("texture");
    ASSERT_EQ(bytes.size(), texture.size());
    size_t off = 0;
    for (size_t i = 0; i < texture.size(); ++i)
        off += std::fabs(texture[i] - bytes[i]) > 1.0;  // a floor boundary may fall either way
    EXPECT_EQ(off, 0u);
}

TEST(WaterField, ChoppinessZeroKeepsTheRegularGrid)
{
    CWaterField field;
    EXPECT_TRUE(field.SetChoppiness(0.0f));
    EXPECT_FALSE(field.SetChoppiness(0.0f));
    field.Update(3.0f);
    std::vector<WaterVertex> vertices(kWaterPatchVertices);
    field.WriteVertices(vertices.data(), 4096.0f, 3.0f);
    bool heightVaries = false;
    for (int m = 0; m < kWaterPatchSide; ++m) {
        for (int n = 0; n < kWaterPatchSide; ++n) {
            const WaterVertex& v = vertices[m * kWaterPatchSide + n];
            ASSERT_EQ(v.position.x, 64.0f * n);
            ASSERT_EQ(v.position.y, 64.0f * m);
            heightVaries |= v.position.z != vertices[0].position.z;
        }
    }
    EXPECT_TRUE(heightVaries);
}

TEST(WaterField, PatchEdgesTextureOffsetAndIndices)
{
    CWaterField field;
    field.Update(1500.0f);
    std::vector<WaterVertex> vertices(kWaterPatchVertices);
    field.WriteVertices(vertices.data(), 4096.0f, 1500.0f);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.5f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(vertices[64].u, 1.5f);
    // The patch tiles: row 64 repeats row 0's height and normal, column 64 column 0's.
    for (int i = 0; i < kWaterPatchSide; ++i) {
        EXPECT_EQ(vertices[64 * kWaterPatchSide + i].position.z, vertices[i].position.z);
        EXPECT_EQ(vertices[64 * kWaterPatchSide + i].normal.z, vertices[i].normal.z);
        EXPECT_EQ(vertices[i * kWaterPatchSide + 64].normal.x, vertices[i * kWaterPatchSide].normal.x);
    }
    std::vector<uint16_t> indices(kWaterPatchIndices);
    WriteWaterIndices(indices.data());
    EXPECT_EQ((std::vector<uint16_t>(indices.begin(), indices.begin() + 6)),
              (std::vector<uint16_t>{1, 66, 0, 66, 65, 0}));
    EXPECT_EQ(indices.back(), 63 * 65 + 63);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), kWaterPatchVertices - 1);
}

TEST(WaterField, SettersReportChangesAndZeroWindIsFlat)
{
    CWaterField field;
    EXPECT_FALSE(field.SetAmplitude(kWaterDefaultAmplitude));
    EXPECT_FALSE(field.SetWind(kWaterDefaultWindX, kWaterDefaultWindY));
    EXPECT_TRUE(field.SetWind(kWaterDefaultWindX, 0.0f));
    // No wind: no spectrum, a flat sea, and no NaN anywhere.
    EXPECT_TRUE(field.SetWind(0.0f, 0.0f));
    field.Update(10.0f);
    std::vector<WaterVertex> vertices(kWaterPatchVertices);
    field.WriteVertices(vertices.data(), 4096.0f, 10.0f);
    for (const WaterVertex& v : vertices) {
        ASSERT_EQ(v.position.z, 0.0f);
        ASSERT_TRUE(IsFinite(v.normal));
    }
    // A huge amplitude overflows nothing into the vertices.
    EXPECT_TRUE(field.SetWind(30.0f, 10.0f));
    EXPECT_TRUE(field.SetAmplitude(1e30f));
    field.Update(10.0f);
    EXPECT_TRUE(field.WriteVertices(vertices.data(), 4096.0f, 10.0f));
    for (const WaterVertex& v : vertices)
        ASSERT_TRUE(IsFinite(v.position) && IsFinite(v.normal));
    // A choppiness that multiplies the displacements past float range gives a
    // flat patch on the regular grid, reported, instead of infinities.
    EXPECT_TRUE(field.SetChoppiness(3e38f));
    field.Update(10.0f);
    EXPECT_FALSE(field.WriteVertices(vertices.data(), 4096.0f, 10.0f));
    for (const WaterVertex& v : vertices)
        ASSERT_TRUE(IsFinite(v.position) && IsFinite(v.normal) && v.position.z == 0.0f);
    EXPECT_EQ(vertices[65 * 2 + 3].position.x, 3.0f * 64.0f);
    EXPECT_EQ(vertices[65 * 2 + 3].position.y, 2.0f * 64.0f);
}

TEST(WaterField, ChunkRadiusIsClamped)
{
    const struct {
        float radius;
        int side;
    } cases[] = {{3.0f, 7}, {5.0f, 9}, {-1.0f, 1}, {1.0f, 3}, {2.9f, 5}, {-0.5f, 1}, {1e30f, 9}, {NAN, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(WaterChunkSide(c.radius), c.side) << c.radius;
}

TEST(WaterField, ChunksFollowTheCamera)
{
    // e.x = -100 truncates to cell 0, not -1.
    std::vector<WaterChunkPlace> one = PlaceWaterChunks({-100, 0, 50}, {0, 1, 0}, 4096, 1, 0, 0);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, -2048.0f);
    EXPECT_EQ(one[0].y, -2048.0f);
    EXPECT_TRUE(one[0].visible);

    // 3 x 3 around an eye in cell (1, 0), node moved by (10, 20), looking along +x:
    // rows j = -1..1 outside, columns i = 0..2 inside.
    std::vector<WaterChunkPlace> grid = PlaceWaterChunks({10000, 6000, 50}, {1, 0, 0}, 4096, 3, 10, 20);
    ASSERT_EQ(grid.size(), 9u);
    EXPECT_EQ(grid[0].x, 0 * 4096 + 10 - 2048);
    EXPECT_EQ(grid[0].y, -1 * 4096 + 20 - 2048);
    EXPECT_EQ(grid[1].x, 1 * 4096 + 10 - 2048);
    EXPECT_EQ(grid[8].x, 2 * 4096 + 10 - 2048);
    EXPECT_EQ(grid[8].y, 1 * 4096 + 20 - 2048);
    // Far behind the eye and more than two chunks away: hidden; ahead: shown.
    std::vector<WaterChunkPlace> wide = PlaceWaterChunks({0, 0, 50}, {1, 0, 0}, 1000, 9, 0, 0);
    EXPECT_FALSE(wide[4 * 9 + 0].visible);  // X = -4000 behind
    EXPECT_TRUE(wide[4 * 9 + 8].visible);   // X = 4000 ahead
    EXPECT_TRUE(wide[4 * 9 + 3].visible);   // X = -1000, close
    EXPECT_TRUE(PlaceWaterChunks({NAN, 0, 0}, {1, 0, 0}, 1000, 3, 0, 0).empty());
}

} // namespace
