/*
 * Sets up the multi-component gas flow system, whose state is momentum, energy and one partial
 * density per species. The constructor sets defaults, refuses what the model cannot run, reads the
 * options, requests cell, face and node slots, and then fills the system's operation table.
 * Storage comes before operations because the installers look at system->sets to see which value
 * sets exist. The operations that depend on the time march are installed by a separate entry
 * point, which relies on the same sets. The remaining functions print the run summary, the help
 * and the plot names.
 */
#include "models/sys_mcg.h"

#include <cstring>
#include <string>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "core/system_type.h"
#include "flux/flx_mcg_conv.h"
#include "flux/flx_trb_kw.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "grid/cluster.h"
#include "system/mcg_kinetics_kernels.h"
#include "models/sys_flow_ausm_signal.h"
#include "models/face_flux_schemes.h"
#include "models/sys_flow_help.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_positivity.h"
#include "system/phys_table.h"
#include "system/sys_ctor.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_residual_ops.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_windowed.h"
#include "system/sys_uns_setup.h"
#include "system/system_update.h"
#include "system/sys_uns_implicit.h"
#include "system/sys_uns_implicit_matrixfree.h"
#include "system/sys_uns_implicit_petsc.h"
#include "zone/zone.h"
#include "zone/zone_fptr.h"

namespace {

// Names the option in the mixture's error messages, so that both refusals of check_mixture point
// at the same keyword.
constexpr const char* kMixtureKeyword = "--multi.component.gas";

// The numbers are what system->viscous_model holds after parsing. The rest of the code compares
// against them directly: 0 drops the viscous storage, 0 and 1 switch the wall distance off, and 2
// and 3 must stay equal to kTnt and kSst in bind_turbulence_hooks.
const sys_keyword_t kViscousModels[] = {
    {"-inviscid", 0}, {"-viscous", 1}, {"-tnt", 2}, {"-sst", 3}, {"-sa", 5}};

// ---- defaults and physics hooks ------------------------------------------------------------

void defaults(system_t* system)
{
  // The defaults common to the flow systems go in first, so that the mixture's own values below
  // have the last word.
  sys_ctor_flow_defaults(system);
  system->model.gas = SYSTEM_GAS_MIXTURE;
  system->model.flow.energy_component = FLX_MCG_ENERGY;  // r u, r v, r w, r E, the partial densities
  system->petsc_system[0].prefix = "";
  system->print_summary = sys_uns_compressible_fluid_mcg_print_summary;
  system->complete_state = sys_mcg_complete_reference;
  system->dimension_hook = nullptr;  // no two-dimensional form
  // A reference, so the hooks land in the system's own table. The k-omega entries are missing here
  // because the viscous model is known only once the options are read; bind_turbulence_hooks adds
  // them then.
  phys_table_t& phys = system->model.phys;
  phys.cell_pressure = eos_mcg_cell_p_cons;
  phys.cell_cp = eos_mcg_cell_cp;
  phys.face_cp = eos_mcg_face_cp;
  phys.viscosity = molecular_mcg_mu;
}

// The k-omega entries of the physics table: a k-omega flow's total energy
// carries k, and the models' face diffusion and wall distance; the other
// models leave the unbound defaults.
void bind_turbulence_hooks(phys_table_t* phys, int viscous_model)
{
  // Repeats the numbers of "-tnt" and "-sst" in kViscousModels; the two places must change
  // together.
  constexpr int kTnt = 2, kSst = 3;
  const bool kw = viscous_model == kTnt || viscous_model == kSst;
  // Bound for each viscous model: without k-omega the hook yields the zero function, so the energy
  // carries no k. The entries after the return are set for k-omega only.
  phys->tke = kw ? sys_uns_tke_kw : sys_uns_phys_zero;
  if (!kw) return;
  phys->kw_face_diffusion = viscous_model == kSst ? flx_trb_kw_diff_coef_sst : flx_trb_kw_diff_coef_tnt;
  phys->kw_face_wall_distance =
      viscous_model == kSst ? flx_trb_kw_face_wall_distance_mean : flx_trb_kw_face_wall_distance_zero;
}

// ---- schemes and boundary conditions ----------------------------------------------------------

int check_schemes(const char* line)
{
  // Face fluxes must exist for the mixture under the schemes chosen for the run; this is tested
  // before any storage is requested.
  if (!face_flux_run_reaches(FLX_GAS_MIXTURE)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 10, line);
    return 0;
  }
  // The Steger form is the one convection Jacobian accepted with this gas.
  if (g_convection_jacobian != CONVECTION_JACOBIAN_STEGER) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 11, line);
    return 0;
  }
  return 1;
}

