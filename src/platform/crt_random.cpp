/*
 * Steps one file-wide 32-bit state, initially 1, that CrtSrand replaces and CrtRand advances.
 */
#include "platform/crt_random.h"

namespace vantoris {

static uint32_t randomState = 1;

void CrtSrand(uint32_t seed) { randomState = seed; }

int CrtRand() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 32767u);
}

}  // namespace vantoris
