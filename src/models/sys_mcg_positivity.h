#pragma once
// Positivity and realizability of the multi-component state.
//
// After an update the realizability operation keeps the partial densities
// of the own cells physical without changing their mass:
//   floor    (steady runs)  every r_s below 1e-20 raised to 1e-20, the mass
//            added taken from the species above it in proportion to their
//            partial densities, so that the density r = sum r_s stays;
//            momentum and energy kept
//   cut-off  (runs with physical time steps)  when some r_s < 1e-20: at the
//            density r = sum r_s and the temperature T(Y, e) of the cell's
//            composition, the mass fractions are clamped to [1e-20, 1] and
//            renormalised, and the energy follows them: r E = r (e(Y'', T) +
//            |u|^2 / 2 + k); the momentum is kept
// A cell with a partial density that is not a number is left as it is (the
// positivity check has refused it before), and so is one whose species
// above the floor hold less than the floor would add (no density to keep:
// the check refuses it as such).
//
// Before an update the positivity check forms, per own cell, the candidate
// state of the update that follows (the same formula), then the state the
// installed realizability operation will leave of it (mcg_realize: one
// function serves both), and tests that state, in this order:
//   a partial density that is not a number, or a negative mass fraction
//   ("mass fraction"), the density, the finiteness of the momenta
//   ("momentum-x", -y, -z) and of the energy, the pressure and the
//   temperature (a failed temperature inversion is NaN and fails), and, in
//   a viscous system below the lowest temperature of the species' viscosity
//   fits, the mixture's viscosity ("viscosity": it must be finite and
//   positive, as the residual of the state needs it).
// The energy of a k-omega flow carries k: the candidate's k is the one the
// coming update of the turbulence system leaves (flux/flx_trb_coming.h),
// over the candidate's density; a rising k takes its energy from the
// internal energy, and a check with the last k let states pass whose
// temperature the update took to a few kelvin.
// A rejected cell is one warning (message 54, or 55 by the kernel and the
// quantity) naming the quantity, its value, the grid block, the cell and
// its centre; at most 49 per rank and pass, the rest only counted. The check
// changes nothing.
//
//   kernel         candidate q'                       messages
//   in place       c3 Q + c1 w dq                     55 ("mass fraction: N2")
//   Q-based RK     c2 RKn + c3 Q + c1 w dq             54, 55 for mass fractions
//   time-accurate  c2 Q + c3 RKn + c1 dq (dq = dt R / (V a), no w)  54, 55
//   PETSc block    c3 Q + c1 w x (the cell's block of the solution)  55
#include <cstdint>

#include "chemistry/mcg.h"
#include "core/system_list.h"
#include "zone/zone.h"

enum mcg_realize_e : int {
  MCG_REALIZE_NONE = 0,    // no realizability operation: the state as it is
  MCG_REALIZE_FLOOR = 1,
  MCG_REALIZE_CUTOFF = 2,
};

// What mcg_realize found of a state.
enum mcg_realize_status_e : int {
  MCG_REALIZED = 0,
  MCG_REALIZE_NOT_A_NUMBER = 1,  // a partial density is not a number (`species` names it)
  MCG_REALIZE_NO_DENSITY = 2,    // no density for the floor or the cut-off to keep
};

struct mcg_realized_t {
  mcg_realize_status_e status;
  std::uint32_t species;
  double r;
  double T;       // the kept temperature of a cut-off correction, else NaN (not computed)
  bool changed;
};

// The floor of the steady runs on the ns partial densities rs, in place;
// false, and rs unchanged, when the species at or above 1e-20 hold no more
// than it adds.
bool mcg_floor_keeping_density(double* rs, std::uint32_t ns);

// Turns the conserved set q (4 + ns values) into the one the operation of
// `mode` leaves, in place, and its density; Y receives the mass fractions.
// k is the turbulent kinetic energy per unit mass.
mcg_realized_t mcg_realize(const mcg_t* gas, mcg_realize_e mode, double* q, double k, double* Y);

// The realizability operation that the system installs for a run.
mcg_realize_e sys_mcg_realize_mode(int cutoff_on, bool unsteady);

success_t sys_uns_compressible_fluid_mcg_cell_realizability_floor(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mcg_cell_realizability_cutoff(zone_worker_t* w, zone_range_t range);

success_t sys_uns_compressible_fluid_mcg_cell_positivity(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mcg_cell_positivity_rk(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mcg_cell_positivity_explicit(zone_worker_t* w, zone_range_t range);
success_t sys_uns_compressible_fluid_mcg_cell_positivity_petsc_block(zone_worker_t* w, zone_range_t range);
