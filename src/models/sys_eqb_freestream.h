#pragma once
// Completion of an equilibrium-gas state from a parameter block of {value,
// given} pairs (the global free stream, a boundary condition's or a domain's
// block), through the equation of state's operations, and the checks that
// the states the system will use lie in the gas's property tables.
//
//   r = r(p, T), epsilon = epsilon_pT(p, T), c = c_repsilon(r, epsilon);
//   mu = mu_pT(p, T) of the molecular model in viscous runs (else 0);
//   the speed: "-velocity.magnitude", else "-Mach" times c, else the gas is
//   at rest; the velocity, angles, directions, reference speed, dynamic
//   pressure and reference pressure as for every flow system
//   (sys_flow_block_velocity, sys_flow_block_reference);
//   E = e(r, p, T, |V|^2, k) with k = 0 (no built equilibrium-gas model
//   carries a turbulent kinetic energy), H = h_rpe(r, p, E).
#include "core/bc_param.h"
#include "core/system_list.h"
#include "models/sys_mf_freestream.h"

struct eos_t;
struct molecular_t;

// A completed state: the mean flow's entries (E and H total), then epsilon.
enum eqb_state_e : int {
  EQB_STATE_EPSILON = MF_STATE_SIZE,
  EQB_STATE_SIZE,
};

// The completed global free stream, for the summary.
extern double g_eqb_freestream_state[EQB_STATE_SIZE];

// Completes state (EQB_STATE_SIZE doubles; p and T kept where the block does
// not give them) and the derived entries of block; the total energy carries
// the block's turbulent kinetic energy when `carries_k` (a k-omega flow).
// Returns 1.
int sys_uns_compressible_fluid_eqb_init_freestream(const eos_t* eos, const molecular_t* molecular, bc_param_t* block,
                                                   double* state, bool carries_k);

// 1 when (a, b) lies within the axes of the gas's table of `kind` (or the gas
// has none); else 0 and `reason` (at least 160 bytes) names the first value
// outside: "<name> <value> outside the property tables [<low>, <high>]".
int sys_eqb_in_table(const eos_t* eos, int kind, const char* name_a, const char* name_b, double a, double b,
                     char* reason);

// 1 when the completed free stream `state` (p, T, and r, epsilon) lies within
// the gas's tables; else 0, after message 4 on "--solve" naming the first
// value outside when `report`.
int sys_eqb_freestream_in_tables(const eos_t* eos, const double* state, bool report);

// The system's completion hook, run by the cluster pass of the free stream
// once the equation of state is bound to it (reference 1): the completed
// free stream (g_eqb_freestream_state), refused with message 5 when not
// finite and with message 4 ("--solve") when its state leaves the gas's
// tables; then the system's reference scales (the mean flow's, and the
// internal-energy scale). With reference 0 it does nothing.
int sys_eqb_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double* state, int reference);
