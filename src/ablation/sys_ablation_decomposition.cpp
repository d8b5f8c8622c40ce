/*
 * Models a solid whose components lose density through temperature-driven reactions, and sets it
 * up as a solver system. The constructor parses the line into g_options, claims storage and
 * installs the operations; setup then fills what each cluster's material lacks from g_options, and
 * init_densities derives the virgin and char densities from the merged material. At run time
 * kinetics writes rates and mixture properties to work fields, which node_pack copies to the nodes
 * and cell_pack averages over the elements. Without surface recession node_update advances the
 * densities node by node; with it, the mass, advection and source element kernels feed equations
 * solved by PETSc.
 */
#include "ablation/sys_ablation_decomposition.h"

#include <algorithm>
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

// Upper bound for components and equations alike; the per-component slots are claimed and looped
// over in runs of this length.
constexpr std::uint32_t kMax = ABLATION_MAX_COMPONENTS;

// What the lines of the decomposition systems give the materials.
struct options_t {
  ablation_component_t components[kMax];
  bc_value_t perm_virgin;
  bc_value_t perm_char;
  bc_value_t porosity;
  // Set once a constructor call has succeeded, and tested to refuse a second decomposition system.
  int declared;
};
// Shared by the constructor, which fills it, and by setup, which reads it for each cluster. It
// must not change while clusters are being set up.
options_t g_options{};

// Five entries share the keyword "rs", so asking for it adds codes 51 to 55 in this order.
const ablation_item_t kItems[] = {
    {"rs", 51, "rt", "rt-total-density"}, {"rs", 52, "rs", "rs-solid-density"}, {"rs", 53, "rs1", "rs1-density"},
    {"rs", 54, "rs2", "rs2-density"},     {"rs", 55, "rs3", "rs3-density"},      {"h_bar", 56, "h_bar", "h_bar"},
    {"mc", 61, "mc", "mc"},
};
// Items of the plot only.
const ablation_item_t kPlotItems[] = {
    {"residual", 13, nullptr, "res"},
    {"relax", 14, nullptr, "relax"},
    {"Cp", 16, nullptr, "Cp"},
};

// Chooses between the two forms of the equations. Storage, selectors and the march operations all
// test it, so it must keep its value from the constructor on.
bool recession() { return g_recession == 1; }
double step() { return g_solver.report.dt; }

// Null for a cluster without an ablation material, which the selectors and hooks check before they
// use it.
const ablation_material_t* material(const zone_worker_t* w) { return ablation_material_of(w->cluster); }
bool pyrolysing(const zone_worker_t* w)
{
  const ablation_material_t* m = material(w);
  return m && m->pyrolysis == 1;
}
bool element(std::uint32_t type) { return type < static_cast<std::uint32_t>(FE_SHAPE_GHOST); }
bool tetra(std::uint32_t type) { return type == FE_SHAPE_TETRA; }

zone_field_t node(const zone_worker_t* w, std::uint32_t slot) { return w->zone->stack.node[slot]; }
zone_field_t work(const zone_worker_t* w, std::uint32_t slot) { return w->zone->stack.work[slot]; }

template <class F>
void each(zone_range_t range, F&& f)
{
  // Visits count nodes, stride apart: first 10, count 3 and stride 4 give nodes 10, 14 and 18.
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) f(n);
}

