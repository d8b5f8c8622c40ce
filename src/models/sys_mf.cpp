/*
 * Sets up the perfect-gas mean-flow system from its option line and writes its texts. The
 * constructor applies defaults, reads the options, refuses settings that the kernels cannot serve,
 * requests storage and only then installs the selectors and operations; a step that fails returns
 * 0 and ends the construction. Most decisions combine the system's own settings, such as the
 * viscous model and the gradients, with global ones such as the time march, the convection
 * Jacobian and the moving grid. The summary, help and plot names go through shared flow routines
 * that take the system's names or state as arguments.
 */
#include "models/sys_mf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "models/sys_flow_ausm_signal.h"
#include "models/face_flux_schemes.h"
#include "models/sys_flow_help.h"
#include "models/sys_mf_shock.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_conv.h"
#include "models/sys_mf_checks.h"
#include "models/sys_mf_diffusive.h"
#include "models/sys_mf_2d.h"
#include "flux/jac_mf_hllc.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_implicit.h"
#include "models/sys_mf_petsc.h"
#include "models/sys_mf_matrixfree.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_windowed.h"
#include "system/sys_mf_slots.h"
#include "system/system_update.h"
#include "models/sys_mf_kernels.h"
#include "models/sys_mf_positivity.h"
#include "system/phys_table.h"
#include "system/sys_ctor.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_residual_ops.h"
#include "system/sys_uns_residual.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

mf_reference_t g_mf_reference{};

namespace {

// ---- the mean flow's own words ---------------------------------------------------------

const sys_keyword_t kViscousModels[] = {{"-inviscid", MF_INVISCID}, {"-viscous", MF_LAMINAR}, {"-tnt", MF_KW_TNT},
                                        {"-sst", MF_KW_SST},         {"-sa", MF_SA}};

// ---- schemes ---------------------------------------------------------------------------

int check_schemes(const char* line)
{
  // Both scheme choices are global settings, so this can run before the system's own options are
  // read. The option line is passed on only for the message.
  if (!face_flux_run_reaches(FLX_GAS_PERFECT)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 10, line);
    return 0;
  }
  // Relies on the order of the enumeration: every Jacobian numbered after the matrix-free one is
  // refused, so a new enumerator's position decides whether this system accepts it.
  if (g_convection_jacobian > CONVECTION_JACOBIAN_MATRIXFREE) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 11, line);
    return 0;
  }
  return 1;
}

// Groups the two Rossow variants, which are refused together for axisymmetric runs and for moving
// grids.
bool rossow_jacobian()
{
  return g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
         g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
}

// What the built kernels cannot serve is refused here, before any storage is
// requested, rather than by a kernel that fails mid-run.
int check_combinations(const system_t* system)
{
  // The tests stop at the first conflict, so a run with several reports one at a time. This one
  // and the moving-grid tests below stand outside the implicit branch and so apply to explicit
  // marches as well.
  if (g_axisymmetric && rossow_jacobian())
    return sys_ctor_refuse("axisymmetric simulation doesn't support rossow jacobian (fow now)");
  if (system_time_march_is_implicit(g_time_march)) {
    if (!sys_ctor_check_march_sweeps()) return 0;
    if (system_time_march_is_petsc(g_time_march)) {
      // The PETSc fill would read the matrix-free 5-vectors as 5x5 blocks.
      if (g_convection_jacobian == CONVECTION_JACOBIAN_MATRIXFREE) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 9, "matrix.free", "PETSc time marches");
        return 0;
      }
      // Asked for every PETSc march. It reads the system's relaxation settings, so the options
      // must have been parsed by now.
      if (!sys_ctor_check_single_pass_relaxation(system)) return 0;
    }
  }
  if (g_moving_grid) {
    // Only the combination is refused: either HLLC flux without preconditioning passes this test
    // on a moving grid, and so does preconditioning with another flux.
    if (g_precondition && (g_convection_flux == CONVECTION_FLUX_HLLC_ROE || g_convection_flux == CONVECTION_FLUX_HLLC_DAVIS))
      return sys_ctor_refuse("preconditioned HLLC flux on a moving grid");
    if (g_convection_jacobian == CONVECTION_JACOBIAN_VANLEER || rossow_jacobian() ||
        g_convection_jacobian == CONVECTION_JACOBIAN_MATRIXFREE)
      return sys_ctor_refuse("van.leer, rossow.low.mach and matrix.free jacobians on a moving grid");
  }
  if (!jac_mf_hllc_check_settings("--solve", g_precondition, g_reference_velocity, g_moving_grid)) return 0;
  return 1;
}

