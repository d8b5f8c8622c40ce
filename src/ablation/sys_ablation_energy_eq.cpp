/*
 * Solves for the temperature of a solid as one scalar unknown per node on finite-element clusters.
 * The constructor turns a system line into settings, field slots and a table of operations and
 * selectors; the selectors later hand out an element kernel for each cell type. The pack kernels
 * write conductivity, heat capacity and source into cell fields, or the source alone for a
 * decomposing solid, and the matrix and source kernels read them back, so packing has to come
 * first. After an iteration the wall sums gathered at the nodes become a heat flux per area. The
 * options sit in one settings record shared by the selectors, the march set-up and the material
 * set-up, which copies them into materials that lack a value.
 */
#include "ablation/sys_ablation_energy_eq.h"

#include <cfloat>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ablation/ablation_element.h"
#include "ablation/ablation_material.h"
#include "ablation/ablation_slots.h"
#include "ablation/bc_ablation_energy_eq.h"
#include "ablation/eos_ablation.h"
#include "ablation/sys_ablation_common.h"
#include "ablation/sys_ablation_decomposition.h"
#include "ablation/sys_ablation_gas.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "solver/solver_exchange.h"
#include "solver/system_petsc.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_funcs.h"
#include "zone/fe.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

// Second gate of the grid-velocity term: the advection kernel is selected only while both this and
// g_recession are 1, so a run with recession can still leave the term out.
std::int32_t g_ablation_grid_movement = 0;

namespace {

// Holds the options of the single allowed system. The constructor restores the earlier contents if
// a word of the line is refused, and sets declared last.
ablation_energy_settings_t g_energy{};

// Bound of the one-value tables made for materials without a curve, wide enough that a lookup at a
// real temperature stays inside.
constexpr double kFloatMax = 3.4028234663852886e+38;
// Start temperature in kelvin of a solid whose material has no Ts once the material set-up has
// run.
constexpr double kDefaultTemperature = 300.0;

const ablation_item_t kItems[] = {
    {"Ts", 49, "Ts", "Ts-temperature"},
    {"qs", 50, "qs", "qs-heat-flux"},
};

// ---- storage ------------------------------------------------------------------------------------

void claim(std::int32_t* table, std::uint32_t first, std::uint32_t count)
{
  // Marks a run of neighbouring entries: first 10 and count 3 mark 10, 11 and 12. The slot
  // constants of a group must therefore stay consecutive.
  for (std::uint32_t k = first; k < first + count; ++k) table[k] = -1;
}

// Has to follow the reading of the words, because it looks at implicit_jacobi, which the
// constructor clears beforehand.
int request_storage(system_t* s)
{
  solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  ablation_claim_element_geometry();
  claim(fe.cell_slots, ABLATION_CELL_KAPPA, 5);
  claim(fe.node_slots, ABLATION_NODE_HEAT_FLUX, 3);
  // Without recession these entries stay unclaimed, so a reader of them must expect an absent
  // field.
  if (g_recession == 1) {
    claim(fe.node_slots, ABLATION_NODE_RECEDING, 1);
    fe.work_slots[ABLATION_WORK_RECESSION] = SLOT_WORK_PER_FACE;
  }
  claim(fe.node_slots, ABLATION_NODE_T, 6);
  // The Jacobi increment gets a field of its own only when that solver is on. Otherwise its entry
  // names the DT slot instead of holding the mark -1, so both increments share one field.
  if (s->implicit_jacobi == 1)
    claim(fe.node_slots, ABLATION_NODE_DT_JACOBI, 1);
  else
    fe.node_slots[ABLATION_NODE_DT_JACOBI] = ABLATION_NODE_DT;
  s->neq = 1;
  s->model.fe.range = {"temperature", "K", 0.0, 0};
  // Ties the generic node sets to this system's slots; init_rhs and the node initialisation find
  // their fields through these entries. FIXED and AUX deliberately name the same slot here, so a
  // write through one shows in the other.
  s->sets[SYSTEM_NODE_SET_FIXED] = ABLATION_NODE_FIXED_T;
  s->sets[SYSTEM_NODE_SET_Q] = ABLATION_NODE_T;
  s->sets[SYSTEM_NODE_SET_QN] = ABLATION_NODE_T_STEP;
  s->sets[SYSTEM_NODE_SET_RHS] = ABLATION_NODE_RHS;
  s->sets[SYSTEM_NODE_SET_RESIDUAL] = ABLATION_NODE_RESIDUAL;
  s->sets[SYSTEM_NODE_SET_LINRES] = ABLATION_NODE_LINRES;
  s->sets[SYSTEM_NODE_SET_DQ] = ABLATION_NODE_DT;
  s->sets[SYSTEM_NODE_SET_JACOBI] = ABLATION_NODE_DT_JACOBI;
  s->sets[SYSTEM_NODE_SET_AUX] = ABLATION_NODE_FIXED_T;
  s->node_slot = ABLATION_NODE_T;
  return ablation_exchange_node_slot(ABLATION_NODE_FIXED_T);
}

// The node right-hand side and the surface-flux sums start every iteration empty.
success_t init_rhs(zone_worker_t* w, zone_range_t range)
{
  const zone_pack_record_t& s = w->zone->stack;
  // The flux and its weight are sums over wall faces, later divided by each other. Left uncleared,
  // they would mix the previous iteration's walls into the new quotient.
  const zone_field_t fields[] = {zone_node_field(w, ZONE_NODE_SET_RHS), s.node[ABLATION_NODE_HEAT_FLUX],
                                 s.node[ABLATION_NODE_FLUX_WEIGHT]};
  for (const zone_field_t& f : fields) {
    if (!f) continue;
    std::uint32_t n = range.first;
    // Walks by stride, not by one: first 4, stride 3 and count 3 clear nodes 4, 7 and 10.
    for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) f[n] = 0.0;
  }
  return 1;
}