int internal_error(long line)
{
  // Reports a field or material that the selection should have guaranteed. The 0 it returns lets a
  // kernel fail in one statement.
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

int refuse(const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// ---- the line -----------------------------------------------------------------------------------

int read_permeability(ablation_words_t& words, const char* option, bc_value_t* v, const char* missing)
{
  // The word is peeked at before real() consumes it, so that the range error can quote it.
  const char* value = words.peek();
  if (!words.real(&v->value, missing)) return 0;
  if (!(v->value > 0.0)) return option_error_word(words.line(), value ? value : option, "a permeability must be positive");
  v->given = 1;
  return 1;
}

int read_porosity(ablation_words_t& words)
{
  const char* value = words.peek();
  if (!words.real(&g_options.porosity.value, "missing porosity value")) return 0;
  // A porosity of 1 is excluded because densities and the gas rate are scaled by 1 - porosity,
  // which would wipe out the solid altogether. So 0 and 0.3 pass and 1.0 is refused.
  if (!(g_options.porosity.value >= 0.0 && g_options.porosity.value < 1.0))
    return option_error_word(words.line(), value, "a porosity must lie in [0, 1)");
  g_options.porosity.given = 1;
  return 1;
}

int read_table(ablation_words_t& words, eos_ablation_table_solid_t* table, const char* missing, const char* unreadable)
{
  const char* path = nullptr;
  if (!words.word(&path, missing)) return 0;
  if (std::strlen(path) >= EOS_ABLATION_PATH)
    return option_error_reason(words.line(), "file path too long (at most 4095 characters)");
  // The table read here is one of two shared defaults; setup copies it into materials that have
  // none loaded.
  if (eos_ablation_read_table_solid(path, table)) return 1;
  // A null text means no further message is printed at this point and the line just fails.
  return unreadable ? option_error_word(words.line(), path, unreadable) : 0;
}

int read_own(ablation_words_t& words, const char* w, std::uint32_t* components)
{
  const auto is = [w](const char* option) { return std::strcmp(w, option) == 0; };
  if (is("-component")) {
    // The bound is tested before parsing, since the component is written straight into the array
    // at this index.
    if (*components >= kMax) return option_error_word(words.line(), "-component", "exceeded max number of components");
    if (!ablation_read_component(words.line(), [&words] { return words.next(); }, &g_options.components[*components]))
      return 0;
    // Counted after a successful read, so the first "-component" fills entry 0, the second entry
    // 1, and so on. setup matches these positions with those of the material.
    ++*components;
    return 1;
  }
  if (is("-perm.v")) return read_permeability(words, w, &g_options.perm_virgin, "missing virgin permeability");
  if (is("-perm.c")) return read_permeability(words, w, &g_options.perm_char, "missing char permeability");
  if (is("-virgin")) return read_table(words, &eos_ablation_default_virgin, "missing virgin properties", nullptr);
  if (is("-char"))
    return read_table(words, &eos_ablation_default_char, "missing char properties", "unable to open char properties file");
  if (is("-porosity")) return read_porosity(words);
  return option_error_word(words.line(), w, "unknown token");
}

// ---- storage ------------------------------------------------------------------------------------

void claim(std::int32_t* table, std::uint32_t first, std::uint32_t count, std::int32_t kind = -1)
{
  for (std::uint32_t k = first; k < first + count; ++k) table[k] = kind;
}

int request_storage(system_t* s)
{
  // Needs the line fully read, because the Jacobi slots depend on a flag from it. Slots are
  // claimed for kMax components whatever the materials use, as their components are merged later,
  // in setup.
  solver_t& fe = g_solver.solver[PARALLEL_SOLVER_FE];
  ablation_claim_element_geometry();
  claim(fe.node_slots, ABLATION_NODE_FIXED_RHO, 1);
  claim(fe.node_slots, ABLATION_NODE_SOLID_DENSITY, 1);
  claim(fe.node_slots, ABLATION_NODE_RHO, 2 * kMax);
  claim(fe.node_slots, ABLATION_NODE_RHO_DQ, kMax);
  claim(fe.node_slots, ABLATION_NODE_RATE, 2 * kMax);
  claim(fe.node_slots, ABLATION_NODE_POROSITY, 1);
  // The node-local form keeps the node updates' right-hand side and residuals.
  if (!recession()) claim(fe.node_slots, ABLATION_NODE_RHO_RHS, 3 * kMax);
  // Without "-implicit.jacobi" each Jacobi slot carries the number of the matching DQ slot in
  // place of a claim of its own. This agrees with ablation_common_finish, which then points the
  // Jacobi set at the DQ set.
  for (std::uint32_t k = 0; k < kMax; ++k)
    fe.node_slots[ABLATION_NODE_RHO_JACOBI + k] =
        s->implicit_jacobi == 1 ? -1 : static_cast<std::int32_t>(ABLATION_NODE_RHO_DQ + k);
  claim(fe.work_slots, ABLATION_WORK_RATE, 2 * kMax, SLOT_WORK_PER_NODE);
  claim(fe.work_slots, ABLATION_WORK_KAPPA, 6, SLOT_WORK_PER_NODE);  // 850-855
  claim(fe.work_slots, ABLATION_WORK_POROSITY, 1, SLOT_WORK_PER_NODE);
  claim(fe.cell_slots, ABLATION_CELL_KAPPA, 7);  // 1471-1477
  // A provisional size; init_densities replaces it by the largest number of decomposing components
  // in use.
  s->neq = kMax;
  s->model.fe.range = {"density", "kg/m3", 0.0, 1};
  s->sets[SYSTEM_NODE_SET_FIXED] = ABLATION_NODE_FIXED_RHO;
  s->sets[SYSTEM_NODE_SET_Q] = ABLATION_NODE_RHO;
  s->sets[SYSTEM_NODE_SET_QN] = ABLATION_NODE_RHO_STEP;
  s->sets[SYSTEM_NODE_SET_RHS] = ABLATION_NODE_RHO_RHS;
  s->sets[SYSTEM_NODE_SET_RESIDUAL] = ABLATION_NODE_RHO_RESIDUAL;
  s->sets[SYSTEM_NODE_SET_LINRES] = ABLATION_NODE_RHO_LINRES;
  s->sets[SYSTEM_NODE_SET_DQ] = ABLATION_NODE_RHO_DQ;
  s->sets[SYSTEM_NODE_SET_JACOBI] = ABLATION_NODE_RHO_JACOBI;
  s->sets[SYSTEM_NODE_SET_AUX] = ABLATION_NODE_FIXED_RHO;
  s->node_slot = ABLATION_NODE_RHO;
  return ablation_exchange_node_slot(ABLATION_NODE_FIXED_RHO);
}

// ---- kinetics and mixture ------------------------------------------------------------------------

// The mixture a node gets before any kinetics ran: the virgin solid.
void virgin_mixture(const zone_worker_t* w, const ablation_material_t* m, std::uint32_t n)
{
  // Both fields are optional here, so initialisation also works when the work slots are not there.
  const zone_field_t K = work(w, ABLATION_WORK_PERMEABILITY), phi = work(w, ABLATION_WORK_POROSITY);
  if (K) K[n] = m->perm_virgin;
  if (phi) phi[n] = m->porosity_virgin;
}

// Evaluates each node from its temperature, component densities and stored porosity, and writes to
// work fields alone. The node fields keep their former values until node_pack copies the results,
// so node_pack and cell_pack both depend on this having run.
success_t kinetics(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const ablation_material_t* m = material(w);
  const zone_field_t T = node(w, ABLATION_NODE_T), phi = node(w, ABLATION_NODE_POROSITY);
  zone_field_t rho[kMax], S[kMax], dS[kMax], k[3];
  for (std::uint32_t e = 0; e < kMax; ++e) {
    rho[e] = node(w, ABLATION_NODE_RHO + e);
    S[e] = work(w, ABLATION_WORK_RATE + e);
    dS[e] = work(w, ABLATION_WORK_RATE_DERIV + e);
  }
  for (std::uint32_t a = 0; a < 3; ++a) k[a] = work(w, ABLATION_WORK_KAPPA + a);
  const zone_field_t rcp = work(w, ABLATION_WORK_RHO_CP), K = work(w, ABLATION_WORK_PERMEABILITY),
                     mdot = work(w, ABLATION_WORK_GAS_RATE), phi_new = work(w, ABLATION_WORK_POROSITY);
  if (!m || !T || !phi || !rcp || !K || !mdot || !phi_new) return internal_error(__LINE__);
  // The first neq components are taken as the decomposing ones, an order that
  // ablation_material_sort_components has to establish in setup. Later components still add to the
  // solid density but have no rate.
  const std::uint32_t neq = ablation_material_decomposing(m);
  const std::uint32_t nc = std::min(m->n_components, kMax);
  for (std::uint32_t n = first; n < first + count; ++n) {
    const double Tn = T[n], porosity = phi[n];
    double gas = 0.0, solid = 0.0;
    // Runs to kMax, not neq, so that unused components get a zero rate instead of whatever the
    // work field held.
    for (std::uint32_t e = 0; e < kMax; ++e) {
      const ablation_rate_t r = e < neq ? ablation_decomposition_rate(m->components[e], rho[e][n], Tn) : ablation_rate_t{};
      S[e][n] = r.S;
      dS[e][n] = r.dS;
      if (e < neq) gas += m->components[e].gamma * r.S;
    }
    for (std::uint32_t c = 0; c < nc; ++c) solid += m->components[c].gamma * rho[c][n];
    // The gas rate keeps the sign of S, negative while density is lost. With gamma 0.25 for two
    // components, rates -40 and -8 and porosity 0.25, the sum is -12 and the result -9.
    mdot[n] = gas * (1.0 - porosity);
    // The bulk density uses the porosity of the last pack, while the mixture yields the new one;
    // the two are not iterated here. A component sum of 1500 at porosity 0.2 enters as 1200.
    const ablation_mixture_t x = ablation_decomposition_mixture(m, (1.0 - porosity) * solid, Tn);
    for (std::uint32_t a = 0; a < 3; ++a) k[a][n] = x.k[a];
    rcp[n] = x.rho_cp;
    K[n] = x.permeability;
    phi_new[n] = x.porosity;
  }
  return 1;
}

success_t node_pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const ablation_material_t* m = material(w);
  const zone_field_t rs = node(w, ABLATION_NODE_SOLID_DENSITY), phi = node(w, ABLATION_NODE_POROSITY),
                     phi_new = work(w, ABLATION_WORK_POROSITY);
  if (!m || !rs || !phi || !phi_new) return internal_error(__LINE__);
  const std::uint32_t nc = std::min(m->n_components, kMax);
  for (std::uint32_t e = 0; e < kMax; ++e) {
    const zone_field_t S = work(w, ABLATION_WORK_RATE + e), dS = work(w, ABLATION_WORK_RATE_DERIV + e);
    const zone_field_t Sn = node(w, ABLATION_NODE_RATE + e), dSn = node(w, ABLATION_NODE_RATE_DERIV + e);
    for (std::uint32_t n = first; n < first + count; ++n) {
      // The node copy is what the updates and element sources read, so they see the rates of the
      // last pack and not of a kinetics pass still under way.
      Sn[n] = S[n];
      dSn[n] = dS[n];
    }
  }
  for (std::uint32_t n = first; n < first + count; ++n) {
    double solid = 0.0;
    for (std::uint32_t c = 0; c < nc; ++c) solid += m->components[c].gamma * node(w, ABLATION_NODE_RHO + c)[n];
    // The new porosity is used, so that the stored solid density and the porosity stored next
    // describe the same state. Using phi before it is overwritten would mix two states.
    rs[n] = (1.0 - phi_new[n]) * solid;
    phi[n] = phi_new[n];
  }
  return 1;
}

// A solid that does not decompose keeps its density; it has no pores.
success_t node_pack_inert(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const ablation_material_t* m = material(w);
  const zone_field_t rs = node(w, ABLATION_NODE_SOLID_DENSITY), phi = node(w, ABLATION_NODE_POROSITY);
  if (!m || !rs || !phi) return internal_error(__LINE__);
  // The density depends on the material alone, so one lookup serves every node.
  const double density = bc_ablation_energy_eq_wall_density(m);
  for (std::uint32_t n = first; n < first + count; ++n) {
    rs[n] = density;
    phi[n] = 0.0;
  }
  return 1;
}

// The element values the energy and gas systems read: node means.
success_t cell_pack(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const uns_grid_t& g = zone->grid.uns;
  struct pair_t {
    std::uint32_t from, to;
  };
  // Pairs a work field, as kinetics leaves it, with the cell field that receives its mean. A new
  // element property needs a pair here as well as its claimed slots.
  constexpr pair_t kMeans[] = {{ABLATION_WORK_KAPPA, ABLATION_CELL_KAPPA},
                               {ABLATION_WORK_KAPPA + 1, ABLATION_CELL_KAPPA + 1},
                               {ABLATION_WORK_KAPPA + 2, ABLATION_CELL_KAPPA + 2},
                               {ABLATION_WORK_RHO_CP, ABLATION_CELL_RHO_CP},
                               {ABLATION_WORK_PERMEABILITY, ABLATION_CELL_PERMEABILITY},
                               {ABLATION_WORK_GAS_RATE, ABLATION_CELL_GAS_RATE}};
  for (const pair_t& p : kMeans) {
    const zone_field_t from = zone->stack.work[p.from], to = zone->stack.cell[p.to];
    if (!from || !to) return internal_error(__LINE__);
    for (std::uint32_t c = first; c < first + count; ++c) {
      const uns_cell_t& cell = g.cell.data[c];
      double sum = 0.0;
      for (std::uint32_t j = 0; j < cell.cell_node_count; ++j) sum += from[g.cell_node.data[cell.cell_node_first + j]];
      // An unweighted mean: node values 1, 2, 3 and 6 give 3. A cell without nodes gets 0, which
      // avoids 0 / 0.
      to[c] = cell.cell_node_count ? sum / cell.cell_node_count : 0.0;
    }
  }
  return 1;
}

// ---- the node-local form ------------------------------------------------------------------------

success_t node_update(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const double dt = step();
  const uns_node_t* nodes = w->zone->grid.uns.node.data;
  // The material is not checked for null, because select_node_update offers this kernel only to
  // pyrolysing clusters.
  const std::uint32_t neq = ablation_material_decomposing(material(w));
  for (std::uint32_t e = 0; e < neq; ++e) {
    const zone_field_t rho = node(w, ABLATION_NODE_RHO + e), rho_n = node(w, ABLATION_NODE_RHO_STEP + e),
                       S = node(w, ABLATION_NODE_RATE + e), dS = node(w, ABLATION_NODE_RATE_DERIV + e),
                       residual = zone_node_field(w, ZONE_NODE_SET_RESIDUAL, e), dq = zone_node_field(w, ZONE_NODE_SET_DQ, e);
    if (!residual || !dq) return internal_error(__LINE__);
    for (std::uint32_t n = first; n < first + count; ++n) {
      // Nodes that this rank does not own get a zero residual and a zero increment.
      const double own = (nodes[n].flags & UNS_NODE_OWNED) ? 1.0 : 0.0;
      // Residual of the backward Euler step for d(rho)/dt = S, with rho_n the density at the start
      // of the step.
      const double r = (rho_n[n] - rho[n]) / dt + S[n];
      residual[n] = own * r;
      // One Newton step: the residual over the derivative 1/dt - dS. With dt 0.1, rho equal to
      // rho_n, S -50 and dS -2, r is -50, the divisor 12 and the increment about -4.17. A dS of
      // zero or below keeps the divisor positive.
      dq[n] = own * r / (1.0 / dt - dS[n]);
    }
  }
  return 1;
}

success_t node_source(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t neq = ablation_material_decomposing(material(w));
  for (std::uint32_t e = 0; e < neq; ++e) {
    const zone_field_t S = node(w, ABLATION_NODE_RATE + e), rhs = zone_node_field(w, ZONE_NODE_SET_RHS, e);
    if (!rhs) return internal_error(__LINE__);
    // Adds to what is there, so the right-hand side must have been zeroed first; install_march
    // sets system_node_zero_rhs for this form.
    for (std::uint32_t n = first; n < first + count; ++n) rhs[n] += S[n];
  }
  return 1;
}

// ---- element kernels of the finite-element form -------------------------------------------------

template <bool Tetra, bool Lumped>
success_t mass(zone_worker_t* w, std::uint32_t, std::uint32_t)
{
  (Tetra ? ablation_capacity_tetra : ablation_capacity_gauss)(w->fe, 1.0 / step(), Lumped);
  return 1;
}

// The grid velocity of the element's nodes; false without a grid movement.
bool element_velocities(const zone_worker_t* w, double v[8][3])
{
  // Points at the first of three consecutive slots, the x, y and z components. The caller's array
  // has room for elements of up to eight nodes.
  const zone_field_t* g = &w->zone->stack.node[ABLATION_NODE_GRID_VELOCITY];
  if (!g[0] || !g[1] || !g[2]) return false;
  for (std::uint32_t j = 0; j < w->fe->nnodes; ++j)
    for (int c = 0; c < 3; ++c) v[j][c] = g[c][w->fe->nodes[j]];
  return true;
}

// K_ij -= sum_k m_ik (v_k . grad N_j), m = dt M the element's mass integrals
// (consistent or lumped, as the mass kernel left them).
success_t advection_tetra(zone_worker_t* w, std::uint32_t, std::uint32_t)
{
  double v[8][3];
  // Without a grid velocity there is nothing to subtract; the kernel succeeds and leaves K as it
  // is.
  if (!element_velocities(w, v)) return 1;
  fe_element_work_t* e = w->fe;
  const double dt = step();
  // The gradients of a linear tetrahedron are constant over the element, so the first set serves
  // for all of it.
  const auto& G = e->values.dshape[0];
  for (std::uint32_t i = 0; i < 4; ++i)
    for (std::uint32_t j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (std::uint32_t k = 0; k < 4; ++k)
        sum += dt * fe_entry(e->M, i, k) * (v[k][0] * G[j][0] + v[k][1] * G[j][1] + v[k][2] * G[j][2]);
      // Subtracted because the grid moves, not the solid. With a single mass integral of 2, v =
      // (3, 0, 0) and a gradient of (0.5, 0, 0), the entry drops by 3.
      fe_entry(e->K, i, j) -= sum;
    }
  return 1;
}

success_t advection_gauss(zone_worker_t* w, std::uint32_t, std::uint32_t)
{
  double v[8][3];
  if (element_velocities(w, v)) ablation_advection_gauss(w->fe, 1.0, v);
  return 1;
}

// The load sum_k m_ik S_e(k) and its Jacobian -delta_ij sum_k m_ik dS_e(k).
template <bool Jacobian>
success_t source(zone_worker_t* w, std::uint32_t, std::uint32_t)
{
  fe_element_work_t* e = w->fe;
  // The equation number picks the component, so one kernel serves all density equations.
  const zone_field_t f = node(w, (Jacobian ? ABLATION_NODE_RATE_DERIV : ABLATION_NODE_RATE) + e->equation);
  if (!f) return internal_error(__LINE__);
  // M was built with the factor 1 / dt, and multiplying by dt recovers the plain mass integrals.
  // The mass kernel must therefore have filled M for this element with the same step.
  const double dt = step();
  for (std::uint32_t i = 0; i < e->nnodes; ++i) {
    // The row sum weights the nodal values. For the Jacobian it goes wholly to the diagonal: a row
    // of 2, 1, 1, 1 with dS -0.1 at each node sums to -0.5 and gives J_ii = 0.5.
    double sum = 0.0;
    for (std::uint32_t k = 0; k < e->nnodes; ++k) sum += dt * fe_entry(e->M, i, k) * f[e->nodes[k]];
    if (Jacobian)
      fe_entry(e->J, i, i) = -sum;
    else
      e->f[i] = sum;
  }
  return 1;
}

// ---- selectors ----------------------------------------------------------------------------------

zone_kernel_f select_kinetics(zone_worker_t* w, std::uint32_t) { return pyrolysing(w) ? kinetics : ZONE_KERNEL_NONE; }
zone_kernel_f select_node_pack(zone_worker_t* w, std::uint32_t)
{
  // A cluster without a material keeps its node fields untouched, while one that has a material
  // but does not pyrolyse still gets its constant density.
  if (!material(w)) return ZONE_KERNEL_NONE;
  return pyrolysing(w) ? node_pack : node_pack_inert;
}
zone_kernel_f select_node_update(zone_worker_t* w, std::uint32_t)
{
  // The complement of the element kernels below: the recession test makes sure a density is
  // advanced by one of the two forms, not both.
  return !recession() && pyrolysing(w) ? node_update : ZONE_KERNEL_NONE;
}
zone_kernel_f select_node_source(zone_worker_t* w, std::uint32_t)
{
  return !recession() && pyrolysing(w) ? node_source : ZONE_KERNEL_NONE;
}
zone_kernel_f select_cell_pack(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  // Ghost element types are left out, as they are for the other cell selectors.
  return pyrolysing(w) && element(type) ? cell_pack : ZONE_KERNEL_NONE;
}
zone_kernel_f select_mass(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  // Pyrolysis is not required here or for the grid advection, whereas the two source selectors do
  // require it because they read the reaction rates.
  if (!recession() || !material(w) || !element(type)) return ZONE_KERNEL_NONE;
  // The lumping flag comes from the energy system's settings, not from this system's line. It also
  // shapes the advection and source terms, which reuse the same mass integrals.
  if (ablation_energy_settings().lumped_mass == 1) return tetra(type) ? mass<true, true> : mass<false, true>;
  return tetra(type) ? mass<true, false> : mass<false, false>;
}
zone_kernel_f select_grid_advection(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (!recession() || !material(w) || !element(type)) return ZONE_KERNEL_NONE;
  return tetra(type) ? advection_tetra : advection_gauss;
}
zone_kernel_f select_source(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  return recession() && pyrolysing(w) && element(type) ? source<false> : ZONE_KERNEL_NONE;
}
zone_kernel_f select_source_jacobian(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  return recession() && pyrolysing(w) && element(type) ? source<true> : ZONE_KERNEL_NONE;
}

// ---- hooks --------------------------------------------------------------------------------------

int summary(const system_t*, void* stream)
{
  if (log_rank_match(LOG_RANK_MSTR) && zone_count() > 0)
    log_fprintf_local(static_cast<std::FILE*>(stream), LOG_LEVEL_INF, 168);
  return 1;
}

// What the cluster's material lacks comes from the system's line; a
// material that pyrolyses must then have everything its kinetics reads.
success_t setup(zone_worker_t* w)
{
  ablation_material_t* m = ablation_material_of(w->cluster);
  if (!m) return 1;
  // A value given by the material itself wins; the line fills gaps. Setting the given flag lets
  // the checks further down accept either origin.
  if (!m->perm_char_given && g_options.perm_char.given) m->perm_char = g_options.perm_char.value, m->perm_char_given = 1;
  if (!m->perm_virgin_given && g_options.perm_virgin.given)
    m->perm_virgin = g_options.perm_virgin.value, m->perm_virgin_given = 1;
  // The line has one porosity, which may stand in for the char value, the virgin value or both.
  if (g_options.porosity.given) {
    if (!m->porosity_char_given) m->porosity_char = g_options.porosity.value, m->porosity_char_given = 1;
    if (!m->porosity_virgin_given) m->porosity_virgin = g_options.porosity.value, m->porosity_virgin_given = 1;
  }
  // Merged by position: if the material defines entry 0 and the line gives two components, entry 0
  // stays the material's, entry 1 comes from the line and n_components becomes at least 2.
  for (std::uint32_t k = 0; k < kMax; ++k) {
    if (m->components[k].defined || !g_options.components[k].defined) continue;
    m->components[k] = g_options.components[k];
    m->n_components = std::max(m->n_components, k + 1);
  }
  // Must follow the merge, or components from the line would stay unsorted and the kernels would
  // take the wrong ones as decomposing.
  const std::uint32_t decomposing = ablation_material_sort_components(m);
  if (!m->tables.char_table.loaded() && eos_ablation_default_char.loaded()) m->tables.char_table = eos_ablation_default_char;
  if (!m->tables.virgin_table.loaded() && eos_ablation_default_virgin.loaded())
    m->tables.virgin_table = eos_ablation_default_virgin;
  // What follows is needed by the kinetics and the mixture alone, so a material that does not
  // pyrolyse passes without tables, permeabilities or porosities.
  if (m->pyrolysis != 1) return 1;
  if (!m->tables.virgin_table.loaded()) return refuse("missing virgin properties table for ablation simulation");
  if (!m->tables.char_table.loaded()) return refuse("missing char properties table for ablation simulation");
  // Without a decomposing component virgin and char are one solid: the
  // virgin fraction would be 0 / 0 at every node.
  if (decomposing == 0) return refuse("missing solid material decompostion kinetics data");
  if (!m->perm_char_given || !m->perm_virgin_given) return refuse("missing char and/or virgin permeability");
  if (!m->porosity_char_given || !m->porosity_virgin_given) return refuse("missing char and/or virgin porosity");
  return 1;
}

// The densities of the virgin and the charred solid, and the number of
// equations: the most decomposing components of any cluster's material.
success_t init_densities(zone_worker_t* w, bc_param_t*, double*, double*, int own)
{
  ablation_material_t* m = ablation_material_of(w->cluster);
  // Just the call with own equal to 1 does the work; any other returns with success and changes
  // nothing.
  if (own != 1 || !m) return 1;
  m->rho_virgin = ablation_material_virgin_density(m);
  m->rho_char = ablation_material_char_density(m);
  // Taken over all clusters of the solver, so each one arrives at the same number: materials with
  // 2 and 3 decomposing components both give 3. This needs setup to have run for every cluster,
  // not just this one.
  std::uint32_t neq = 0;
  for (std::uint32_t c = 0; c < cluster_count_of(PARALLEL_SOLVER_FE); ++c)
    if (const ablation_material_t* other = ablation_material_of(cluster_of(PARALLEL_SOLVER_FE, c)))
      if (other->pyrolysis == 1) neq = std::max(neq, ablation_material_decomposing(other));
  w->system->neq = neq;
  // The mixture divides by this difference. Written as a negated comparison, the test also refuses
  // a difference that is not a number.
  if (m->pyrolysis == 1 && !(std::fabs(m->rho_virgin - m->rho_char) > 0.0))
    return refuse("missing solid material decompostion kinetics data");
  return 1;
}

success_t node_init(zone_worker_t* w, zone_range_t range)
{
  const ablation_material_t* m = material(w);
  if (!m) return 1;
  const std::uint32_t nc = std::min(m->n_components, kMax);
  const zone_field_t rs = node(w, ABLATION_NODE_SOLID_DENSITY), phi = node(w, ABLATION_NODE_POROSITY),
                     fixed = node(w, ABLATION_NODE_FIXED_RHO);
  // The current and step-start densities begin equal, at the virgin value, so the time term of the
  // first residual is zero and the reaction alone drives it.
  each(range, [&](std::uint32_t n) {
    for (std::uint32_t c = 0; c < nc; ++c) {
      node(w, ABLATION_NODE_RHO + c)[n] = m->components[c].rv;
      node(w, ABLATION_NODE_RHO_STEP + c)[n] = m->components[c].rv;
    }
    // Relies on init_densities having stored rho_virgin in the material beforehand.
    if (rs) rs[n] = m->rho_virgin;
    if (phi) phi[n] = m->porosity_virgin;
    if (fixed) fixed[n] = 0.0;
    virgin_mixture(w, m, n);
  });
  return 1;
}

void fill_operations(system_t* s)
{
  // Comes first, so that the operations and selectors assigned below replace any it has put in the
  // same slots.
  sys_uns_install_selection(s);
  s->ops[FPTR_SYSTEM_NODE_INIT] = node_init;
  s->ops[FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN] = system_node_copy_Q_to_RKn;
  s->cluster_setup = setup;
  s->init_state = init_densities;
  s->print_summary = summary;
  for (std::int32_t& k : s->model.fe.solve_subsystem) k = 1;
  s->model.fe.decomposing_only = 1;
  system_selectors_t& sel = s->select;
  // Kinetics and the two packs serve both forms. The node update and node source act without
  // recession and the remaining cell selectors with it; each selector tests this when called, so
  // all of them can be installed together.
  sel.node[FPTR_NODE_XPND] = select_kinetics;
  sel.node[FPTR_NODE_PACK] = select_node_pack;
  sel.node[FPTR_NODE_LHS_EXPLICIT] = select_node_update;
  sel.node[FPTR_NODE_RHS_SORC] = select_node_source;
  sel.cell[FPTR_CELL_PACK] = select_cell_pack;
  sel.cell[FPTR_CELL_MASS_MATRIX_AB] = select_mass;
  sel.cell[FPTR_CELL_STIFFNESS_MOVEMENT_MATRIX_AB] = select_grid_advection;
  sel.cell[FPTR_CELL_EXTERNAL_FORCE_A] = select_source;
  sel.cell[FPTR_CELL_EXTERNAL_FORCE_JAC_AB] = select_source_jacobian;
}

}  // namespace

