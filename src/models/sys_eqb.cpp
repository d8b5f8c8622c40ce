#include "models/sys_eqb.h"

#include <cstdio>
#include <cstring>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_table.h"
#include "gas/hype_table_create.h"
#include "models/sys_flow_ausm_signal.h"
#include "models/face_flux_schemes.h"
#include "models/sys_flow_help.h"
#include "models/sys_eqb_conv.h"
#include "models/sys_eqb_diffusive.h"
#include "models/sys_eqb_freestream.h"
#include "models/sys_eqb_implicit.h"
#include "models/sys_eqb_kernels.h"
#include "models/sys_eqb_positivity.h"
#include "models/sys_mf_2d.h"
#include "models/sys_mf_cell.h"
#include "models/sys_mf_checks.h"
#include "system/phys_table.h"
#include "system/sys_ctor.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mf_slots.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_forces.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_residual_ops.h"
#include "system/sys_uns_residual.h"
#include "system/sys_uns_windowed.h"
#include "system/system_update.h"
#include "zone/zone.h"
#include "zone/zone_fptr.h"

namespace {

// ---- the equilibrium gas's own words ------------------------------------------------

const sys_keyword_t kViscousModels[] = {{"-inviscid", MF_INVISCID}, {"-viscous", MF_LAMINAR}, {"-tnt", MF_KW_TNT},
                                        {"-sst", MF_KW_SST},         {"-sa", MF_SA}};

constexpr int kWallDiagonalImplicit = 1;

// ---- the run's schemes and boundary conditions ---------------------------------------------

int check_schemes(const char* line)
{
  if (!face_flux_run_reaches(FLX_GAS_EQUILIBRIUM)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 10, line);
    return 0;
  }
  if (g_convection_jacobian != CONVECTION_JACOBIAN_STEGER) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 11, line);
    return 0;
  }
  return 1;
}

bool wall_kind(std::int32_t type) { return type == BC_IMPERMEABLE_WALL || type == BC_SOLID_WALL; }

// The conditions the equilibrium gas has no ghost for: the riemann and turkel
// kinds, and an impermeable or solid wall with a given temperature.
int check_conditions()
{
  const std::uint32_t n = bc_count();
  if (n == 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, "no boundary conditions detected in input file");
    return 0;
  }
  for (std::uint32_t b = 0; b < n; ++b) {
    const bc_t* bc = bc_get(b);
    const char* kind = nullptr;
    if (bc->type == BC_RIEMANN || bc->type == BC_RIEMANN_OUTLET || bc->type == BC_RIEMANN_INLET)
      kind = "'riemann'";
    else if (bc->type == BC_TURKEL || bc->type == BC_TURKEL_OUTLET || bc->type == BC_TURKEL_INLET)
      kind = "'turkel'";
    else if (wall_kind(bc->type) && bc->param.T.given)
      kind = bc->type == BC_SOLID_WALL ? "'solid.wall' with '-T'" : "'impermeable.wall' with '-T'";
    if (!kind) continue;
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 38, kind, "'eqb'");
    return 0;
  }
  return 1;
}

// The gas must answer the kernels' operations: a tabulated gas, or a gas of
// closed forms.
bool gas_served(const eos_t* eos) { return eos_is_table(eos) || eos->p_repsilon == eos_ideal_gas_p_repsilon; }

// What the built kernels cannot serve is refused here, before any storage is
// requested, rather than by a kernel that fails mid-run.
int check_combinations(const system_t* system)
{
  if (system->viscous_model == MF_SA) return sys_ctor_refuse("Spalart-Allmaras equilibrium-gas systems");
  if (g_moving_grid) return sys_ctor_refuse("moving clusters with an equilibrium-gas system");
  if (system->model.flow.wall_convection_diagonal == kWallDiagonalImplicit)
    return sys_ctor_refuse("-convection.noslip.diagonal implicit.on.noslip with an equilibrium-gas system");
  if (g_eos_index >= 0 && g_eos_index < eos_count() && !gas_served(eos_get(static_cast<std::uint32_t>(g_eos_index))))
    return sys_ctor_refuse("an equilibrium-gas system on this -eos (the gas must be eos.table or a perfect gas)");
  if (system_time_march_is_implicit(g_time_march)) {
    if (!sys_ctor_check_march_sweeps() || !sys_ctor_check_single_pass_relaxation(system)) return 0;
  }
  return 1;
}

// ---- plot and table items ---------------------------------------------------------------

