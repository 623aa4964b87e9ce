// The particle flow's simulation without the scene graph: flows built from
// spline knots with their up vectors, emission at the start of each flow,
// particles moving along the Catmull-Rom curve with a random sideways offset,
// colour and scale ramps over age, and the back-to-front sort and quad upload.
//
// Order of calls: AddFlow(...) for each spline; per frame Advance(elapsed);
// per prepared camera WriteQuads(...) after SortBackToFront(...) when sorting.
// Random draws come from the shared generator.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "FX/FxVec3.h"

// The flow's geometry has 16-bit indices: four vertices per particle keep the
// last vertex index at 65535. Emission stops at this count.
constexpr uint32_t kParticleFlowMaxParticles = 16384;
constexpr float kParticleFlowDefaultPeriod = 0.03125f;
// The smallest period accepted: keeps the emission loop of one frame bounded.
constexpr float kParticleFlowMinPeriod = 1.0e-4f;
// The table length cap and the default entries of the ramps.
constexpr uint32_t kParticleRampMaxEntries = 256;
constexpr uint32_t kParticleDefaultColour = 0xFFFFFFFFu;
constexpr float kParticleDefaultScale = 100.0f;

struct ParticleFlow {
    std::vector<FxVec3> knots;  // closed splines repeat the first knot at the end
    std::vector<FxVec3> up;     // one up vector per knot
    float accumulator = 0.0f;
    float period = kParticleFlowDefaultPeriod;
};

struct Particle {
    FxVec3 position;
    float age;
    float lifeTime;
    float zero;  // always 0
    float r1, r2;
    float u;     // curve position in [0, 1)
    int32_t flow;
};
static_assert(sizeof(Particle) == 40);

// One flow vertex: 28 bytes, as the flow geometry declares it.
struct ParticleFlowVertex {
    FxVec3 position;
    uint32_t colour;
    float texture[3];  // corner u, corner v, scale
};
static_assert(sizeof(ParticleFlowVertex) == 28);

class CParticleFlowSim {
public:
    CParticleFlowSim();

    // Adds a flow from its spline knots; returns its index, or -1 (nothing added)
    // when fewer than two knots are given or a knot is NaN or absurdly far.
    int AddFlow(const FxVec3* knots, size_t count, bool closed);
    void Clear() { m_particles.clear(); }
    // Stores the life time range (the tables are not rebuilt). Refused (false)
    // unless 0 <= min <= max and both are finite.
    bool SetLifeTime(float minimum, float maximum);
    // Stores the period in every existing flow; refused unless finite and at
    // least kParticleFlowMinPeriod.
    bool SetPeriod(float period);
    void SetSort(bool sort) { m_sort = sort; }
    // Ramps of (time, value) keys; an empty list gives the creation default.
    // Refused (false, tables unchanged) when a time or scale is not finite.
    bool SetColourRamp(const std::vector<std::pair<float, uint32_t>>& keys);
    bool SetScaleRamp(const std::vector<std::pair<float, float>>& keys);

    // Moves the particles by elapsed and emits; nothing happens unless elapsed > 0.
    void Advance(float elapsed);
    // Orders the particles by key b . (N p), farthest first; n is the node's
    // 3 x 4 matrix (rows, translation in the fourth column).
    void SortBackToFront(FxVec3 backward, const float n[12]);
    // 4 vertices and 6 indices per particle, positions through the node matrix.
    void WriteQuads(const float n[12], ParticleFlowVertex* vertices, uint16_t* indices) const;

    const std::vector<ParticleFlow>& Flows() const { return m_flows; }
    const std::vector<Particle>& Particles() const { return m_particles; }
    const std::vector<uint32_t>& ColourTable() const { return m_colours; }
    const std::vector<float>& ScaleTable() const { return m_scales; }
    float TableRate() const { return m_rate; }
    bool Sorting() const { return m_sort; }
    float LifeMin() const { return m_lifeMin; }
    float LifeMax() const { return m_lifeMax; }

private:
    void Move(float dt, size_t first);
    void Emit(float elapsed);
    void EmitOne(ParticleFlow& flow, int32_t index, float alreadyLived);
    // Table length and rate for the current maximum life time.
    uint32_t RampEntries();

    std::vector<ParticleFlow> m_flows;
    std::vector<Particle> m_particles;
    float m_lifeMin = 1.0f;
    float m_lifeMax = 10.0f;
    bool m_sort = false;
    std::vector<uint32_t> m_colours{kParticleDefaultColour};
    std::vector<float> m_scales{kParticleDefaultScale};
    float m_rate = 0.0f;
};

// Up vectors of a flow: the first from the first segment and a fixed reference,
// each next one carried over the segment (rotation-minimising).
std::vector<FxVec3> FlowUpVectors(const std::vector<FxVec3>& knots);
