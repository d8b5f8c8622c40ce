/*
 * Builds the k-omega turbulence system that runs beside one flow system, in the variants TNT, SST
 * and SST-SAS. The constructor finds the flow, reads the line's options, checks them against the
 * flow and the run, then requests storage and fills selectors and operations. The type table also
 * carries a boundary hook and a march hook, which add to the same selectors and slots and so must
 * run after the constructor. The global g_trb_kw links these steps: storage and operations read
 * its realizability flag, and the free-stream state later sets its floors.
 */
#include "turbulence/sys_trb_kw.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/march.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "chemistry/mcg.h"
#include "flux/flx_trb_face.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "models/face_flux_schemes.h"
#include "solver/system_petsc.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_residual_ops.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_windowed.h"
#include "system/system_update.h"
#include "turbulence/trb_help.h"
#include "turbulence/trb_implicit.h"
#include "turbulence/trb_kw.h"
#include "turbulence/trb_kw_boundary.h"
#include "turbulence/trb_kw_face_kernels.h"
#include "turbulence/trb_kw_flow.h"
#include "turbulence/trb_kw_kernels.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// The free stream's turbulence, for the summary.
struct freestream_t {
  // Zero until sys_trb_kw_state_record runs for the free stream, so a summary printed earlier
  // would show zeros.
  double k = 0.0, w = 0.0, mu_t = 0.0;
} g_freestream_kw;

// ---- the options -------------------------------------------------------------------

const sys_plot_item_t kItems[] = {
    {"mt", 11, "mt"},         {"yplus", 12, "yplus"},    {"trb.k", 6, "k"},          {"trb.w", 7, "w"},
    {"wall.distance", 15, "wall-distance"}, {"residual", 13, "res"}, {"relax", 14, "relax"},
    {"trb.lim.k", 33, "lim-k"}, {"trb.lim.w", 34, "lim-w"},
};
const sys_log_item_t kLogs[] = {
    {"max(mt)", 3, 40, "max(mt)"},
    {"cell(mt)", 1, 41, "cell(mt)"},
    {"orig(mt)", 1, 42, "orig(mt)"},
    {"zone(mt)", 1, 43, "zone(mt)"},
};
const sys_plot_items_t kPlotItems{kItems, {}, nullptr, 0, kLogs, "unknown table"};

// main_pass looks up the line's model word here and refuses the line when it is not found. The
// entries of kTypes carry the same words, so a new variant needs an entry in both.
const sys_keyword_t kModels[] = {{"-tnt", TRB_KW_TNT}, {"-sst", TRB_KW_SST}, {"-sst.sas", TRB_KW_SST_SAS}};

// What the line asks for beyond the fields of the system itself. It stays local until the checks
// have passed, so a refused line leaves g_trb_kw as it was.
struct options_t {
  std::int32_t variant = 0;
  bool realizability = false;
  bool ramp_given = false;
  double production_limit = TRB_KW_SOURCE_MPK;
};

// The system's own texts for a value missing at the end of its line, where
// they differ from the shared options'.
constexpr std::pair<const char*, const char*> kMissingTexts[] = {
    {"-cell.gradient", "missing mlp k1"}, {"-face.gradient", "missing mlp k1"},  {"-damp", "missing damp#"},
    {"-damp.convection", "missing damp#"}, {"-damp.diffusion", "missing damp#"},
};

// Handles one word and, through words, the values that follow it; 0 ends the parse. The system's
// own options come first, and what they do not settle goes to the shared parser.
int apply_option(sys_words_t& words, const char* w, system_t* system, options_t* o)
{
  const auto is = [w](const char* option) { return std::strcmp(w, option) == 0; };
  if (sys_keyword_find(kModels, w)) return 1;  // the type decides the model
  // The word w is already taken from the line, so at_end here means that w was the last one and
  // has no value. A line that ends in "-damp" gets "missing damp#".
  if (words.at_end())
    for (const auto& [option, text] : kMissingTexts)
      if (is(option)) return option_error_reason(words.line(), text);
  // The value of the assignment is true, which becomes the 1 of an accepted word.
  if (is("-realizability.trb.w")) return o->realizability = true;
  if (is("-source.mpk")) return words.positive(w, &o->production_limit, "missing source mpk");
  if (is("-relax")) return words.positive(w, &system->relax.omega, "missing damp#");
  // Only noted here: the word goes on to the shared parser below. check_combinations needs to know
  // that the ramp came from this line, because a time-accurate explicit march refuses it.
  if (is("-time.step")) o->ramp_given = true;
  bool taken = false;
  const int ok = sys_ctor_common_option(words, w, system, kPlotItems, &taken);
  // A word the shared parser has taken keeps that parser's result, failure included. Just the
  // untaken words are reported as unknown.
  if (taken) return ok;
  return option_error_word(words.line(), w, "unknown token");
}