int check_boundaries()
{
  // Tested on its own because the loop below would pass an empty list without a word.
  if (bc_count() == 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "no boundary conditions detected in input file");
    return 0;
  }
  // Stops at the first boundary the model has no form for, so one message appears per run even if
  // several boundaries are refused. A given temperature is refused on the two wall types only; on
  // another type, '-T' alone does not lead to a refusal here.
  for (std::uint32_t b = 0; b < bc_count(); ++b) {
    const std::int32_t t = bc_get(b)->type;
    const char* kind = nullptr;
    if (t == BC_RIEMANN || t == BC_RIEMANN_OUTLET || t == BC_RIEMANN_INLET) kind = "'riemann'";
    // The assignments to kind do not compete: a boundary has one type, so at most one of these
    // tests holds.
    if (t == BC_TURKEL || t == BC_TURKEL_OUTLET || t == BC_TURKEL_INLET) kind = "'turkel'";
    // A slip wall has no temperature of its own in this model.
    if (bc_get(b)->param.T.given && t == BC_IMPERMEABLE_WALL) kind = "'impermeable.wall' with '-T'";
    if (bc_get(b)->param.T.given && t == BC_SOLID_WALL) kind = "'solid.wall' with '-T'";
    if (!kind) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 38, kind, "'mcg'");
    return 0;
  }
  return 1;
}

// ---- options ----------------------------------------------------------------------------------

const sys_plot_item_t kFlowItems[] = {
    {"u", 3, "u"},           {"v", 4, "v"},           {"w", 5, "w"},           {"p", 1, "p-pressure", "p"},
    {"r", 0, "r-density", "r"}, {"T", 2, "T-temperature", "T"}, {"residual", 13, "res"}, {"relax", 14, "relax"},
    {"Cp", 16, "Cp"},        {"Cf", 17, "Cf"},        {"lim.r", 28, "lim-r"},  {"lim.p", 29, "lim-p"},
    {"lim.u", 30, "lim-u"},  {"lim.v", 31, "lim-v"},  {"lim.w", 32, "lim-w"},  {"Tw", 18, "Tw"},
    {"Twx", 19, "Twx"},      {"Twy", 20, "Twy"},      {"Twz", 21, "Twz"},      {"qflux", 25, "qflux"},
    {"qflux.species", 26, "qflux.species"},           {"mach", 23, "mach"},
};

// Each group collects scalar items by their numbers in kFlowItems: velocity is 3, 4, 5 and the
// wall shear vector 19, 20, 21. Renumbering an item means changing its group too.
const sys_plot_group_t kFlowGroups[] = {
    {"velocity", "u@%s; velocity", {3, 4, 5}, {"u", "v", "w"}},
    {"Tw.vec", "Twx@%s; tao_wall", {19, 20, 21}, {"Twx", "Twy", "Twz"}},
};

// The number kept for the species item; kFlowItems leaves 27 unused, and a new scalar item must
// not take it.
constexpr std::int32_t kSpeciesItem = 27;

const sys_plot_items_t kPlotItems = {kFlowItems, kFlowGroups, "cy", kSpeciesItem, {}, "unknown table"};

// ---- the mixture, the gas and the combinations -------------------------------------------------------

int check_mixture()
{
  // The functions that run later in the constructor use mcg_get(0) without testing it, so a
  // missing mixture has to be refused here, before the species count is read.
  const mcg_t* gas = mcg_get(0);
  if (!gas) return option_error_reason(kMixtureKeyword, "missing mcg composition");
  // A mixture with exactly MCG_SPECIES_LIMIT species is still accepted.
  if (gas->ns > MCG_SPECIES_LIMIT) {
    // Named strings keep the text alive while the log call reads their c_str pointers.
    const std::string count = std::to_string(gas->ns), limit = std::to_string(MCG_SPECIES_LIMIT);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 67, count.c_str(), limit.c_str());
    return 0;
  }
  if (mcg_count() > 1) return option_error_reason(kMixtureKeyword, "mcg supports only one mcg type");
  return 1;
}

