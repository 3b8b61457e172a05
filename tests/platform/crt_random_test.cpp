#include "platform/crt_random.h"

#include <gtest/gtest.h>

namespace vantoris {
namespace {

// The generated images depend on the exact sequence: these are the C runtime's first numbers
// after seeding with 1 (its state at program start) and with 12345.
TEST(CrtRandomTest, GivesTheCRuntimeSequence) {
  struct Case {
    uint32_t seed;
    int first[5];
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {12345, {7584, 19164, 25795, 22125, 5828}},
  };
  for (const Case& c : cases) {
    CrtRandom random(c.seed);
    for (int expected : c.first) EXPECT_EQ(random.Next(), expected) << "seed " << c.seed;
  }
  CrtRandom fresh;
  EXPECT_EQ(fresh.Next(), 41) << "a fresh generator starts as the program's first";
}

// Each generator keeps its own state: drawing from one leaves another's sequence as it was.
TEST(CrtRandomTest, GeneratorsDoNotShareState) {
  CrtRandom a(7), b(7), other(7);
  for (int i = 0; i < 100; ++i) other.Next();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Next(), b.Next());
}

}  // namespace
}  // namespace vantoris