// ---- the line -----------------------------------------------------------------------------------

int refuse(const char* text)
{
  // Returns 0 so that a caller can report and fail in one statement.
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// A failure of data every rank holds alike: reported once.
int refuse_master(const char* text)
{
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// The constructor calls this before it changes the solver, the system or the settings, so a
// refused march leaves them as they were.
int check_march()
{
  if (!system_time_march_is_petsc(g_time_march)) return refuse("energy.eq system requires petsc");
  if (system_time_march_is_petsc_single_pass(g_time_march))
    return refuse("energy.eq system cannot run the single-pass march implicit.sp.petsc");
  // The Runge-Kutta marches would never move the temperature forward.
  if (system_time_march_rk_kind(g_time_march) != 0) return refuse("energy.eq system requires the march implicit.petsc");
  return 1;
}

int read_positive(ablation_words_t& words, const char* option, double* value, std::int32_t* given, const char* missing)
{
  if (!words.real(value, missing)) return 0;
  // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
  // The value is already stored by then, but its given flag is not yet raised.
  if (!(*value > 0.0)) return option_error_word(words.line(), option, "value must be positive");
  *given = 1;
  return 1;
}

// Sees only the words the common reader did not recognise. Returns 1 when the word and its value
// are consumed, 0 after a message.
int read_own(ablation_words_t& words, const char* w)
{
  const auto is = [w](const char* option) { return std::strcmp(w, option) == 0; };
  // Judged while the line is being read, so the step count must be set before this system is
  // declared.
  const bool unsteady = g_steps != 0;
  if (is("-lumped.heat") || is("-lumped.mass")) {
    const bool heat = is("-lumped.heat");
    if (!unsteady)
      return option_error_word(words.line(), w,
                               heat ? "lumped heat assumption can only be use in unsteady simulation"
                                    : "lumped mass assumption can only be use in unsteady simulation");
    (heat ? g_energy.lumped_heat : g_energy.lumped_mass) = 1;
    return 1;
  }
  if (is("-kappa")) return read_positive(words, w, &g_energy.kappa, &g_energy.kappa_given, "missing conductivity");
  if (is("-rcp")) return read_positive(words, w, &g_energy.rcp, &g_energy.rcp_given, "missing heat capacity");
  if (is("-vol.source")) {
    // Unlike conductivity and heat capacity, the source may be zero or negative, a heat sink. The
    // flag tells an explicit 0 from no value.
    if (!words.real(&g_energy.vol_source, "missing volume source")) return 0;
    g_energy.vol_source_given = 1;
    return 1;
  }
  if (is("-Btable")) {
    const char* path = nullptr;
    if (!words.word(&path, "missing Btable properties")) return 0;
    // Equality is refused too, since the terminating null needs a place in a buffer of that size.
    if (std::strlen(path) >= EOS_ABLATION_PATH)
      return option_error_reason(words.line(), "file path too long (at most 4095 characters)");
    // Fills the module-wide default table, which the material set-up later copies into materials
    // without a table of their own.
    if (!bc_ablation_energy_eq_read_table_B(path, &bc_ablation_energy_eq_default_B))
      return option_error_word(words.line(), path, "unable to open wall properties file");
    return 1;
  }
  return option_error_word(words.line(), w, "unknown token");
}

void fill_operations(system_t* s)
{
  system_op_f* ops = s->ops;
  // Comes first, so that the assignments below win wherever both set the same entry.
  sys_uns_install_selection(s);
  ops[FPTR_SYSTEM_NODE_INIT] = sys_uns_ablation_energy_eq_node_init;
  ops[FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN] = system_node_copy_Q_to_RKn;
  ops[FPTR_SYSTEM_NODE_INIT_RHS] = init_rhs;
  ops[FPTR_SYSTEM_NODE_INIT_DQ] = system_node_zero_dq;
  ops[FPTR_SYSTEM_NODE_INIT_RESIDUAL] = system_node_zero_residual;
  s->model.fe.solve_subsystem[0] = 1;
  s->model.fe.decomposing_only = 0;
  s->update_iteration = sys_uns_ablation_energy_eq_heat_flux;
  s->cluster_setup = sys_uns_ablation_energy_eq_setup_material;
  s->init_state = sys_uns_ablation_energy_eq_check_material;
  s->print_summary = sys_uns_ablation_energy_eq_summary;

  // These are not kernels but choosers: each is given a worker and a cell type and returns the
  // kernel to run, or ZONE_KERNEL_NONE to leave the term out.
  system_selectors_t& sel = s->select;
  sel.cell[FPTR_CELL_PACK] = sys_uns_ablation_energy_eq_select_pack_;
  sel.cell[FPTR_CELL_STIFFNESS_MATRIX_AB] = sys_uns_ablation_energy_eq_select_stiffness_;
  sel.cell[FPTR_CELL_STIFFNESS_MOVEMENT_MATRIX_AB] = sys_uns_ablation_energy_eq_select_movement_;
  sel.cell[FPTR_CELL_MASS_MATRIX_AB] = sys_uns_ablation_energy_eq_select_mass_;
  sel.cell[FPTR_CELL_EXTERNAL_FORCE_A] = sys_uns_ablation_energy_eq_select_source_;
}

// ---- element kernels ----------------------------------------------------------------------------

struct props_t {
  double k[3];
  double source;
  double rho_c;
};

props_t props_of(const zone_worker_t* w, std::uint32_t cell)
{
  const zone_pack_record_t& s = w->zone->stack;
  // A field without storage reads as 0 instead of dereferencing a null pointer.
  const auto at = [&](std::uint32_t slot) { return s.cell[slot] ? s.cell[slot][cell] : 0.0; };
  return {{at(ABLATION_CELL_KAPPA), at(ABLATION_CELL_KAPPA + 1), at(ABLATION_CELL_KAPPA + 2)},
          at(ABLATION_CELL_SOURCE),
          at(ABLATION_CELL_RHO_CP)};
}

double step() { return g_solver.report.dt; }

// Tetra picks between the tetrahedron routine and Gauss integration at compile time; the selectors
// choose the instance. The other element kernels follow the same pattern.
template <bool Tetra>
success_t conduction(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  const props_t p = props_of(w, cell);
  (Tetra ? ablation_conduction_tetra : ablation_conduction_gauss)(w->fe, p.k);
  return 1;
}

// Scales the mass matrix by rho_c / dt: a heat capacity of 2e6 with a step of 0.5 gives 4e6.
// Lumped is passed on to the element routine.
template <bool Tetra, bool Lumped>
success_t capacity(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  const double dt = step();
  // No positive step means no time term, and the division below is never reached with dt of 0.
  if (!(dt > 0.0)) return 1;
  (Tetra ? ablation_capacity_tetra : ablation_capacity_gauss)(w->fe, props_of(w, cell).rho_c / dt, Lumped);
  return 1;
}

template <bool Tetra>
success_t advection(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  const zone_field_t* v = &w->zone->stack.node[ABLATION_NODE_GRID_VELOCITY];
  // All three velocity components are needed; if one has no field, the element adds no movement
  // term and the kernel still succeeds.
  if (!v[0] || !v[1] || !v[2]) return 1;
  double nodes[8][3];
  // Reorders zone-wide node values into the element's local order: j counts within the element,
  // nodes[j] is the zone's number. The array has room for eight nodes.
  for (std::uint32_t j = 0; j < w->fe->nnodes; ++j)
    for (int c = 0; c < 3; ++c) nodes[j][c] = v[c][w->fe->nodes[j]];
  (Tetra ? ablation_advection_tetra : ablation_advection_gauss)(w->fe, props_of(w, cell).rho_c, nodes);
  return 1;
}

template <bool Tetra>
success_t source(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  (Tetra ? ablation_source_tetra : ablation_source_gauss)(w->fe, props_of(w, cell).source);
  return 1;
}

bool tetra(std::uint32_t type) { return type == FE_SHAPE_TETRA; }
// Relies on the real element shapes being numbered below FE_SHAPE_GHOST; a new shape placed after
// it would get no kernel.
bool element(std::uint32_t type) { return type < static_cast<std::uint32_t>(FE_SHAPE_GHOST); }
bool solid(const zone_worker_t* w) { return ablation_material_of(w->cluster) != nullptr; }

// The heat source of a decomposing element: the heat the decomposition
// takes, dh mdot_g with dh = h_g - (rho_v h_v - rho_c h_c) / (rho_v - rho_c),
// and the heat the gas carries, -m . grad h_g, besides the volume source.
success_t pyrolysis_source(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const ablation_material_t* m = ablation_material_of(w->cluster);
  const zone_t* zone = w->zone;
  const zone_field_t T = zone->stack.node[ABLATION_NODE_T], P = zone->stack.node[ABLATION_NODE_GAS_PRESSURE],
                     mdot = zone->stack.work[ABLATION_WORK_GAS_RATE], s = zone->stack.cell[ABLATION_CELL_SOURCE];
  // Here a missing field or material is a failure, since the source of a decomposing solid cannot
  // be formed without each of them.
  if (!m || !T || !P || !mdot || !s) return 0;
  const double jump = m->rho_virgin - m->rho_char;
  fe_element_work_t e;
  for (std::uint32_t c = first; c < first + count; ++c) {
    if (!fe_element_gather(zone, c, &e)) return 0;
    double hg[8], dh[8], rate = 0.0;
    for (std::uint32_t j = 0; j < e.nnodes; ++j) {
      const std::uint32_t n = e.nodes[j];
      hg[j] = eos_ablation_gas_lookup(&m->tables, T[n], P[n]);
      // Heat taken per unit of gas at one node. With densities 300 and 200 and solid enthalpies 1
      // and 0.5, solid is 200, over a jump of 100 that is 2, and a gas enthalpy of 5 leaves dh =
      // 3.
      const double solid = m->rho_virgin * eos_ablation_virgin_lookup(&m->tables, T[n]) -
                           m->rho_char * eos_ablation_char_lookup(&m->tables, T[n]);
      dh[j] = hg[j] - solid / jump;
      rate += mdot[n];
    }
    double grad[3], flux[3], lambda = 0.0;
    // The gradient comes from the nodal gas enthalpies, so it includes the effect of both
    // temperature and pressure.
    ablation_element_gradient(&e, hg, grad);
    // lambda is only there to satisfy the call; the source uses the flux alone.
    if (!ablation_gas_mass_flux(zone, &e, flux, &lambda)) return 0;
    // Multiplies two element means instead of averaging the nodal products: rates 2, 4, 6 and 8
    // sum to 20 and give 5, and with a mean dh of 100 the first term is 500. Gas flowing towards
    // higher enthalpy takes up heat, hence the minus sign on the flux term.
    s[c] = ablation_element_mean(&e, dh) * rate / e.nnodes + m->vol_source -
           (flux[0] * grad[0] + flux[1] * grad[1] + flux[2] * grad[2]);
  }
  return 1;
}

}  // namespace

// ---- public -------------------------------------------------------------------------------------

int sys_uns_ablation_energy_eq_help(std::FILE* stream)
{
  ablation_help_head(stream, "ablation.energy.eq");
  std::fputs("Ts\n\tAdds the temperature [K] to the plot and table files\n", stream);
  std::fputs("qs\n\tAdds the heat flux into the solid at its walls [W/m^2] to the plot and table files\n", stream);
  const char* const options[][2] = {
      {"-kappa #k", "conductivity [W/(m K)] where the material gives none"},
      {"-rcp #rho_cp", "volumetric heat capacity [J/(m^3 K)] where the material gives none"},
      {"-vol.source #q", "volumetric heat source [W/m^3] where the material gives none"},
      {"-lumped.mass", "explicit steps with the lumped heat capacity (with -unsteady)"},
      {"-lumped.heat", "no conduction in the solid: its nodes take their walls' heat alone (with -unsteady)"},
      {"-Btable $file", "the B' table of walls whose material has none"},
  };
  for (const auto& o : options) std::fprintf(stream, "%s\n\t%s\n", o[0], o[1]);
  std::fputs("\tits walls are solid.wall boundaries (--bc) and its grid an --uns line with -material\n", stream);
  return 1;
}

const ablation_energy_settings_t& ablation_energy_settings() { return g_energy; }
// Also clears declared, so that the constructor accepts a system again.
void ablation_energy_reset() { g_energy = ablation_energy_settings_t{}; }

// The common test for a solid: null for no cluster, for a cluster of another solver even if it
// carries a material, and for one without a material. The result points at the cluster's own
// record, not a copy.
ablation_material_t* ablation_material_of(const cluster_t* cluster)
{
  return cluster && cluster->designation == PARALLEL_SOLVER_FE ? cluster->material : nullptr;
}

int sys_uns_ablation_energy_eq_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  if (g_energy.declared) return refuse("there must be a single ablation.energy.eq system");
  if (!check_march()) return 0;
  g_solver.solver[PARALLEL_SOLVER_FE].in_use = 1;
  // Cleared before the words are read, so that settings made by the line survive and
  // request_storage sees their final state.
  system->frozen = system->implicit_jacobi = system->test_linear_solver = 0;
  system->petsc_system[0].prefix = "sys_ablation_energy_eq_";
  const ablation_energy_settings_t saved = g_energy;
  g_energy.lumped_heat = g_energy.lumped_mass = 0;
  // Clearing the flags is enough: the old numbers behind them are read only where the flag is set.
  g_energy.kappa_given = g_energy.rcp_given = g_energy.vol_source_given = 0;
  ablation_words_t words(line, args);
  while (const char* w = words.next()) {
    int read = ablation_read_common(words, w, system, kItems);
    // The common reader has three answers: negative for a word it does not know, which is then
    // tried here, 0 for a refused word, and otherwise accepted.
    if (read < 0) read = read_own(words, w);
    if (!read) {
      g_energy = saved;
      return 0;
    }
  }
  if (!request_storage(system)) return 0;
  fill_operations(system);
  // Needs the finished options, because -lumped.mass decides whether PETSc is used.
  sys_uns_ablation_energy_eq_install_march(system);
  g_energy.declared = 1;
  return 1;
}

