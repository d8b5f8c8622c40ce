/*
 * Builds an affine map step by step, each call updating the linear part and the translation in
 * place.
 */
#include "numerics/numutil_affine.h"

void numutil_affine_identity(transform_t* T)
{
  for (int i = 0; i < 3; ++i) {
    T->t[i] = 0.0;
    for (int j = 0; j < 3; ++j) T->m[i][j] = i == j ? 1.0 : 0.0;
  }
}

void numutil_affine_translate(transform_t* T, const double* v)
{
  for (int i = 0; i < 3; ++i) T->t[i] += v[i];
}

void numutil_affine_scale(transform_t* T, const double* s)
{
  for (int i = 0; i < 3; ++i) {
    T->t[i] *= s[i];
    for (int j = 0; j < 3; ++j) T->m[i][j] *= s[i];
  }
}

void numutil_affine_compose(transform_t* T, const double* R)
{
  // Every new row mixes all three old rows, so they are read from a copy while T is overwritten.
  const transform_t old = *T;
  for (int i = 0; i < 3; ++i) {
    const double* r = R + 3 * i;
    T->t[i] = r[0] * old.t[0] + r[1] * old.t[1] + r[2] * old.t[2];
    for (int j = 0; j < 3; ++j) T->m[i][j] = r[0] * old.m[0][j] + r[1] * old.m[1][j] + r[2] * old.m[2][j];
  }
}
