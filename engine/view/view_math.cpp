/*
 * Turns angles into rotation matrices and carries points through them, forward or back, with or
 * without perspective. The forward routes all rest on rotate_point; the perspective ones then
 * scale x and y by persp_factor, and the quad ones store each vertex as integers. The way back
 * runs in reverse order: unrotate_persp first takes out the perspective, then calls
 * unrotate_point. The functions work on the matrix they are given and do not read g_view_matrix
 * themselves.
 */
#include "engine/view/view_math.h"
#include "engine/model/engine_state.h"

#include <cmath>

RotMatrix g_view_matrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

namespace {
const EngineState kState{g_view_matrix};
}  // namespace

// With a = 0 this gives the matrix of rot_matrix_zy(m, b, c), and with b = 0 that of
// rot_matrix_zx(m, a, c), so a sign changed here must change there too.
void rot_matrix(RotMatrix& m, float a, float b, float c) {
  const double ca = std::cos(a), sa = std::sin(a);
  const double cb = std::cos(b), sb = std::sin(b);
  const double cc = std::cos(c), sc = std::sin(c);
  m.m[0] = static_cast<float>(cc * cb);
  m.m[1] = static_cast<float>(ca * sc - cc * sb * sa);
  m.m[2] = static_cast<float>(sc * sa + cc * sb * ca);
  m.m[3] = static_cast<float>(-sc * cb);
  m.m[4] = static_cast<float>(ca * cc + sc * sb * sa);
  m.m[5] = static_cast<float>(cc * sa - sc * sb * ca);
  m.m[6] = static_cast<float>(-sb);
  m.m[7] = static_cast<float>(-cb * sa);
  m.m[8] = static_cast<float>(cb * ca);
}

// A quarter turn (c = 0, s = 1) takes (0, 1, 0) to (0, 0, -1): a positive t tips the upper edge
// toward the viewer.
void rot_matrix_x(RotMatrix& m, float t) {
  const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
  m = {{1, 0, 0, 0, c, s, 0, -s, c}};
}

void rot_matrix_zy(RotMatrix& m, float a, float b) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  m = {{static_cast<float>(cb * ca), static_cast<float>(sb), static_cast<float>(cb * sa),
        static_cast<float>(-sb * ca), static_cast<float>(cb), static_cast<float>(-sb * sa),
        static_cast<float>(-sa), 0, static_cast<float>(ca)}};
}

void rot_matrix_zx(RotMatrix& m, float a, float b) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  m = {{static_cast<float>(cb), static_cast<float>(sb * ca), static_cast<float>(sb * sa),
        static_cast<float>(-sb), static_cast<float>(cb * ca), static_cast<float>(cb * sa), 0,
        static_cast<float>(-sa), static_cast<float>(ca)}};
}

void rotate_point(const RotMatrix& m, float x, float y, float z, float out[3]) {
  const float* r = m.m;
  out[0] = r[0] * x + r[1] * y + r[2] * z;
  out[1] = r[3] * x + r[4] * y + r[5] * z;
  out[2] = r[6] * x + r[7] * y + r[8] * z;
}

// The result goes through a local array, so ox, oy and oz may point into in.
void rotate_vec(const RotMatrix& m, float* ox, float* oy, float* oz, const float in[3]) {
  float out[3];
  rotate_point(m, in[0], in[1], in[2], out);
  *ox = out[0];
  *oy = out[1];
  *oz = out[2];
}

// The transpose is the inverse only while m is a pure rotation; a matrix with scaling in it would
// not be undone.
void unrotate_point(const RotMatrix& m, float x, float y, float z, float out[3]) {
  const float* r = m.m;
  out[0] = r[0] * x + r[3] * y + r[6] * z;
  out[1] = r[1] * x + r[4] * y + r[7] * z;
  out[2] = r[2] * x + r[5] * y + r[8] * z;
}

namespace {

// z = 1000 gives 1 / 1.25 = 0.8 and z = -2000 gives 1 / 0.5 = 2. The factor stays positive only
// for z above -4000, where the divisor reaches zero.
double persp_factor(float z) { return 1.0 / (z * PERSP_K + 1.0); }

}  // namespace

void rotate_persp(const RotMatrix& m, float x, float y, float z, float out[3]) {
  // out[2] stays the plain rotated depth, because unrotate_persp needs it to rebuild the divisor.
  rotate_point(m, x, y, z, out);
  const double f = persp_factor(out[2]);
  out[0] = static_cast<float>(out[0] * f);
  out[1] = static_cast<float>(out[1] * f);
}

double rotate_vec_persp(const RotMatrix& m, float* ox, float* oy, float* oz, const float in[3]) {
  float out[3];
  rotate_point(m, in[0], in[1], in[2], out);
  const double f = persp_factor(out[2]);
  *ox = static_cast<float>(out[0] * f);
  *oy = static_cast<float>(out[1] * f);
  *oz = out[2];
  return f;
}

void unrotate_persp(const RotMatrix& m, float x, float y, float z, float out[3]) {
  // z is the rotated depth, not the model's: x' = 100 at depth 1000 was drawn at 80, and 80 * 1.25
  // brings back 100.
  const double g = 1.0 + PERSP_K * z;
  unrotate_point(m, static_cast<float>(x * g), static_cast<float>(y * g), z, out);
}

namespace {

void store_vertex(const float p[3], int k, int xs[4], int ys[4], int zs[4]) {
  xs[k] = trunc_to_int(p[0]);
  ys[k] = trunc_to_int(p[1]);
  zs[k] = trunc_to_int(p[2]);
}

}  // namespace

void transform_quad(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                    const float d[3], int xs[4], int ys[4], int zs[4]) {
  const float* v[4] = {a, b, c, d};
  for (int k = 0; k < 4; k++) {
    float p[3];
    rotate_point(m, v[k][0], v[k][1], v[k][2], p);
    store_vertex(p, k, xs, ys, zs);
  }
}

void transform_quad_scaled(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                           const float d[3], int xs[4], int ys[4], int zs[4], float s) {
  const float* v[4] = {a, b, c, d};
  for (int k = 0; k < 4; k++) {
    float p[3];
    rotate_point(m, v[k][0], v[k][1], v[k][2], p);
    // Scaling comes before the truncation, so 10.6 with s = 2 is stored as 21, not 20.
    for (float& q : p) q *= s;
    store_vertex(p, k, xs, ys, zs);
  }
}

void transform_quad_zscaled(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                            const float d[3], int xs[4], int ys[4], int zs[4], float s) {
  const float* v[4] = {a, b, c, d};
  for (int k = 0; k < 4; k++) {
    float p[3];
    // Scaling the model's z stretches the quad along the digit axis, whichever way the view is
    // turned.
    rotate_point(m, v[k][0], v[k][1], v[k][2] * s, p);
    store_vertex(p, k, xs, ys, zs);
  }
}
