#pragma once
// Positivity of the state a mean-flow update is about to write, per own
// cell: the candidate c3 q + c1 relax dq (Q-based Runge-Kutta: c2 q_RK +
// c1 relax dq + c3 q; time-accurate explicit: c2 q + c3 q_RK + c1 dq) must have a positive, finite density, energy,
// pressure and temperature and finite momenta. A failing cell fails the
// operation and is reported (message 54, at most 49 reports per pass and
// rank) with the quantity, its value, the cluster, the cell's number from 1
// and its centroid. Halo and ghost cells are not tested.
//
// Under the single-pass PETSc march the increment is the cell's block of
// the mapped solution x_loc (5 values, or 4 with the momentum of the
// missing direction left out: _2d_yz x, _2d_xz y, _2d_xy z), the very
// values the update then applies; no solution mapped fails the check.
#include "zone/zone.h"

success_t sys_uns_compressible_fluid_mf_cell_positivity(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_rkq(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_explicit(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range);
