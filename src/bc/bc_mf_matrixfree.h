#pragma once
// Matrix-free face terms of the mean-flow far-field boundaries ("riemann",
// "turkel", "inout", "inlet", "outlet", and through one dispatching kernel
// "riemann.inlet", "riemann.outlet", "turkel.inlet", "turkel.outlet",
// "stagnation.inlet"): with the interior cell's updated state Qs = Q_0 + dq_0
// expanded in full (the speed of sound included, so the ghost functions read
// the state they are given), the ghost state of the condition's function
// from it, and F0 = F(Q_0), Fs = F(Qs), F1 the flux of the ghost's current
// expanded state, Fg that of the new ghost state:
//   dig = 2 nu (five times), odg = F0 - Fs - F1 + 2 Fg,
// so a zero increment whose ghost already holds its condition's state gives
// odg = F1, which cancels the right-hand-side companion.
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