// The model word is settled before the options, since apply_option passes over model words without
// storing them. The first refused word stops the loop, and options read up to then may already
// have changed the system.
int main_pass(system_t* system, const char* line, const std::vector<std::string>& args, options_t* o)
{
  sys_words_t words(line, args);
  const sys_keyword_t* model = sys_keyword_find(kModels, words.model_word());
  if (!model) return option_error_reason(line, "missing system type");
  o->variant = model->code;
  while (!words.at_end())
    if (!apply_option(words, words.next(), system, o)) return 0;
  return 1;
}

// ---- checks ------------------------------------------------------------------------

const char kPairing[] = "requires a previous defined system of ideal.gas.mf.tnt or ideal.gas.mf.sst";

// The flow the system accompanies: the one finite-volume system declared
// before it, of a k-omega flow model; null after message 4.
system_t* flow_of(const char* line)
{
  // With no system or with two or more, flow stays null and the line is refused.
  const std::uint32_t n = system_count(PARALLEL_SOLVER_FV);
  system_t* flow = n == 1 ? system_get(PARALLEL_SOLVER_FV, 0) : nullptr;
  // The viscous model alone does not tell a flow from a turbulence system, because this
  // constructor stores the same TNT and SST codes in its own system. Comparing the constructor
  // keeps a k-omega system from being taken as the flow of another one.
  if (!flow || flow->type == nullptr || flow->type->ctor == sys_uns_compressible_fluid_trb_kw_ctor ||
      (flow->viscous_model != TRB_KW_TNT && flow->viscous_model != TRB_KW_SST)) {
    option_error_reason(line, kPairing);
    return nullptr;
  }
  return flow;
}

int check_schemes(const char* line)
{
  // The pair's implicit blocks follow the flux's mass flux: a flux
  // registered without them is refused.
  const flx_scheme_t* scheme = face_flux_scheme(g_convection_flux);
  // A flux that is not registered gives a null scheme and is refused with the same message.
  if (!scheme || scheme->turbulence == FLX_MASS_JACOBIAN_NONE) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 10, line);
    return 0;
  }
  // The second test relies on the order of the enumeration: a Jacobian added after
  // CONVECTION_JACOBIAN_STEGER is refused until this line admits it.
  if (g_convection_jacobian == CONVECTION_JACOBIAN_RUSANOV || g_convection_jacobian > CONVECTION_JACOBIAN_STEGER) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 11, line);
    return 0;
  }
  return 1;
}

// Laws from 3 up are the "dt." kind. sys_trb_kw_install_march takes 0 to 2 as the "cfl." kind; a
// negative law is neither there, but here it compares equal to a "cfl." law.
bool dt_law(std::int32_t law) { return law >= 3; }

// A non-positive intensity or eddy-viscosity ratio gives omega = 0 / 0. A
// condition's value it does not give comes from the free stream later.
int check_turbulence_values(const char* where, const bc_param_t& p, bool given_only = false)
{
  // The form !(x > 0) refuses a NaN together with zero and negative values; x <= 0 would let the
  // NaN pass.
  if ((p.trb_intensity.given || !given_only) && !(p.trb_intensity.value > 0.0)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, where, "-trb.intensity", "must be positive");
    return 0;
  }
  if ((p.trb_mt.given || !given_only) && !(p.trb_mt.value > 0.0)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, where, "-trb.mt", "must be positive");
    return 0;
  }
  return 1;
}