// The kernels reach the mixture's equation of state through the run's
// record: another gas would answer with its own constants.
int check_gas(const char* line)
{
  // The index is tested against both ends before the lookup. A negative or too large one gives
  // null and falls through to the refusal below, just like an equation of state of another kind.
  const eos_t* eos = g_eos_index >= 0 && g_eos_index < eos_count() ? eos_get(static_cast<std::uint32_t>(g_eos_index)) : nullptr;
  if (eos && eos_is_mcg(eos)) return 1;
  return option_error_reason(line, "the multi-component gas needs '-eos' to name an equation of state 'eos.mcg'");
}

int check_combinations(const system_t* system)
{
  // Runs after check_mixture, which has made sure that the mixture exists, and before
  // request_storage, so a refused combination leaves no slots requested by this model.
  if (!sys_ctor_check_single_pass_relaxation(system)) return 0;
  const mcg_t* gas = mcg_get(0);
  if (gas->coupling == MCG_COUPLING_TIME_SPLIT && system_is_time_accurate_explicit())
    return sys_ctor_refuse("-coupling time.split with -unsteady or -time.accurate.explicit (the rates are never integrated)");
  if (!sys_ctor_check_march_sweeps()) return 0;
  // Null means that the run's choices all have kernels; otherwise the text itself is the reason
  // given in the refusal.
  if (const char* missing = sys_mcg_missing_kernel(system)) return sys_ctor_refuse(missing);
  return 1;
}

// ---- storage ------------------------------------------------------------------------------------

bool node_values_needed(const system_t* s) { return s->cell_gradient == 4 || s->face_gradient == 1; }

