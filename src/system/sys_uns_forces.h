#pragma once
// Wall forces and boundary surface integrals (operation slots 28 and 29),
// summed once per iteration over the faces of a zone into the zone's overall
// totals and the totals of each boundary condition (25 doubles each, in the
// order of wall_total_e). Every boundary face counts on the rank that owns
// its interior cell, so a sum over zones and ranks counts each face once.
//
// The normal of a face is turned to point out of the fluid, from its
// interior cell into the ghost, whichever of the two cells the ghost is. On
// a wall face of effective area S = A area_scale(r), with p the interior
// cell's pressure and G the axis factors:
//   pressure force  F = G n (p - p_ref) S,  moments (x - x_ref) x F;
//   friction force  (S mu / d) t, t the part of 2 (u - u_grid) tangent to the
//                   wall, d the distance of the interior and ghost centroids;
//                   on wall-function faces S tau_w t / |t| instead;
//   pressure-centre sums with the absolute pressure.
// The overall totals use the reference pressure of the reference values,
// the boundary condition's record its own. On the other boundary faces the
// surface integrals add, to the boundary condition's record only, S, rho S
// and the mass flow (rho u . n) S out of the domain in kg/s.
//
// A non-finite total is reported with message 52 once per zone and sweep
// and stays in the sum.
#include <cstdint>

#include "zone/zone.h"

struct system_t;

enum wall_total_e : int {
  WALL_FX_PRESSURE = 0,
  WALL_FY_PRESSURE,
  WALL_FZ_PRESSURE,
  WALL_FX_FRICTION,
  WALL_FY_FRICTION,
  WALL_FZ_FRICTION,
  WALL_MX_PRESSURE,
  WALL_MY_PRESSURE,
  WALL_MZ_PRESSURE,
  WALL_MX_FRICTION,
  WALL_MY_FRICTION,
  WALL_MZ_FRICTION,
  WALL_WET_SURFACE,
  WALL_X_PS,
  WALL_X_DFY,
  WALL_X_DFZ,
  WALL_Y_DFX,
  WALL_Y_PS,
  WALL_Y_DFZ,
  WALL_Z_DFX,
  WALL_Z_DFY,
  WALL_Z_PS,
  WALL_PS,
  WALL_RHO_S,
  WALL_MASS_FLOW,
  WALL_TOTALS
};

success_t sys_uns_force_summation_pressure(zone_worker_t* w, zone_range_t range);
success_t sys_uns_force_summation_viscous(zone_worker_t* w, zone_range_t range);
success_t sys_uns_bc_surface_integrals(zone_worker_t* w, zone_range_t range);

// The force summation of a flow: the viscous one (pressure and friction) or
// the pressure's alone.
system_op_f sys_uns_force_summation_of(bool viscous);

// Binds slots 28 and 29 of a flow system. The laminar friction of the
// multi-component gas is not available: message 12 and 0.
int sys_uns_install_force_summation(system_t* system, bool viscous);