// Runs after the options are read, because it compares the final ramp of this system with the
// flow's. Each refusal returns before any storage is requested.
int check_combinations(const char* line, const system_t* system, const system_t* flow, const options_t& o)
{
  // The steps of both systems are the flow's local step times each ramp: a
  // "cfl." ramp beside a "dt." ramp (a unit local step) would step CFL seconds.
  if (dt_law(system->ramp.law) != dt_law(flow->ramp.law))
    return option_error_word(line, "-time.step", "the ramp must be of the flow's kind (cfl. or dt. law)");
  // A time-accurate explicit march steps every system by the physical step.
  if (o.ramp_given && march_properties(g_time_march).update == MARCH_UPDATE_TIME_ACCURATE)
    return option_error_word(line, "-time.step", "the time-accurate march takes the physical step");
  if (g_moving_grid && g_precondition == 1 &&
      (g_convection_flux == CONVECTION_FLUX_HLLC_ROE || g_convection_flux == CONVECTION_FLUX_HLLC_DAVIS))
    return sys_ctor_refuse("preconditioned HLLC flux on a moving grid");
  // The free stream must have both values, since it fills in for the conditions. A boundary
  // condition is tested just for the values it gives.
  if (!check_turbulence_values("--solve", g_freestream)) return 0;
  for (std::uint32_t k = 0; k < bc_count(); ++k)
    if (!check_turbulence_values(bc_get(k)->name, bc_get(k)->param, true)) return 0;
  // A free stream at rest gives no turbulence speed of its own.
  const bc_param_t& f = g_freestream;
  // These are the sources that turbulence_speed falls back on for a block at rest. If all of them
  // are absent the speed is 0, so k is 0 and omega is 0, which sys_trb_kw_state_record would
  // refuse later.
  const double speed = std::sqrt(f.u.value * f.u.value + f.v.value * f.v.value + f.w.value * f.w.value);
  if (!(speed > 0.0) && !(f.velocity_magnitude.value > 0.0) && !f.reference_velocity_trb.given &&
      !f.reference_mach_trb.given)
    return option_error_word("--solve", "-reference.velocity.trb",
                             "a free stream at rest needs -reference.velocity.trb or -reference.mach.trb");
  return 1;
}

// ---- storage -------------------------------------------------------------------------

bool wall_functions_declared()
{
  for (std::uint32_t k = 0; k < bc_count(); ++k) {
    const std::int32_t t = bc_get(k)->type;
    if (t == BC_AUTOMATIC_WALL_FUNCTION || t == BC_NICHOLS_WALL_FUNCTION) return true;
  }
  return false;
}

// Asked by both request_storage and install_selectors, so the node slots are requested in the same
// cases in which the node packing is selected. Changing one use alone would pack into slots that
// were not requested.
bool node_values_needed(const system_t* s) { return s->cell_gradient == 4 || s->face_gradient == 1; }

// Adds this system's needs to the slot tables of the finite-volume solver, which it shares with
// the flow. It reads g_trb_kw and g_wall_distance_method, so the constructor must set both first.
// Returns 0 when an exchange or a gradient group cannot be added.
int request_storage(system_t* system)
{
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  std::int32_t* cells = solver->cell_slots;
  // The single-pass PETSc march adds none of the exchanges below, but requests the same cell
  // storage.
  const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
  constexpr int n = TRB_KW_EQUATIONS;
  // The local time step is the flow's (at unit CFL), scaled by each ramp.
  sys_ctor_request_sets(solver, system, n,
                        {ZONE_SLOT_RHO_K, ZONE_CELL_DT_FACTOR, ZONE_SLOT_TRB_RHS, ZONE_SLOT_TRB_LINRES,
                         ZONE_SLOT_TRB_DQ, ZONE_SLOT_TRB_JACOBI, ZONE_SLOT_TRB_RKN, ZONE_SLOT_TRB_DT0,
                         ZONE_SLOT_TRB_DT1});
  sys_ctor_request(cells, ZONE_SLOT_MU_T, 1);
  // The wall functions rewrite wall cells after the state's exchange: their
  // halo copies get the values with the packed states, as does the eddy
  // viscosity.
  if (!single_pass && (!sys_ctor_append_exchange(ZONE_SLOT_RHO_K, n) || !sys_ctor_append_exchange(ZONE_SLOT_MU_T, 1)))
    return 0;
  // The wall shear stress marks the wall-function cells whose strain the
  // faces' eddy viscosity takes from the law of the wall: halo copies too.
  if (wall_functions_declared()) {
    // Two values are kept per cell and one of them is exchanged.
    sys_ctor_request(cells, ZONE_SLOT_WALL_SHEAR, 2);
    if (!single_pass && !sys_ctor_append_exchange(ZONE_SLOT_WALL_SHEAR, 1)) return 0;
  }
  if (!sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_K, 6)) return 0;
  // The limiters exist from second order on; a first-order run requests no slots for them.
  if (g_spatial_order >= 2 && !sys_ctor_request_gradient_group(solver, ZONE_SLOT_TRB_LIMITER, 2)) return 0;
  if (g_trb_kw.realizability) sys_ctor_request(cells, ZONE_SLOT_REALIZABILITY, 1);
  // For SST the constructor has replaced WALL_DISTANCE_NONE by then, so its distance slot is
  // requested here even if the solve options chose no method.
  if (g_wall_distance_method != WALL_DISTANCE_NONE) sys_ctor_request(cells, ZONE_CELL_WALL_DISTANCE, 1, -2);
  sys_ctor_request(cells, ZONE_SLOT_K, 1);
  sys_ctor_request(cells, ZONE_SLOT_OMEGA, 1);
  if (node_values_needed(system)) sys_ctor_request(solver->node_slots, ZONE_NODE_K, 2);
  sys_ctor_request(solver->face_slots, ZONE_FACE_MASS_FLUX, 1);
  // The face viscosities the flow's diffusive fluxes keep for this system's.
  if (!system->frozen) sys_ctor_request(solver->face_slots, ZONE_FACE_TRB_MU, 2);
  return 1;
}

