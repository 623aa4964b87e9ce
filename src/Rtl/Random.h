// The program's one pseudo-random generator, shared by the script module's
// random functions, curves, the water and the particle systems. It is a
// linear congruential generator, so a seed gives the same sequence in every
// run: state = state x 214013 + 2531011 (mod 2^32), result bits 16..30 of
// the new state (0..32767). The state starts at 1. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kRandMax = 32767;

// The next number, 0..kRandMax.
int32_t RandNext();
// Restarts the sequence from seed.
void RandSeed(uint32_t seed);
