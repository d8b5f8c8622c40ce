#pragma once
// Completion of a mean-flow state from a parameter block of {value, given}
// pairs (the global free stream, a boundary condition's or a domain's
// block): density, velocity, energies, sound speed and viscosity through the
// equation of state and its molecular model; for the global block also the
// speed, Mach number, flight directions, reference speed and pressure and
// the dynamic pressure.
#include "core/bc_param.h"
#include "core/system_list.h"

struct eos_t;

// Entries of a completed state record.
enum mf_state_e : int {
  MF_STATE_R = 0,
  MF_STATE_P,
  MF_STATE_T,
  MF_STATE_U,
  MF_STATE_V,
  MF_STATE_W,
  MF_STATE_E,  // internal energy per unit mass
  MF_STATE_H,  // enthalpy per unit mass
  MF_STATE_C,
  MF_STATE_MU,
  MF_STATE_SIZE,
};

// The completed global free stream, for the summary.
extern double g_mf_freestream_state[MF_STATE_SIZE];

// The degree factor of the angles of the input.
inline constexpr double MF_DEGREE = 0.017453292519943;

// Completes state (MF_STATE_SIZE doubles; p and T kept where the block does
// not give them) and the derived entries of block. With no speed given the
// velocity is zero and the block's speed holds DBL_MAX. When the given
// components are all zero the given angles stay. The reference flag is
// accepted for the hook's form; reference values are stored by
// sys_mf_store_reference once the equation of state is bound. Returns 1.
int sys_uns_compressible_fluid_mean_flow_init_freestream(system_t* system, const eos_t* eos, bc_param_t* block,
                                                         double* state, int reference);

// What the free-stream operations of every flow system share, on a block
// whose speed of sound c is known:
// - the velocity: from the speed V (DBL_MAX: none), the angles and the given
//   components, into velocity[3] (components not given but computed are
//   written back); given components decide the angles, except that all of
//   them zero keeps the given angles; the block's speed and Mach number
//   and its lift, drag and side directions. Returns the final speed;
// - the reference: the reference speed (given, or from the reference Mach
//   number, else V) and Mach number, the dynamic pressure 0.5 r V_ref^2 and
//   the reference pressure (p's value when not given).
double sys_flow_block_velocity(bc_param_t* block, double c, double V, double* velocity);
void sys_flow_block_reference(bc_param_t* block, double r, double c, double V);
// The turbulent kinetic energy of a block of speed V whose flow carries a
// k-omega system: k = 1.5 (I U_t)^2 with the turbulence speed U_t the
// block's "-reference.velocity.trb", else its "-reference.mach.trb" times c,
// else V; a block at rest takes the free stream's turbulence speed by the
// same rules. The block's two turbulence references are completed.
double sys_flow_block_turbulent_energy(bc_param_t* block, double c, double V);

// After the equation of state is bound to the free stream: the reference
// entries (g_mf_reference) from its reference values, and the system's
// reference scales and length.
void sys_mf_store_reference(system_t* system, const eos_t* eos);

// The system's completion hook, run by the cluster pass of the free stream
// once the equation of state is bound to it (reference 1): the completed
// free stream for the summary (g_mf_freestream_state) and the reference
// values of the bound equation of state. With reference 0 it does nothing.
int sys_mf_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double* state, int reference);

// The order of the start-up for one system and its equation of state:
// complete the global free stream into state, bind the equation of state to
// it, then store the reference values. 1, or 0 when the binding fails.
int sys_mf_complete_freestream(system_t* system, eos_t* eos, double* state);

// The option of the solve line behind a completed global free stream
// (block and state) that is not finite: its state, speed, reference speed
// or dynamic pressure; null when every value is finite.
const char* sys_mf_freestream_unbounded_option(const bc_param_t& block, const double* state);
