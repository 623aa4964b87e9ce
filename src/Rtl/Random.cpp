// The shared linear congruential generator.
#include "Rtl/Random.h"

namespace {

uint32_t g_randState = 1;

} // namespace

int32_t RandNext()
{
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int32_t>((g_randState >> 16) & 0x7FFF);
}

void RandSeed(uint32_t seed)
{
    g_randState = seed;
}