// ---- public -------------------------------------------------------------------------------------

void ablation_decomposition_reset() { g_options = options_t{}; }

int sys_uns_ablation_decomposition_help(std::FILE* stream)
{
  ablation_help_head(stream, "ablation.decomposition");
  std::fputs("rs\n\tAdds the solid component densities [K] to the fvuns plot file\n", stream);
  std::fputs("mc\n\tAdds the normal char flow rate [kg / m^2 / s] to the fvuns plot file\n", stream);
  return 1;
}

int sys_uns_ablation_decomposition_help_plot(std::FILE* stream)
{
  log_help_item(stream, "density [kg/m^3]", "rs");
  return 1;
}
int ablation_decomposition_declared() { return g_options.declared; }

// Arrhenius rate of one component and its derivative by density, both zero until T exceeds
// T_react. With positive A and rv, S is negative.
ablation_rate_t ablation_decomposition_rate(const ablation_component_t& c, double rho, double T)
{
  // A temperature that is not a number decomposes: it reaches the residual.
  if (!(T > c.T_react) && !std::isnan(T)) return {0.0, 0.0};
  const double excess = rho - c.rc;
  // At or below the char density nothing is left to decompose (a negative
  // base under a non-integer exponent has no value).
  if (!(excess > 0.0)) return {0.0, 0.0};
  // With rv 1000, rc 500, rho 750 and psi 2 the base is 0.25 and its power 0.0625, so S is -62.5 A
  // exp(-c.T / T).
  const double S = -c.A * c.rv * std::pow(excess / c.rv, c.psi) * std::exp(-c.T / T);
  // The derivative of a power law is the exponent times the value over the base variable; in the
  // example above it is S / 125. The division relies on the early return for an excess of zero.
  return {S, c.psi * S / excess};
}

