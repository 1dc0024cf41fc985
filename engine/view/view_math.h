// The linear algebra of the 3D view: rotation matrices built from the view
// angles, rotation of points and vectors, the inverse rotation (the transpose)
// and the one-parameter perspective.
//
// Model space: x to the right along the columns, y upward, z along the digits;
// after rotation a smaller z' is nearer to the viewer. Every conversion to an
// integer truncates toward zero.
#pragma once

// Nine floats m0..m8, row-major: p = (x, y, z) maps to
// (m0 x + m1 y + m2 z, m3 x + m4 y + m5 z, m6 x + m7 y + m8 z).
struct RotMatrix {
  float m[9];
};

// Perspective: the factor of a rotated point is 1 / (1 + PERSP_K z').
inline constexpr double PERSP_K = 0.00025;

// The view matrix, rebuilt by the view loop from g_view_rx, g_view_ry and
// g_view_rz once per frame (the identity in the flat view).
extern RotMatrix g_view_matrix;

// A float truncated toward zero into an int; values beyond the int range (a
// point behind the perspective's eye) are held at its ends.
// Inline: the wall texture calls it several times per pixel.
inline int trunc_to_int(double v) {
  constexpr double LIMIT = 2147483520.0;  // the largest float-exact value below 2^31
  if (!(v == v)) return 0;                // NaN
  if (v >= LIMIT) return static_cast<int>(LIMIT);
  if (v <= -LIMIT) return -static_cast<int>(LIMIT);
  return static_cast<int>(v);
}

// m = Rz(-c) Ry(b) Rx(-a).
void rot_matrix(RotMatrix& m, float a, float b, float c);
// m = Rx(-t).
void rot_matrix_x(RotMatrix& m, float t);
// m = Rz(-b) Ry(a).
void rot_matrix_zy(RotMatrix& m, float a, float b);
// m = Rz(-b) Rx(-a).
void rot_matrix_zx(RotMatrix& m, float a, float b);

// out = M p.
void rotate_point(const RotMatrix& m, float x, float y, float z, float out[3]);
// M p into three floats.
void rotate_vec(const RotMatrix& m, float* ox, float* oy, float* oz, const float in[3]);
// out = transpose(M) p: the inverse rotation.
void unrotate_point(const RotMatrix& m, float x, float y, float z, float out[3]);
// M p, then x' and y' times the perspective factor of z'.
void rotate_persp(const RotMatrix& m, float x, float y, float z, float out[3]);
// As rotate_vec with the perspective; returns the factor.
double rotate_vec_persp(const RotMatrix& m, float* ox, float* oy, float* oz, const float in[3]);
// Undoes rotate_persp: x and y times (1 + PERSP_K z), then the inverse rotation.
void unrotate_persp(const RotMatrix& m, float x, float y, float z, float out[3]);

// M times each of the four vertices, truncated, into the three lists.
void transform_quad(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                    const float d[3], int xs[4], int ys[4], int zs[4]);
// As transform_quad, each rotated vertex times s.
void transform_quad_scaled(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                           const float d[3], int xs[4], int ys[4], int zs[4], float s);
// As transform_quad with z times s before the rotation.
void transform_quad_zscaled(const RotMatrix& m, const float a[3], const float b[3], const float c[3],
                            const float d[3], int xs[4], int ys[4], int zs[4], float s);
