// The Spalart-Allmaras system types: their refusal, the free-stream state,
// reference scales, summary and help texts of the model.
#include "turbulence/sys_trb_sa.h"

#include <cmath>

#include "core/log.h"
#include "core/parallel.h"
#include "flux/flx_trb_sa.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "turbulence/trb_help.h"
#include "turbulence/trb_sa.h"
#include "zone/zone.h"

// One record for the whole process. The free-stream operation rewrites its floor and freestream_nu
// when called with own equal to 1, and the summary reads freestream_nu, so that call has to come
// before the summary for it to print the real value.
trb_sa_run_t g_trb_sa{TRB_SA_FLOOR_FACTOR, 0.0};

namespace {

// Adapts the constructor to the registry's callback signature. A null system and an empty argument
// list are enough because the constructor uses neither of them.
int refuse(const system_type_t*, const char* line) { return sys_uns_compressible_fluid_trb_dnu_ctor(nullptr, line, {}); }

constexpr int kFv = PARALLEL_SOLVER_FV;

// The array has static storage, so the span that turbulence_sa_system_types returns over it stays
// valid for the whole run.
const system_type_t kTypes[] = {
    system_type_unbuilt("ideal.gas.mf.sa", kFv, SYSTEM_PRE_FIRST_NO_WALL_FUNCTION, "-sa", refuse),
    system_type_unbuilt("turbulent.sa", kFv, SYSTEM_PRE_NONE, "-sa", refuse),
    system_type_unbuilt("turbulent.sa.comp", kFv, SYSTEM_PRE_NONE, "-sa.comp", refuse),
};

// The turbulence reference velocity and Mach number of a block with speed v
// and speed of sound c: the ones given, the other derived from them, or the
// block's own speed.
void turbulence_reference(bc_param_t* b)
{
  bc_value_t& velocity = b->reference_velocity_trb;
  bc_value_t& mach = b->reference_mach_trb;
  const double c = b->c;
  // Two given values are both kept as they stand, even if velocity and mach * c disagree.
  if (velocity.given && mach.given) return;
  // With only the Mach number given, 0.1 at c = 340 yields a velocity of 34.
  if (mach.given) {
    velocity.value = mach.value * c;
    return;
  }
  // With neither value given the block's own speed stands in, and the Mach number below is then
  // derived from it.
  if (!velocity.given) velocity.value = b->velocity_magnitude.value;
  // A block without a speed of sound keeps its Mach number.
  if (c > 0.0) mach.value = velocity.value / c;
}

// Reads density, pressure and temperature from the state record, so those three slots must be
// filled before the call.
double viscosity_of(const zone_worker_t* w, const double* state)
{
  const molecular_t* m = w->molecular;
  return m->mu(w->eos, m, state[ZONE_SLOT_R], state[ZONE_SLOT_P], state[ZONE_SLOT_T]);
}

}  // namespace

int sys_uns_compressible_fluid_trb_dnu_ctor(system_t*, const char* line, const std::vector<std::string>&)
{
  return system_type_refuse_spalart_allmaras(nullptr, line);
}

success_t sys_uns_compressible_fluid_trb_dnu_init_freestream(zone_worker_t* w, bc_param_t* block, double* state,
                                                             double* second, int own)
{
  if (!block || !state || !w->eos || !w->molecular) return 0;
  // Runs before the option check, so a block that is refused below still has its turbulence
  // reference completed, while its state records stay untouched.
  turbulence_reference(block);
  // Only one option is reported: with both given, the message names "-trb.intensity".
  const char* refused = block->trb_intensity.given ? "-trb.intensity" : block->trb_mt.given ? "-trb.mt" : nullptr;
  if (refused) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "turbulent.sa", refused);
    return 0;
  }
  const double rho = state[ZONE_SLOT_R];
  // With a ratio of 3, mu = 1.8e-5 and rho = 1.2 this gives nu = 4.5e-5. The density divides here,
  // so it must not be zero.
  const double nu = block->trb_dnu.value * viscosity_of(w, state) / rho;
  // The second record is optional; when present it receives the same value as the first.
  for (double* record : {state, second})
    if (record) record[ZONE_SLOT_NU] = nu;
  // Other parameter blocks stop here. Without this return, each condition or initial domain would
  // overwrite the run-wide floor and free-stream value with its own.
  if (own != 1) return 1;
  g_trb_sa.floor = TRB_SA_FLOOR_FACTOR * rho * nu;
  g_trb_sa.freestream_nu = nu;
  return 1;
}