// ---- selectors and operations ------------------------------------------------------------

// The positivity checks test each cell's candidate values alone, and the
// realizability bounds each cell's own k and omega.
bool stage_cells_windowed(const system_t* system)
{
  static constexpr system_op_f kChecks[] = {trb_kw_cell_positivity};
  // The form trb_kw_cell_realizability_w, which install_operations chooses when
  // g_trb_kw.realizability is set, is not listed. Such a system, and with it every TNT one,
  // therefore answers false.
  static constexpr system_op_f kRealizability[] = {trb_kw_cell_realizability};
  return sys_uns_stage_cells_windowed(system, kChecks, kRealizability);
}

// Chooses the kernels that do not depend on whether the march is implicit;
// sys_trb_kw_install_march adds the left-hand-side ones.
void install_selectors(system_t* system, std::int32_t variant)
{
  system_selectors_t& s = system->select;
  // Clears all selectors first, so whatever the boundary and march hooks put here has to come
  // later or it is lost.
  s = {};
  s.rhs_windowed = sys_uns_face_residual_windowed;
  s.stage_cells_windowed = stage_cells_windowed;
  s.cell[FPTR_CELL_XPND] = trb_kw_select_expand;
  s.cell[FPTR_CELL_PACK] = trb_kw_select_pack;
  if (node_values_needed(system)) s.node[FPTR_NODE_PACK] = trb_kw_select_node_pack;
  // A frozen system keeps the expansion and packing of its state, so its values stay available,
  // but it gets no sources and no face fluxes.
  if (system->frozen) return;
  // SST-SAS is the remaining case. It must be told apart by variant, because viscous_model holds
  // TRB_KW_SST for it too.
  s.cell[FPTR_CELL_RHS_SORC] = variant == TRB_KW_TNT   ? trb_kw_select_rhs_sorc_tnt
                               : variant == TRB_KW_SST ? trb_kw_select_rhs_sorc_sst
                                                       : trb_kw_select_rhs_sorc_sst_sas;
  if (g_dual_time) s.cell[FPTR_CELL_RHS_DUAL] = trb_kw_select_rhs_dual;
  s.face[FPTR_FACE_RHS_CONV] = trb_kw_select_face_rhs_conv;
  s.face[FPTR_FACE_RHS_DIFF] = trb_kw_select_face_rhs_diff;
  s.face[FPTR_FACE_RHS_ZERO] = trb_kw_select_face_rhs_zero;
  s.face[FPTR_FACE_DELTA_ZERO] = trb_kw_select_face_delta_zero;
}

void install_operations(system_t* system)
{
  sys_install_initial_states(system, {trb_kw_cell_init_freestream, trb_kw_cell_init_domain,
                                      trb_kw_cell_init_freestream_unsteady, trb_kw_cell_init_domain_unsteady},
                             g_dual_time);
  // The pair sums no wall forces: the flow does.
  sys_install_residual_operations(system, {sys_uns_cell_funcs, sys_uns_face_funcs});
  // Reads the flag the constructor has just stored. TNT has it set on every line, SST and SST-SAS
  // with "-realizability.trb.w".
  system->ops[FPTR_SYSTEM_CELL_REALIZABILITY] =
      g_trb_kw.realizability ? trb_kw_cell_realizability_w : trb_kw_cell_realizability;
}

}  // namespace

