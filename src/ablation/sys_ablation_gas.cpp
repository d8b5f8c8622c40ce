/*
 * Solves one scalar finite-element equation for the gas pressure at the nodes of the solid,
 * restricted to clusters whose material pyrolyses. The constructor reads the words, claims the
 * storage, then fills tables of operations and selectors through which the solver calls back into
 * the kernels. Data runs from the node permeability to a node mobility, from there to an element
 * mobility and flux, and then into the stiffness rows, while the element gas rate makes the load.
 * Rows and load are both multiplied by the material's gas_scale, so that scale must be set before
 * the first assembly and must stay the same for both.
 */
#include "ablation/sys_ablation_gas.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ablation/ablation_element.h"
#include "ablation/ablation_material.h"
#include "ablation/ablation_slots.h"
#include "ablation/bc_ablation_energy_eq.h"
#include "ablation/eos_ablation.h"
#include "ablation/sys_ablation_common.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "core/bc_param.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "solver/system_petsc.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_funcs.h"
#include "zone/fe.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// Raised at the very end of a successful constructor, so a refused line leaves it 0; a second
// system is refused while it is 1.
int g_declared = 0;

const ablation_item_t kItems[] = {
    {"Pg", 57, "Pg", "Pg pressure"},       {"mg.x", 58, "mg.x", "mg.x flow rate"},
    {"mg.y", 59, "mg.y", "mg.y flow rate"}, {"mg.z", 60, "mg.z", "mg.z flow rate"},
    {"hg", 62, "hg", "hg gas enthalpy"},
};
const ablation_item_t kPlotItems[] = {{"residual", 13, nullptr, "res"}};

ablation_material_t* material(const zone_worker_t* w) { return ablation_material_of(w->cluster); }
// The gate that the four selectors below share. A cluster without a material counts as not
// pyrolysing, so it gets no kernel instead of a null dereference.
bool pyrolysing(const zone_worker_t* w)
{
  const ablation_material_t* m = material(w);
  return m && m->pyrolysis == 1;
}
bool element(std::uint32_t type) { return type < static_cast<std::uint32_t>(FE_SHAPE_GHOST); }
bool tetra(std::uint32_t type) { return type == FE_SHAPE_TETRA; }
// Reads the material without a null check. That holds because stiffness and source are handed out
// by their selectors only after pyrolysing() has found a material.
double scale(const zone_worker_t* w) { return material(w)->gas_scale; }

int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