// Requests slots and records in system->sets where each value set starts. The later installers
// read those entries through has(), so a new set needs both its request and its entry. The result
// is 0 only when a gradient group cannot be requested.
int request_storage(system_t* system)
{
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  std::int32_t* cells = solver->cell_slots;
  const mcg_t* gas = mcg_get(0);
  const int ns = static_cast<int>(gas->ns);
  // Three momenta, the energy and ns partial densities. With 5 species n is 9: offsets 0 to 2 hold
  // r u, r v, r w, offset 3 holds r E and offsets 4 to 8 hold the species.
  const int n = 4 + ns;
  const bool viscous = system->viscous_model != 0;
  // The storage choices below go by the converted march, not by g_time_march itself.
  const int march = system_time_march_to_time_accurate(g_time_march);
  const bool single_pass = system_time_march_is_petsc_single_pass(march);
  sys_ctor_request(cells, 0, 4, -2);
  sys_ctor_request(cells, 5, 1, -2);
  // The face geometry and the mass flux; the k-omega face viscosities are the
  // perfect-gas flow's.
  sys_ctor_request(solver->face_slots, 0, ZONE_FACE_MASS_FLUX + 1, -2);
  // The state: the conserved set, the density, and the generic momentum and
  // energy slots on the conserved set's first four.
  sys_ctor_request(cells, MCG_SLOT_Q, n);
  // The conserved set holds partial densities but not their total, so the density needs a slot of
  // its own.
  sys_ctor_request(cells, MCG_CELL_RHO, 1);
  // These slots get no storage: each is pointed at a member of the conserved set, for example k =
  // 3 at MCG_SLOT_Q + 3, the energy. A write through either name changes both, and the order of
  // the first four conserved values must match the generic slots.
  for (int k = 0; k < 4; ++k) cells[MCG_CELL_RU + k] = static_cast<std::int32_t>(MCG_SLOT_Q) + k;
  system->neq = static_cast<std::uint32_t>(n);
  // The offset of the first partial density within the set, then how many follow; together they
  // span the set to its end, 4 + ns = n.
  system->model.densities = {4, static_cast<std::uint32_t>(ns)};  // r_s after r u, r v, r w, r E
  system->first_slot = MCG_SLOT_Q;
  system->sets[SYSTEM_SET_Q] = MCG_SLOT_Q;
  system->node_slot = SOLVER_NODE_SLOTS;
  // One rate per species, kept only when the chemistry is split from the flow; install_operations
  // installs the matching operation under the same coupling.
  if (gas->coupling == MCG_COUPLING_TIME_SPLIT) sys_ctor_request(cells, MCG_CELL_TIME_SPLIT_RATE, ns);
  // Gradients (viscous fluxes, reconstruction) and limiter values.
  if (viscous && (!sys_ctor_request_gradient_group(solver, MCG_GRAD_U, 9) ||
                  !sys_ctor_request_gradient_group(solver, MCG_GRAD_T, 3) ||
                  !sys_ctor_request_gradient_group(solver, MCG_GRAD_SPECIES, 3 * ns)))
    return 0;
  // Reconstruction needs the velocity, species, pressure and density gradients. A viscous run has
  // already requested the velocity and species groups above and asks for them again here. The last
  // limiter group is one slot whatever the number of species.
  if (g_spatial_order >= 2) {
    const int groups[][2] = {{MCG_GRAD_U, 9},     {MCG_GRAD_SPECIES, 3 * ns}, {MCG_GRAD_P, 3},
                             {MCG_GRAD_R, 3},     {MCG_LIMITER_R, 5},         {MCG_LIMITER_Y, 1}};
    for (const auto& g : groups)
      if (!sys_ctor_request_gradient_group(solver, g[0], g[1])) return 0;
  }
  // A system requests no set it will not use and installs nothing that
  // uses a set it lacks: a frozen system keeps no residual, increment or
  // time step (but in dual time its time levels, which equal its state);
  // the single pass keeps its residual and increment in PETSc.
  if (!system->frozen) {
    sys_ctor_request(cells, ZONE_CELL_DT_FACTOR, 1);
    // Under the single pass the sets of this block keep their "absent" entry, which is how later
    // code sees that there is no increment in the cells.
    if (!single_pass) {
      sys_ctor_request(cells, MCG_SLOT_RHS, n);
      system->sets[SYSTEM_SET_RHS] = MCG_SLOT_RHS;
      // The linear residual has storage only when the test is asked for; has() later decides from
      // this entry whether its norm is installed.
      if (system->test_linear_solver) {
        sys_ctor_request(cells, MCG_SLOT_LINRES, n);
        system->sets[SYSTEM_SET_LINRES] = MCG_SLOT_LINRES;
      }
      sys_ctor_request(cells, MCG_SLOT_DQ, n);
      system->sets[SYSTEM_SET_DQ] = MCG_SLOT_DQ;
      // With Jacobi iteration the sweep gets a separate copy of the increment, at the cost of n
      // more values per cell.
      if (system->implicit_jacobi) {
        sys_ctor_request(cells, MCG_SLOT_JACOBI, n);
        system->sets[SYSTEM_SET_JACOBI] = MCG_SLOT_JACOBI;
      } else {
        // Otherwise the Jacobi slots are the increment's own slots, so a reader of this set sees
        // the increment as it stands at that moment, including values already updated in the same
        // sweep.
        for (int k = 0; k < n; ++k) cells[MCG_SLOT_JACOBI + k] = static_cast<std::int32_t>(MCG_SLOT_DQ) + k;
        system->sets[SYSTEM_SET_JACOBI] = MCG_SLOT_DQ;
      }
      if (system_time_march_keeps_start_state(march)) {
        sys_ctor_request(cells, MCG_SLOT_RKN, n);
        system->sets[SYSTEM_SET_RKN] = MCG_SLOT_RKN;
      }
    }
  }
  // Outside the frozen test on purpose of storage: a frozen system in dual time still gets its two
  // time levels.
  if (g_dual_time) {
    sys_ctor_request(cells, MCG_SLOT_DT0, n);
    sys_ctor_request(cells, MCG_SLOT_DT1, n);
    system->sets[SYSTEM_SET_DT0] = MCG_SLOT_DT0;
    system->sets[SYSTEM_SET_DT1] = MCG_SLOT_DT1;
  }
  // The expanded values, read across faces and by the boundary kernels.
  sys_ctor_request(cells, MCG_CELL_P, MCG_X_COUNT);
  // One value per species, in the mixture's order, beside the fixed block of MCG_X_COUNT values.
  sys_ctor_request(cells, MCG_CELL_Y, ns);
  if (viscous) sys_ctor_request(cells, MCG_CELL_MU, 1);
  if (g_moving_grid) sys_ctor_request(cells, MCG_CELL_GRID, 1);
  // Node values cost storage at each node, so they are requested only for the cell or face
  // gradient choices that read them: six flow values and one per species.
  if (node_values_needed(system)) {
    sys_ctor_request(solver->node_slots, MCG_NODE_R, 6);
    sys_ctor_request(solver->node_slots, MCG_NODE_SPECIES, ns);
  }
  return 1;
}