void sys_uns_ablation_energy_eq_install_boundary(system_t* s)
{
  s->select.boundary = sys_uns_ablation_energy_eq_face_boundary_condition_;
  s->ops[FPTR_SYSTEM_FACEF_INIT_BC] = bc_ablation_energy_eq_face_init;
}

void sys_uns_ablation_energy_eq_install_march(system_t* s)
{
  const bool lumped = g_energy.lumped_mass == 1;
  const bool petsc = system_time_march_is_petsc(g_time_march) && !lumped;
  // Without PETSc (the lumped step, or node sweeps) the nodes update
  // themselves and sum their residual; no PETSc object is made or read.
  ablation_install_fe_solve(s, petsc);
  // At most one of the two node updates is installed: the explicit one for lumped mass, the sweep
  // for a march without PETSc. With PETSc both are null.
  s->select.node[FPTR_NODE_LHS_EXPLICIT] = lumped ? sys_uns_select_node_fe_b : nullptr;
  s->select.node[FPTR_NODE_LHS_PGS] = !petsc && !lumped ? sys_uns_select_node_fe_a : nullptr;
  ablation_common_finish(s);
}

int sys_uns_ablation_energy_eq_summary(const system_t*, void* stream)
{
  if (log_rank_match(LOG_RANK_MSTR) && zone_count() > 0)
    log_fprintf_local(static_cast<std::FILE*>(stream), LOG_LEVEL_INF, 166);
  return 1;
}

