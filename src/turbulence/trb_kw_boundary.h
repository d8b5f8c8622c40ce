#pragma once
// The boundary kernels of the k-omega systems (batch form over the faces of
// one kind; each face oriented by its flag word, the ghost first or second)
// and their selector, by the kind of the ghost cell's condition (the rules of
// flux/flx_trb_bc.h; any number of conditions):
//   copy, impose, direction   the ghost's k, omega, mu_t and rho k, rho omega
//                             (with the ghost's density) from the interior,
//                             the condition's state record, or by the sign of
//                             n . u_b of the record's velocity;
//   noslip                    the mirror about k = 0, omega = 800 nu / y^2;
//   wall function             the law of the wall (automatic, or Nichols-Gao
//                             adiabatic or isothermal by the face's given
//                             temperature) of the wall cell's nearest
//                             wall-function face, whatever the order of the
//                             faces, with the cell's velocity relative to the
//                             wall: k, omega, rho k, rho omega (the wall
//                             cell's density), mu_t, the wall shear stress
//                             and heat flux into the wall cell and the ghost.
//                             A wall cell whose state is not a positive,
//                             finite one fails the kernel (message 54); a
//                             Nichols-Gao search that finds no root keeps the
//                             laminar values and says so on the standard
//                             error stream, at most once per rank and
//                             iteration.
// Halo faces get no kernel; connector faces are unsupported.
#include <cstdint>

#include "zone/zone.h"

success_t trb_kw_bc_copy(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_bc_impose(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_bc_direction(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_bc_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t trb_kw_bc_wall_function(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

zone_kernel_f trb_kw_select_boundary(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc, int moving);
