#pragma once
// Face Jacobian kernels of the multi-component system (roles
// FPTR_FACE_DIG_ODG_CONV_L/_R and _DIFF_L/_R, batch form): for each face of
// the batch, seen from the side the pass names in w->face_scalar (+1: the
// face's first cell owns the row and the normal is the stored one; -1: its
// second cell, normal reversed), they write the owner block to
// w->out_cell_0 + n^2 (f - first) and the neighbour block to
// w->out_cell_1 + n^2 (f - first), per unit area, n = 4 + ns; the pass
// zeroes both.
//
//   conv_wall        rows 0-2 of the owner block = n_i dp/dQ (moving: row 3
//                    = (v_g . n) dp/dQ): walls and symmetry planes;
//   conv_steger      J+ of the owner, J- of the neighbour (the split fluxes
//                    of flux/flx_steger.h with "-steger.eps.lhs"), relative
//                    to the grid on moving faces;
//   conv_steger_dig  J+ of the owner only: faces to a boundary ghost, which
//                    is no unknown of the linear system.
#include <cstdint>

#include "zone/zone.h"

#define SYS_MCG_DECLARE_JAC(name)                                                                     \
  success_t sys_uns_jac_mcg_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count); \
  success_t sys_uns_dof_jac_mcg_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

SYS_MCG_DECLARE_JAC(conv_wall)
SYS_MCG_DECLARE_JAC(conv_steger)
SYS_MCG_DECLARE_JAC(conv_steger_dig)
#undef SYS_MCG_DECLARE_JAC
