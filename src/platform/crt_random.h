// The C runtime's linear congruential generator, which the look of the generated images depends on:
// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 32767. One process-wide state
// that starts at 1. The C library's own rand() is never used.
#pragma once
#include <cstdint>

namespace vantoris {

void CrtSrand(uint32_t seed);
int CrtRand();  // 0 .. 32767

}  // namespace vantoris
