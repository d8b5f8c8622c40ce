#pragma once
// The affine map of a grid block: p' = m p + t. The cluster options start
// from the identity and apply translations, scalings and linear maps one
// after another; each new operation acts on the already transformed point.

struct transform_t {
  double t[3];     // translation
  double m[3][3];  // linear part, row-major
};

void numutil_affine_identity(transform_t* T);

// t = t + v.
void numutil_affine_translate(transform_t* T, const double* v);

// Row i of m and t[i] times s[i].
void numutil_affine_scale(transform_t* T, const double* s);

// t = R t and m = R m, with R a row-major 3x3 matrix: rotations turn about
// the origin of the coordinates reached so far.
void numutil_affine_compose(transform_t* T, const double* R);

// p = m p + t, in place.
inline void numutil_affine_apply(const transform_t* T, double* p)
{
  const double x = p[0], y = p[1], z = p[2];
  for (int i = 0; i < 3; ++i) p[i] = T->m[i][0] * x + T->m[i][1] * y + T->m[i][2] * z + T->t[i];
}
