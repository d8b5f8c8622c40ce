#pragma once
// The free-stream state of the multi-component system and the pressure
// derivatives of a cell.
//
// A parameter block (the free stream, or a boundary condition's block merged
// with it) becomes a complete state of the mixture, element k at cell slot k
// (system/sys_mcg_slots.h): density, pressure, temperature, velocity, total
// energy E = e(Y, T) + |u|^2 / 2 + k and enthalpy H = E + p / r, speed of
// sound, internal energy (slot MCG_CELL_INTERNAL_ENERGY), mass fractions,
// the viscosity of viscous systems, and the conserved set r u, r v, r w,
// r E, r_s at MCG_SLOT_Q. The block receives what was derived: speed, Mach
// number, the components it did not give, sound speed, viscosity, the drag,
// lift and side directions, the turbulence and general reference speeds
// and Mach numbers, the reference dynamic pressure, and the reference
// pressure when it had none.
//
//   composition   the block's when it gives species, else the mixture's
//                 set-up mass fractions; with "-cy.eq" the chemical
//                 equilibrium at the block's (p, T)
//   speed         "-velocity.magnitude", else "-Mach" times c; given
//                 components replace the computed ones and then decide the
//                 speed and the angles (a flow at rest keeps its angles)
//   k             1.5 (U_t I)^2 when a k-omega system has bound the
//                 turbulent-energy hook, U_t the turbulence reference speed
//                 ("-reference.velocity.trb", else "-reference.mach.trb"
//                 times c, else the speed)
#include <cstdint>

#include "core/bc_param.h"
#include "core/system_list.h"
#include "zone/zone.h"

struct eos_t;
struct mcg_t;

// The system's reference scales (system_t::reference_scale) from the bound
// equation of state: density, pressure, temperature, speed of sound and its
// square, viscosity and length.
enum mcg_scale_e : int {
  MCG_SCALE_R = 0,
  MCG_SCALE_P = 1,
  MCG_SCALE_T = 2,
  MCG_SCALE_C = 3,
  MCG_SCALE_C2 = 4,
  MCG_SCALE_MU = 5,
  MCG_SCALE_LENGTH = 6,
};

// Completes `state` (p and T kept where the block does not give them) and
// the block. 1, or 0 after message 173 when "-cy.eq" asks for an equilibrium
// that cannot be found (the state, its p and T named), or without a mixture
// or a state.
success_t sys_uns_compressible_fluid_mcg_init_freestream(zone_worker_t* w, bc_param_t* block, double* state,
                                                         double* unused, int own);

// After the equation of state is bound to the free stream (reference 1):
// the system's reference scales and length from its reference values. 1.
int sys_mcg_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double* state, int reference);

// dp/dQ of cell `cell` in the order of the conserved set (r u, r v, r w, r E,
// r_s), 4 + ns values, from its density, temperature, velocity and mass
// fractions in the cell slots `slots` (a zone's cell table).
void sys_uns_compressible_fluid_mcg_cell_dpdq(std::uint32_t cell, const zone_field_t* slots, double* out);