// Fills the slots that depend on the time march. The order matters: the solver slots come first,
// then the shared update operations, and last the increment, which replaces what is in the slot by
// then.
void sys_trb_kw_install_march(system_t* system)
{
  system_op_f* ops = system->ops;
  system_selectors_t& s = system->select;
  // The shared installer is still called because it sets the dual-time copies before it returns
  // for a frozen system; a frozen system gets nothing more from it.
  if (system->frozen) {
    system_install_update_operations(system);
    return;
  }
  const march_properties_t& march = march_properties(g_time_march);
  // Every march checks the coming update, the time-accurate ones too; the
  // check takes the march's form of the update.
  sys_install_positivity_check(system, {trb_kw_cell_positivity, trb_kw_cell_positivity, trb_kw_cell_positivity,
                                        trb_kw_cell_positivity});
  if (march.implicit) {
    s.face_pair_conv = trb_kw_select_face_lhs_conv;
    s.face_pair_diff = trb_kw_select_face_lhs_diff;
    s.cell[FPTR_CELL_LHS_DT] = trb_kw_select_lhs_dt;
    s.cell[FPTR_CELL_LHS_SORC] = trb_kw_select_lhs_sorc;
    if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = trb_kw_select_lhs_dual;
    // The three operations work as a chain: clear the linear residual, compute it, then sum its
    // norm over the cells.
    if (system->test_linear_solver && !march.single_pass) {
      ops[FPTR_SYSTEM_CELL_INIT_LINRES] = system_zero_linres;
      ops[FPTR_SYSTEM_CALC_LINRES] = trb_implicit_linear_residual;
      ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
    }
  }
  // The branches go from the special case to the general one. A march that is both petsc and
  // implicit takes the PETSc solve and never reaches the sweep.
  if (march.single_pass) {
    ops[FPTR_SYSTEM_PETSC_ALLOC] = system_petsc_alloc_scalar;
    ops[FPTR_SYSTEM_PETSC_DEALLOC] = system_petsc_dealloc;
    ops[FPTR_SYSTEM_PETSC_STORE] = trb_implicit_petsc_fill_jacobian;
    ops[FPTR_SYSTEM_FACE_RHS] = sys_uns_petsc_face_residual_scalar;
    ops[FPTR_SYSTEM_CELL_RHS] = sys_uns_petsc_cell_residual_scalar;
    // On a fixed grid the slot is emptied explicitly, whatever it held before.
    ops[FPTR_SYSTEM_CELL_GCL] = g_moving_grid ? sys_uns_petsc_cell_add_rhs_scalar : SYSTEM_OP_NONE;
    // This update survives the call of system_install_update_operations below, which returns for a
    // single-pass march before it touches the forward slot.
    ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = trb_implicit_forward_petsc_scalar;
  } else if (march.petsc) {
    ops[FPTR_SYSTEM_PETSC_ALLOC] = system_petsc_alloc_scalar;
    ops[FPTR_SYSTEM_PETSC_DEALLOC] = system_petsc_dealloc;
    ops[FPTR_SYSTEM_LHS_PGS] = trb_implicit_petsc_solve;
    ops[FPTR_SYSTEM_PETSC_STORE] = trb_implicit_petsc_fill;
    ops[FPTR_SYSTEM_PETSC_RESTORE] = trb_implicit_petsc_get_dq;
  } else if (march.implicit) {
    ops[FPTR_SYSTEM_LHS_PGS] = trb_implicit_sweep;
  }
  // Must come before the increment is examined, because it may put the physical-step or the
  // dual-time form into that slot.
  system_install_update_operations(system);
  // The explicit steps in local (pseudo) time of a "cfl." ramp take the
  // sources' rates (trb_kw_kernels.h); a time-accurate march and a "dt."
  // ramp step as given.
  system_op_f& increment = ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ];
  // The replacement needs both a law from 0 to 2 and one of the two forms compared below. With law
  // 1 and sys_uns_cell_scale_rhs_to_dq the slot ends up with the variant's own increment; with
  // sys_uns_cell_scale_rhs_to_dq_physical it matches neither form and stays.
  const bool cfl_law = system->ramp.law >= 0 && system->ramp.law <= 2;
  if (cfl_law && increment == sys_uns_cell_scale_rhs_to_dq)
    increment = trb_kw_explicit_increment(system->turbulence_variant, false);
  else if (cfl_law && increment == sys_uns_cell_scale_rhs_to_dq_dual)
    increment = trb_kw_explicit_increment(system->turbulence_variant, true);
}