// ---- operations -------------------------------------------------------------------------------

bool has(const system_t* s, system_set_e set) { return s->sets[set] != SOLVER_CELL_SLOTS; }

// The positivity checks test each cell's candidate state alone, and the
// realizability bounds each cell's own partial densities.
bool stage_cells_windowed(const system_t* system)
{
  // The single pass's PETSc block check is not among these, since it reads its increment from the
  // mapped solution instead of the cell's set.
  static constexpr system_op_f kChecks[] = {sys_uns_compressible_fluid_mcg_cell_positivity,
                                            sys_uns_compressible_fluid_mcg_cell_positivity_rk,
                                            sys_uns_compressible_fluid_mcg_cell_positivity_explicit};
  static constexpr system_op_f kRealizability[] = {sys_uns_compressible_fluid_mcg_cell_realizability_floor,
                                                   sys_uns_compressible_fluid_mcg_cell_realizability_cutoff};
  return sys_uns_stage_cells_windowed(system, kChecks, kRealizability);
}

// Must follow request_storage, because has() reads the sets recorded there. The selectors and
// residual operations are installed for frozen systems too; the time step and the chemistry are
// not.
void install_operations(system_t* system)
{
  sys_mcg_install_selectors(system);
  system->select.rhs_windowed = sys_uns_face_residual_windowed;
  system->select.stage_cells_windowed = stage_cells_windowed;
  system->select.timestep_windowed = sys_uns_local_dt_windowed;
  system_op_f* ops = system->ops;
  sys_install_residual_operations(system, {sys_uns_cell_funcs, sys_uns_face_funcs,
                                           sys_uns_force_summation_of(system->viscous_model != 0)});
  const mcg_kernels_t& k = sys_mcg_kernels();
  sys_install_initial_states(system, {k.init_freestream[0], k.init_domain[0], k.init_freestream[1], k.init_domain[1]},
                             g_dual_time && !system->frozen);
  system->update_iteration = k.update_bc;
  // Without this test the norm would be installed for a set that has no storage.
  if (has(system, SYSTEM_SET_LINRES)) ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  // A frozen system has requested no time-step factor, so nothing below this point may be
  // installed for it.
  if (system->frozen) return;
  sys_uns_install_local_dt(system);
  const mcg_t* gas = mcg_get(0);
  // The split chemistry has separate steady and dual-time forms. Its third case, a time-accurate
  // explicit march, was refused by check_combinations.
  if (gas->coupling == MCG_COUPLING_TIME_SPLIT)
    ops[FPTR_SYSTEM_CELL_TIME_SPLIT] = g_dual_time ? mcg_kinetics_time_split_dualtime : mcg_kinetics_time_split_steady;
}

}  // namespace

// The range is left unnamed because the fill works from the worker and its block shape alone.
success_t sys_uns_petsc_fill_row_jac_mcg(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_fill(w, sys_uns_implicit_shape_of(w), false);
}

success_t sys_uns_solve_matrixfree_mcg(zone_worker_t* w, zone_range_t range) { return sys_uns_matrixfree_sweep(w, range); }

