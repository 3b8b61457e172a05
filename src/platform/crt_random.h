// The C runtime's linear congruential generator, which the look of the generated images depends on:
// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 32767 (the multiplier and
// increment the C runtime uses). Each user holds its own generator, so nothing draws from a state
// another part left: the cell generator seeds one per operation from the operation's seed, and the
// jitter table draws from one that starts at 1, as a program's first random numbers do. The C
// library's own rand() is never used.
#pragma once
#include <cstdint>

namespace vantoris {

class CrtRandom {
 public:
  static constexpr int kMax = 32767;

  explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}
  int Next() {  // 0 .. kMax
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & static_cast<uint32_t>(kMax));
  }

 private:
  uint32_t state_;
};

}  // namespace vantoris