const sys_plot_item_t kFlowItems[] = {
    {"r", 0, "r-density", "r"},   {"p", 1, "p-pressure", "p"},   {"T", 2, "T-temperature", "T"},
    {"u", 3, "u"},                {"v", 4, "v"},                 {"w", 5, "w"},
    {"residual", 13, "res"},      {"relax", 14, "relax"},        {"Cp", 16, "Cp"},
    {"Cf", 17, "Cf"},             {"Tw", 18, "Tw"},              {"Twx", 19, "Twx"},
    {"Twy", 20, "Twy"},           {"Twz", 21, "Twz"},            {"qflux", 22, "qflux"},
    {"mach", 23, "mach"},         {"lim.r", 28, "lim-r"},        {"lim.p", 29, "lim-p"},
    {"lim.u", 30, "lim-u"},       {"lim.v", 31, "lim-v"},        {"lim.w", 32, "lim-w"},
    {"dudx", 36, "dudx"},         {"dudy", 37, "dudy"},          {"dudz", 38, "dudz"},
    {"dvdx", 39, "dvdx"},         {"dvdy", 40, "dvdy"},          {"dvdz", 41, "dvdz"},
    {"dwdx", 42, "dwdx"},         {"dwdy", 43, "dwdy"},          {"dwdz", 44, "dwdz"},
};

const sys_plot_group_t kFlowGroups[] = {
    {"velocity", "u@%s; velocity", {3, 4, 5}, {"u", "v", "w"}},
    {"Tw.vec", "Twx@%s; tao_wall", {19, 20, 21}, {"Twx", "Twy", "Twz"}},
};

// "cy": one column per species of the mixture (code 24, each read from its
// mass-fraction table when the plots bind).
const sys_plot_items_t kPlotItems = {kFlowItems, kFlowGroups, "cy", 24};

// ---- storage requests -------------------------------------------------------------------

bool viscous(const system_t* system) { return system->viscous_model != MF_INVISCID; }

// Node values where a gradient reads them: the node gradient of the
// reconstruction (second order) or of the viscous models' gradients, and the
// diamond face gradient of the viscous fluxes.
bool node_values_needed(const system_t* system)
{
  const bool node_gradient = system->cell_gradient == GRADIENT_GREEN_GAUSS_NODE;
  return (node_gradient && (g_spatial_order >= 2 || viscous(system))) || (viscous(system) && system->face_gradient == 1);
}

int request_storage(system_t* system)
{
  solver_t* solver = &g_solver.solver[PARALLEL_SOLVER_FV];
  sys_ctor_request_geometry(solver);
  sys_ctor_request_sets(solver, system, EQB_EQUATIONS,
                        {ZONE_SLOT_Q, ZONE_CELL_DT_FACTOR, ZONE_SLOT_RHS, ZONE_SLOT_LINRES, ZONE_SLOT_DQ,
                         ZONE_SLOT_JACOBI, ZONE_SLOT_RKN, ZONE_SLOT_DT0, ZONE_SLOT_DT1});
  if (viscous(system) && (!sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_U, 9) ||
                          !sys_ctor_request_gradient_group(solver, ZONE_SLOT_GRAD_T, 3)))
    return 0;
  if (g_spatial_order >= 2) {
    const int groups[][2] = {{ZONE_SLOT_GRAD_U, 9},       {ZONE_SLOT_GRAD_R, 3}, {ZONE_SLOT_GRAD_EPSILON, 3},
                             {ZONE_SLOT_LIMITER, 5}};
    for (const auto& g : groups)
      if (!sys_ctor_request_gradient_group(solver, g[0], g[1])) return 0;
  }
  // The expanded cell state (with epsilon and the pressure's derivatives) is
  // read across faces, by the boundary kernels and the Jacobians: per-cell
  // storage of the zone. The face states and the face viscosity live in the
  // locals of the face batch kernels.
  sys_ctor_request(solver->cell_slots, ZONE_SLOT_EXPANDED, ZONE_EQB_EXPANDED_VALUES);
  if (viscous(system)) sys_ctor_request(solver->cell_slots, ZONE_SLOT_MU, 1);
  if (node_values_needed(system)) sys_ctor_request(solver->node_slots, ZONE_NODE_R, ZONE_NODE_EQB_VALUES);
  return 1;
}

// ---- selectors and operation slots ----------------------------------------------------------

void install_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  s = {};
  s.cell[FPTR_CELL_XPND] = sys_uns_compressible_fluid_eqb_expand_cell_;
  s.cell[FPTR_CELL_PACK] = viscous(system) ? sys_uns_compressible_fluid_eqb_pack_cell_viscous_
                                           : sys_uns_compressible_fluid_eqb_pack_cell_inviscid_;
  if (node_values_needed(system)) {
    s.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_eqb_expand_node_;
    s.node_weights = true;
  }
  (system->frozen ? s.face_conv_frozen : s.face[FPTR_FACE_RHS_CONV]) = sys_uns_compressible_fluid_eqb_face_rhs_conv_;
  if (system->frozen) return;
  if (viscous(system))
    s.face[FPTR_FACE_RHS_DIFF] = sys_eqb_diffusive_selector(system->viscous_model, system->face_gradient);
  s.cell[FPTR_CELL_RHS_USER_SORC] = sys_uns_select_gravity_rhs;
  s.cell[FPTR_CELL_LHS_USER_SORC] = sys_uns_select_gravity_lhs;
}