// Sets the boundary selector and the function that derives k, omega and the eddy viscosity of a
// state record.
void sys_trb_kw_install_boundary(system_t* system)
{
  system->select.boundary = trb_kw_select_boundary;
  system->init_state = sys_trb_kw_state_record;
}

namespace {

// The limiter scales: c_ref^2 for k, c_ref / L_ref for omega.
int complete_reference(system_t* system, const eos_t* eos, bc_param_t*, double*, int reference)
{
  if (!reference) return 1;
  // The norms are the factors that make a speed or a length dimensionless, so their inverses are
  // the reference values. Norms of 1/340 and 1/2 give c = 340 and length = 2, hence a scale of
  // 115600 for k and 170 for omega.
  const double c = 1.0 / eos->norm_c(eos), length = 1.0 / eos->norm_length(eos);
  system->reference_scale[0] = c * c;
  system->reference_scale[1] = c / length;
  system->reference_length = length;
  return 1;
}

}  // namespace

// Returns 0 at the first refusal, and the globals may then hold what earlier steps wrote. The
// steps build on each other: the flow is needed by the checks, the checked options fill g_trb_kw,
// and storage and operations read it.
int sys_uns_compressible_fluid_trb_kw_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  sys_ctor_defaults(system);
  system->print_summary = sys_uns_compressible_fluid_trb_kw_print_summary;
  system->complete_state = complete_reference;
  // Set before the options are read, so an option that writes the same field wins.
  system->limiter.k1 = system->limiter.k2 = 0.5;
  // The sub-systems of all equations share one prefix.
  for (std::uint32_t e = 0; e < TRB_KW_EQUATIONS; ++e) system->petsc_system[e].prefix = "sys_trb_";
  system_t* flow = flow_of(line);
  if (!flow) return 0;
  if (!sys_ctor_ramp_pre_pass(system, line, args)) return 0;
  if (!check_schemes(line)) return 0;
  options_t o;
  if (!main_pass(system, line, args, &o)) return 0;
  if (!check_combinations(line, system, flow, o)) return 0;
  // SST-SAS is stored as SST here, so code that asks for the viscous model treats both alike.
  // turbulence_variant keeps the difference for the sources and the explicit increment.
  system->viscous_model = o.variant == TRB_KW_TNT ? TRB_KW_TNT : TRB_KW_SST;
  system->turbulence_variant = o.variant;
  // The condition groups as (TNT or option) ? 1 : 0. The two 1e-20 values hold until
  // sys_trb_kw_state_record scales the floors with the free stream.
  g_trb_kw = {o.variant == TRB_KW_TNT || o.realizability ? 1 : 0, o.production_limit, 1e-20, 1e-20};
  // SST needs the wall distance: the quick one unless the solve options chose one.
  if (system->viscous_model == TRB_KW_SST && g_wall_distance_method == WALL_DISTANCE_NONE)
    g_wall_distance_method = WALL_DISTANCE_QUICK;
  // The flag belongs to the solver and not to this system, so it is set here but not cleared when
  // this system does without it.
  if (system->face_gradient == 1) g_solver.solver[PARALLEL_SOLVER_FV].diamond = 1;
  if (!request_storage(system)) return 0;
  install_selectors(system, o.variant);
  install_operations(system);
  if (flow->frozen && !system->frozen) sys_ctor_carry_riders(flow);
  return 1;
}

// ---- the free-stream state ---------------------------------------------------------------

