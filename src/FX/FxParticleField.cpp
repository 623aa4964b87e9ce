// Particle field generation: rejection-sampled positions and per-particle values.
#include "FX/FxParticleField.h"

#include "FX/FxImprovedNoise.h"
#include "FX/FxRandomDraws.h"

namespace {

// Corner UVs in vertex order. The quad's triangles are (0, 1, 2) and (2, 1, 3).
constexpr float kCorners[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

} // namespace

// Reseeds with 0 on every call, so the draws start from the same point each time. Each particle
// takes four vertices and six indices.
void GenerateParticleField(uint32_t count, const ParticleFieldRanges& ranges, ParticleFieldVertex* vertices,
                           uint32_t* indices)
{
    RandSeed(0);
    for (uint32_t i = 0; i < count; ++i) {
        float x, y, z;
        // Draws z, y, x in that order and retries until the noise at four times the position
        // exceeds 0.25.
        do {
            z = RandSignedFloat();
            y = RandSignedFloat();
            x = RandSignedFloat();
        } while (!(ImprovedNoise(4.0f * x, 4.0f * y, 4.0f * z) > 0.25f));
        const float size = ranges.sizeMin + RandUnitFloat() * (ranges.sizeMax - ranges.sizeMin);
        const float driftZ = RandSignedFloat() * size;
        const float driftY = RandSignedFloat() * size;
        const float driftX = RandSignedFloat() * size;
        const float spin = ranges.spinMin + RandUnitFloat() * (ranges.spinMax - ranges.spinMin);
        // The top three bytes are set and the low byte is random.
        const uint32_t colour = 0xFFFFFF00u + (static_cast<uint32_t>(RandNext()) & 0xFFu);
        const float phase = RandUnitFloat();
        // Frame numbers run from 0 to 15.
        const float frame = static_cast<float>(RandNext() % 16);
        for (int corner = 0; corner < 4; ++corner) {
            vertices[4 * i + corner] = {{x, y, z},
                                        {driftX, driftY, driftZ, spin},
                                        colour,
                                        {kCorners[corner][0], kCorners[corner][1], phase, frame}};
        }
        const uint32_t quad[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 2, 4 * i + 1, 4 * i + 3};
        for (int k = 0; k < 6; ++k)
            indices[6 * i + k] = quad[k];
    }
}
