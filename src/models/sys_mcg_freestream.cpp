/*
 * Turns a boundary or free-stream condition block into a complete cell state, starting from
 * pressure, temperature, composition and whatever velocity data the block gives. Composition fixes
 * density and sound speed, sound speed turns Mach numbers into speeds, and the speeds give the
 * energies and the conserved set, so the steps run in that order. Derived values go back into the
 * block as well as into the state array. Two further routines invert the equation of state's norms
 * into reference scales and evaluate a cell's pressure derivatives from its stored fields.
 */
#include "models/sys_mcg_freestream.h"

#include <cmath>
#include <cstdio>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "core/log.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "system/phys_table.h"
#include "system/sys_mcg_slots.h"

namespace {

// The degree factor of the angles of the input.
constexpr double kDegree = 0.017453292519943;

bool viscous(const system_t* system) { return system && system->viscous_model != 0; }

// Returns 0 so that the caller can log and fail in one statement.
int report_equilibrium(int own, double p, double T)
{
  char text[256];
  std::snprintf(text, sizeof text,
                "chemical equilibrium (-cy.eq) of the %s state not found at p = %.9g Pa, T = %.9g K",
                own ? "free-stream" : "boundary-condition", p, T);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 173, text);
  return 0;
}

// The mass fractions of the block: its own, the mixture's set-up ones, or
// the equilibrium at (p, T). 0 when the equilibrium fails.
int composition(const mcg_t* gas, const bc_param_t* block, double p, double T, double* Y)
{
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = block->species_given ? block->Y[s] : gas->species[s].Y;
  // The equilibrium call gets only the gas, p, T and a separate buffer, so fractions given on the
  // block do not reach it; they are replaced once it succeeds.
  if (!block->cy_eq) return 1;
  mcg_scratch_t eq(gas->ns);
  mcg_state_t state{};
  state.Y = eq.data();
  if (!mcg_equilibrium_pT(gas, &state, p, T)) return 0;
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = eq[s];
  return 1;
}

// The velocity of the block and its angles (radians); the block's speed,
// Mach number and the components it did not give are completed.
struct flight_t {
  double u[3];
  double alpha;
  double beta;
};

// A given magnitude wins over a given Mach number, and given components win over both, so the
// resulting speed may differ from the given one. With magnitude 100, zero angles and v = 60 given,
// the velocity is (100, 60, 0), V becomes 116.6 and beta about -31 degrees.
flight_t flight(bc_param_t* block, double c)
{
  flight_t f{{0.0, 0.0, 0.0}, 0.0, 0.0};
  bool speed = false;
  double V = 0.0;
  if (block->velocity_magnitude.given) {
    V = block->velocity_magnitude.value;
    speed = true;
  } else if (block->mach.given) {
    V = block->mach.value * c;
    speed = true;
  }
  if (block->alpha.given) f.alpha = block->alpha.value * kDegree;
  if (block->beta.given) f.beta = block->beta.value * kDegree;
  const double computed[3] = {V * std::cos(f.alpha) * std::cos(f.beta), -V * std::sin(f.beta),
                              V * std::sin(f.alpha) * std::cos(f.beta)};
  bc_value_t* component[3] = {&block->u, &block->v, &block->w};
  bool any_given = false;
  for (int k = 0; k < 3; ++k) {
    if (component[k]->given) {
      f.u[k] = component[k]->value;
      any_given = true;
    } else if (speed) {
      f.u[k] = computed[k];
      // Only the value is filled in; the given flag stays unset. Without a speed, a missing
      // component is zero in the result and the block's entry is left alone.
      component[k]->value = computed[k];
    }
  }
  if (any_given) {
    V = std::sqrt(f.u[0] * f.u[0] + f.u[1] * f.u[1] + f.u[2] * f.u[2]);
    // A flow at rest has no direction of its own: the angles stay.
    if (V > 0.0) {
      // Inverts the component formulas above; |v| cannot exceed V, which keeps the asin argument
      // within [-1, 1].
      f.alpha = std::atan2(f.u[2], f.u[0]);
      f.beta = std::asin(-f.u[1] / V);
    }
  }
  block->velocity_magnitude.value = V;
  block->mach.value = V / c;
  return f;
}

// Drag points along the flow, lift is normal to it in the x-z plane, and side is drag cross lift.
// Zero angles give (1, 0, 0), (0, 0, 1) and (0, -1, 0).
void directions(bc_param_t* block, double alpha, double beta)
{
  double* d = block->drag_direction;
  double* l = block->lift_direction;
  d[0] = std::cos(alpha) * std::cos(beta);
  d[1] = -std::sin(beta);
  d[2] = std::sin(alpha) * std::cos(beta);
  l[0] = -std::sin(alpha);
  l[1] = 0.0;
  l[2] = std::cos(alpha);
  double* s = block->side_direction;
  s[0] = d[1] * l[2] - d[2] * l[1];
  s[1] = d[2] * l[0] - d[0] * l[2];
  s[2] = d[0] * l[1] - d[1] * l[0];
}

// A reference speed: the given speed, else the given Mach number times c,
// else V; both entries of the block completed.
double reference_speed(bc_value_t* speed, bc_value_t* mach, double c, double V)
{
  double U = V;
  if (speed->given)
    U = speed->value;
  else if (mach->given)
    U = mach->value * c;
  // Both entries are overwritten, so a given Mach number yields to a given speed.
  speed->value = U;
  mach->value = U / c;
  return U;
}

}  // namespace

