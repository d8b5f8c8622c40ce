/*
 * Completes a flow state from the options of a parameter block: pressure and temperature give
 * density, sound speed and viscosity through the equation of state, then speed, angles and
 * components give the velocity, and last come the reference values. Derived results go both to the
 * state record and back into the block, where the `given` flags are left untouched so that a later
 * pass starts from the same input. At start-up the global free stream is completed once to bind
 * the equation of state to it and again after the binding. Only then are the reference scales
 * stored, once the result has proved finite.
 */
#include "models/sys_mf_freestream.h"

#include <cfloat>
#include <cmath>

#include "core/global_settings.h"
#include "core/log.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "models/sys_mf.h"

double g_mf_freestream_state[MF_STATE_SIZE] = {};

namespace {

// A negative model index or a failed lookup gives zero viscosity, which callers must accept as a
// valid result.
double viscosity(const eos_t* eos, double r, double p, double T)
{
  if (eos->molecular < 0) return 0.0;
  const molecular_t* m = molecular_get(static_cast<std::uint32_t>(eos->molecular));
  return m ? m->mu(eos, m, r, p, T) : 0.0;
}

}  // namespace

int sys_uns_compressible_fluid_mean_flow_init_freestream(system_t*, const eos_t* eos, bc_param_t* block,
                                                         double* state, int)
{
  // Where an option is absent, the value already in `state` is used, so the caller must fill
  // pressure and temperature beforehand.
  if (block->p.given) state[MF_STATE_P] = block->p.value;
  if (block->T.given) state[MF_STATE_T] = block->T.value;
  const double p = state[MF_STATE_P], T = state[MF_STATE_T];
  const double r = eos->r(eos, p, T);
  const double c = eos->cRPT(eos, r, p, T);
  const double mu = viscosity(eos, r, p, T);
  state[MF_STATE_R] = r;
  state[MF_STATE_C] = c;
  state[MF_STATE_MU] = mu;
  block->c = c;
  block->mu = mu;

  // DBL_MAX marks "no speed given" and is tested as such further down. A given magnitude wins over
  // a given Mach number.
  double V = DBL_MAX;
  if (block->velocity_magnitude.given)
    V = block->velocity_magnitude.value;
  else if (block->mach.given)
    V = block->mach.value * c;
  // The speed is taken back because given components can change it, and the reference values below
  // must see the final one.
  V = sys_flow_block_velocity(block, c, V, state + MF_STATE_U);

  const double e = eos->e(eos, r, p, T, 0.0, 0.0);
  state[MF_STATE_E] = e;
  state[MF_STATE_H] = eos->h_rpe(eos, r, p, e);

  sys_flow_block_reference(block, r, c, V);
  return 1;
}

double sys_flow_block_velocity(bc_param_t* block, double c, double V, double* velocity)
{
  double alpha = 0.0, beta = 0.0;
  double computed[3] = {0.0, 0.0, 0.0};
  if (block->alpha.given) alpha = block->alpha.value * MF_DEGREE;
  if (block->beta.given) beta = block->beta.value * MF_DEGREE;
  // Without a speed, `computed` stays zero and must not be built from DBL_MAX. With V = 100, alpha
  // = 90 degrees and beta = 0 the flow is along +w: (0, 0, 100), up to rounding.
  if (V < DBL_MAX) {
    computed[0] = V * std::cos(beta) * std::cos(alpha);
    computed[1] = -V * std::sin(beta);
    computed[2] = V * std::cos(beta) * std::sin(alpha);
  }
  bc_value_t* component[3] = {&block->u, &block->v, &block->w};
  bool any_given = false;
  for (int k = 0; k < 3; ++k) {
    velocity[k] = 0.0;
    // Each component is decided alone, so input can mix. With V = 100, both angles zero and only v
    // = 10 given, the velocity is (100, 10, 0) and the speed becomes about 100.5.
    if (component[k]->given) {
      velocity[k] = component[k]->value;
      any_given = true;
    } else if (V < DBL_MAX) {
      velocity[k] = computed[k];
      component[k]->value = computed[k];
    }
  }
  if (any_given) {
    V = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
    // A flow at rest has no direction of its own: the angles stay as given.
    if (V > 0.0) {
      // Inverts the formulas of `computed`: v = -V sin(beta), and w / u = tan(alpha). atan2 keeps
      // the quadrant when u is negative.
      beta = std::asin(-velocity[1] / V);
      alpha = std::atan2(velocity[2], velocity[0]);
    }
  }
  block->velocity_magnitude.value = V;
  block->mach.value = V / c;

  // Drag points along the flow and lift is perpendicular to it without a v component. Both have
  // unit length, so their cross product is a unit vector too. With zero angles drag is (1, 0, 0),
  // lift (0, 0, 1) and side (0, -1, 0).
  block->lift_direction[0] = -std::sin(alpha);
  block->lift_direction[1] = 0.0;
  block->lift_direction[2] = std::cos(alpha);
  block->drag_direction[0] = std::cos(beta) * std::cos(alpha);
  block->drag_direction[1] = -std::sin(beta);
  block->drag_direction[2] = std::cos(beta) * std::sin(alpha);
  const double* d = block->drag_direction;
  const double* l = block->lift_direction;
  block->side_direction[0] = d[1] * l[2] - d[2] * l[1];
  block->side_direction[1] = d[2] * l[0] - d[0] * l[2];
  block->side_direction[2] = d[0] * l[1] - d[1] * l[0];
  return V;
}