namespace {

// A state record takes precedence over the parameters. Without one, a positive velocity magnitude
// is used before the components.
double speed_of(const bc_param_t& p, const double* state)
{
  if (state) {
    // The three velocity components lie in consecutive slots that end with ZONE_SLOT_W, so two
    // slots back is the first of them.
    const double* u = state + ZONE_SLOT_W - 2;
    return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  }
  if (p.velocity_magnitude.value > 0.0) return p.velocity_magnitude.value;
  return std::sqrt(p.u.value * p.u.value + p.v.value * p.v.value + p.w.value * p.w.value);
}

// The turbulence speed of a block: its turbulence reference, else its own
// speed, and a block at rest takes the free stream's.
double turbulence_speed(const bc_param_t& p, const double* state)
{
  if (p.reference_velocity_trb.given) return p.reference_velocity_trb.value;
  // The Mach number is scaled with the free stream's speed of sound even when p is another block:
  // 0.1 at c = 340 gives 34.
  if (p.reference_mach_trb.given) return p.reference_mach_trb.value * g_freestream.c;
  const double own = speed_of(p, state);
  if (own > 0.0) return own;
  const bc_param_t& f = g_freestream;
  if (f.reference_velocity_trb.given) return f.reference_velocity_trb.value;
  if (f.reference_mach_trb.given) return f.reference_mach_trb.value * f.c;
  // The null state makes speed_of read the free stream's parameters. The result can still be 0,
  // which the caller catches through omega.
  return speed_of(f, nullptr);
}

}  // namespace

// Derives k, omega and the eddy viscosity from the intensity, the viscosity ratio and the
// turbulence speed, and writes them into one or two records. The density, pressure, temperature
// and velocity must already be in first. A nonzero own marks the free stream, which also sets the
// floors and the summary's values.
success_t sys_trb_kw_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own)
{
  const eos_t* eos = w->eos;
  const molecular_t* m = w->molecular;
  // For a multi-component gas the viscosity comes from the mixture, so w->molecular may be null in
  // that case; for the other gases it is required.
  const mcg_t* mixture = eos && eos_is_mcg(eos) ? mcg_get(0) : nullptr;
  if (!param || !first || !eos || (!m && !mixture)) return 0;
  // The free stream and the conditions were checked by the constructor;
  // here an initial state.
  if (!check_turbulence_values(own ? "--solve" : "--init", *param)) return 0;
  const double rho = first[ZONE_SLOT_R];
  // The mixture's viscosity at the state's composition, the one its flow keeps.
  const double mu = mixture ? mixture->mu(mixture, first + ZONE_SLOT_Y, first[ZONE_SLOT_T], first[ZONE_SLOT_P])
                            : m->mu(eos, m, rho, first[ZONE_SLOT_P], first[ZONE_SLOT_T]);
  const double U = turbulence_speed(*param, first);
  // An intensity of 0.01 at U = 100 gives k = 1.5. With a density of 1.2, mu = 2e-5 and a ratio of
  // 1, mu_t is 2e-5 and omega = 1.2 * 1.5 / 2e-5 = 90000.
  const double k = 1.5 * (param->trb_intensity.value * U) * (param->trb_intensity.value * U);
  const double mu_t = param->trb_mt.value * mu;
  const double omega = rho * k / mu_t;
  // The first test catches zero and NaN, the second infinity. The refusal comes before any record
  // is written, so both stay unchanged.
  if (!(omega > 0.0) || !std::isfinite(omega)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, own ? "--solve" : "--init", "-reference.velocity.trb",
               "the turbulence has no speed (a block at rest under a free stream at rest)");
    return 0;
  }
  // The second record is optional; when present it gets the same values as the first.
  for (double* record : {first, second}) {
    if (!record) continue;
    record[ZONE_SLOT_K] = k;
    record[ZONE_SLOT_OMEGA] = omega;
    record[ZONE_SLOT_MU_T] = mu_t;
  }
  // The floors are relative to the free stream's density-weighted values, so they follow the units
  // of the run. For k = 1.5, omega = 90000 and a density of 1.2 they are 1.8e-20 and 1.08e-15.
  if (own) {
    g_trb_kw.floor_k = 1e-20 * rho * k;
    g_trb_kw.floor_w = 1e-20 * rho * omega;
    g_freestream_kw = {k, omega, mu_t};
  }
  return 1;
}

// ---- summary and help ---------------------------------------------------------------------