// Completes the material in a fixed order: a value of the material itself wins, then the system's
// option, and only then are constant tables built from the result. Clusters of other solvers pass
// untouched.
success_t sys_uns_ablation_energy_eq_setup_material(zone_worker_t* w)
{
  cluster_t* cluster = w->cluster;
  if (!cluster || cluster->designation != PARALLEL_SOLVER_FE) return 1;
  ablation_material_t* m = cluster->material;
  if (!m) {
    const std::string text = std::string("finite-element cluster '") + (cluster->name ? cluster->name : "") +
                             "' needs a -material for the solid systems";
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
    return 0;
  }
  if (m->Ts == 0.0 && g_freestream.Ts.given) {
    m->Ts = g_freestream.Ts.value;
    m->Ts_given = 1;
  }
  if (!m->kappa_given && g_energy.kappa_given) {
    m->kappa = g_energy.kappa;
    m->kappa_given = 1;
  }
  // Must follow the conductivity fallback above, since the constant table stores the value kappa
  // has at this moment.
  if (!m->tables.kappa_table.loaded()) eos_ablation_table_1d_constant(&m->tables.kappa_table, -kFloatMax, kFloatMax, m->kappa);
  if (!m->rho_cp_factor_given && g_energy.rcp_given) {
    m->rho_cp_factor = g_energy.rcp;
    m->rho_cp_factor_given = 1;
  }
  if (!m->tables.cp_table.loaded()) {
    eos_ablation_table_1d_constant(&m->tables.cp_table, 0.0, kFloatMax, m->rho_cp_factor);
    // Capacity is later computed as factor times table. Once the table holds the factor, the
    // factor must become 1: 2e6 then gives 2e6, where keeping it would give 4e12.
    m->rho_cp_factor = 1.0;
  }
  if (!m->vol_source_given) {
    // No source is a valid case, so it becomes 0 without an error, and the copied flag still
    // records that none was given.
    m->vol_source = g_energy.vol_source_given ? g_energy.vol_source : 0.0;
    m->vol_source_given = g_energy.vol_source_given;
  }
  if (!m->tables.B_table.loaded() && bc_ablation_energy_eq_default_B.loaded()) m->tables.B_table = bc_ablation_energy_eq_default_B;
  // Without a decomposition system nothing decomposes: the properties come
  // from the material's curves, also for a material declared with "-gas".
  if (!ablation_decomposition_declared()) m->pyrolysis = 0;
  // Tested after pyrolysis may have been cleared above, so a material that does not decompose in
  // this run needs no B table.
  if (m->pyrolysis == 1 && !m->tables.B_table.loaded()) return refuse_master("missing B table for ablation simulation");
  return 1;
}

