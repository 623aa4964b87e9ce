// Particle flow simulation: flows, emission, motion, ramps, sort and upload.
#include "FX/FxParticleFlowSim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FX/FxRandomDraws.h"
#include "FX/FxSplineMath.h"

namespace {

// Corner (u, v) per vertex; with the index pattern v, v+1, v+2 / v+2, v+1, v+3 the two triangles
// are (0,1),(1,1),(0,0) and (0,0),(1,1),(1,0), covering the unit square.
constexpr float kCorners[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
constexpr float kFlowSpeed = 0.125f;   // one run of the flow in 8 time units
constexpr float kFlowSpread = 100.0f;  // sideways offset scale

// Applies the 3 x 4 row-major matrix, with n[3], n[7] and n[11] as the translation.
FxVec3 Transform(const float n[12], FxVec3 p)
{
    return {n[0] * p.x + n[1] * p.y + n[2] * p.z + n[3], n[4] * p.x + n[5] * p.y + n[6] * p.z + n[7],
            n[8] * p.x + n[9] * p.y + n[10] * p.z + n[11]};
}

// The same rows without translation; for sort keys that drop only adds Dot(backward, t) to every
// key, so the order is unchanged.
FxVec3 Rotate(const float n[12], FxVec3 p)
{
    return {n[0] * p.x + n[1] * p.y + n[2] * p.z, n[4] * p.x + n[5] * p.y + n[6] * p.z,
            n[8] * p.x + n[9] * p.y + n[10] * p.z};
}

// Round to nearest, halves to even (the default rounding mode).
float RoundEven(float x)
{
    return std::nearbyint(x);
}

// Interpolates each of the four bytes on its own, so channels never carry into each other.
uint32_t LerpColour(uint32_t a, uint32_t b, float f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto ca = static_cast<float>((a >> shift) & 0xFFu);
        const auto cb = static_cast<float>((b >> shift) & 0xFFu);
        // For example, a low byte going from 0 to 255 at f = 0.5 gives 127.5, which the cast
        // truncates to 127; the clamp keeps rounding past the ends from wrapping.
        const float c = std::clamp(ca + (cb - ca) * f, 0.0f, 255.0f);
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

float LerpScale(float a, float b, float f)
{
    return a + (b - a) * f;
}

// The ramp's value at age: first value before the first key, last after the
// last, linear between keys (a pair of equal times gives the earlier value).
template <typename T, typename Lerp>
T RampValue(const std::vector<std::pair<float, T>>& keys, float age, Lerp lerp)
{
    // Keys must not be empty; both callers return early on an empty list. For keys (0, 1) and (2,
    // 3) at age 1: i = 0, t1 = 2, factor 0.5, result 2.
    if (age <= keys.front().first)
        return keys.front().second;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const float t0 = keys[i].first, t1 = keys[i + 1].first;
        // Skips to the first later key whose time is at or past age.
        if (!(age <= t1))
            continue;
        if (!(t1 > t0))
            return keys[i].second;
        return lerp(keys[i].second, keys[i + 1].second, (age - t0) / (t1 - t0));
    }
    return keys.back().second;
}

} // namespace

// The first reference is z when the first tangent is mostly along y, so the cross product never
// comes from near-parallel vectors.
std::vector<FxVec3> FlowUpVectors(const std::vector<FxVec3>& knots)
{
    std::vector<FxVec3> up(knots.size());
    // Fewer than two knots leave every up vector zero.
    if (knots.size() < 2)
        return up;
    const FxVec3 t = Normalise(knots[1] - knots[0]);
    const FxVec3 ref = std::fabs(t.y) > 0.5f ? FxVec3{0, 0, 1} : FxVec3{0, 1, 0};
    const FxVec3 side = Normalise(Cross(t, ref));
    up[0] = Cross(side, t);
    for (size_t i = 1; i < knots.size(); ++i) {
        const FxVec3 d = knots[i] - knots[i - 1];
        // Crossing twice with the segment removes the segment's share of the previous up vector,
        // so up turns only as much as the curve does.
        const FxVec3 s = Normalise(Cross(d, up[i - 1]));
        up[i] = Normalise(Cross(s, d));
        // A zero-length segment carries the previous up vector over unchanged.
        if (Dot(up[i], up[i]) == 0.0f)
            up[i] = up[i - 1];
    }
    return up;
}

CParticleFlowSim::CParticleFlowSim() = default;

int CParticleFlowSim::AddFlow(const FxVec3* knots, size_t count, bool closed)
{
    if (count < 2)
        return -1;
    ParticleFlow flow;
    flow.knots.assign(knots, knots + count);
    if (!std::all_of(flow.knots.begin(), flow.knots.end(), KnotIsUsable))
        return -1;
    // The repeated first knot adds the closing segment; up vectors are computed afterwards so that
    // segment gets one too.
    if (closed)
        flow.knots.push_back(flow.knots.front());
    flow.up = FlowUpVectors(flow.knots);
    m_flows.push_back(std::move(flow));
    return static_cast<int>(m_flows.size() - 1);
}

// m_rate and the tables keep the old maximum until a ramp is set again.
bool CParticleFlowSim::SetLifeTime(float minimum, float maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum < 0.0f || maximum < minimum)
        return false;
    m_lifeMin = minimum;
    m_lifeMax = maximum;
    return true;
}