// ---- plot and table items ---------------------------------------------------------------

// Tables head the state's columns "r", "p" and "T"; "velocity" and "Tw.vec"
// add three plot items.
const sys_plot_item_t kFlowItems[] = {
    {"r", 0, "r-density", "r"},
    {"p", 1, "p-pressure", "p"},
    {"T", 2, "T-temperature", "T"},
    {"u", 3, "u"},
    {"v", 4, "v"},
    {"w", 5, "w"},
    {"residual", 13, "res"},
    {"relax", 14, "relax"},
    {"Cp", 16, "Cp"},
    {"Cf", 17, "Cf"},
    {"Tw", 18, "Tw"},
    {"Twx", 19, "Twx"},
    {"Twy", 20, "Twy"},
    {"Twz", 21, "Twz"},
    {"qflux", 22, "qflux"},
    {"mach", 23, "mach"},
    {"lim.r", 28, "lim-r"},
    {"lim.p", 29, "lim-p"},
    {"lim.u", 30, "lim-u"},
    {"lim.v", 31, "lim-v"},
    {"lim.w", 32, "lim-w"},
    {"dudx", 36, "dudx"},
    {"dudy", 37, "dudy"},
    {"dudz", 38, "dudz"},
    {"dvdx", 39, "dvdx"},
    {"dvdy", 40, "dvdy"},
    {"dvdz", 41, "dvdz"},
    {"dwdx", 42, "dwdx"},
    {"dwdy", 43, "dwdy"},
    {"dwdz", 44, "dwdz"},
};

// The numbers in the third column are those of kFlowItems above: 3, 4, 5 are u, v, w and 19, 20,
// 21 are Twx, Twy, Twz. Renumbering an item there means changing it here too.
const sys_plot_group_t kFlowGroups[] = {
    {"velocity", "u@%s; velocity", {3, 4, 5}, {"u", "v", "w"}},
    {"Tw.vec", "Twx@%s; tao_wall", {19, 20, 21}, {"Twx", "Twy", "Twz"}},
};

const sys_plot_items_t kPlotItems = {kFlowItems, kFlowGroups};

// ---- storage requests -------------------------------------------------------------------

bool node_values_needed(const system_t* system) { return system->cell_gradient == 4 || system->face_gradient == 1; }

// Requests only what the settings will use and returns 0 as soon as a gradient group cannot be
// had. It must run after the options are read, because the viscous model, the gradients and the
// relaxation decide the list.
int request_storage(system_t* system)
{
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
  const int vm = system->viscous_model;
  const bool viscous = vm != MF_INVISCID;
  sys_ctor_request_geometry(solver);
  sys_ctor_request_sets(solver, system, MF_EQUATIONS,
                        {ZONE_SLOT_Q, ZONE_CELL_DT_FACTOR, ZONE_SLOT_RHS, ZONE_SLOT_LINRES, ZONE_SLOT_DQ, ZONE_SLOT_JACOBI, ZONE_SLOT_RKN,
                         ZONE_SLOT_DT0, ZONE_SLOT_DT1});
  // The SA model needs the density gradient even at first order, where the second-order block
  // below does not ask for it.
  if (vm == MF_SA && !sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_R, 3)) return 0;
  // The nine velocity gradients are one group starting at ZONE_SLOT_GRAD_U. A second-order viscous
  // run asks for the first slots of that group again below, so a repeated request has to be
  // harmless.
  if (viscous && (!sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_U, 9) || !sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_T, 3)))
    return 0;
  // A first-order inviscid run requests no gradients or limiters at all. The five limiter values
  // are those of r, p, u, v and w, as the plot items list them.
  if (g_spatial_order >= 2) {
    const int groups[][2] = {{ZONE_SLOT_GRAD_U, 3}, {ZONE_SLOT_GRAD_V, 3}, {ZONE_SLOT_GRAD_W, 3},
                             {ZONE_SLOT_GRAD_R, 3}, {ZONE_SLOT_GRAD_P, 3}, {ZONE_SLOT_LIMITER, 5}};
    for (const auto& g : groups)
      if (!sys_ctor_request_gradient_group(solver, g[0], g[1])) return 0;
  }
  // The expanded cell state is read across faces and by the boundary
  // kernels: per-cell storage of the zone. The face states, face viscosity
  // and face grid velocity live in the locals of the face batch kernels and
  // are not stored per face.
  sys_ctor_request(solver->cell_slots, ZONE_SLOT_EXPANDED, ZONE_EXPANDED_VALUES);
  if (viscous) sys_ctor_request(solver->cell_slots, ZONE_SLOT_MU, 1);
  if (g_moving_grid) sys_ctor_request(solver->cell_slots, ZONE_SLOT_FACE_SUM, 1);
  if (node_values_needed(system)) sys_ctor_request(solver->node_slots, ZONE_NODE_R, ZONE_NODE_VALUES);
  // The map's slot is recorded in the system only together with its storage, so relax_map_slot is
  // not pointed at an array that was never requested. Adaptive relaxation under any other march
  // gets no map here.
  if (single_pass && system->relax.adaptive) {
    sys_ctor_request(solver->cell_slots, ZONE_SLOT_RELAX_MAP, 1);
    system->relax_map_slot = ZONE_SLOT_RELAX_MAP;
  }
  return 1;
}

