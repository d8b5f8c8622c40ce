#pragma once
// Matrix-free face terms of the mean-flow far-field boundaries ("riemann",
// "turkel", "inout", "inlet", "outlet", and through one dispatching kernel
// "riemann.inlet", "riemann.outlet", "turkel.inlet", "turkel.outlet",
// "stagnation.inlet"): with the interior cell's updated state Qs = Q_0 + dq_0
// expanded in full (the speed of sound included, so the ghost functions read
// the state they are given), the ghost state of the condition's function
// from it, and F0 = F(Q_0), Fs = F(Qs), F1 the flux of the ghost's current
// expanded state, Fg that of the new ghost state:
//   dig = 2 nu + lambda_0 (five times), odg = F0 - Fs - F1 + 2 Fg - lambda_0 dq_0,
// lambda_0 = |u . n| + c of the interior's expanded state, so a zero
// increment whose ghost already holds its condition's state gives odg = F1,
// which cancels the right-hand-side companion.
//
// Why lambda_0: the ghost state follows the interior's increment, so the
// face term depends on the row cell's own increment, and written into odg
// alone that dependence is iterated explicitly, cell by cell, with no
// diagonal to hold it. At CFL numbers in the hundreds this iteration does
// not settle at a subsonic outflow where rank boundaries cut the sweeps
// (a laminar plate stalls at +8 to +9 decades on two and four ranks while
// one rank converges). lambda_0 dq_0, added on the diagonal and taken out of
// odg again, changes nothing in the equations the sweeps solve (their
// linear residual is the same) and makes the own share implicit.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// The face selector of a matrix-free mean-flow system: the far-field kinds
// here, every other face by the model's selector.
zone_kernel_f bc_mf_face_lhs_conv_dig_odg_matrixfree_(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                                      std::uint32_t own_type, std::uint64_t other,
                                                      std::uint32_t other_type);

// The kernel of every far-field kind, dispatching on the ghost cell's flags.
success_t jac_mf_conv_dig_odg_boundary_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