bool CParticleFlowSim::SetPeriod(float period)
{
    if (!std::isfinite(period) || period < kParticleFlowMinPeriod)
        return false;
    for (ParticleFlow& flow : m_flows)
        flow.period = period;
    return true;
}

// 60 entries per time unit plus one, capped. Life max 2 gives 121 entries and rate 60; life max 10
// gives 601, capped to 256, rate 25.5. m_rate is shared by both tables and WriteQuads.
uint32_t CParticleFlowSim::RampEntries()
{
    const float lmax = m_lifeMax;
    const float entries = std::floor(60.0f * lmax) + 1.0f;
    const uint32_t n = entries >= static_cast<float>(kParticleRampMaxEntries)
                           ? kParticleRampMaxEntries
                           : static_cast<uint32_t>(std::max(entries, 1.0f));
    // A zero maximum life gives one entry, used at every age.
    m_rate = lmax > 0.0f ? static_cast<float>(n - 1) / lmax : 0.0f;
    return n;
}

bool CParticleFlowSim::SetColourRamp(const std::vector<std::pair<float, uint32_t>>& keys)
{
    if (!std::all_of(keys.begin(), keys.end(), [](const auto& key) { return std::isfinite(key.first); }))
        return false;
    const uint32_t n = RampEntries();
    // One entry serves every age, since WriteQuads clamps the index to the table length.
    if (keys.empty()) {
        m_colours.assign(1, kParticleDefaultColour);
        return true;
    }
    m_colours.resize(n);
    for (uint32_t j = 0; j < n; ++j) {
        // Entry j stands for age j / rate; at rate 60, entry 30 is age 0.5.
        const float age = m_rate > 0.0f ? static_cast<float>(j) / m_rate : 0.0f;
        m_colours[j] = RampValue(keys, age, LerpColour);
    }
    return true;
}

bool CParticleFlowSim::SetScaleRamp(const std::vector<std::pair<float, float>>& keys)
{
    // Infinite times would make NaN interpolation factors, non-finite scales NaN vertices.
    if (!std::all_of(keys.begin(), keys.end(),
                     [](const auto& key) { return std::isfinite(key.first) && std::isfinite(key.second); }))
        return false;
    const uint32_t n = RampEntries();
    if (keys.empty()) {
        m_scales.assign(1, kParticleDefaultScale);
    } else {
        m_scales.resize(n);
        for (uint32_t j = 0; j < n; ++j) {
            const float age = m_rate > 0.0f ? static_cast<float>(j) / m_rate : 0.0f;
            m_scales[j] = RampValue(keys, age, LerpScale);
        }
    }
    // When the lengths differ, the colour table becomes repeats of its first colour.
    if (m_colours.size() != m_scales.size())
        m_colours.assign(m_scales.size(), m_colours.front());
    return true;
}