int refuse(const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// ---- storage and operations ---------------------------------------------------------------------

void claim(std::int32_t* table, std::uint32_t first, std::uint32_t count, std::int32_t kind = -1)
{
  // Marks count consecutive slots with the same kind. The default -1 is the plain claim; a
  // per-node work field passes its own kind instead.
  for (std::uint32_t k = first; k < first + count; ++k) table[k] = kind;
}

bool petsc_march() { return system_time_march_is_petsc(g_time_march) != 0; }

int request_storage(system_t* s)
{
  solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  ablation_claim_element_geometry();
  claim(fe.node_slots, ABLATION_NODE_FIXED_P, 1);
  claim(fe.node_slots, ABLATION_NODE_GAS_PRESSURE, 2);
  // The run of slots from the right-hand side is claimed just for a march without PETSc. The march
  // installer makes the same distinction and installs the zeroing of these fields in that case
  // alone, so the two conditions have to change together.
  if (!petsc_march()) claim(fe.node_slots, ABLATION_NODE_GAS_RHS, 3);
  claim(fe.node_slots, ABLATION_NODE_GAS_DQ, 1);
  // With the Jacobi option the slot gets a claim of its own; otherwise its entry names the
  // increment's slot, so the two sets refer to the same storage.
  fe.node_slots[ABLATION_NODE_GAS_JACOBI] = s->implicit_jacobi == 1 ? -1 : static_cast<std::int32_t>(ABLATION_NODE_GAS_DQ);
  claim(fe.work_slots, ABLATION_WORK_MOBILITY, 1, SLOT_WORK_PER_NODE);
  claim(fe.cell_slots, ABLATION_CELL_MOBILITY, 4);  // 1478-1481
  s->neq = 1;
  s->model.fe.range = {"gas pressure", "Pa", 0.0, 1};
  s->sets[SYSTEM_NODE_SET_FIXED] = ABLATION_NODE_FIXED_P;
  s->sets[SYSTEM_NODE_SET_Q] = ABLATION_NODE_GAS_PRESSURE;
  s->sets[SYSTEM_NODE_SET_QN] = ABLATION_NODE_GAS_PRESSURE_STEP;
  s->sets[SYSTEM_NODE_SET_RHS] = ABLATION_NODE_GAS_RHS;
  s->sets[SYSTEM_NODE_SET_RESIDUAL] = ABLATION_NODE_GAS_RESIDUAL;
  s->sets[SYSTEM_NODE_SET_LINRES] = ABLATION_NODE_GAS_LINRES;
  s->sets[SYSTEM_NODE_SET_DQ] = ABLATION_NODE_GAS_DQ;
  s->sets[SYSTEM_NODE_SET_JACOBI] = ABLATION_NODE_GAS_JACOBI;
  s->sets[SYSTEM_NODE_SET_AUX] = ABLATION_NODE_FIXED_P;
  s->node_slot = ABLATION_NODE_GAS_PRESSURE;
  return ablation_exchange_node_slot(ABLATION_NODE_FIXED_P);
}

// ---- kernels ------------------------------------------------------------------------------------

// lambda = K / nu at the node's temperature and pressure.
success_t mobility(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // The permeability has to be in its work field before this runs, and the result has to be there
  // before cell_pack averages it over the elements.
  const ablation_material_t* m = material(w);
  const zone_pack_record_t& s = w->zone->stack;
  const zone_field_t K = s.work[ABLATION_WORK_PERMEABILITY], lambda = s.work[ABLATION_WORK_MOBILITY],
                     T = s.node[ABLATION_NODE_T], P = s.node[ABLATION_NODE_GAS_PRESSURE];
  if (!m || !K || !lambda || !T || !P) return internal_error(__LINE__);
  // With K = 2e-12 m2 and nu = 4e-5 m2/s the mobility is 5e-8 s; times a pressure gradient in Pa/m
  // this gives kg/(m2 s).
  for (std::uint32_t n = first; n < first + count; ++n) lambda[n] = K[n] / eos_ablation_gas_ratio(&m->tables, T[n], P[n]);
  return 1;
}

// Stores each element's mean mobility and its three flux components. The stiffness kernel takes
// the stored mobility, so the matrix and the flux shown in the items rest on the same value; the
// cell pack must therefore come before the assembly.
success_t cell_pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_pack_record_t& s = w->zone->stack;
  const zone_field_t lambda = s.cell[ABLATION_CELL_MOBILITY];
  const zone_field_t* m = &s.cell[ABLATION_CELL_GAS_FLUX];
  if (!lambda || !m[0] || !m[1] || !m[2]) return internal_error(__LINE__);
  fe_element_work_t e;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double flux[3], l = 0.0;
    if (!fe_element_gather(w->zone, c, &e) || !ablation_gas_mass_flux(w->zone, &e, flux, &l)) return internal_error(__LINE__);
    lambda[c] = l;
    for (int a = 0; a < 3; ++a) m[a][c] = flux[a];
  }
  return 1;
}

// s lambda_e int grad N_i . grad N_j.
template <bool Tetra>
success_t stiffness(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  // The scale brings the coefficient to order one: lambda = 5e-8 with a scale of 4e-5 / 2e-12 =
  // 2e7 gives k = 1.
  const double k = scale(w) * w->zone->stack.cell[ABLATION_CELL_MOBILITY][cell];
  // The conduction kernels of the solid take one coefficient per axis; the gas mobility is
  // isotropic, so all three are equal.
  const double kk[3] = {k, k, k};
  (Tetra ? ablation_conduction_tetra : ablation_conduction_gauss)(w->fe, kk);
  return 1;
}

// -s mdot_e int N_i.
template <bool Tetra>
success_t source(zone_worker_t* w, std::uint32_t cell, std::uint32_t)
{
  // The minus sign belongs to the right-hand side of the equation: a negative element rate makes a
  // positive load. The factor is the one used in the stiffness, so it cancels from the pressure;
  // changing it in one place alone would change the solution.
  const double load = -scale(w) * w->zone->stack.cell[ABLATION_CELL_GAS_RATE][cell];
  (Tetra ? ablation_source_tetra : ablation_source_gauss)(w->fe, load);
  return 1;
}

zone_kernel_f select_mobility(zone_worker_t* w, std::uint32_t) { return pyrolysing(w) ? mobility : ZONE_KERNEL_NONE; }
zone_kernel_f select_cell_pack(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  return pyrolysing(w) && element(type) ? cell_pack : ZONE_KERNEL_NONE;
}
// Tetrahedra take the closed-form integrals, the remaining element shapes the Gauss-point ones;
// ghost types and clusters without pyrolysis assemble nothing.
zone_kernel_f select_stiffness(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!pyrolysing(w) || !element(type)) return ZONE_KERNEL_NONE;
  return tetra(type) ? stiffness<true> : stiffness<false>;
}
zone_kernel_f select_source(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!pyrolysing(w) || !element(type)) return ZONE_KERNEL_NONE;
  return tetra(type) ? source<true> : source<false>;
}

// ---- hooks --------------------------------------------------------------------------------------

