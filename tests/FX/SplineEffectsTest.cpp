// Path deform frames and spline-grow sweeps against independent numpy
// computations, the Parts' edge cases and degenerate splines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FX/FxPathDeformMath.h"
#include "FX/FxSplineGrowMesh.h"
#include "FX/FxSplineMath.h"
#include "FX/SceneFxReference.h"

namespace {

// Flattens the points to x, y, z strings for the reference command line. std::to_string prints six
// decimals, which is exact for the integer coordinates Helix produces.
std::vector<std::string> PointArguments(const std::vector<FxVec3>& points)
{
    std::vector<std::string> out;
    for (const FxVec3& p : points)
        for (float c : {p.x, p.y, p.z})
            out.push_back(std::to_string(c));
    return out;
}

// A rising helix with uneven steps, its coordinates exact in decimal.
std::vector<FxVec3> Helix(int count)
{
    std::vector<FxVec3> points;
    for (int i = 0; i < count; ++i) {
        // The angle advances 0.5 radian per knot. The height is 40 i + 3 (i % 3), giving z of 0,
        // 43, 86, 120 for i = 0 to 3, so the steps are uneven.
        const float a = 0.5f * static_cast<float>(i);
        points.push_back({std::round(300.0f * std::cos(a)), std::round(300.0f * std::sin(a)), 40.0f * i + 3.0f * (i % 3)});
    }
    return points;
}

TEST(PathDeform, UpVectorsAndLengthMatchReference)
{
    const std::vector<FxVec3> knots = Helix(12);
    // The reference takes the mode name followed by 36 coordinates for the 12 knots.
    std::vector<std::string> args{"pathdeform"};
    for (const std::string& a : PointArguments(knots))
        args.push_back(a);
    const ReferenceArrays ref = RunSceneFxReference(args);
    // An empty result means the reference computation produced nothing, so nothing below could be
    // compared.
    ASSERT_FALSE(ref.empty());
    const PathDeformFrame frame = ComputePathDeformFrame(knots.data(), knots.size());
    EXPECT_EQ(frame.knotCount, 12u);
    // A floor of 0 makes the length check purely relative.
    EXPECT_TRUE(NearRelative(frame.totalLength, ref.at("length").at(0), 0));
    const std::vector<double>& up = ref.at("up");
    ASSERT_EQ(up.size(), 36u);
    for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(NearRelative(frame.up[i][k], up[3 * i + k], 1.0)) << i << "," << k;
        // Up vectors and positions have four entries per knot. The fourth entry of up is always 0.
        EXPECT_EQ(frame.up[i][3], 0.0f);
        EXPECT_EQ(frame.positions[i][0], knots[static_cast<size_t>(i)].x);
    }
    EXPECT_EQ(frame.positions[12][0], 0.0f);  // unused entries are zero
}

TEST(PathDeform, StraightLineAndKnotLimit)
{
    const FxVec3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const PathDeformFrame frame = ComputePathDeformFrame(line, 3);
    // The segments sum to 2, but the length is 3 because the first segment of 1 is counted twice.
    // The up vector is (0, -1, 0) at every knot.
    EXPECT_FLOAT_EQ(frame.totalLength, 3.0f);  // the first segment counted twice
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(frame.up[i][0], 0.0f);
        EXPECT_FLOAT_EQ(frame.up[i][1], -1.0f);
        EXPECT_FLOAT_EQ(frame.up[i][2], 0.0f);
    }
    const std::vector<FxVec3> long100 = Helix(100);
    const PathDeformFrame limited = ComputePathDeformFrame(long100.data(), long100.size());
    // With 100 knots, only the first 80 are kept. The length equals a frame built from exactly
    // those 80 knots.
    EXPECT_EQ(limited.knotCount, 80u);
    EXPECT_EQ(limited.positions[79][2], long100[79].z);
    const PathDeformFrame first80 = ComputePathDeformFrame(long100.data(), 80);
    EXPECT_EQ(limited.totalLength, first80.totalLength);
    EXPECT_FLOAT_EQ(PathDeformInverseLength(4.0f), 0.25f);
}

TEST(PathDeform, DegenerateSplinesGiveNoNaN)
{
    const FxVec3 same[] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {8, 7, 7}};
    const struct {
        size_t count;
        float length;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 1}};
    for (const auto& c : cases) {
        const PathDeformFrame frame = ComputePathDeformFrame(same, c.count);
        EXPECT_EQ(frame.knotCount, c.count);
        EXPECT_FLOAT_EQ(frame.totalLength, c.length);
        for (const auto& up : frame.up)
            for (float v : up)
                ASSERT_TRUE(std::isfinite(v));
        // The inverse length must stay finite even when the length is 0.
        EXPECT_TRUE(std::isfinite(PathDeformInverseLength(frame.totalLength)));
    }
    std::vector<FxVec3> bad{{NAN, 1, 2}, {3e30f, -3e30f, 0}, {1, 2, 3}};
    // The NaN coordinate becomes 0 and the ±3e30 values are clamped to ±kFxMaxKnotCoordinate. The
    // finite third knot is left alone. The 2 matches the two knots altered.
    EXPECT_EQ(ClampKnots(bad), 2u);
    EXPECT_EQ(bad[0].x, 0.0f);
    EXPECT_EQ(bad[1].x, kFxMaxKnotCoordinate);
    EXPECT_EQ(bad[1].y, -kFxMaxKnotCoordinate);
    EXPECT_EQ(bad[2].z, 3.0f);
}