void sys_flow_block_reference(bc_param_t* block, double r, double c, double V)
{
  // A given reference velocity wins over a given reference Mach number, and the other of the pair
  // is derived through c so that both agree.
  double V_ref = V;
  if (block->reference_velocity.given) {
    V_ref = block->reference_velocity.value;
    block->reference_mach.value = V_ref / c;
  } else if (block->reference_mach.given) {
    V_ref = block->reference_mach.value * c;
    block->reference_velocity.value = V_ref;
  } else {
    block->reference_velocity.value = V;
    block->reference_mach.value = V / c;
  }
  block->q = 0.5 * r * V_ref * V_ref;
  if (!block->reference_pressure.given) block->reference_pressure.value = block->p.value;
}

namespace {

// The turbulence speed a block gives by itself (0: none).
double own_turbulence_speed(const bc_param_t& b, double c, double V)
{
  if (b.reference_velocity_trb.given) return b.reference_velocity_trb.value;
  if (b.reference_mach_trb.given) return b.reference_mach_trb.value * c;
  return V;
}

}  // namespace

double sys_flow_block_turbulent_energy(bc_param_t* block, double c, double V)
{
  double U_t = own_turbulence_speed(*block, c, V);
  // The negated test also catches NaN.
  if (!(U_t > 0.0)) {
    const bc_param_t& f = g_freestream;
    // The upper bound rejects the DBL_MAX placeholder of a free stream without a speed; the
    // components are used then.
    const double V_f = f.velocity_magnitude.value > 0.0 && f.velocity_magnitude.value < 1e300
                           ? f.velocity_magnitude.value
                           : std::sqrt(f.u.value * f.u.value + f.v.value * f.v.value + f.w.value * f.w.value);
    // The free stream's own sound speed scales its turbulence Mach number; the block's c steps in
    // while the free stream has none.
    U_t = own_turbulence_speed(f, f.c > 0.0 ? f.c : c, V_f);
  }
  if (!block->reference_velocity_trb.given) block->reference_velocity_trb.value = U_t;
  if (!block->reference_mach_trb.given) block->reference_mach_trb.value = U_t / c;
  const double I = block->trb_intensity.value;
  // An intensity of 0.01 at U_t = 100 gives 1.5 * 1 * 1 = 1.5.
  return 1.5 * (I * U_t) * (I * U_t);
}

void sys_mf_store_reference(system_t* system, const eos_t* eos)
{
  mf_reference_t& ref = g_mf_reference;
  // The `norm_` functions return factors that make a quantity dimensionless, so their reciprocals
  // are the reference values.
  ref.rho = 1.0 / eos->norm_r(eos);
  ref.p = 1.0 / eos->norm_p(eos);
  ref.T = 1.0 / eos->norm_T(eos);
  ref.c = 1.0 / eos->norm_c(eos);
  ref.c2 = 1.0 / eos->norm_c2(eos);
  ref.length = 1.0 / eos->norm_length(eos);
  ref.mu = viscosity(eos, ref.rho, ref.p, ref.T);
  double* scale = system->reference_scale;
  scale[0] = ref.rho;
  scale[2] = ref.p;
  scale[3] = ref.T;
  scale[4] = ref.c;
  scale[5] = ref.c2;
  // A gas without viscosity gets scale 1, never zero. Entries 1 and 7 are not written here.
  scale[6] = ref.mu > 0.0 ? ref.mu : 1.0;
  scale[8] = ref.length;
  system->reference_length = ref.length;
}