// The mean flow's cell operations (initialisations, outlet mass flows, time
// terms, the axisymmetric sources of the same formulas), the equilibrium
// gas's axisymmetric Jacobian row.
void install_cell_operations(system_t* system)
{
  sys_mf_install_cell_operations(system);
  if (g_axisymmetric && !system->frozen)
    system->select.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_;
}

// The positivity checks test each cell's candidate state alone.
bool stage_cells_windowed(const system_t* system)
{
  static constexpr system_op_f kChecks[] = {sys_uns_compressible_fluid_eqb_positivity,
                                            sys_uns_compressible_fluid_eqb_positivity_rk,
                                            sys_uns_compressible_fluid_eqb_positivity_explicit};
  return sys_uns_stage_cells_windowed(system, kChecks);
}

void install_operations(system_t* system)
{
  install_selectors(system);
  install_cell_operations(system);
  // The constructor refused moving grids: no geometric conservation term.
  sys_install_residual_operations(system, {sys_mf_cell_funcs, sys_mf_face_funcs,
                                           sys_uns_force_summation_of(viscous(system))});
  sys_eqb_install_march_operations(system);
  if (!system->frozen) sys_uns_install_local_dt(system);
  system->select.rhs_windowed = sys_uns_face_residual_windowed;
  system->select.stage_cells_windowed = stage_cells_windowed;
  system->select.timestep_windowed = sys_uns_local_dt_windowed;
}

}  // namespace

void sys_eqb_install_march_operations(system_t* system)
{
  system_op_f* ops = system->ops;
  if (system->sets[SYSTEM_SET_RHS] != SOLVER_CELL_SLOTS)
    sys_install_positivity_check(system, {sys_uns_compressible_fluid_eqb_positivity,
                                          sys_uns_compressible_fluid_eqb_positivity_rk,
                                          sys_uns_compressible_fluid_eqb_positivity_explicit});
  if (system->sets[SYSTEM_SET_LINRES] != SOLVER_CELL_SLOTS) ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  if (!system->frozen && system_time_march_is_implicit(g_time_march)) sys_eqb_install_implicit(system);
  system_install_update_operations(system);
}

int sys_uns_compressible_fluid_eqb_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  sys_ctor_flow_defaults(system);
  system->model.gas = SYSTEM_GAS_EQUILIBRIUM;
  system->model.densities = {0, 1};  // r of r, r u, r v, r w, r E
  system->print_summary = sys_uns_compressible_fluid_eqb_print_summary;
  system->complete_state = sys_eqb_complete_reference;
  system->dimension_hook = sys_uns_compressible_fluid_mf_2d;
  if (!sys_ctor_ramp_pre_pass(system, line, args)) return 0;
  if (!check_schemes(line) || !check_conditions()) return 0;
  if (!sys_flow_read_options(system, line, args, kViscousModels, kPlotItems)) return 0;
  if (!check_combinations(system)) return 0;
  if (system->viscous_model == MF_INVISCID || system->viscous_model == MF_LAMINAR)
    g_wall_distance_method = WALL_DISTANCE_NONE;
  // The total energy of a k-omega flow carries the turbulent kinetic energy.
  system->model.phys.tke = sys_eqb_carries_tke(system) ? sys_uns_tke_kw : sys_uns_phys_zero;
  sys_ctor_request_face_weights(system);
  if (!request_storage(system)) return 0;
  install_operations(system);
  sys_flow_install_ausm_pressure_diffusion(system);
  return 1;
}

// ---- texts -------------------------------------------------------------------------------

int sys_uns_compressible_fluid_eqb_print_summary(const system_t* system, void* out)
{
  if (zone_count() == 0) return 1;
  return sys_flow_print_summary(system, out, 100, g_eqb_freestream_state);
}

int sys_uns_compressible_fluid_eqb_help(std::FILE* stream)
{
  static const char* const kTypes[5] = {"eqb.inviscid", "eqb.viscous", "eqb.tnt", "eqb.sst", "eqb.sa"};
  return sys_flow_help(stream, kTypes, true);
}

int sys_uns_compressible_fluid_eqb_plot_names(std::FILE* stream) { return sys_flow_plot_names(stream, true); }