namespace {

// The implicit solves on the shared machinery, blocks of 4 + ns: the sweeps,
// the PETSc rows (block size 4 + ns), or the single pass, whose residual
// drivers add into b and whose update reads the solution.
void install_implicit(system_t* system)
{
  // Frozen systems and explicit marches leave at the next line, with closed_totals untouched.
  system_op_f* ops = system->ops;
  if (system->frozen || !system_time_march_is_implicit(g_time_march)) return;
  // The chemistry ties every species to the pressure of the flux blocks:
  // sweeps or Krylov solves that stop short of the exact increment move
  // mass, energy and elements with it, which a closed domain would keep for
  // good.
  const mcg_t* gas = mcg_get(0);
  // With reactions and 5 species this is 6: the 9 unknowns less the three momenta. Without
  // reactions it is 0.
  system->closed_totals = gas->kinetics != MCG_KINETICS_NONE ? static_cast<std::int32_t>(1 + gas->ns) : 0;
  if (!system_time_march_is_petsc(g_time_march)) {
    sys_uns_install_sweeps(system, sys_uns_solve_point_implicit, sys_uns_linear_residual);
    return;
  }
  // Installed for both PETSc marches; the single pass then replaces some of the entries, so its
  // assignments must come after this call.
  sys_uns_install_petsc(system, {sys_uns_petsc_solve, sys_uns_petsc_alloc, sys_uns_petsc_fill_row,
                                 sys_uns_petsc_set_rhs, sys_uns_petsc_get_dq});
  if (!system_time_march_is_petsc_single_pass(g_time_march)) return;
  // The single pass has no separate sweep, right-hand side copy or restore step: the residual is
  // added to PETSc's vector directly and the update reads the mapped solution.
  ops[FPTR_SYSTEM_LHS_PGS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_STORE] = sys_uns_petsc_fill_row_jac_mcg;
  ops[FPTR_SYSTEM_PETSC_STORE_RHS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_RESTORE] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_FACE_RHS] = sys_uns_petsc_face_residual_block;
  ops[FPTR_SYSTEM_CELL_RHS] = sys_uns_petsc_cell_residual_block;
  // On a fixed grid there is no grid-motion term to add to the right-hand side.
  ops[FPTR_SYSTEM_CELL_GCL] = g_moving_grid ? sys_uns_petsc_cell_add_rhs_block : SYSTEM_OP_NONE;
  // This entry survives sys_mcg_install_march_operations, which installs the ordinary checks only
  // when the system has an increment set, and the single pass has none.
  ops[FPTR_SYSTEM_CELL_POSITIVITY] = sys_uns_compressible_fluid_mcg_cell_positivity_petsc_block;
  ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = system_forward_petsc_block;
}

void install_realizability(system_t* system)
{
  // A reference into the table, so each case below installs its operation by plain assignment, and
  // the mode "none" clears the entry explicitly.
  system_op_f& op = system->ops[FPTR_SYSTEM_CELL_REALIZABILITY];
  switch (sys_mcg_realize_mode(g_cy_cutoff, g_steps > 0)) {
    case MCG_REALIZE_FLOOR: op = sys_uns_compressible_fluid_mcg_cell_realizability_floor; break;
    case MCG_REALIZE_CUTOFF: op = sys_uns_compressible_fluid_mcg_cell_realizability_cutoff; break;
    case MCG_REALIZE_NONE: op = SYSTEM_OP_NONE; break;
  }
}

}  // namespace

// Needs a constructed system, since it decides by the recorded sets. The update operations come
// last and are requested for frozen systems too, while the realizability bounds and the positivity
// checks are left out for them.
void sys_mcg_install_march_operations(system_t* system)
{
  install_implicit(system);
  if (!system->frozen) install_realizability(system);
  if (!system->frozen && has(system, SYSTEM_SET_DQ))
    sys_install_positivity_check(system, {sys_uns_compressible_fluid_mcg_cell_positivity,
                                          sys_uns_compressible_fluid_mcg_cell_positivity_rk,
                                          sys_uns_compressible_fluid_mcg_cell_positivity_explicit});
  system_install_update_operations(system);
}

namespace {

// The mixture's species in its order, which the species equations follow.
const char* species_names(const system_t*)
{
  // Static, so that the returned pointer outlives the call. The next call rewrites the text, so a
  // caller that keeps the names must copy them first.
  static std::string names;
  names.clear();
  const mcg_t* gas = mcg_get(0);
  // The blank goes before each name but the first, so three species give two blanks and none at
  // the end. Without a mixture the loop does not run and the text is empty.
  for (std::uint32_t s = 0; gas && s < gas->ns; ++s) names += (s ? " " : "") + std::string(gas->species[s].name);
  return names.c_str();
}

}  // namespace