const char* sys_mf_freestream_unbounded_option(const bc_param_t& block, const double* state)
{
  const auto finite = [](double x) { return std::isfinite(x); };
  const double* s = state;
  // The state is checked first because the later values derive from its density and sound speed.
  if (!finite(s[MF_STATE_R]) || !finite(s[MF_STATE_C]) || !finite(s[MF_STATE_E]) || !finite(s[MF_STATE_H]) ||
      !finite(s[MF_STATE_MU]))
    return block.T.given ? "-T" : "-p";
  // The option that gave the speed: the largest given component, else the
  // magnitude or the Mach number.
  const char* speed = block.velocity_magnitude.given ? "-velocity.magnitude" : "-Mach";
  const bc_value_t* components[3] = {&block.u, &block.v, &block.w};
  const char* names[3] = {"-u", "-v", "-w"};
  double largest = -1.0;
  for (int k = 0; k < 3; ++k)
    if (components[k]->given && std::fabs(components[k]->value) > largest) {
      // The comparison is strict, so equal magnitudes keep the earlier name: u = -5 with v = 5
      // reports "-u".
      largest = std::fabs(components[k]->value);
      speed = names[k];
    }
  // Without any speed the block holds the designed stand-ins (DBL_MAX, an
  // infinite dynamic pressure): nothing was given that could overflow.
  const bool speed_given = block.velocity_magnitude.given || block.mach.given || block.u.given || block.v.given ||
                           block.w.given || block.reference_velocity.given || block.reference_mach.given;
  if (!speed_given) return nullptr;
  if (!finite(block.velocity_magnitude.value) || !finite(block.mach.value) || !finite(s[MF_STATE_U]) ||
      !finite(s[MF_STATE_V]) || !finite(s[MF_STATE_W]))
    return speed;
  const char* reference = block.reference_velocity.given ? "-reference.velocity"
                          : block.reference_mach.given   ? "-reference.mach"
                                                         : speed;
  if (!finite(block.reference_velocity.value) || !finite(block.reference_mach.value)) return reference;
  // Both reference values are finite here. If half the squared speed is finite as well, the
  // density made the product overflow, hence the pressure option; a reference speed of 1e200
  // overflows by itself and is named instead.
  if (!finite(block.q)) return finite(0.5 * block.reference_velocity.value * block.reference_velocity.value) ? "-p" : reference;
  return nullptr;
}

int sys_mf_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double*, int reference)
{
  if (!reference) return 1;
  double* state = g_mf_freestream_state;
  // Seeds the global record from the block, since the completion keeps whatever is there for
  // options not given.
  state[MF_STATE_P] = block->p.value;
  state[MF_STATE_T] = block->T.value;
  if (!sys_uns_compressible_fluid_mean_flow_init_freestream(system, eos, block, state, 1)) return 0;
  // A free stream whose speed, dynamic pressure or state overflows would run
  // a gas at rest or divide by infinity: refused, naming the option.
  if (const char* option = sys_mf_freestream_unbounded_option(*block, state)) {
    log_stderr(LOG_RANK_MSTR_NUM, LOG_LEVEL_ERR, 5, "--solve", option, "the free stream it gives is not finite");
    return 0;
  }
  sys_mf_store_reference(system, eos);
  return 1;
}

int sys_mf_complete_freestream(system_t* system, eos_t* eos, double* state)
{
  // The binding reads the block, so it has to be completed first. The last call completes it again
  // with the bound equation of state into the global record; `state` keeps the results of this
  // first pass.
  if (!sys_uns_compressible_fluid_mean_flow_init_freestream(system, eos, &g_freestream, state, 1)) return 0;
  if (!eos_bind_system(eos, &g_freestream)) return 0;
  return sys_mf_complete_reference(system, eos, &g_freestream, state, 1);
}
