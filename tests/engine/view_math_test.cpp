/*
 * Tests the view's rotation, perspective and quad-transform functions against expected values
 * computed apart from them. The matrix builders are compared with products of elementary rotations
 * in double; the point functions are then checked through matrices from rot_matrix, by
 * hand-computed results or by a round trip. The quad transforms run mostly on the identity, so
 * that scaling and truncation alone decide the expected integers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "engine/view/view_math.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Plain 3x3 matrices in double, built from the elementary rotations, as an
// independent reference for the closed forms.
struct M3 {
  // Row by row: entry i * 3 + j is row i, column j, the layout expect_matrix assumes for RotMatrix
  // too.
  double a[9];
};

M3 mul(const M3& p, const M3& q) {
  // The zero start matters, because the loop adds into r.
  M3 r{};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) r.a[i * 3 + j] += p.a[i * 3 + k] * q.a[k * 3 + j];
  return r;
}
// A positive angle turns y toward z here, z toward x in ry and x toward y in rz. The engine's x
// and z angles run the other way, hence the minus signs in the expected products.
M3 rx(double t) { return {{1, 0, 0, 0, std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t)}}; }
M3 ry(double t) { return {{std::cos(t), 0, std::sin(t), 0, 1, 0, -std::sin(t), 0, std::cos(t)}}; }
M3 rz(double t) { return {{std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1}}; }

void expect_matrix(const RotMatrix& m, const M3& want, const char* what) {
  for (int i = 0; i < 9; i++) EXPECT_NEAR(m.m[i], want.a[i], 1e-6) << what << " entry " << i;
}

const float kAngles[][3] = {{0.3f, -0.5f, 0.0f}, {-1.225f, -0.5f, 0.1f}, {2.0f, 1.0f, -0.7f}, {0.0f, 0.0f, 1.3f}};

using ViewMath = EngineTest;

TEST_F(ViewMath, ClosedFormsAreTheProductsOfTheElementaryRotations) {
  for (const auto& t : kAngles) {
    RotMatrix m;
    rot_matrix(m, t[0], t[1], t[2]);
    // The rightmost factor acts on a point first: x, then y, then z.
    expect_matrix(m, mul(mul(rz(-t[2]), ry(t[1])), rx(-t[0])), "rot_matrix");
    rot_matrix_x(m, t[0]);
    expect_matrix(m, rx(-t[0]), "rot_matrix_x");
    // The angles come in the order y, z, the reverse of the letters in the name; rot_matrix_zx
    // likewise takes x first.
    rot_matrix_zy(m, t[0], t[1]);
    expect_matrix(m, mul(rz(-t[1]), ry(t[0])), "rot_matrix_zy");
    rot_matrix_zx(m, t[0], t[1]);
    expect_matrix(m, mul(rz(-t[1]), rx(-t[0])), "rot_matrix_zx");
  }
}

TEST_F(ViewMath, IdentityAndPerspective) {
  RotMatrix m;
  rot_matrix(m, 0, 0, 0);
  const RotMatrix id = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  for (int i = 0; i < 9; i++) EXPECT_EQ(m.m[i], id.m[i]);

  // At z' = 1000 a point is drawn at 0.8 of its distance from the centre; the
  // depth is not scaled. Nearer points (negative z') grow.
  float out[3];
  rotate_persp(m, 100, -40, 1000, out);
  EXPECT_NEAR(out[0], 80, 1e-4);
  EXPECT_NEAR(out[1], -32, 1e-4);
  EXPECT_EQ(out[2], 1000);
  // Both expected factors fit 1 / (1 + z' / 4000): 1 / 1.25 = 0.8 at 1000 and 1 / 0.95 at -200.
  rotate_persp(m, 100, 0, -200, out);
  EXPECT_NEAR(out[0], 100 / 0.95, 1e-3);

  float x, y, z;
  const float in[3] = {50, 60, 1000};
  // The return value is the perspective factor. The tolerance of 1e-12 demands a double, since 0.8
  // rounded to float is already off by about 1e-8.
  EXPECT_NEAR(rotate_vec_persp(m, &x, &y, &z, in), 0.8, 1e-12);
  EXPECT_NEAR(x, 40, 1e-4);
  EXPECT_NEAR(y, 48, 1e-4);
  EXPECT_EQ(z, 1000);
}

TEST_F(ViewMath, TiltingUpBringsHigherPointsNearer) {
  RotMatrix m;
  rot_matrix(m, static_cast<float>(PI / 2), 0, 0);
  // Entry 7 is row 2, column 1: the weight of y in the depth.
  EXPECT_NEAR(m.m[7], -1, 1e-6);
  float out[3];
  rotate_point(m, 0, 10, 0, out);
  EXPECT_NEAR(out[2], -10, 1e-5);  // y = 10 became depth -10: nearer
  float x, y, z;
  const float in[3] = {0, 10, 0};
  rotate_vec(m, &x, &y, &z, in);
  EXPECT_NEAR(z, -10, 1e-5);
}

TEST_F(ViewMath, InverseRotationsUndoTheRotations) {
  const float points[][3] = {{1, 2, 3}, {-250, 130, 90}, {0, -252, 255}};
  for (const auto& t : kAngles) {
    RotMatrix m;
    rot_matrix(m, t[0], t[1], t[2]);
    for (const auto& p : points) {
      float r[3], back[3];
      rotate_point(m, p[0], p[1], p[2], r);
      unrotate_point(m, r[0], r[1], r[2], back);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(back[k], p[k], 1e-3);
      rotate_persp(m, p[0], p[1], p[2], r);
      // The depth in r[2] is unscaled, which lets the inverse recover the factor and undo it.
      unrotate_persp(m, r[0], r[1], r[2], back);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(back[k], p[k], 1e-3);
    }
  }
}

TEST_F(ViewMath, QuadTransformsTruncateTowardZero) {
  RotMatrix id;
  rot_matrix(id, 0, 0, 0);
  const float a[3] = {2.7f, -2.7f, 0.5f}, b[3] = {-0.9f, 0.9f, -1.5f}, c[3] = {10, -10, 3}, d[3] = {-3.5f, 3.5f, -7.25f};
  int xs[4], ys[4], zs[4];
  transform_quad(id, a, b, c, d, xs, ys, zs);
  // -0.9 becomes 0, where rounding down would give -1.
  EXPECT_EQ((std::array<int, 4>{xs[0], xs[1], xs[2], xs[3]}), (std::array<int, 4>{2, 0, 10, -3}));
  EXPECT_EQ((std::array<int, 4>{ys[0], ys[1], ys[2], ys[3]}), (std::array<int, 4>{-2, 0, -10, 3}));
  EXPECT_EQ((std::array<int, 4>{zs[0], zs[1], zs[2], zs[3]}), (std::array<int, 4>{0, -1, 3, -7}));

  // Scaling comes before truncation: 2.7 gives 5, not 2 * 2 = 4.
  transform_quad_scaled(id, a, b, c, d, xs, ys, zs, 2.0f);  // 5.4, -1.8, 20, -7
  EXPECT_EQ((std::array<int, 4>{xs[0], xs[1], xs[2], xs[3]}), (std::array<int, 4>{5, -1, 20, -7}));
  EXPECT_EQ(zs[3], -14);

  transform_quad_zscaled(id, a, b, c, d, xs, ys, zs, 3.0f);  // only z scaled
  EXPECT_EQ(xs[0], 2);
  EXPECT_EQ((std::array<int, 4>{zs[0], zs[1], zs[2], zs[3]}), (std::array<int, 4>{1, -4, 9, -21}));

  // A quarter turn about z: (x, y) -> (y, -x) for rot_matrix's Rz(-c).
  RotMatrix turn;
  rot_matrix(turn, 0, 0, static_cast<float>(PI / 2));
  transform_quad(turn, a, b, c, d, xs, ys, zs);
  EXPECT_EQ(xs[0], -2);  // (2.7, -2.7) -> (-2.7, -2.7)
  EXPECT_EQ(ys[0], -2);
  // Truncation leaves no slack here: a result of -9.999 would become -9, so rounding in the turn
  // matters.
  EXPECT_EQ(xs[2], -10);
  EXPECT_EQ(ys[2], -10);
}

TEST_F(ViewMath, TruncationHoldsTheIntRange) {
  EXPECT_EQ(trunc_to_int(-0.99), 0);
  EXPECT_EQ(trunc_to_int(-1.5), -1);
  EXPECT_EQ(trunc_to_int(7.999), 7);
  // A plain cast of NaN or an out-of-range double to int is undefined in C++, so these results
  // must be chosen explicitly. The bounds below accept values near the ends of int without fixing
  // the exact one.
  EXPECT_EQ(trunc_to_int(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_GT(trunc_to_int(1e30), 2000000000);
  EXPECT_LT(trunc_to_int(-std::numeric_limits<double>::infinity()), -2000000000);
}

}  // namespace