// ---- operation slots ---------------------------------------------------------------------

}  // namespace

// Installs the operations that depend on the time march. It decides by the slots in system->sets,
// so the storage requests have to come first.
void sys_mf_install_march_operations(system_t* system)
{
  system_op_f* ops = system->ops;
  // A set whose slot equals SOLVER_CELL_SLOTS has no storage; the operations tied to it are then
  // left out instead of indexing past the slots. The linear residual norm below follows the same
  // rule.
  if (system->sets[SYSTEM_SET_RHS] != SOLVER_CELL_SLOTS)
    sys_install_positivity_check(system, {sys_uns_compressible_fluid_mf_cell_positivity,
                                          sys_uns_compressible_fluid_mf_cell_positivity_rkq,
                                          sys_uns_compressible_fluid_mf_cell_positivity_explicit});
  if (system->sets[SYSTEM_SET_LINRES] != SOLVER_CELL_SLOTS)
    ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  // The tests run from the narrowest kind of march to the widest. check_combinations treats PETSc
  // marches as a kind of implicit march, so with the implicit test first they would receive the
  // operators meant for the others. A frozen system gets none of the three.
  if (!system->frozen && system_time_march_is_petsc_single_pass(g_time_march)) {
    sys_mf_install_petsc_single_pass(system);
  } else if (!system->frozen && system_time_march_is_petsc(g_time_march)) {
    sys_mf_install_petsc(system);
  } else if (!system->frozen && system_time_march_is_implicit(g_time_march)) {
    // Reached only by implicit marches without PETSc; check_combinations has already refused the
    // matrix-free Jacobian for PETSc marches.
    if (g_convection_jacobian == CONVECTION_JACOBIAN_MATRIXFREE)
      sys_mf_install_matrixfree(system);
    else
      sys_mf_install_implicit(system);
  }
  // Outside the chain above, so explicit marches and frozen systems get their update operations as
  // well.
  system_install_update_operations(system);
}

namespace {

// The positivity checks test each cell's candidate state alone.
bool stage_cells_windowed(const system_t* system)
{
  // These are the same three checks that sys_mf_install_march_operations installs. A check
  // replaced there has to be replaced here as well, and may be listed only if it reads nothing but
  // its own cell.
  static constexpr system_op_f kChecks[] = {sys_uns_compressible_fluid_mf_cell_positivity,
                                            sys_uns_compressible_fluid_mf_cell_positivity_rkq,
                                            sys_uns_compressible_fluid_mf_cell_positivity_explicit};
  return sys_uns_stage_cells_windowed(system, kChecks);
}

// Runs once the storage is requested, and ties the kernels, the residual and the march together.
// The windowed entries are set for every run.
void install_operations(system_t* system)
{
  sys_mf_install_selectors(system);
  sys_mf_install_viscous_selectors(system);
  sys_mf_install_cell_operations(system);
  // The force summation comes in two forms, and the viscous flag picks the one for this system;
  // any model but MF_INVISCID counts as viscous.
  sys_install_residual_operations(system, {sys_mf_cell_funcs, sys_mf_face_funcs,
                                           sys_uns_force_summation_of(system->viscous_model != MF_INVISCID)});
  sys_mf_install_march_operations(system);
  system->select.rhs_windowed = sys_uns_face_residual_windowed;
  system->select.stage_cells_windowed = stage_cells_windowed;
  system->select.timestep_windowed = sys_uns_local_dt_windowed;
  // A frozen system is not marched by this solver setup, so it gets no local time step.
  if (!system->frozen) sys_uns_install_local_dt(system);
}

}  // namespace

