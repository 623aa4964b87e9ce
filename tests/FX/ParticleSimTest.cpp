// The particle field and the particle flow simulation: first particles and
// random draws against an independent numpy computation, and the edge cases of
// emission, life times, ramps, sorting and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FX/FxParticleField.h"
#include "FX/FxParticleFlowSim.h"
#include "FX/SceneFxReference.h"
#include "Rtl/Random.h"

namespace {

// Identity as three rows of four, with translation in the fourth column; the moved matrix below
// puts 5, 6 and 7 there, and WriteQuads adds them to the positions.
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Each particle is one quad: four vertices and two triangles, which is six indices. The
// constructor fills both buffers at once.
struct FieldBuffers {
    std::vector<ParticleFieldVertex> vertices;
    std::vector<uint32_t> indices;
    explicit FieldBuffers(uint32_t count) : vertices(4 * count), indices(6 * count)
    {
        GenerateParticleField(count, {}, vertices.data(), indices.data());
    }
};

TEST(ParticleField, FirstParticlesMatchReference)
{
    // The reference run returns named arrays, and an empty result fails the test.
    const ReferenceArrays ref = RunSceneFxReference({"field", "6"});
    ASSERT_FALSE(ref.empty());
    // Seeding with 12345 makes the check meaningful: next_rand matches only if generation really
    // restarts the generator at 0.
    RandSeed(12345);  // generation reseeds with 0 whatever came before
    FieldBuffers field(6);
    EXPECT_EQ(RandNext(), static_cast<int32_t>(ref.at("next_rand").at(0)));
    const std::vector<double>& rows = ref.at("particles");
    // Each reference row holds ten values: a three-part position, a four-part normal, the colour
    // and texture[2] and texture[3]. All four corners of a particle must match the same row.
    ASSERT_EQ(rows.size(), 6u * 10);
    for (uint32_t i = 0; i < 6; ++i) {
        const double* e = &rows[10 * i];
        for (int corner = 0; corner < 4; ++corner) {
            const ParticleFieldVertex& v = field.vertices[4 * i + corner];
            const double actual[10] = {v.position[0], v.position[1], v.position[2], v.normal[0], v.normal[1],
                                       v.normal[2],   v.normal[3],   double(v.colour), v.texture[2], v.texture[3]};
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(NearRelative(actual[k], e[k], 1e-6)) << "particle " << i << " value " << k << ": "
                                                                 << actual[k] << " vs " << e[k];
        }
        // texture[0] and texture[1] are the corner UVs, so corner 1 has u = 1 and corner 2 has v =
        // 0.
        EXPECT_EQ(field.vertices[4 * i + 1].texture[0], 1.0f);
        EXPECT_EQ(field.vertices[4 * i + 2].texture[1], 0.0f);
    }
    // The second quad starts at vertex 4, giving the triangles (4, 5, 6) and (6, 5, 7).
    EXPECT_EQ((std::vector<uint32_t>(field.indices.begin() + 6, field.indices.begin() + 12)),
              (std::vector<uint32_t>{4, 5, 6, 6, 5, 7}));
}

TEST(ParticleField, SameDensityGivesIdenticalDataAndZeroIsEmpty)
{
    // Two fields of 300 particles compare equal byte for byte because each generation reseeds.
    FieldBuffers a(300), b(300);
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ParticleFieldVertex)));
    for (const ParticleFieldVertex& v : a.vertices) {
        // Positions stay within plus or minus 1 on x, and the normal's x within 0.005.
        ASSERT_LE(std::fabs(v.position[0]), 1.0f);
        ASSERT_LE(std::fabs(v.normal[0]), 0.005f);
    }
    // Density 0 writes nothing but still restarts the generator.
    RandNext();
    FieldBuffers none(0);
    RandSeed(0);
    const int32_t first = RandNext();
    FieldBuffers again(0);
    EXPECT_EQ(RandNext(), first);
}