// Blends char and virgin properties at temperature T by the virgin fraction of the solid density.
// init_densities must have stored two different densities first, since their difference is the
// divisor.
ablation_mixture_t ablation_decomposition_mixture(const ablation_material_t* m, double rho_s, double T)
{
  // With a virgin density of 1200 and a char density of 900, 1125 gives 0.75. The fraction is not
  // clamped, so a density outside that span extrapolates: 1230 gives 1.1.
  const double beta = (rho_s - m->rho_char) / (m->rho_virgin - m->rho_char);
  double kc[3], kv[3], cpc = 0.0, cpv = 0.0;
  eos_ablation_char_cols(&m->tables, T, &kc[0], &kc[1], &kc[2], &cpc);
  eos_ablation_virgin_cols(&m->tables, T, &kv[0], &kv[1], &kv[2], &cpv);
  ablation_mixture_t x;
  for (int a = 0; a < 3; ++a) x.k[a] = beta * kv[a] + (1.0 - beta) * kc[a];
  // Each heat capacity is weighted by its own density before blending. With the densities above,
  // beta 0.5 and capacities 1000 and 1500 this is 600000 + 675000 = 1275000.
  x.rho_cp = beta * m->rho_virgin * cpv + (1.0 - beta) * m->rho_char * cpc;
  x.permeability = beta * m->perm_virgin + (1.0 - beta) * m->perm_char;
  x.porosity = beta * m->porosity_virgin + (1.0 - beta) * m->porosity_char;
  return x;
}

