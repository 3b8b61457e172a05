/*
 * Checks the vector helpers and the 4x4 matrix functions against small cases worked out by hand.
 * Results are compared within a tolerance where rounding is expected. Together the cases fix the
 * conventions callers depend on: rotations are right-handed, translation sits in the last column,
 * and a product applies its right factor first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix4.h"

namespace vantoris {
namespace {

void ExpectVec(Vec3 v, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

Matrix4 Identity() {
  Matrix4 m;
  SetIdentity(m);
  return m;
}

TEST(Vec3Test, NormalizeKeepsZeroAndScalesOthers) {
  // A plain division by the length would give NaN here, and NaN fails every EXPECT_NEAR.
  ExpectVec(NormalizeVec3(MakeVec3(0, 0, 0)), 0, 0, 0);
  ExpectVec(NormalizeVec3(MakeVec3(0, 0, 2)), 0, 0, 1);
  ExpectVec(CrossVec3(MakeVec3(1, 0, 0), MakeVec3(0, 1, 0)), 0, 0, 1);
  EXPECT_FLOAT_EQ(Lerp(2, 6, 0.25f), 3);
  EXPECT_FLOAT_EQ(Lerp(2, 6, 1.5f), 8);  // t is not clamped
}

// The angle is in radians and the axis may have any length, including zero.
struct RotationCase {
  Vec3 axis;
  float angle;
  Vec3 in;
  Vec3 out;
};

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, TurnsVectors) {
  const RotationCase& c = GetParam();
  Matrix4 r;
  MakeRotation(c.axis, c.angle, r);
  ExpectVec(TransformDirection(r, c.in), c.out.x, c.out.y, c.out.z, 1e-6f);
  // The corner stays 1 even for the zero axis, whose upper block is scaled by cos(pi/3) = 0.5.
  EXPECT_FLOAT_EQ(r(3, 3), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RotationTest,
    ::testing::Values(
        RotationCase{{0, 0, 1}, float(M_PI / 2), {1, 0, 0}, {0, 1, 0}},   // right-handed about z
        RotationCase{{0, 0, 5}, float(M_PI / 2), {1, 0, 0}, {0, 1, 0}},   // the axis is normalised
        RotationCase{{1, 1, 1}, 0.0f, {0.3f, -2, 7}, {0.3f, -2, 7}},      // angle 0: identity
        RotationCase{{1, 0, 0}, float(M_PI / 2), {0, 1, 0}, {0, 0, 1}},
        // A zero axis leaves cos(angle) times the identity in the upper block.
        RotationCase{{0, 0, 0}, float(M_PI / 3), {1, 2, 3}, {0.5f, 1, 1.5f}}));

TEST(MatrixTest, MultiplyMayAliasEitherSource) {
  Matrix4 p, q;
  MakeRotation(MakeVec3(0.2f, 1, 0.3f), 0.7f, p);
  MakeTranslation(1, 2, 3, q);
  // The extra term makes q more than a translation, so its upper block mixes with that of p. A
  // multiply that wrote into its source too early would then read changed values.
  q(0, 1) = 0.5f;
  Matrix4 expected;
  MultiplyMatrix(p, q, expected);
  Matrix4 a = p, b = q;
  MultiplyMatrix(a, q, a);
  MultiplyMatrix(p, b, b);
  for (int k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(a.m[k], expected.m[k]);
    EXPECT_FLOAT_EQ(b.m[k], expected.m[k]);
  }
}

TEST(MatrixTest, ProductAppliesTheRightFactorFirst) {
  Matrix4 t, r, m;
  MakeTranslation(1, 0, 0, t);
  MakeRotation(MakeVec3(0, 0, 1), float(M_PI / 2), r);
  MultiplyMatrix(r, t, m);  // translate, then rotate
  // The origin moves to (1, 0, 0) and then turns to (0, 1, 0). In the other order the rotation
  // would leave it in place and the result would be (1, 0, 0).
  ExpectVec(TransformPoint(m, MakeVec3(0, 0, 0)), 0, 1, 0);
}

TEST(MatrixTest, TranslationPointAndDirection) {
  Matrix4 t;
  MakeTranslation(1, 2, 3, t);
  ExpectVec(TransformPoint(t, MakeVec3(0, 0, 0)), 1, 2, 3);
  ExpectVec(TransformDirection(t, MakeVec3(0, 0, 0)), 0, 0, 0);
  EXPECT_FLOAT_EQ(Determinant(Identity()), 1.0f);
}

TEST(MatrixTest, InverseUndoesTheTransform) {
  Matrix4 t, inverse;
  MakeTranslation(1, 2, 3, t);
  InvertMatrix(t, inverse);
  Matrix4 expected;
  MakeTranslation(-1, -2, -3, expected);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(inverse.m[k], expected.m[k], 1e-6f);

  Matrix4 r, s, m, back;
  MakeRotation(MakeVec3(1, 2, 3), 1.1f, r);
  MakeScaling(2, 0.5f, 3, s);
  MultiplyMatrix(r, s, m);
  // Setting the last column after the product adds a translation without rotating or scaling it.
  m(0, 3) = 4;
  m(2, 3) = -1;
  InvertMatrix(m, inverse);
  MultiplyMatrix(m, inverse, back);
  Matrix4 identity = Identity();
  // The tolerance is wider than above because the rounding of an inversion and a product adds up.
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(back.m[k], identity.m[k], 1e-5f);
}

TEST(MatrixTest, SingularInverseClearsOnlyTheFirstThreeRows) {
  Matrix4 singular = {};
  Matrix4 dst;
  // The 7 marks entries that were not written. Storage is row by row, so the first twelve entries
  // are the three rows that get cleared, and the last row keeps what the caller had in it.
  for (int k = 0; k < 16; ++k) dst.m[k] = 7.0f;
  InvertMatrix(singular, dst);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(dst.m[k], 0.0f);
  for (int k = 12; k < 16; ++k) EXPECT_EQ(dst.m[k], 7.0f);
}

TEST(MatrixTest, CofactorMatchesTheSignedMinor) {
  Matrix4 m = {{2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 3, 0, 2, 1}};
  // Cofactor (0, 1): minus the minor of rows 1..3 and columns 0, 2, 3.
  float minor = 1 * (1 * 1 - 1 * 2) - 0 * (0 * 1 - 1 * 3) + 2 * (0 * 2 - 1 * 3);
  // The minor is 1 * (1 - 2) + 2 * (0 - 3) = -7. Row 0 plus column 1 is odd, so the sign flips and
  // the cofactor is 7.
  EXPECT_FLOAT_EQ(Cofactor(m, 0, 1), -minor);
  Matrix4 transposed = m;
  // The transpose works in place, so it is done on a copy and m stays available for the
  // comparison.
  TransposeMatrix(transposed);
  EXPECT_FLOAT_EQ(Determinant(transposed), Determinant(m));
}

}  // namespace
}  // namespace vantoris