int sys_uns_compressible_fluid_trb_kw_print_summary(const system_t* system, void* out)
{
  auto* stream = static_cast<std::FILE*>(out);
  // The other ranks return 0 without printing, so a 0 here does not mean a failure.
  if (!log_rank_match(LOG_RANK_MSTR)) return 0;
  log_fprintf_local(stream, LOG_LEVEL_INF, 103);
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "trb-k", g_freestream_kw.k, "[J]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "trb-w", g_freestream_kw.w, "1/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "mt", g_freestream_kw.mu_t, "[pa][s]");
  // The intensity is stored as a fraction and printed in percent: 0.01 appears as 1.
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "ti", 100.0 * g_freestream.trb_intensity.value, "[%]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 106, "jacobi", system->implicit_jacobi == 1 ? "yes" : "no");
  // A gradient code without a keyword gives null, and its line is left out of the summary.
  if (const char* cell = sys_keyword_of(sys_cell_gradients(), system->cell_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "cell grad", cell);
  if (const char* face = sys_keyword_of(sys_face_gradients(), system->face_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "face grad", face);
  return 1;
}

int sys_uns_compressible_fluid_trb_kw_help(std::FILE* s)
{
  std::fputs("#########################################\n", s);
  // The type names are literals here and again in kTypes, so a renamed type has to be changed in
  // both places.
  std::fprintf(s, "The following options are explicitly for %s, %s, %s:\n", "turbulent.kw.tnt", "turbulent.kw.sst",
               "turbulent.kw.sst.sas");
  std::fprintf(s, "\tit requires a previous defined system repectively of %s, %s\n", "ideal.gas.mf.tnt",
               "ideal.gas.mf.sst");
  std::fprintf(s, "\tor of %s, %s (equilibrium gas), %s, %s (multi-component gas)\n", "eqb.tnt", "eqb.sst", "mcg.tnt",
               "mcg.sst");
  std::fprintf(s, "%s\n", "-source.mpk");
  std::fputs("\tAdds MPK limitation\n", s);
  std::fprintf(s, "%s [plot-option]...\n", "-plot");
  std::fputs("\twhere the plot options are:\n", s);
  // Each pair holds an option and its text. The text brings its own tab and line break and goes
  // through fputs, so a percent sign in it would print as it stands.
  const char* const plot[][2] = {
      {"mt", "\tAdds the turbulence velocity to the fvuns plot file\n"},
      {"trb.k", "\tAdds the turbulence kinetic energy to the fvuns plot file\n"},
      {"trb.w", "\tAdds the turbulence omega(w) to the fvuns plot file\n"},
      {"wall.distance", "\tAdds the wall distance to the fvuns plot file (use for sst)\n"},
  };
  for (const auto& p : plot) {
    std::fprintf(s, "%s\n", p[0]);
    std::fputs(p[1], s);
  }
  std::fprintf(s, "%s, %s\n", "trb.lim.k", "trb.lim.w");
  std::fputs("\tAdds the spatial 2nd limiters to the fvuns plot files\n", s);
  std::fprintf(s, "%s\n", "yplus");
  std::fputs("\tAdds the y_plus to the fvuns plot file\n", s);
  return trb_help_log_options(s);
}

int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* s)
{
  log_help_item(s, "turbulence viscosity (absolute)", "mt");
  log_help_item(s, "turbulence kinetic energy (k)", "trb.k");
  log_help_item(s, "turbulence dissipation rate (w)", "trb.w");
  log_help_item(s, "wall distance", "wall.distance");
  log_help_item(s, "spatial 2nd order limiters (k)", "trb.lim.k");
  log_help_item(s, "spatial 2nd order limiters (w)", "trb.lim.w");
  log_help_item(s, "y_plus", "yplus");
  return 1;
}

int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* s)
{
  return trb_help_log_items(s);
}

namespace {

constexpr int kFv = PARALLEL_SOLVER_FV;
constexpr system_model_ctor_f kCtor = sys_uns_compressible_fluid_trb_kw_ctor;

// The three types share the constructor and both hooks. They differ in name and model word, and
// the constructor learns the variant from the line through main_pass.
const system_type_t kTypes[] = {
    {"turbulent.kw.tnt", kFv, SYSTEM_PRE_NONE, "-tnt", kCtor, sys_trb_kw_install_boundary, sys_trb_kw_install_march,
     nullptr, nullptr, nullptr},
    {"turbulent.kw.sst", kFv, SYSTEM_PRE_NONE, "-sst", kCtor, sys_trb_kw_install_boundary, sys_trb_kw_install_march,
     nullptr, nullptr, nullptr},
    {"turbulent.kw.sst.sas", kFv, SYSTEM_PRE_NONE, "-sst.sas", kCtor, sys_trb_kw_install_boundary,
     sys_trb_kw_install_march, nullptr, nullptr, nullptr},
};

}  // namespace

// The table is static, so the span stays valid after the call.
std::span<const system_type_t> turbulence_system_types() { return kTypes; }
