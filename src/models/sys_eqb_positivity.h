#pragma once
// Positivity of the state an equilibrium-gas update is about to write, per
// own cell (the candidates of models/sys_flow_positivity.h), tested in this
// order, the first failure ending the cell's tests:
//   density not positive or not a number ("density"), a momentum not a
//   number ("momentum-x", "-y", "-z"), epsilon = rE/r - |ru|^2/(2 r^2) - k not
//   a number ("Internal Energy"): message 54 under the Q-based Runge-Kutta
//   marches for the density and the momenta, 55 otherwise;
//   (r, epsilon) within the gas's (density, internal energy) table and the
//   gas's (p, T) there within its (pressure, temperature) table (message 68
//   for the first value outside);
//   p and T positive ("pressure", "temperature", message 55): a gas without
//   tables has no range to leave.
#include "zone/zone.h"

success_t sys_uns_compressible_fluid_eqb_positivity(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_eqb_positivity_rk(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_eqb_positivity_explicit(zone_worker_t* w, zone_range_t range);
// The single-pass PETSc march: the increment from the mapped solution, of 5
// values or 4 with the momentum of the missing direction left out.
success_t sys_uns_compressible_fluid_eqb_positivity_petsc(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_yz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xz(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xy(zone_worker_t* w, zone_range_t range);