// Relies on the given flags and the pyrolysis flag as sys_uns_ablation_energy_eq_setup_material
// leaves them, so the set-up has to run earlier.
success_t sys_uns_ablation_energy_eq_check_material(zone_worker_t* w, bc_param_t*, double*, double*, int own)
{
  const ablation_material_t* m = ablation_material_of(w->cluster);
  if (own != 1 || !m) return 1;
  if (!m->kappa_given && !m->pyrolysis) return refuse_master("missing conductivity value");
  // A steady run selects no mass kernel, so it can do without a heat capacity; a decomposing solid
  // is exempt as well.
  if (!m->rho_cp_factor_given && !m->pyrolysis && g_fe_steps != 0) return refuse_master("missing heat capacity value");
  return bc_ablation_energy_eq_check_walls(w, m);
}

success_t sys_uns_ablation_energy_eq_node_init(zone_worker_t* w, zone_range_t range)
{
  const ablation_material_t* m = ablation_material_of(w->cluster);
  if (!m) return 1;
  const double T0 = m->Ts_given ? m->Ts : kDefaultTemperature;
  // Current and previous-step temperature start equal, so the first step begins with no stored
  // temperature change.
  const zone_field_t T = zone_node_field(w, ZONE_NODE_SET_Q), Tn = zone_node_field(w, ZONE_NODE_SET_QN),
                     fixed = zone_node_field(w, ZONE_NODE_SET_FIXED);
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) {
    if (T) T[n] = T0;
    if (Tn) Tn[n] = T0;
    if (fixed) fixed[n] = 0.0;
  }
  return 1;
}