// Returns 0 at the first step that fails, leaving the system partly filled; a caller must not use
// it then. The order matters: defaults before the fields that override them, options before the
// checks that read them, checks before storage, storage before operations.
int sys_uns_compressible_fluid_mf_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  sys_ctor_flow_defaults(system);
  system->print_summary = sys_uns_compressible_fluid_mean_flow_print_summary;
  system->complete_state = sys_mf_complete_reference;
  system->dimension_hook = sys_uns_compressible_fluid_mf_2d;
  system->model.gas = SYSTEM_GAS_PERFECT;
  system->model.densities = {0, 1};  // r of r, r u, r v, r w, r E
  system->model.phys.tke = sys_uns_phys_zero;  // the perfect gas's total energy carries no k
  if (!sys_ctor_ramp_pre_pass(system, line, args)) return 0;
  if (!check_schemes(line)) return 0;
  // Sets the viscous model and the gradients that every later step reads. kViscousModels supplies
  // the accepted words and kPlotItems the names for plots and tables.
  if (!sys_flow_read_options(system, line, args, kViscousModels, kPlotItems)) return 0;
  if (!check_combinations(system)) return 0;
  // These two models do not use a wall distance, so the global method is switched off whatever the
  // options chose. The turbulent models leave the setting as it is.
  if (system->viscous_model == MF_INVISCID || system->viscous_model == MF_LAMINAR)
    g_wall_distance_method = WALL_DISTANCE_NONE;
  sys_ctor_request_face_weights(system);
  if (!request_storage(system)) return 0;
  install_operations(system);
  sys_flow_install_ausm_pressure_diffusion(system);
  // The last step's result is the constructor's own, so a refused shock sensor fails the
  // construction too.
  return sys_mf_install_shock_sensor(system);
}

// ---- texts -----------------------------------------------------------------------------------

int sys_flow_print_summary(const system_t* system, void* out, int header, const double* state)
{
  // The header number and the state come from the caller, which lets several flow systems share
  // this text. The sound speed, dynamic pressure, viscosity and the lift and drag directions are
  // read from the global g_freestream instead, so both sources must describe the same free stream.
  auto* stream = static_cast<std::FILE*>(out);
  const bc_param_t& fs = g_freestream;
  log_fprintf_local(stream, LOG_LEVEL_INF, header);
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "r", state[MF_STATE_R], "[kg]/[m]^3");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "p", state[MF_STATE_P], "[pa]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "T", state[MF_STATE_T], "[K]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "u", state[MF_STATE_U], "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "v", state[MF_STATE_V], "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "w", state[MF_STATE_W], "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "c", fs.c, "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "q", fs.q, "[pa]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "mu", fs.mu, "[pa][s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 105, "lift", fs.lift_direction[0], fs.lift_direction[1],
                    fs.lift_direction[2], "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 105, "drag", fs.drag_direction[0], fs.drag_direction[1],
                    fs.drag_direction[2], "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 106, "jacobi", system->implicit_jacobi == 1 ? "yes" : "no");
  const char* diagonal[] = {"normal diagonal", "implicit no-slip diagonal", "analytic wall diagonal"};
  // The setting indexes the array of three texts, so the range is tested first; a value outside 0
  // to 2 prints no line.
  if (system->model.flow.wall_convection_diagonal >= 0 && system->model.flow.wall_convection_diagonal <= 2)
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "conv noslip", diagonal[system->model.flow.wall_convection_diagonal]);
  const char* cell = sys_keyword_of(sys_cell_gradients(), system->cell_gradient);
  if (cell) log_fprintf_local(stream, LOG_LEVEL_INF, 106, "cell grad", cell);
  const char* face = sys_keyword_of(sys_face_gradients(), system->face_gradient);
  // A gradient without a keyword only drops its line. The function still returns 1, as for the
  // cell gradient above.
  if (!face) return 1;
  log_fprintf_local(stream, LOG_LEVEL_INF, 106, "face grad", face);
  return 1;
}

int sys_uns_compressible_fluid_mean_flow_print_summary(const system_t* system, void* out)
{
  // Returns 0 on the ranks that do not print, so 0 here means that nothing was written, not that
  // something failed.
  if (!log_rank_match(LOG_RANK_MSTR)) return 0;
  return sys_flow_print_summary(system, out, 99, g_mf_freestream_state);
}

int sys_uns_compressible_fluid_mean_flow_help(std::FILE* stream)
{
  // The five type names stand in the order of kViscousModels: inviscid, laminar, TNT, SST, SA.
  static const char* const kTypes[5] = {"ideal.gas.mf.inviscid", "ideal.gas.mf.viscous", "ideal.gas.mf.tnt",
                                        "ideal.gas.mf.sst", "ideal.gas.mf.sa"};
  return sys_flow_help(stream, kTypes, false);
}

int sys_uns_compressible_fluid_mean_flow_plot_names(std::FILE* stream) { return sys_flow_plot_names(stream, false); }
