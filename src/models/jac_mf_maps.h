#pragma once
// Maps between conservative and primitive increments of the perfect gas,
// linearised at a cell's conserved state Q = (r, ru, rv, rw, re):
//
//   conservative -> primitive, dW = (dW/dQ) dQ:
//     dr' = dr
//     du  = (dru - u dr) / r          (likewise dv, dw)
//     dp  = (g - 1) (dre - u dru - v drv - w drw + q^2/2 dr)
//   primitive -> conservative, dQ = (dQ/dW) dW:
//     dr' = dr
//     dru = u dr + r du               (likewise drv, drw)
//     dre = dp / (g - 1) + q^2/2 dr + ru du + rv dv + rw dw
//
// with u = ru/r, ..., q^2 = u^2 + v^2 + w^2 and g the ratio of specific heats
// of the context's gas at Q (pressure and temperature from Q serve only as
// its arguments). The implicit system of the low-Mach Jacobians is solved
// for primitive increments: the right-hand side goes through the first map
// before the solve and the increment through the second after it. The two
// maps are inverse to each other at the same Q; dq is transformed in place.
// Two-dimensional callers put a zero in for the missing velocity component.
#include "zone/zone.h"

void jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(const zone_worker_t* w, const double* q, double* dq);
void jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(const zone_worker_t* w, const double* q, double* dq);

// The 5 x 5 matrix dW/dQ, row-major, at (r, u, v, w) with gm1 = g - 1.
void jac_mf_dw_dq_block(double* block, double r, double u, double v, double w, double gm1);