success_t sys_uns_ablation_energy_eq_cell_properties(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const ablation_material_t* m = ablation_material_of(w->cluster);
  if (!m) return 1;
  zone_t* zone = w->zone;
  const uns_grid_t& g = zone->grid.uns;
  const zone_field_t T = zone_node_field(w, ZONE_NODE_SET_Q);
  // Points at the first of three consecutive slots, one for each direction.
  const zone_field_t* k = &zone->stack.cell[ABLATION_CELL_KAPPA];
  const zone_field_t s = zone->stack.cell[ABLATION_CELL_SOURCE], rc = zone->stack.cell[ABLATION_CELL_RHO_CP];
  if (!T || !k[0] || !k[1] || !k[2] || !s || !rc) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    const uns_cell_t& cell = g.cell.data[c];
    double kappa = 0.0, capacity = 0.0;
    for (std::uint32_t j = 0; j < cell.cell_node_count; ++j) {
      const double Tj = T[g.cell_node.data[cell.cell_node_first + j]];
      // Averages the property over the nodes, not the temperature: nodal conductivities 1, 1, 1
      // and 5 give 2. With a curved table this differs from a lookup at the mean temperature.
      kappa += eos_ablation_table_1d_lookup(&m->tables.kappa_table, Tj);
      capacity += m->rho_cp_factor * eos_ablation_table_1d_lookup(&m->tables.cp_table, Tj);
    }
    // A cell without nodes divides by 1 and gets 0 instead of NaN.
    const double n = cell.cell_node_count ? cell.cell_node_count : 1;
    // The material's curve has no direction, so the three conductivities are equal.
    k[0][c] = k[1][c] = k[2][c] = kappa / n;
    rc[c] = capacity / n;
    s[c] = m->vol_source;
  }
  return 1;
}

