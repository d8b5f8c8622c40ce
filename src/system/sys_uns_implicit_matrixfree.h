#pragma once
// The matrix-free sweep of a finite-volume system of n equations: a scalar
// diagonal per equation and face terms that its kernels evaluate at the
// neighbours' current increments, no block stored. For own cell i,
//
//   D_i o dq_i = R_i - 1/2 k_c sum_f a_f odg_f,
//   D_i = V_i w_i sum M_i + 1/2 k_c sum_f a_f dig_f,
//
// (o: entry by entry) with M_i the cell kernels' n-vectors (roles
// FPTR_CELL_LHS_DUAL, _DT, _SORC, into w->out_cell), dig_f and odg_f the
// n-vectors of the face kernel of i's side (FPTR_FACE_DIG_ODG_CONV_L when i is
// the face's first cell, _R when its second; called for that one face, into
// w->out_cell_0 and w->out_cell_1, w->face_scalar the side's sign), k_c the
// convection damping and a_f = area x area weight. The diagonal and the face
// kernels of each side are taken once per stage, at the first sweep, and kept
// in the zone (zone/zone_implicit.h). What the face terms leave on the
// right-hand side at zero increment is the model's (the mean flow adds it
// through a companion cell kernel before the sweeps).
#include "core/system_list.h"
#include "zone/zone.h"

// Operation slot 30: one sweep over the context's cell group; the zone's
// first group takes the stage's diagonal first.
success_t sys_uns_matrixfree_sweep(zone_worker_t* w, zone_range_t range);
// Operation slot 34: L_i = R_i - 1/2 k_c sum_f a_f odg_f - D_i o J_i at the
// Jacobi values.
success_t sys_uns_matrixfree_linear_residual(zone_worker_t* w, zone_range_t range);
