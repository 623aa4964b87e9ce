// The particle field's vertex data without the scene graph: a static cloud of
// camera-facing quads in the cube [-1, 1]^3, placed where improved noise is
// dense, each quad carrying its random drift, spin, colour, phase and frame
// for the effect. Generation reseeds the shared generator with 0, so fields of
// the same density are identical.
#pragma once

#include <cstdint>

struct ParticleFieldVertex {
    float position[3];
    float normal[4];    // drift x, y, z and spin
    uint32_t colour;    // 0xFFFFFF00 + a random low byte
    float texture[4];   // corner u, corner v, phase, frame
};
static_assert(sizeof(ParticleFieldVertex) == 48);

constexpr uint32_t kParticleFieldDefaultDensity = 25000;
// Scripts asking for more get this many (ten times the default): 2^18
// particles take 48 MiB of vertices, generated in memory before the upload.
constexpr uint32_t kParticleFieldMaxDensity = 1u << 18;

struct ParticleFieldRanges {
    float spinMin = -0.7853982f, spinMax = 0.7853982f;
    float sizeMin = 0.001f, sizeMax = 0.005f;
};

// Writes 4 * count vertices and 6 * count indices.
void GenerateParticleField(uint32_t count, const ParticleFieldRanges& ranges, ParticleFieldVertex* vertices,
                           uint32_t* indices);