double ablation_decomposition_enthalpy(const ablation_material_t* m, double T)
{
  // Missing tables, or equal densities further down, give 0 instead of a failure, so callers need
  // no check of their own for a material that does not decompose.
  if (!m || !m->tables.virgin_table.loaded() || !m->tables.char_table.loaded()) return 0.0;
  const double jump = m->rho_virgin - m->rho_char;
  if (jump == 0.0) return 0.0;
  // The looked-up values are weighted by density and divided by the density lost: 3 at 1200 for
  // virgin and 2 at 900 for char give (3600 - 1800) / 300 = 6.
  return (m->rho_virgin * eos_ablation_virgin_lookup(&m->tables, T) - m->rho_char * eos_ablation_char_lookup(&m->tables, T)) /
         jump;
}

int sys_uns_ablation_decomposition_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  // One system at a time, because g_options and the slot numbers are shared and a second line
  // would overwrite the first.
  if (g_options.declared) return refuse("there must be a single ablation.decomposition system");
  g_solver.solver[PARALLEL_SOLVER_FE].in_use = 1;
  system->frozen = system->implicit_jacobi = system->test_linear_solver = 0;
  system->viscous_model = -1;
  for (std::uint32_t k = 0; k < kMax; ++k) system->petsc_system[k].prefix = "sys_ablation_decomposition_";
  system->neq = 0;
  // The mass term divides by the step of "-unsteady".
  if (!(g_fe_steps > 0 && g_fe_dt > 0.0))
    return option_error_reason(line, "decomposition model can only be used with unsteady simulation");
  // The element form is assembled into PETSc systems, so another time march would have nothing to
  // solve it with.
  if (recession() && !system_time_march_is_petsc(g_time_march))
    return refuse("ablation.decomposition with surface recession: no solver for the coupled equations without a PETSc time march");
  // Kept so that a line that fails while being read puts g_options back as it was.
  const options_t saved = g_options;
  g_options.perm_virgin.given = g_options.perm_char.given = 0;
  for (ablation_component_t& c : g_options.components) c.defined = 0;
  ablation_words_t words(line, args);
  std::uint32_t components = 0;
  while (const char* w = words.next()) {
    // Common options are tried first. A negative result means the word is unknown there and goes
    // to read_own, which reports it if it is unknown there too.
    int read = ablation_read_common(words, w, system, kItems, true, kPlotItems);
    if (read < 0) read = read_own(words, w, &components);
    if (!read) {
      g_options = saved;
      return 0;
    }
  }
  // Must wait for the whole line and precede install_march, which works on the set numbers
  // assigned in it.
  if (!request_storage(system)) return 0;
  fill_operations(system);
  sys_uns_ablation_decomposition_install_march(system);
  // Set last, so none of the earlier returns marks the system as declared.
  g_options.declared = 1;
  return 1;
}

