#pragma once
// What the Jacobian blocks of the two real gases (jac_mcg_blocks.h,
// jac_eqb_blocks.h) share: the slope of a smoothed split eigenvalue, the
// thin-layer weights of the viscous blocks and the derivative of the viscous
// traction.
#include <cmath>

#include "flux/flx_mf_diff.h"
#include "flux/jac_mf_blocks.h"

// dl^s/dl of a smoothed split eigenvalue with the smoothing term K held:
// (1 + s l / sqrt(l^2 + K)) / 2 doubled, i.e. 1 + s l / r. Where the root
// vanishes (K = 0 and l = 0) the unsmoothed split's 1 + s sign(l) is taken,
// +0 counting positive, instead of dividing 0 by 0.
inline double jac_steger_split_slope(double l, double root, double s)
{
  if (root > 0.0) return 1.0 + s * l / root;
  return 1.0 + s * (std::signbit(l) ? -1.0 : 1.0);
}

// The thin-layer weights N = n / max(|n . d|, 0.1 |d|) that the viscous
// kernels of both real gases pass to their blocks (d from the first cell's
// centroid to the second's). This is the divisor of the flux's own face
// gradient (geom_face_normal_scaled), so flux and block agree on every face,
// skewed ones included, and neither divides by zero where the centre line
// lies in the face plane.
inline void jac_thin_layer_weights(const double nrm[3], const double d[3], double N[3])
{
  const double inv = 1.0 / jac_mf_normal_distance(d, nrm);
  for (int i = 0; i < 3; ++i) N[i] = nrm[i] * inv;
}

// The derivative of the traction tau n of the face stress (effective
// viscosity mu, axis masks) when every face gradient of u_i moves by
// P alpha_i, alpha = du/dQ_m of the cell: T_i = sum_l n_l mask_il mu
// (P_l alpha_i + P_i alpha_l) - 2/3 mu mask_ii n_i (P . alpha).
inline void jac_viscous_traction(const flx_axis_mask_t& mask, double mu, const double P[3], const double nrm[3],
                                 const double alpha[3], double T[3])
{
  const double Pa = flx_dot(P, alpha);
  for (int i = 0; i < 3; ++i) {
    double v = 0.0;
    for (int l = 0; l < 3; ++l) v += nrm[l] * jac_mf_mask_of(mask, i, l) * (P[l] * alpha[i] + P[i] * alpha[l]);
    T[i] = mu * (v - 2.0 / 3.0 * jac_mf_mask_of(mask, i, i) * nrm[i] * Pa);
  }
}
