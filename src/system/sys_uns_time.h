#pragma once
// Physical-time terms of the right-hand side: the second-order backward
// difference of dual time stepping, and the face sums of the geometric
// conservation law on moving grids.
//
//   dual(k, c) = -(3 Q - 4 Q0 + Q1)(k, c) / (2 dt)      (BDF2, per unit volume)
//   G(c)       = sum over faces of -+ A wf (n . w_f)    (minus the rate of
//                change of the cell's volume swept by its faces)
//
// The slot-31 operations of sys_uns_residual.h add G(c) Q(k, c).
#include <cstdint>

#include "zone/zone.h"

struct cluster_t;

// Cell kernel of role FPTR_CELL_RHS_DUAL (output contract of the residual
// drivers), with the physical step g_dt. Fails with message 0 when the
// system lacks its two earlier time levels.
success_t sys_uns_cell_rhs_dualtime_bdf2(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Grid-motion hooks of a moving cluster: G = 0 on the cells of the batch; the
// swept-volume rate of each face of the batch, subtracted from its first
// cell and added to its second.
success_t sys_uns_cell_zero_face_sum(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_face_sum_normal_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Installs the two hooks in a cluster whose grid moves, the no-op otherwise.
void sys_uns_install_motion_hooks(cluster_t* cluster);