// Returns 1 when the system is ready and 0 at the first refusal, leaving the system partly filled.
// The order matters: defaults before options, so options win; options before the combination
// checks and the turbulence hooks, which read the chosen model; storage before operations.
int sys_uns_compressible_fluid_mcg_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  defaults(system);
  if (!check_schemes(line) || !check_boundaries()) return 0;
  if (!sys_flow_read_options(system, line, args, kViscousModels, kPlotItems)) return 0;
  // Inviscid and laminar runs need no wall distance, so the run's setting is overridden; the
  // turbulence models keep what was chosen.
  if (system->viscous_model == 0 || system->viscous_model == 1) g_wall_distance_method = WALL_DISTANCE_NONE;
  // The checks run from left to right and stop at the first refusal; check_combinations reads the
  // mixture that check_mixture has found.
  if (!check_mixture() || !check_gas(line) || !check_combinations(system)) return 0;
  bind_turbulence_hooks(&system->model.phys, system->viscous_model);
  sys_ctor_request_face_weights(system);
  if (!request_storage(system)) return 0;
  install_operations(system);
  system->variable_names = species_names;
  sys_flow_install_ausm_pressure_diffusion(system);
  return 1;
}

// ---- texts ------------------------------------------------------------------------------------

int sys_uns_compressible_fluid_mcg_print_summary(const system_t* system, void* out)
{
  auto* stream = static_cast<std::FILE*>(out);
  // Ranks that do not match the master print nothing and return 0; a master without zones also
  // prints nothing but returns 1.
  if (!log_rank_match(LOG_RANK_MSTR)) return 0;
  if (zone_count() == 0) return 1;
  const cluster_t* cluster = cluster_of(parallel_designation(), 0);
  // The freestream state of the first cluster. When there is no cluster the values below print as
  // 0 instead of reading through a null pointer.
  const double* state = cluster ? cluster->freestream[0].values : nullptr;
  const auto value = [&](std::uint32_t slot) { return state ? state[slot] : 0.0; };
  // The speed of sound, dynamic pressure, viscosity and directions come from the run's freestream
  // record, whereas the values above them come from the cluster's state, looked up by slot number.
  const bc_param_t& fs = g_freestream;
  log_fprintf_local(stream, LOG_LEVEL_INF, 101);
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "r", value(MCG_CELL_RHO), "[kg]/[m]^3");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "p", value(MCG_CELL_P), "[pa]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "T", value(MCG_CELL_T), "[K]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "u", value(MCG_CELL_U), "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "v", value(MCG_CELL_U + 1), "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "w", value(MCG_CELL_U + 2), "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "c", fs.c, "[m]/[s]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "q", fs.q, "[pa]");
  log_fprintf_local(stream, LOG_LEVEL_INF, 104, "mu", fs.mu, "[pa][s]");
  const mcg_t* gas = mcg_get(0);
  if (gas)
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, gas->molar ? "cX (molar)" : "cY (mass)",
                      gas->composition ? gas->composition : "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 105, "lift", fs.lift_direction[0], fs.lift_direction[1], fs.lift_direction[2],
                    "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 105, "drag", fs.drag_direction[0], fs.drag_direction[1], fs.drag_direction[2],
                    "");
  log_fprintf_local(stream, LOG_LEVEL_INF, 106, "jacobi", system->implicit_jacobi == 1 ? "yes" : "no");
  const char* diagonal[] = {"normal diagonal", "implicit no-slip diagonal", "analytic wall diagonal"};
  // The range test keeps the index within the three texts; for another value the line is left out.
  if (system->model.flow.wall_convection_diagonal >= 0 && system->model.flow.wall_convection_diagonal <= 2)
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "conv noslip", diagonal[system->model.flow.wall_convection_diagonal]);
  // A number without a keyword gives null, and the line is skipped; the face gradient below works
  // the same way.
  if (const char* cell = sys_keyword_of(sys_cell_gradients(), system->cell_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "cell grad", cell);
  if (const char* face = sys_keyword_of(sys_face_gradients(), system->face_gradient))
    log_fprintf_local(stream, LOG_LEVEL_INF, 106, "face grad", face);
  return 1;
}

int sys_uns_compressible_fluid_mcg_help(std::FILE* stream)
{
  // One name for each entry of kViscousModels, in the same order; a new viscous model needs a name
  // here and a larger count.
  static const char* const kTypes[5] = {"mcg.inviscid", "mcg.viscous", "mcg.tnt", "mcg.sst", "mcg.sa"};
  return sys_flow_help(stream, kTypes, true, false);
}

int sys_uns_compressible_fluid_mcg_plot_names(std::FILE* stream)
{
  return sys_flow_plot_names(stream, true, false);
}