void sys_uns_ablation_decomposition_install_boundary(system_t* s)
{
  // The densities get no boundary kernels: both the selector and the face initialisation are
  // cleared.
  s->select.boundary = nullptr;
  s->ops[FPTR_SYSTEM_FACEF_INIT_BC] = SYSTEM_OP_NONE;
}

void sys_uns_ablation_decomposition_install_march(system_t* s)
{
  // With recession the densities are coupled finite-element equations, each
  // a PETSc system; without it every node updates itself.
  const bool petsc = recession();
  system_op_f* ops = s->ops;
  // The zeroing operations belong to the node-local form, where node_source adds to the right-hand
  // side. The PETSc form does without them.
  ops[FPTR_SYSTEM_NODE_INIT_RHS] = petsc ? SYSTEM_OP_NONE : system_node_zero_rhs;
  ops[FPTR_SYSTEM_NODE_INIT_DQ] = petsc ? SYSTEM_OP_NONE : system_node_zero_dq;
  ops[FPTR_SYSTEM_NODE_INIT_RESIDUAL] = petsc ? SYSTEM_OP_NONE : system_node_zero_residual;
  ablation_install_fe_solve(s, petsc);
  // Runs after the node sets are numbered, since it may point the Jacobi set at the DQ set.
  ablation_common_finish(s);
}
