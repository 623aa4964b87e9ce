// Perlin's improved noise (2002): the reference algorithm with its gradient set
// and published permutation table, in float. Values lie roughly in [-1, 1].
#pragma once

float ImprovedNoise(float x, float y, float z);