// Turns the wall sums into a flux per area, so it belongs after the boundary faces have added
// their shares and before init_rhs empties them again.
success_t sys_uns_ablation_energy_eq_heat_flux()
{
  int ok = 1;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED) continue;
    const zone_pack_record_t& st = zone->stack;
    const zone_field_t flux = st.node[ABLATION_NODE_HEAT_FLUX], weight = st.node[ABLATION_NODE_FLUX_WEIGHT];
    const zone_field_t fixed = st.node[ABLATION_NODE_FIXED_T], residual = st.node[ABLATION_NODE_RESIDUAL];
    if (!flux || !weight) continue;
    for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
      const double w = weight[n];
      // A node that no wall face has weighted gets flux 0, which also avoids dividing by zero.
      if (!(w > 0.0)) {
        flux[n] = 0.0;
        continue;
      }
      // At a fixed node the wall supplies what the elements' balance lacks.
      flux[n] = sys_uns_fe_fixed(fixed, n) ? (residual ? -residual[n] / w : 0.0) : flux[n] / w;
    }
  }
  // Stands outside the zone loop and on the left of the &&, so a rank without zones, or with an
  // earlier failure, still takes part in the exchange.
  ok = solver_send_node_pack(EXCHANGE_MAP_NODES, ABLATION_NODE_HEAT_FLUX) && ok;
  return ok;
}