int summary(const system_t*, void* stream)
{
  if (log_rank_match(LOG_RANK_MSTR) && zone_count() > 0)
    log_fprintf_local(static_cast<std::FILE*>(stream), LOG_LEVEL_INF, 167);
  return 1;
}

success_t setup(zone_worker_t* w)
{
  ablation_material_t* m = material(w);
  // A cluster without a material passes here, because the energy system's set-up is the one that
  // refuses it.
  if (!m) return 1;
  // Zero stands for "not set": a material pressure of 0 takes the free-stream value if one was
  // given, while 5000 Pa stays 5000 Pa. Pg_given is raised along with it, so node_init then starts
  // from the material's value.
  if (m->Pg == 0.0 && g_freestream.Pg.given) {
    m->Pg = g_freestream.Pg.value;
    m->Pg_given = 1;
  }
  // A material's own table wins; the default, filled by "-gas", is copied in only where there is
  // none. The words must therefore have been read before the clusters are set up.
  if (!m->tables.gas_table.loaded() && eos_ablation_default_gas.loaded()) m->tables.gas_table = eos_ablation_default_gas;
  // Tested after the default has been tried, and only for pyrolysing materials: an inert cluster
  // may go without a gas table.
  if (m->pyrolysis == 1 && !m->tables.gas_table.loaded())
    return refuse("missing gas properties table for ablation simulation");
  return 1;
}

// The scale of the cluster's rows: nu at the solve's temperature and
// pressure over the virgin permeability (1 where that is no positive number).
success_t init_scale(zone_worker_t* w, bc_param_t*, double*, double*, int own)
{
  ablation_material_t* m = material(w);
  if (own != 1 || !m || m->pyrolysis != 1) return 1;
  const double Ts = g_freestream.Ts.given ? g_freestream.Ts.value : 0.0;
  const double Pg = g_freestream.Pg.given ? g_freestream.Pg.value : 0.0;
  const double s = eos_ablation_gas_ratio(&m->tables, Ts, Pg) / m->perm_virgin;
  // A zero virgin permeability makes the quotient infinite or NaN, and a negative one makes it
  // negative; each of these falls back to 1, which leaves the rows unscaled rather than spoiling
  // the whole matrix.
  m->gas_scale = std::isfinite(s) && s > 0.0 ? s : 1.0;
  return 1;
}

success_t node_init(zone_worker_t* w, zone_range_t range)
{
  const ablation_material_t* m = material(w);
  if (!m) return 1;
  // The material's pressure comes first, then the free stream's, then 0. Solution and step level
  // both start from it, so the first step sees no pressure change of its own.
  const double P0 = m->Pg_given ? m->Pg : (g_freestream.Pg.given ? g_freestream.Pg.value : 0.0);
  const zone_field_t P = zone_node_field(w, ZONE_NODE_SET_Q), Pn = zone_node_field(w, ZONE_NODE_SET_QN),
                     fixed = zone_node_field(w, ZONE_NODE_SET_FIXED);
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) {
    if (P) P[n] = P0;
    if (Pn) Pn[n] = P0;
    // The marks of held pressure start at 0, so the walls have to set theirs after this.
    if (fixed) fixed[n] = 0.0;
  }
  return 1;
}

// Receives the words that the common reader did not know. The table goes into the default shared
// by the materials, not into a particular cluster.
int read_own(ablation_words_t& words, const char* w)
{
  if (std::strcmp(w, "-gas") == 0) {
    const char* path = nullptr;
    if (!words.word(&path, "missing gas properties")) return 0;
    // A path as long as the limit is refused too, which keeps room for the terminating null
    // character.
    if (std::strlen(path) >= EOS_ABLATION_PATH)
      return option_error_reason(words.line(), "file path too long (at most 4095 characters)");
    return eos_ablation_read_table_gas(path, &eos_ablation_default_gas);
  }
  return option_error_word(words.line(), w, "unknown token");
}

void fill_operations(system_t* s)
{
  // The common selection goes in first, so that the entries written after it stand.
  sys_uns_install_selection(s);
  s->ops[FPTR_SYSTEM_NODE_INIT] = node_init;
  s->ops[FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN] = system_node_copy_Q_to_RKn;
  s->cluster_setup = setup;
  s->init_state = init_scale;
  s->print_summary = summary;
  for (std::int32_t& k : s->model.fe.solve_subsystem) k = 1;
  s->model.fe.decomposing_only = 1;
  system_selectors_t& sel = s->select;
  sel.node[FPTR_NODE_XPND] = select_mobility;
  sel.cell[FPTR_CELL_PACK] = select_cell_pack;
  sel.cell[FPTR_CELL_STIFFNESS_MATRIX_AB] = select_stiffness;
  sel.cell[FPTR_CELL_EXTERNAL_FORCE_A] = select_source;
}

}  // namespace

