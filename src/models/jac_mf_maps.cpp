/*
 * Converts a cell's increments between conserved and primitive variables, and writes out the
 * matrix of the first conversion. Both in-place maps take the velocities and kinetic energy from q
 * alone, so undoing one with the other needs the same q and the same gas. The density increment
 * stays in dq[0] untouched.
 */
#include "models/jac_mf_maps.h"

#include "gas/eos.h"

namespace {

// g - 1 of the context's gas. The gas record's ratio takes no state: the
// perfect gas's is a constant.
double gamma_minus_one(const zone_worker_t* w) { return w->eos->gamma_fn(w->eos) - 1.0; }

}  // namespace

void jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(const zone_worker_t* w, const double* q, double* dq)
{
  const double gm1 = gamma_minus_one(w);
  const double r = q[0], u = q[1] / r, v = q[2] / r, ww = q[3] / r;
  const double half_q2 = 0.5 * (u * u + v * v + ww * ww);
  // Copies come first because the rows below overwrite dq while the energy row still needs the old
  // momentum increments.
  const double dr = dq[0], dru = dq[1], drv = dq[2], drw = dq[3], dre = dq[4];
  dq[1] = (dru - u * dr) / r;
  dq[2] = (drv - v * dr) / r;
  dq[3] = (drw - ww * dr) / r;
  dq[4] = gm1 * (dre - u * dru - v * drv - ww * drw + half_q2 * dr);
}

void jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(const zone_worker_t* w, const double* q, double* dq)
{
  const double gm1 = gamma_minus_one(w);
  const double r = q[0], u = q[1] / r, v = q[2] / r, ww = q[3] / r;
  const double half_q2 = 0.5 * (u * u + v * v + ww * ww);
  // With gm1 = 0.4, q = (2, 2, 0, 0, 10) and dq = (1, 1, 0, 0, 0.6), dru is 1 + 2 = 3 and dre is
  // 1.5 + 0.5 + 2 = 4.
  const double dr = dq[0], du = dq[1], dv = dq[2], dw = dq[3], dp = dq[4];
  dq[1] = u * dr + r * du;
  dq[2] = v * dr + r * dv;
  dq[3] = ww * dr + r * dw;
  dq[4] = dp / gm1 + half_q2 * dr + q[1] * du + q[2] * dv + q[3] * dw;
}

void jac_mf_dw_dq_block(double* m, double r, double u, double v, double w, double gm1)
{
  const double half_q2 = 0.5 * (u * u + v * v + w * w);
  const double rows[5][5] = {{1.0, 0.0, 0.0, 0.0, 0.0},
                             {-u / r, 1.0 / r, 0.0, 0.0, 0.0},
                             {-v / r, 0.0, 1.0 / r, 0.0, 0.0},
                             {-w / r, 0.0, 0.0, 1.0 / r, 0.0},
                             {gm1 * half_q2, -gm1 * u, -gm1 * v, -gm1 * w, gm1}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) m[5 * i + j] = rows[i][j];
}