// Returns 0 without a mixture, block or state, or when the equilibrium fails; p and T may already
// be written by then. A null worker means no equation-of-state object, no viscosity and no
// turbulent energy.
success_t sys_uns_compressible_fluid_mcg_init_freestream(zone_worker_t* w, bc_param_t* block, double* state, double*,
                                                         int own)
{
  const mcg_t* gas = mcg_get(0);
  if (!gas || !block || !state) return 0;
  const eos_t* eos = w ? w->eos : nullptr;
  // Where the block gives no p or T, the caller must have put them in the state beforehand.
  if (block->p.given) state[MCG_CELL_P] = block->p.value;
  if (block->T.given) state[MCG_CELL_T] = block->T.value;
  const double p = state[MCG_CELL_P], T = state[MCG_CELL_T];
  mcg_scratch_t Y(gas->ns);
  if (!composition(gas, block, p, T, Y.data())) return report_equilibrium(own, p, T);

  const double R = mcg_gas_constant(gas, Y.data());
  const double r = eos_mcg_r_pTR(eos, p, T, R);
  const double c = eos_mcg_c_rpgamma(eos, r, p, T, mcg_gamma(gas, Y.data(), T));
  block->c = c;
  if (viscous(w ? w->system : nullptr) && gas->mu) {
    const double mu = gas->mu(gas, Y.data(), T, p);
    state[MCG_CELL_MU] = mu;
    block->mu = mu;
  }

  // Needs c for the Mach conversion, and completes the block's speed that both reference speeds
  // below fall back on.
  const flight_t f = flight(block, c);
  directions(block, f.alpha, f.beta);

  double k = 0.0;
  if (sys_uns_carries_tke(w ? w->system : nullptr)) {
    const double U_t = reference_speed(&block->reference_velocity_trb, &block->reference_mach_trb, c,
                                       block->velocity_magnitude.value);
    const double I = block->trb_intensity.value;
    // The intensity enters as a fraction: U_t = 100 and I = 0.01 give k = 1.5.
    k = 1.5 * (U_t * I) * (U_t * I);
  }
  const double e = mcg_e(gas, Y.data(), T);
  const double q2 = f.u[0] * f.u[0] + f.u[1] * f.u[1] + f.u[2] * f.u[2];
  const double E = eos_mcg_E_epsilon(eos, e, q2, k);
  const double H = eos_mcg_h_rpe(eos, r, p, E);

  const double U_ref =
      reference_speed(&block->reference_velocity, &block->reference_mach, c, block->velocity_magnitude.value);
  // Dynamic pressure uses the reference speed, not the flow speed, so a flow at rest can still
  // have a non-zero one. For r = 1.2 and U_ref = 100 it is 6000.
  block->q = 0.5 * r * U_ref * U_ref;
  if (!block->reference_pressure.given) block->reference_pressure = block->p;

  state[MCG_CELL_RHO] = r;
  for (int a = 0; a < 3; ++a) state[MCG_CELL_U + a] = f.u[a];
  state[MCG_CELL_E] = E;
  state[MCG_CELL_H] = H;
  state[MCG_CELL_C] = c;
  state[MCG_CELL_INTERNAL_ENERGY] = e;
  for (std::uint32_t s = 0; s < gas->ns; ++s) state[MCG_CELL_Y + s] = Y[s];
  // The conserved set lies in the same array, in the order the cell expansion reads. That
  // expansion recovers density as the sum of the partial densities, so Y must sum to one for r to
  // be reproduced.
  double* Q = state + MCG_SLOT_Q;
  for (int a = 0; a < 3; ++a) Q[a] = r * f.u[a];
  Q[3] = r * E;
  for (std::uint32_t s = 0; s < gas->ns; ++s) Q[MCG_Q_SPECIES + s] = r * Y[s];
  return 1;
}

// Without the reference flag or an equation of state this succeeds and leaves the scales
// untouched.
int sys_mcg_complete_reference(system_t* system, const eos_t* eos, bc_param_t*, double*, int reference)
{
  if (!reference || !eos) return 1;
  double* scale = system->reference_scale;
  scale[MCG_SCALE_R] = 1.0 / eos->norm_r(eos);
  scale[MCG_SCALE_P] = 1.0 / eos->norm_p(eos);
  scale[MCG_SCALE_T] = 1.0 / eos->norm_T(eos);
  scale[MCG_SCALE_C] = 1.0 / eos->norm_c(eos);
  scale[MCG_SCALE_C2] = 1.0 / eos->norm_c2(eos);
  const double mu = eos->norm_mu(eos);
  // A viscosity norm that is not positive gives a scale of 1 instead of a division by zero; the
  // other norms must be non-zero.
  scale[MCG_SCALE_MU] = mu > 0.0 ? 1.0 / mu : 1.0;
  scale[MCG_SCALE_LENGTH] = 1.0 / eos->norm_length(eos);
  system->reference_length = scale[MCG_SCALE_LENGTH];
  return 1;
}

// Slots are indexed with the same MCG_CELL_ numbers as the state array above, but each is a field
// over cells. The mixture must be set up and the cell's expanded values current.
void sys_uns_compressible_fluid_mcg_cell_dpdq(std::uint32_t cell, const zone_field_t* slots, double* out)
{
  const mcg_t* gas = mcg_get(0);
  mcg_scratch_t Y(gas->ns);
  for (std::uint32_t s = 0; s < gas->ns; ++s) Y[s] = slots[MCG_CELL_Y + s][cell];
  eos_mcg_dpdU(gas, Y.data(), out, slots[MCG_CELL_RHO][cell], slots[MCG_CELL_U][cell], slots[MCG_CELL_U + 1][cell],
               slots[MCG_CELL_U + 2][cell], slots[MCG_CELL_T][cell]);
}