// Moving first means newly emitted particles are moved only by their own already-lived time, not
// again by the whole step. Zero, negative, NaN and infinite steps are ignored.
void CParticleFlowSim::Advance(float elapsed)
{
    if (!(elapsed > 0.0f) || !std::isfinite(elapsed))
        return;
    Move(elapsed, 0);
    Emit(elapsed);
}

void CParticleFlowSim::Move(float dt, size_t first)
{
    // Walking from the back down to first means the back particle swapped into slot i has already
    // been moved this pass, so no particle ages twice.
    for (size_t i = m_particles.size(); i-- > first;) {
        Particle& p = m_particles[i];
        p.age += dt;
        // Removal reorders particles, so any earlier sort no longer holds.
        if (p.age > p.lifeTime) {
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        // The curve position wraps at 1, so a particle keeps looping over its flow until its life
        // ends.
        p.u = std::fmod(p.u + dt * kFlowSpeed, 1.0f);
        const ParticleFlow& flow = m_flows[static_cast<size_t>(p.flow)];
        const size_t n = flow.knots.size();
        // The curve position is split into a knot index and fraction: with 5 knots and u = 0.5, un
        // = 2.5, h = 2 and f = 0.5, using knots 1 to 4 around the segment from knot 2 to knot 3.
        const float un = p.u * static_cast<float>(n);
        // The clamp keeps h in [0, n - 1] even if rounding puts un at n.
        const size_t h = std::min(static_cast<size_t>(std::max(std::floor(un), 0.0f)), n - 1);
        const float f = un - static_cast<float>(h);
        const FxVec3 p1 = flow.knots[h];
        // Neighbours past either end are replaced by the nearest knot.
        const FxVec3 p0 = h == 0 ? p1 : flow.knots[h - 1];
        const FxVec3 p2 = h + 1 < n ? flow.knots[h + 1] : p1;
        const FxVec3 p3 = h + 2 < n ? flow.knots[h + 2] : p2;
        const FxCurvePoint c = CatmullRom(p0, p1, p2, p3, f);
        const FxVec3 s = Normalise(Cross(flow.up[h], c.tangent));
        const FxVec3 w = Normalise(Cross(c.tangent, s));
        // Both draws lie in [0, 1], so the offset reaches up to 100 along each of w and s, on
        // their positive side only.
        p.position = c.point + kFlowSpread * (p.r1 * w + p.r2 * s);
    }
}

void CParticleFlowSim::EmitOne(ParticleFlow& flow, int32_t index, float alreadyLived)
{
    Particle p{};
    p.position = flow.knots.front();
    // Three draws per particle, in this order: life time, r1, r2; changing the order changes the
    // shared sequence.
    p.lifeTime = m_lifeMin + RandUnitFloat() * (m_lifeMax - m_lifeMin);
    p.r1 = RandUnitFloat();
    p.r2 = RandUnitFloat();
    p.flow = index;
    m_particles.push_back(p);
    // Moves only the new particle. If alreadyLived exceeds its life time it is removed at once.
    Move(alreadyLived, m_particles.size() - 1);
}

void CParticleFlowSim::Emit(float elapsed)
{
    for (size_t index = 0; index < m_flows.size(); ++index) {
        ParticleFlow& flow = m_flows[index];
        float& acc = flow.accumulator;
        acc += elapsed;
        if (acc < flow.period)
            continue;
        // After a long pause emit about one life time's worth, not the whole pause.
        if (acc > m_lifeMax) {
            const float before = acc;
            acc -= RoundEven((acc - m_lifeMax) / flow.period) * flow.period;
            // Past float precision (absurd steps or life times) the product can
            // overshoot or overflow; a negative or infinite accumulator would
            // stop the flow for good, so only the remainder is kept then.
            if (!(acc >= 0.0f) || !std::isfinite(acc))
                acc = std::fmod(before, flow.period);
        }
        // Each particle is emitted with the remaining accumulator as its age: with period 0.03125
        // and acc 0.07, the first gets 0.03875 and the second 0.0075, spreading them along the
        // curve.
        while (acc >= flow.period) {
            if (m_particles.size() >= kParticleFlowMaxParticles) {
                // Full: the particles due now are not made (no draws), the time is spent.
                acc = std::fmod(acc, flow.period);
                break;
            }
            acc -= flow.period;
            EmitOne(flow, static_cast<int32_t>(index), acc);
        }
    }
}

// Keys are computed once and swapped together with the particles, ending in ascending key order.
void CParticleFlowSim::SortBackToFront(FxVec3 backward, const float n[12])
{
    const size_t count = m_particles.size();
    if (count < 2)
        return;
    std::vector<float> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = Dot(backward, Rotate(n, m_particles[i].position));
    // In-place quicksort, middle element as pivot, ranges kept on an explicit
    // stack (the larger one pushed first so the stack stays logarithmic).
    std::vector<std::pair<ptrdiff_t, ptrdiff_t>> stack{{0, static_cast<ptrdiff_t>(count) - 1}};
    while (!stack.empty()) {
        auto [lo, hi] = stack.back();
        stack.pop_back();
        if (lo >= hi)
            continue;
        const float pivot = keys[static_cast<size_t>(lo + (hi - lo) / 2)];
        ptrdiff_t i = lo, j = hi;
        // The pivot value stops both scans, so i and j never leave the range; equal keys may swap,
        // so their order is not kept.
        while (i <= j) {
            while (keys[static_cast<size_t>(i)] < pivot)
                ++i;
            while (keys[static_cast<size_t>(j)] > pivot)
                --j;
            if (i <= j) {
                std::swap(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
                std::swap(m_particles[static_cast<size_t>(i)], m_particles[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        }
        // The larger range is pushed first, so the smaller one is popped and split next.
        if (j - lo > hi - i) {
            stack.push_back({lo, j});
            stack.push_back({i, hi});
        } else {
            stack.push_back({i, hi});
            stack.push_back({lo, j});
        }
    }
}

// Expects room for 4 vertices and 6 indices per particle. The four vertices of a quad share
// position, colour and scale and differ only in corner.
void CParticleFlowSim::WriteQuads(const float n[12], ParticleFlowVertex* vertices, uint16_t* indices) const
{
    const auto tableIndex = [this](float age, size_t length) {
        // With rate 25.5 and age 4, k is 102. The 1e9 cap keeps the cast in range; the length
        // clamp handles ages past the table and one-entry tables.
        const float k = RoundEven(age * m_rate);
        return k > 0.0f ? std::min(static_cast<size_t>(std::min(k, 1.0e9f)), length - 1) : size_t{0};
    };
    for (size_t i = 0; i < m_particles.size(); ++i) {
        const Particle& p = m_particles[i];
        const FxVec3 world = Transform(n, p.position);
        const uint32_t colour = m_colours[tableIndex(p.age, m_colours.size())];
        const float scale = m_scales[tableIndex(p.age, m_scales.size())];
        for (int corner = 0; corner < 4; ++corner)
            vertices[4 * i + corner] = {world, colour, {kCorners[corner][0], kCorners[corner][1], scale}};
        // The emission cap of 16384 keeps 4 * i at or below 65532, so the 16-bit indices do not
        // wrap.
        const auto v = static_cast<uint16_t>(4 * i);
        const uint16_t quad[6] = {v,
                                  static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 2),
                                  static_cast<uint16_t>(v + 2),
                                  static_cast<uint16_t>(v + 1),
                                  static_cast<uint16_t>(v + 3)};
        std::memcpy(indices + 6 * i, quad, sizeof(quad));
    }
}