int sys_trb_sa_complete_reference(system_t* system, const eos_t* eos, bc_param_t*, double*, int reference)
{
  // A call without the reference flag succeeds and leaves the scales as they were.
  if (!reference) return 1;
  double* scale = system->reference_scale;
  // Each scale is the reciprocal of the factor the equation of state returns: a norm_r of 0.5
  // makes the density scale 2. The index order is fixed, since readers pick a scale by its
  // position.
  scale[0] = 1.0 / eos->norm_Re(eos);  // mu_ref / rho_ref
  scale[1] = 1.0 / eos->norm_r(eos);
  scale[2] = 1.0 / eos->norm_p(eos);
  scale[3] = 1.0 / eos->norm_T(eos);
  scale[4] = 1.0 / eos->norm_c(eos);
  system->reference_length = 1.0 / eos->norm_length(eos);
  return 1;
}

int sys_uns_compressible_fluid_trb_dnu_print_summary(const system_t* system, void* out)
{
  auto* stream = static_cast<std::FILE*>(out);
  // Ranks that do not match the master get 0 and print nothing, whereas the matching rank returns
  // 1 even when it has no zones to report.
  if (!log_rank_match(LOG_RANK_MSTR)) return 0;
  if (zone_count() == 0) return 1;
  log_fprintf_local(stream, LOG_LEVEL_INF, 103);
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "trb-dnu", g_trb_sa.freestream_nu, "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 106, "jacobi", system->implicit_jacobi == 1 ? "yes" : "no");
  // A gradient method without a keyword in the table yields null, and its line is left out of the
  // summary.
  if (const char* cell = sys_keyword_of(sys_cell_gradients(), system->cell_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "cell grad", cell);
  if (const char* face = sys_keyword_of(sys_face_gradients(), system->face_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "face grad", face);
  return 1;
}

void sys_uns_compressible_fluid_trb_dnu_eddy_viscosity(double rho, double dnu, double mu, double cp, double* mu_t,
                                                       double* kappa_t)
{
  *mu_t = trb_sa_eddy_viscosity(rho, dnu, mu);
  *kappa_t = trb_sa_conductivity(cp, *mu_t);
}

int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* s)
{
  std::fputs("#########################################\n", s);
  std::fprintf(s, "The following options are explicitly for %s:\n", "turbulent.sa");
  std::fprintf(s, "\tit requires a previous defined system repectively of %s\n", "ideal.gas.mf.sa");
  std::fprintf(s, "%s [plot-option]...\n", "-plot");
  std::fputs("\twhere the plot options are:\n", s);
  const char* const plot[][2] = {
      {"mt", "\tAdds the turbulence velocity to the fvuns plot file\n"},
      {"trb.dnu", "\tAdds the spalart variable to the fvuns plot file\n"},
      {"wall.distance", "\tAdds the wall distance to the fvuns plot file (use for sst)\n"},
      {"trb.lim.dnu", "\tAdds the spatial 2nd limiters to the fvuns plot files\n"},
      {"yplus", "\tAdds the y_plus to the fvuns plot file\n"},
  };
  for (const auto& p : plot) {
    std::fprintf(s, "%s\n", p[0]);
    std::fputs(p[1], s);
  }
  // The log options end the text, and their result becomes the result of the whole help call.
  return trb_help_log_options(s);
}

int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* s)
{
  log_help_item(s, "turbulence viscosity (absolute)", "mt");
  log_help_item(s, "turbulence spalart variable (dnu)", "trb.dnu");
  log_help_item(s, "wall distance", "wall.distance");
  log_help_item(s, "spatial 2nd order limiters (k)", "trb.lim.k");
  log_help_item(s, "spatial 2nd order limiters (w)", "trb.lim.w");
  log_help_item(s, "y_plus", "yplus");
  return 1;
}

int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* s)
{
  return trb_help_log_items(s);
}

std::span<const system_type_t> turbulence_sa_system_types() { return kTypes; }