void ablation_gas_reset() { g_declared = 0; }

int sys_uns_ablation_gas_typeI_help(std::FILE* stream)
{
  ablation_help_head(stream, "ablation.gas");
  const char* const items[][2] = {
      {"Pg", "Adds the gas pressure [Pa] to the fvuns plot file"},
      {"mg.x", "Adds the x component gas flow rate [kg / m^2 / s] to the fvuns plot file"},
      {"mg.y", "Adds the y component gas flow rate [kg / m^2 / s] to the fvuns plot file"},
      {"mg.z", "Adds the z component gas flow rate [kg / m^2 / s] to the fvuns plot file"},
      {"hg", "Adds the gas enthalpy [J / kg] to the fvuns plot file"},
  };
  for (const auto& item : items) std::fprintf(stream, "%s\n\t%s\n", item[0], item[1]);
  return 1;
}

int sys_uns_ablation_gas_typeI_help_plot(std::FILE* stream)
{
  log_help_item(stream, "gas flow rate [kg/(m^2 * s)]", "Pg");
  return 1;
}
int ablation_gas_declared() { return g_declared; }

bool ablation_gas_mass_flux(const zone_t* zone, const fe_element_work_t* e, double m[3], double* lambda)
{
  const zone_field_t P = zone->stack.node[ABLATION_NODE_GAS_PRESSURE], l = zone->stack.work[ABLATION_WORK_MOBILITY];
  if (!P || !l) return false;
  double p[8], ln[8];
  // The local arrays hold eight values, the node count of a hexahedron, and the second condition
  // keeps the loop inside them.
  for (std::uint32_t k = 0; k < e->nnodes && k < 8; ++k) {
    p[k] = P[e->nodes[k]];
    ln[k] = l[e->nodes[k]];
  }
  *lambda = ablation_element_mean(e, ln);
  double grad[3];
  ablation_element_gradient(e, p, grad);
  // Gas flows towards lower pressure: with a mean mobility of 5e-8 s and a pressure rising by 2e6
  // Pa/m along x, m[0] is -0.1 kg/(m2 s).
  for (int a = 0; a < 3; ++a) m[a] = -*lambda * grad[a];
  return true;
}

int sys_uns_ablation_gas_typeI_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  if (g_declared) return refuse("there must be a single ablation.gas system");
  g_solver.solver[PARALLEL_SOLVER_FE].in_use = 1;
  // These defaults are set before the words are read, so that an option on the line can still
  // switch them on.
  system->frozen = system->implicit_jacobi = system->test_linear_solver = 0;
  system->viscous_model = -1;
  system->petsc_system[0].prefix = "sys_ablation_gas_typeI_";
  ablation_words_t words(line, args);
  while (const char* w = words.next()) {
    int read = ablation_read_common(words, w, system, kItems, true, kPlotItems);
    // A negative result means that the common reader does not know the word, which then goes to
    // read_own; 0 from either reader has already been reported and ends the constructor.
    if (read < 0) read = read_own(words, w);
    if (!read) return 0;
  }
  // Must follow the words, because the choice of the Jacobi slot depends on implicit_jacobi.
  if (!request_storage(system)) return 0;
  fill_operations(system);
  sys_uns_ablation_gas_typeI_install_march(system);
  g_declared = 1;
  return 1;
}

// The wall treatment lives with the energy equation's boundary kinds; this system takes the
// variants that act on the pressure.
void sys_uns_ablation_gas_typeI_install_boundary(system_t* s)
{
  s->select.boundary = bc_ablation_energy_eq_select_pressure_;
  s->ops[FPTR_SYSTEM_FACEF_INIT_BC] = bc_ablation_energy_eq_face_mark_pressure;
}

void sys_uns_ablation_gas_typeI_install_march(system_t* s)
{
  // Without PETSc the nodes sweep point-implicitly over the same element
  // rows and load (scaled alike), from the right-hand side the walls leave.
  const bool petsc = petsc_march();
  system_op_f* ops = s->ops;
  // Under PETSc these operations are cleared explicitly, so installing the march again after a
  // change of march leaves no operation from the earlier choice.
  ops[FPTR_SYSTEM_NODE_INIT_RHS] = petsc ? SYSTEM_OP_NONE : system_node_zero_rhs;
  ops[FPTR_SYSTEM_NODE_INIT_DQ] = petsc ? SYSTEM_OP_NONE : system_node_zero_dq;
  ops[FPTR_SYSTEM_NODE_INIT_RESIDUAL] = petsc ? SYSTEM_OP_NONE : system_node_zero_residual;
  ablation_install_fe_solve(s, petsc);
  s->select.node[FPTR_NODE_LHS_PGS] = petsc ? nullptr : sys_uns_select_node_fe_a;
  ablation_common_finish(s);
}
