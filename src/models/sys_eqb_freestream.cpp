/*
 * Completes a free-stream or boundary state of the equilibrium gas from pressure, temperature and
 * a speed, then checks that it can be used. sys_eqb_complete_reference drives the global case: it
 * fills g_eqb_freestream_state, tests it for finite values, tests it against the tables, and only
 * then stores the reference scales. Each derived quantity feeds the next, so the order of
 * evaluation matters.
 */
#include "models/sys_eqb_freestream.h"

#include <cmath>
#include <cstdio>

#include "core/global_settings.h"
#include "core/log.h"
#include "gas/eos.h"
#include "gas/hype_table.h"
#include "gas/molecular.h"
#include "models/sys_mf_freestream.h"
#include "system/phys_table.h"

double g_eqb_freestream_state[EQB_STATE_SIZE] = {};

int sys_uns_compressible_fluid_eqb_init_freestream(const eos_t* eos, const molecular_t* m, bc_param_t* block,
                                                   double* state, bool carries_k)
{
  // A value the block does not give keeps what the caller left in state, so state must hold a
  // usable pressure and temperature on entry.
  if (block->p.given) state[MF_STATE_P] = block->p.value;
  if (block->T.given) state[MF_STATE_T] = block->T.value;
  const double p = state[MF_STATE_P], T = state[MF_STATE_T];
  const double r = eos->r(eos, p, T);
  const double epsilon = eos->epsilon_pT(eos, p, T);
  const double c = eos->c_repsilon(eos, r, epsilon);
  state[MF_STATE_R] = r;
  state[EQB_STATE_EPSILON] = epsilon;
  state[MF_STATE_C] = c;
  block->c = c;
  const double mu = g_system_viscous == 1 && m ? m->mu_pT(eos, m, p, T) : 0.0;
  state[MF_STATE_MU] = mu;
  block->mu = mu;

  // Without a speed the gas is at rest.
  double V = 0.0;
  // An explicit magnitude wins over a Mach number when both are given. With Mach 0.5 and c = 340,
  // V is 170.
  if (block->velocity_magnitude.given)
    V = block->velocity_magnitude.value;
  else if (block->mach.given)
    V = block->mach.value * c;
  V = sys_flow_block_velocity(block, c, V, state + MF_STATE_U);

  // A k-omega flow's total energy carries the turbulent kinetic energy.
  const double k = carries_k ? sys_flow_block_turbulent_energy(block, c, V) : 0.0;
  // The energy needs the final speed, which the velocity call above may have replaced, so it comes
  // after both V and k.
  const double E = eos->e(eos, r, p, T, V * V, k);
  state[MF_STATE_E] = E;
  state[MF_STATE_H] = eos->h_rpe(eos, r, p, E);
  sys_flow_block_reference(block, r, c, V);
  return 1;
}

int sys_eqb_in_table(const eos_t* eos, int kind, const char* name_a, const char* name_b, double a, double b,
                     char* reason)
{
  const hype_table_t* t = kind >= 0 && kind < EOS_TABLE_LINKS ? eos->table_link[kind] : nullptr;
  if (!t) return 1;
  const char* names[2] = {name_a, name_b};
  const double values[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    const hype_link_t& axis = t->axis[k];
    // Both ends of an axis count as inside. A NaN fails both comparisons and is therefore reported
    // as outside.
    if (values[k] >= axis.first && values[k] <= axis.last) continue;
    std::snprintf(reason, 160, "%s %g outside the property tables [%g, %g]", names[k], values[k], axis.first,
                  axis.last);
    return 0;
  }
  return 1;
}

int sys_eqb_freestream_in_tables(const eos_t* eos, const double* s, bool report)
{
  char reason[160];
  // The second check runs only if the first passes, so reason holds the first failure and is
  // written only when there is one.
  if (sys_eqb_in_table(eos, HYPE_R_PT, "-p", "-T", s[MF_STATE_P], s[MF_STATE_T], reason) &&
      sys_eqb_in_table(eos, HYPE_P_REPSILON, "density", "internal energy", s[MF_STATE_R], s[EQB_STATE_EPSILON],
                       reason))
    return 1;
  if (report) log_stderr(LOG_RANK_MSTR_NUM, LOG_LEVEL_ERR, 4, "--solve", reason);
  return 0;
}

int sys_eqb_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double*, int reference)
{
  if (!reference) return 1;
  double* state = g_eqb_freestream_state;
  state[MF_STATE_P] = block->p.value;
  state[MF_STATE_T] = block->T.value;
  const molecular_t* m = eos->molecular >= 0 ? molecular_get(static_cast<std::uint32_t>(eos->molecular)) : nullptr;
  if (!sys_uns_compressible_fluid_eqb_init_freestream(eos, m, block, state, sys_uns_carries_tke(system))) return 0;
  // Finiteness is tested first, so an unbounded input is reported by its option rather than as a
  // value outside the tables.
  if (const char* option = sys_mf_freestream_unbounded_option(*block, state)) {
    log_stderr(LOG_RANK_MSTR_NUM, LOG_LEVEL_ERR, 5, "--solve", option, "the free stream it gives is not finite");
    return 0;
  }
  if (!sys_eqb_freestream_in_tables(eos, state, true)) return 0;
  sys_mf_store_reference(system, eos);
  // The scale is the reciprocal of the gas's energy norm: a norm of 2.0e5 gives 5.0e-6.
  system->reference_scale[1] = 1.0 / eos->norm_e(eos);
  return 1;
}
