#pragma once
// Ghost states of the equilibrium-gas boundary conditions.
//
// Every kind is one pure function of the interior state i, the unit normal n
// (out of the domain, from the interior cell to the ghost), the condition's
// BC state e (its parameters merged with the free stream and completed by
// the equilibrium-gas free-stream operation, so that its r, E, H, c and
// epsilon agree with its p, T and velocity through the gas) and the
// environment: the gas (reached through its record's operations only), the
// interior cell's turbulent kinetic energy k and the temperature range in
// which the gas is known (its tables' range; unbounded for a gas of closed
// forms). A state holds r, p, T, u, v, w, E = epsilon + |V|^2/2 + k,
// H = E + p/r, c and epsilon. There are no moving-grid forms: the system
// refuses moving clusters.
//
// Completion from p, T and V: r = r(p, T), epsilon = epsilon_pT(p, T),
// E = E_epsilon(epsilon, |V|^2, k), H = h_rpe(r, p, E), c = c_repsilon(r, epsilon).
//
//   no-slip, adiabatic   V_b = -V_i, every other value the interior's;
//   no-slip, isothermal  p_b = p_i, V_b = -V_i and T_b = 2 T_w - T_i, so that
//                        the face mean of the temperature is the wall's; r,
//                        epsilon, E (with the interior's k), H and c of the gas
//                        at p_b, T_b. Where 2 T_w - T_i leaves
//                        [max(0.1 T_w, lowest T of the gas), highest T] (a cold
//                        wall under a first cell more than twice as hot, a hot
//                        wall beyond the tables) T_b is bounded to that range
//                        (BC_WARNING_WALL_BOUNDED). The ghost is a state of the
//                        gas for every wall and interior temperature: a hot
//                        wall over a cold gas gives r_b = r(p_i, T_b) > 0;
//   impermeable, symmetry the normal velocity mirrored, V_b = V_i - 2 (V_i . n) n;
//   outlet               p_e with V_i, T_i, completed; V_i . n > c_b copies i;
//   inlet                V_e . n < -c_e copies e; else V_e, T_e with p_i, completed;
//   inout                outlet when V_e . n >= 0, else inlet (a NaN speed: inlet);
//   fixed                e;
//   stagnation inlet     p0 = p_e, T0 = T_e, the perfect gas gamma = c_e^2 r_e / p_e,
//                        R = p_e / (r_e T_e) of the reservoir: the outgoing
//                        invariant J = |V_i| - 2 c_i / (gamma - 1) and the energy
//                        T0 = T + (gamma - 1)/(2 gamma R) q^2 give sqrt(T_b) as the
//                        root of (1 + l) x^2 + b x + k0 = 0 (l = 2/(gamma - 1)),
//                        c_b = sqrt(gamma R T_b), q = J + l c_b, p_b isentropic from
//                        p0, V_b = -q n, r_b = r(p_b, T_b), E_b = e(r_b, p_b, T_b, q^2, k),
//                        epsilon_b = epsilon_pT(p_b, T_b). Without a real root or a
//                        subsonic inflow (c_b <= |q|): the reservoir at rest
//                        (p0, T0, e's r, c and epsilon, V = 0)
//                        (BC_WARNING_STAGNATION_REST);
//   extrap (2d, axis)    i.
#include <cstdint>

#include "bc/bc_faces.h"
#include "core/kernel_forms.h"
#include "gas/eos.h"

struct bc_eqb_state_t {
  double r, p, T, u, v, w, E, H, c, epsilon;
};

struct bc_eqb_env_t {
  const eos_t* eos;
  double k;       // turbulent kinetic energy of the interior cell
  double T_low;   // the temperature range of the gas
  double T_high;
};

// The environment of a gas: its temperature range is that of its
// pressure-temperature table, or [0, infinity) without one.
bc_eqb_env_t bc_eqb_env(const eos_t* eos, double k);

// ---- the pure ghost functions ------------------------------------------------
// Each writes *g and returns the warnings it met (bc_warning_e bits).

unsigned bc_eqb_noslip_adiabatic_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                                       const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_noslip_isothermic_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                                        const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_impermeable_adiabatic_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                                            const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_symmetry_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                               const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_outlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                             const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_inlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                            const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_inout_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                            const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_fixed_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                            const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_stagnation_inlet_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                                       const bc_eqb_state_t& e, bc_eqb_state_t* g);
unsigned bc_eqb_extrap_ghost(const bc_eqb_env_t& env, const double n[3], const bc_eqb_state_t& i,
                             const bc_eqb_state_t& e, bc_eqb_state_t* g);

// Completion of a state whose p, T and velocity are set.
void bc_eqb_complete_pT(const bc_eqb_env_t& env, bc_eqb_state_t* s);

// ---- records -----------------------------------------------------------------
// A BC state record holds the state at its slots (element k of a record is
// slot k): r and the packed r u, r v, r w, r E from ZONE_SLOT_R, p ... c from
// ZONE_SLOT_EXPANDED, epsilon at ZONE_SLOT_EPSILON.
bc_eqb_state_t bc_eqb_state_of_record(const double* record);
void bc_eqb_store_record(const bc_eqb_state_t& s, double* record);

// ---- batch kernels -------------------------------------------------------------
// Over a batch of boundary faces of one kind (any conditions of that kind):
// the interior cell's expanded state in, the ghost's expanded and packed
// state out; the warnings once per condition.
success_t bc_eqb_noslip_adiabatic_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_noslip_isothermic_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_impermeable_adiabatic_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_outlet_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_inlet_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_inout_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_fixed_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_stagnation_inlet_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_symmetry_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t bc_eqb_extrap_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The batch kernel of a condition's faces by kind and given wall temperature
// (the wall functions act as no-slip walls, a solid wall as an impermeable
// one; 2d and axis faces extrapolate). SYS_UNS_UNSUPPORTED for the kinds
// without an equilibrium-gas ghost (riemann, turkel, an impermeable wall
// with a temperature), which the constructor refuses; the no-op for the
// kinds that fill no ghost (overset, connector).
zone_kernel_f bc_eqb_faces_kernel(std::int32_t type, bool isothermic);