TEST(SplineGrow, SweepMatchesReference)
{
    const std::vector<FxVec3> path = Helix(7);
    for (uint32_t u : {4u, 9u}) {
        // Two ring sizes, 4 and 9, are tested, each with 96 samples along the path.
        std::vector<std::string> args{"splinegrow", std::to_string(u), "96"};
        for (const std::string& a : PointArguments(path))
            args.push_back(a);
        const ReferenceArrays ref = RunSceneFxReference(args);
        ASSERT_FALSE(ref.empty());
        const SplineGrowSweep sweep = BuildSplineGrowSweep(path, u, 96);
        // The reference reports the vertex count first, then the index count.
        ASSERT_EQ(sweep.vertices.size(), static_cast<size_t>(ref.at("counts").at(0)));
        ASSERT_EQ(sweep.indices.size(), static_cast<size_t>(ref.at("counts").at(1)));
        const std::vector<double>& v = ref.at("vertices");
        for (size_t i = 0; i < sweep.vertices.size(); ++i) {
            const SplineGrowVertex& a = sweep.vertices[i];
            const double actual[8] = {a.position.x, a.position.y, a.position.z, a.normal.x,
                                      a.normal.y,   a.normal.z,   a.u,          a.v};
            for (int k = 0; k < 8; ++k)
                ASSERT_TRUE(NearRelative(actual[k], v[8 * i + k], k < 3 ? 300.0 : 1.0))
                    << "u " << u << " vertex " << i << " value " << k << ": " << actual[k] << " vs " << v[8 * i + k];
        }
        const std::vector<double>& idx = ref.at("indices");
        for (size_t i = 0; i < sweep.indices.size(); ++i)
            ASSERT_EQ(sweep.indices[i], idx[i]);
    }
}

TEST(SplineGrow, DefaultCountsAndTessellationLimits)
{
    const std::vector<FxVec3> diagonal{{0, 0, 0}, {1000, 1000, 1000}};
    const SplineGrowSweep sweep = BuildSplineGrowSweep(diagonal, kSplineGrowDefaultU, kSplineGrowDefaultV);
    EXPECT_EQ(sweep.vertices.size(), 384u);
    // Vertices 0 and 3 show a ring of 4 samples. So 384 vertices are 96 rings, and 1710 indices
    // are 6 per quad over 3 x 95 quads.
    EXPECT_EQ(sweep.indices.size(), 1710u);
    // The ring's last sample (a = 1) repeats the first point of the closed profile.
    EXPECT_NEAR(sweep.vertices[3].normal.x, sweep.vertices[0].normal.x, 1e-5);
    EXPECT_NEAR(sweep.vertices[3].normal.y, sweep.vertices[0].normal.y, 1e-5);
    // The last vertex sits at the path's end point.
    EXPECT_EQ(sweep.vertices[383].position.x, 1000.0f);

    // A ring of 1 sample forms no quads: 10 vertices and no indices. A single ring gives its 4
    // vertices.
    EXPECT_TRUE(BuildSplineGrowSweep(diagonal, 1, 10).indices.empty());
    EXPECT_EQ(BuildSplineGrowSweep(diagonal, 1, 10).vertices.size(), 10u);
    EXPECT_EQ(BuildSplineGrowSweep(diagonal, 4, 1).vertices.size(), 4u);
    // 256 x 256 is the largest product allowed, 65536. The other calls exceed the product or fall
    // outside u's range of 1 to 256.
    EXPECT_TRUE(SplineGrowTessellationValid(256, 256));
    EXPECT_FALSE(SplineGrowTessellationValid(256, 257));
    EXPECT_FALSE(SplineGrowTessellationValid(0, 10));
    EXPECT_FALSE(SplineGrowTessellationValid(257, 1));
    EXPECT_FALSE(SplineGrowTessellationValid(4, 0xFFFFFFFFu));
    // A refused tessellation, or a path of one knot, gives an empty sweep.
    EXPECT_TRUE(BuildSplineGrowSweep(diagonal, 300, 10).vertices.empty());
    EXPECT_TRUE(BuildSplineGrowSweep({{1, 2, 3}}, 4, 10).vertices.empty());
}

TEST(SplineGrow, CoincidentKnotsGiveNoNaN)
{
    // The three paths are all knots in one place, repeated knots at both ends, and a straight line
    // along y.
    const std::vector<FxVec3> paths[] = {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
                                         {{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {100, 0, 0}},
                                         {{0, 0, 0}, {0, 100, 0}, {0, 200, 0}}};
    for (const std::vector<FxVec3>& path : paths) {
        const SplineGrowSweep sweep = BuildSplineGrowSweep(path, 8, 20);
        // Each sweep has the full 8 x 20 vertices despite the degenerate input.
        ASSERT_EQ(sweep.vertices.size(), 160u);
        for (const SplineGrowVertex& v : sweep.vertices)
            ASSERT_TRUE(IsFinite(v.position) && IsFinite(v.normal));
    }
}

} // namespace