// The scenario scene_fx_reference.py runs for "flow".
CParticleFlowSim ReferenceScenario()
{
    // The open flow has five knots and the closed one three; AddFlow returns the new flow's index,
    // 0 then 1.
    const FxVec3 open[] = {{0, 0, 0}, {300, 50, 0}, {600, 0, 200}, {900, -100, 250}, {1200, 0, 0}};
    const FxVec3 closed[] = {{0, 0, 0}, {0, 400, 0}, {200, 200, 300}};
    CParticleFlowSim sim;
    EXPECT_EQ(sim.AddFlow(open, 5, false), 0);
    EXPECT_EQ(sim.AddFlow(closed, 3, true), 1);
    EXPECT_TRUE(sim.SetLifeTime(1.0f, 3.0f));
    EXPECT_TRUE(sim.SetPeriod(0.1f));
    // Seeding after setup and before the steps aligns the random draws inside Advance with the
    // reference run.
    RandSeed(3);
    // The 0.02 step is shorter than the 0.1 period, so it only adds to the accumulator carried
    // into the next step.
    for (float step : {0.35f, 0.02f, 0.5f, 1.7f})
        sim.Advance(step);
    return sim;
}

TEST(ParticleFlow, SimulationMatchesReference)
{
    const ReferenceArrays ref = RunSceneFxReference({"flow", "3"});
    ASSERT_FALSE(ref.empty());
    const CParticleFlowSim sim = ReferenceScenario();
    EXPECT_EQ(RandNext(), static_cast<int32_t>(ref.at("next_rand").at(0)));
    for (int f = 0; f < 2; ++f) {
        const std::vector<double>& up = ref.at(f == 0 ? "up0" : "up1");
        const std::vector<FxVec3>& actual = sim.Flows()[static_cast<size_t>(f)].up;
        // The reference stores three doubles per up vector.
        ASSERT_EQ(up.size(), 3 * actual.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_TRUE(NearRelative(actual[i].x, up[3 * i], 1.0) && NearRelative(actual[i].y, up[3 * i + 1], 1.0) &&
                        NearRelative(actual[i].z, up[3 * i + 2], 1.0))
                << "flow " << f << " up " << i;
        }
    }
    const std::vector<double>& rows = ref.at("particles");
    // There are nine values per particle; positions are compared with tolerance 1.0, and age, life
    // time, r1, r2, u and flow with 1e-6.
    ASSERT_EQ(rows.size(), sim.Particles().size() * 9);
    ASSERT_GT(sim.Particles().size(), 10u);
    for (size_t i = 0; i < sim.Particles().size(); ++i) {
        const Particle& p = sim.Particles()[i];
        const double actual[9] = {p.position.x, p.position.y, p.position.z, p.age, p.lifeTime,
                                   p.r1,         p.r2,         p.u,          double(p.flow)};
        for (int k = 0; k < 9; ++k)
            EXPECT_TRUE(NearRelative(actual[k], rows[9 * i + k], k < 3 ? 1.0 : 1e-6))
                << "particle " << i << " value " << k << ": " << actual[k] << " vs " << rows[9 * i + k];
    }
    EXPECT_NEAR(sim.Flows()[0].accumulator, ref.at("accumulators").at(0), 1e-6);
}

TEST(ParticleFlow, EmissionWithinOneStepAgesTheNewParticles)
{
    const FxVec3 knots[] = {{0, 0, 0}, {100, 0, 0}};  // a flow of two knots works
    CParticleFlowSim sim;
    ASSERT_EQ(sim.AddFlow(knots, 2, false), 0);
    sim.SetPeriod(0.1f);
    // At period 0.1, a 0.35 step gives births at 0.1, 0.2 and 0.3 into the step, aged 0.25, 0.15
    // and 0.05 at its end, oldest first. The leftover 0.35 - 0.3 = 0.05 stays in the accumulator.
    sim.Advance(0.35f);
    ASSERT_EQ(sim.Particles().size(), 3u);
    EXPECT_NEAR(sim.Particles()[0].age, 0.25f, 1e-6);
    EXPECT_NEAR(sim.Particles()[1].age, 0.15f, 1e-6);
    EXPECT_NEAR(sim.Particles()[2].age, 0.05f, 1e-6);
    EXPECT_NEAR(sim.Flows()[0].accumulator, 0.05f, 1e-6);
    for (const Particle& p : sim.Particles())
        EXPECT_TRUE(IsFinite(p.position));
    // Nothing moves or is born without elapsed time.
    sim.Advance(0.0f);
    // A NaN step is treated like a zero step: no movement and no births, so the count stays at 3.
    sim.Advance(NAN);
    EXPECT_EQ(sim.Particles().size(), 3u);
    sim.Clear();
    EXPECT_TRUE(sim.Particles().empty());
}