// One cluster with a material is enough here; a finite-element cluster lacking one is reported by
// name in the material set-up.
int sys_uns_ablation_energy_eq_check_clusters()
{
  const std::uint32_t n = cluster_count_of(PARALLEL_SOLVER_FE);
  bool any = false;
  for (std::uint32_t i = 0; i < n; ++i) any = any || cluster_of(PARALLEL_SOLVER_FE, i)->material != nullptr;
  if (!any)
    return refuse_master(
        "the solid systems need a finite-element cluster with a material (\"--uns ... -finite.elements -material <name>\")");
  return 1;
}

zone_kernel_f sys_uns_ablation_energy_eq_select_mass_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!solid(w) || !element(type) || g_fe_steps == 0) return ZONE_KERNEL_NONE;
  // Template arguments must be compile-time constants, so the run-time options are turned into one
  // of four instances here.
  if (g_energy.lumped_mass == 1) return tetra(type) ? capacity<true, true> : capacity<false, true>;
  return tetra(type) ? capacity<true, false> : capacity<false, false>;
}

zone_kernel_f sys_uns_ablation_energy_eq_select_stiffness_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  // With -lumped.heat the conduction matrix is left out altogether, so elements no longer conduct
  // heat between their nodes.
  if (!solid(w) || !element(type) || g_energy.lumped_heat == 1) return ZONE_KERNEL_NONE;
  return tetra(type) ? conduction<true> : conduction<false>;
}

zone_kernel_f sys_uns_ablation_energy_eq_select_movement_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!solid(w) || !element(type) || g_recession != 1 || g_ablation_grid_movement != 1) return ZONE_KERNEL_NONE;
  return tetra(type) ? advection<true> : advection<false>;
}

zone_kernel_f sys_uns_ablation_energy_eq_select_source_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  // Selected even when the source is 0, because a decomposing element gets its value only during
  // packing.
  if (!solid(w) || !element(type)) return ZONE_KERNEL_NONE;
  return tetra(type) ? source<true> : source<false>;
}

// Reads the pyrolysis flag, which is final only after the material set-up; asked earlier, it could
// pick the decomposing kernel for a solid that does not decompose in this run.
zone_kernel_f sys_uns_ablation_energy_eq_select_pack_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!solid(w) || !element(type)) return ZONE_KERNEL_NONE;
  // A decomposing solid takes its properties from the decomposition.
  if (ablation_material_of(w->cluster)->pyrolysis == 1) return pyrolysis_source;
  return sys_uns_ablation_energy_eq_cell_properties;
}