TEST(ParticleFlow, LongPauseEmitsAboutOneLifeTimeAndTheDeadGo)
{
    const FxVec3 knots[] = {{0, 0, 0}, {100, 0, 0}, {200, 50, 0}};
    CParticleFlowSim sim;
    sim.AddFlow(knots, 3, false);
    // A minimum equal to the maximum is accepted; the call after it replaces that range with 1 to
    // 10.
    EXPECT_TRUE(sim.SetLifeTime(20.0f, 20.0f));
    sim.SetLifeTime(1.0f, 10.0f);
    sim.SetPeriod(1.0f);
    // With births every second but a life time of at most 10, a 100 s step leaves only the
    // particles still alive, between 5 and 11, not 100.
    sim.Advance(100.0f);
    EXPECT_GE(sim.Particles().size(), 5u);
    EXPECT_LE(sim.Particles().size(), 11u);
    // Every particle past its life time is gone within the step.
    sim.Advance(10.5f);
    for (const Particle& p : sim.Particles())
        EXPECT_LE(p.age, p.lifeTime);
}

TEST(ParticleFlow, ClosedSplinesAndRefusedFlows)
{
    const FxVec3 triangle[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    CParticleFlowSim sim;
    ASSERT_EQ(sim.AddFlow(triangle, 3, true), 0);
    // A closed flow stores one knot more than it was given, and that last knot repeats the first,
    // (0, 0).
    ASSERT_EQ(sim.Flows()[0].knots.size(), 4u);
    EXPECT_EQ(sim.Flows()[0].knots[3].y, 0.0f);
    EXPECT_EQ(sim.Flows()[0].knots[3].x, 0.0f);
    const FxVec3 nan[] = {{0, 0, 0}, {NAN, 0, 0}};
    const FxVec3 huge[] = {{0, 0, 0}, {3e30f, 0, 0}};
    // Fewer than two knots, a NaN knot and a 3e30 knot are each refused with -1. The next accepted
    // flow still gets index 1, so refused calls add no flow.
    EXPECT_EQ(sim.AddFlow(triangle, 1, false), -1);
    EXPECT_EQ(sim.AddFlow(triangle, 0, false), -1);
    EXPECT_EQ(sim.AddFlow(nan, 2, false), -1);
    EXPECT_EQ(sim.AddFlow(huge, 2, false), -1);
    // Coincident knots: zero-length segments give no NaN.
    const FxVec3 still[] = {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    ASSERT_EQ(sim.AddFlow(still, 3, false), 1);
    // The period must be positive and not NaN; the life time range is refused when the minimum
    // exceeds the maximum or is negative.
    EXPECT_FALSE(sim.SetPeriod(0.0f));
    EXPECT_FALSE(sim.SetPeriod(NAN));
    EXPECT_FALSE(sim.SetLifeTime(5.0f, 1.0f));
    EXPECT_FALSE(sim.SetLifeTime(-1.0f, 1.0f));
    sim.Advance(1.0f);
    std::vector<ParticleFlowVertex> vertices(4 * sim.Particles().size());
    std::vector<uint16_t> indices(6 * sim.Particles().size());
    sim.WriteQuads(kIdentity, vertices.data(), indices.data());
    for (const ParticleFlowVertex& v : vertices)
        ASSERT_TRUE(IsFinite(v.position));
}

TEST(ParticleFlow, EmissionStopsAtTheIndexLimit)
{
    const FxVec3 knots[] = {{0, 0, 0}, {100, 0, 0}};
    CParticleFlowSim sim;
    sim.AddFlow(knots, 2, false);
    sim.AddFlow(knots, 2, false);
    sim.SetLifeTime(1000.0f, 1000.0f);
    // Two flows at the minimum period, with particles that never die in 5 s, would pass the cap,
    // so the count stops exactly at kParticleFlowMaxParticles.
    sim.SetPeriod(kParticleFlowMinPeriod);
    sim.Advance(5.0f);
    EXPECT_EQ(sim.Particles().size(), kParticleFlowMaxParticles);
    std::vector<ParticleFlowVertex> vertices(4 * kParticleFlowMaxParticles);
    std::vector<uint16_t> indices(6 * kParticleFlowMaxParticles);
    sim.WriteQuads(kIdentity, vertices.data(), indices.data());
    // The last index is 4 * kParticleFlowMaxParticles - 1, and 65535 here shows the cap fills
    // exactly the range of 16-bit indices.
    EXPECT_EQ(indices.back(), 65535);
}

TEST(ParticleFlow, RampTables)
{
    CParticleFlowSim sim;
    // A ramp spanning 0 to 10 s gives 256 entries, at 255 / 10 = 25.5 entries per second.
    sim.SetScaleRamp({{0.0f, 1.0f}, {10.0f, 11.0f}});
    EXPECT_EQ(sim.ScaleTable().size(), 256u);
    EXPECT_FLOAT_EQ(sim.TableRate(), 25.5f);
    EXPECT_EQ(sim.ColourTable().size(), 256u);  // resized and filled with its first entry
    EXPECT_EQ(sim.ColourTable()[200], kParticleDefaultColour);

    sim.SetLifeTime(0.5f, 2.0f);
    sim.SetColourRamp({{0.0f, 0xFFFF0000u}, {1.0f, 0xFF0000FFu}});
    // Now 121 entries at 60 per second cover ages 0 to 2 s, the new maximum life time, so entry i
    // holds age i / 60.
    ASSERT_EQ(sim.ColourTable().size(), 121u);
    EXPECT_FLOAT_EQ(sim.TableRate(), 60.0f);
    EXPECT_EQ(sim.ColourTable()[0], 0xFFFF0000u);
    EXPECT_EQ(sim.ColourTable()[30], 0xFF7F007Fu);  // age 0.5: each channel halfway, truncated
    EXPECT_EQ(sim.ColourTable()[60], 0xFF0000FFu);
    // Entry 120 is age 2 s, past the last key at 1 s, so it keeps the last colour.
    EXPECT_EQ(sim.ColourTable()[120], 0xFF0000FFu);

    // Equal times give the earlier value; empty lists restore the defaults.
    sim.SetScaleRamp({{0.5f, 2.0f}, {0.5f, 4.0f}, {1.0f, 6.0f}});
    // Entry 30 is age 0.5, where two keys share a time and the earlier value 2 wins. Entry 0,
    // before the first key, also holds 2. Entry 45 is age 0.75, halfway from 4 at 0.5 to 6 at 1.0,
    // giving 5.
    EXPECT_EQ(sim.ScaleTable()[30], 2.0f);
    EXPECT_EQ(sim.ScaleTable()[0], 2.0f);
    EXPECT_EQ(sim.ScaleTable()[45], 5.0f);
    sim.SetScaleRamp({});
    EXPECT_EQ(sim.ScaleTable(), std::vector<float>{kParticleDefaultScale});
    // Clearing the scale ramp also shrinks the colour table to one entry.
    EXPECT_EQ(sim.ColourTable().size(), 1u);
    sim.SetColourRamp({});
    EXPECT_EQ(sim.ColourTable(), std::vector<uint32_t>{kParticleDefaultColour});

    // Keys that would put NaN into the tables are refused; the tables stay.
    EXPECT_TRUE(sim.SetScaleRamp({{0.0f, 3.0f}}));
    EXPECT_FALSE(sim.SetScaleRamp({{0.0f, 1.0f}, {1.0f, NAN}}));
    EXPECT_FALSE(sim.SetScaleRamp({{-INFINITY, 1.0f}, {1.0f, 2.0f}}));
    EXPECT_FALSE(sim.SetColourRamp({{0.0f, 0xFF000000u}, {INFINITY, 0xFFFFFFFFu}}));
    EXPECT_FALSE(sim.SetColourRamp({{NAN, 0xFF000000u}}));
    EXPECT_EQ(sim.ScaleTable(), std::vector<float>(121, 3.0f));
    EXPECT_EQ(sim.ColourTable(), std::vector<uint32_t>(121, kParticleDefaultColour));
}

// One absurd step (a script passing a huge elapsed time) ends with every old
// particle gone and at most the node's cap emitted: the work stays bounded.
TEST(ParticleFlow, HugeStepsStayBounded)
{
    const FxVec3 knots[] = {{0, 0, 0}, {100, 0, 0}};
    CParticleFlowSim sim;
    sim.AddFlow(knots, 2, false);
    // Life times of 1e30 keep particles from dying of age, so only the cap limits the count during
    // steps near the float maximum.
    sim.SetLifeTime(1e30f, 1e30f);
    sim.Advance(1.0f);
    sim.Advance(3e38f);
    EXPECT_LE(sim.Particles().size(), kParticleFlowMaxParticles);
    sim.Advance(2e35f);
    EXPECT_LE(sim.Particles().size(), kParticleFlowMaxParticles);
    // The flow still emits afterwards.
    sim.Clear();
    sim.Advance(1.0f);
    // After Clear, one ordinary step still emits, which shows the huge steps left the flow able to
    // work.
    EXPECT_GE(sim.Particles().size(), 31u);
    std::vector<ParticleFlowVertex> vertices(4 * sim.Particles().size());
    std::vector<uint16_t> indices(6 * sim.Particles().size());
    sim.WriteQuads(kIdentity, vertices.data(), indices.data());
    for (const ParticleFlowVertex& v : vertices)
        ASSERT_TRUE(IsFinite(v.position));
}

TEST(ParticleFlow, SortPutsTheFarthestFirstAndUploadUsesTheRamps)
{
    const FxVec3 knots[] = {{0, 0, 0}, {0, 0, 1000}, {0, 0, 2000}};
    CParticleFlowSim sim;
    sim.AddFlow(knots, 3, false);
    sim.SetLifeTime(1.0f, 1.0f);
    sim.SetPeriod(0.05f);
    sim.SetScaleRamp({{0.0f, 10.0f}, {1.0f, 20.0f}});
    sim.Advance(0.9f);
    ASSERT_GE(sim.Particles().size(), 10u);
    // Camera looking down -z (backward axis +z): larger key is nearer the eye.
    const float moved[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    // With backward axis +z, a larger key is nearer the eye, so farthest-first order means z
    // ascending.
    sim.SortBackToFront({0, 0, 1}, moved);
    for (size_t i = 1; i < sim.Particles().size(); ++i)
        ASSERT_LE(sim.Particles()[i - 1].position.z, sim.Particles()[i].position.z);
    std::vector<ParticleFlowVertex> vertices(4 * sim.Particles().size());
    std::vector<uint16_t> indices(6 * sim.Particles().size());
    sim.WriteQuads(moved, vertices.data(), indices.data());
    const Particle& first = sim.Particles()[0];
    EXPECT_EQ(vertices[0].position.x, first.position.x + 5);
    EXPECT_EQ(vertices[3].position.z, first.position.z + 7);
    // The scale index is age times the table rate, rounded to the nearest entry; texture[2]
    // carries the scale.
    const auto k = static_cast<size_t>(std::nearbyint(first.age * sim.TableRate()));
    EXPECT_EQ(vertices[0].texture[2], sim.ScaleTable()[k]);
    // Corner 1 has u = 1 and corner 0 has v = 1, the opposite corners to the field's layout.
    EXPECT_EQ(vertices[1].texture[0], 1.0f);
    EXPECT_EQ(vertices[0].texture[1], 1.0f);
}

} // namespace
