// The flow quantities of the mean-flow system at the grid nodes: where its
// state items live (the binder) and the derived ones (pressure coefficient,
// wall shear stress, wall heat flux, Mach number).
//
// Wall quantities average over the node's wall pairs (c, f): c an own or
// halo cell around the node and f one of its faces with the wanted wall
// mark (a node of an own cell has all its cells and their wall faces in the
// zone, so its average is the whole grid's whatever the partition); "in" is
// c, "gh" the other cell of f, d = x_in - x_gh, L = |d| + 1e-20, e = d / L,
// u = (ru, rv, rw) / r of the conserved state, du = u_in - u_gh and its part
// along the wall du_t = du - (du . e) e. Then
//   tau   = mu_in |du_t| / L             (wall-function faces: the stored wall stress)
//   tau_k = mu_in du_t,k / L             (wall-function faces: tau du_t,k / |du_t|)
//   q     = ka(r_f, p_f, T_f, mu_f) (T_in - T_gh) / L   on no-slip faces,
// with the face means (in + gh) / 2 and mu_f the viscosity of the face's
// mean state, as the diffusive fluxes take it (the ghost cells carry no
// viscosity of their own); with a mixture the heat flux carries the
// enthalpy of the species' diffusion too (codes 25 and 26); on no-slip faces
//   y+    = sqrt(r_in y |u_t| / mu_in),  y = L / 2, u_t = u_in - (u_in . e) e.
// A system without a viscosity field is inviscid: it carries no shear
// stress and no heat flux, so both are 0 (and y+ too).
#include <cmath>

#include "chemistry/mcg.h"
#include "core/bc_param.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_model.h"
#include "gas/hype_table_create.h"
#include "gas/hype_table_lookup.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "models/sys_mf.h"
#include "output/pcd_output.h"
#include "output/plot_value.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {


// The state slots of the expanded mean-flow values.
constexpr std::int32_t expanded(mf_expanded_e k) { return static_cast<std::int32_t>(ZONE_SLOT_EXPANDED) + static_cast<std::int32_t>(k); }

// The items of the mean-flow system and where they live.
struct flow_binding_t {
  std::int32_t code;
  std::int32_t location;  // PLOT_LOCATION_VELOCITY marks the velocity components
  std::int32_t state_slot;
};
const flow_binding_t kFlowBindings[] = {
    {0, PLOT_LOCATION_STATE, ZONE_SLOT_R},
    {1, PLOT_LOCATION_STATE, expanded(MF_X_P)},
    {2, PLOT_LOCATION_STATE, expanded(MF_X_T)},
    {3, PLOT_LOCATION_VELOCITY, expanded(MF_X_U)},
    {4, PLOT_LOCATION_VELOCITY, expanded(MF_X_V)},
    {5, PLOT_LOCATION_VELOCITY, expanded(MF_X_W)},
    {16, PLOT_LOCATION_DERIVED, expanded(MF_X_P)},
    {17, PLOT_LOCATION_DERIVED, -1},
    {18, PLOT_LOCATION_DERIVED, -1},
    {19, PLOT_LOCATION_DERIVED, -1},
    {20, PLOT_LOCATION_DERIVED, -1},
    {21, PLOT_LOCATION_DERIVED, -1},
    {22, PLOT_LOCATION_DERIVED, -1},
    {23, PLOT_LOCATION_DERIVED, -1},
};

std::uint64_t cell_bits(const zone_t* zone, std::uint32_t c)
{
  const auto* words = static_cast<const flag_word_t*>(zone->cell_flags.data);
  return words && c < zone->cell_flags.count ? words[c].flags : 0;
}

std::uint64_t face_bits(const zone_t* zone, std::uint32_t f)
{
  const auto* words = static_cast<const std::uint64_t*>(zone->face_flags.data);
  return words && f < zone->face_flags.count ? words[f] : 0;
}

bool is_ghost(const zone_t* zone, std::uint32_t c) { return c >= zone->grid.uns.build.idx_last_neig; }

template <typename F>
void for_node_cells(const zone_t* zone, std::uint32_t node, F&& f)
{
  const uns_node_t& n = zone->grid.uns.node.data[node];
  for (std::uint32_t k = 0; k < n.node_cell_count; ++k) f(zone->grid.uns.node_cell.data[n.node_cell_first + k]);
}

// Mean of a state field over the node's cells that pass `take`.
template <typename Take>
double mean_over_cells(const zone_t* zone, std::uint32_t node, const zone_field_t& field, Take&& take)
{
  if (!field) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    if (take(c)) sum += field[c], ++count;
  });
  return count ? sum / count : 0.0;
}

bool no_slip_node(const zone_t* zone, std::uint32_t node)
{
  bool wall = false;
  for_node_cells(zone, node, [&](std::uint32_t c) { wall = wall || (is_ghost(zone, c) && (cell_bits(zone, c) & BCF_NOSLIP)); });
  return wall;
}

// Component k of the velocity of the zone's cluster's rigid-body motion at
// a node: omega x (x - x_cg) + V of the current state.
double rigid_body_velocity(const zone_t* zone, std::uint32_t node, int k)
{
  const movement_state_t& s = cluster_cluster(zone->cluster)->movement.states[0];
  const double* x = zone_node_xyz(zone, node);
  const double r[3] = {x[0] - s.cg[0], x[1] - s.cg[1], x[2] - s.cg[2]};
  const double turn[3] = {s.omega[1] * r[2] - s.omega[2] * r[1], s.omega[2] * r[0] - s.omega[0] * r[2],
                          s.omega[0] * r[1] - s.omega[1] * r[0]};
  return turn[k] + s.velocity[k];
}

// One wall pair's geometry and velocity jump.
struct wall_pair_t {
  std::uint32_t in, gh, face;
  double L;
  double du_t[3];
  double du_t_norm;
};

wall_pair_t make_pair(const zone_t* zone, std::uint32_t in, std::uint32_t f)
{
  const zone_pack_record_t& s = zone->stack;
  wall_pair_t p{};
  p.in = in;
  p.face = f;
  p.gh = s.face_cell_0[f] == in ? s.face_cell_1[f] : s.face_cell_0[f];
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  double d[3], u_in[3], u_gh[3];
  for (int a = 0; a < 3; ++a) d[a] = g.of(in)[ZONE_CELL_X + a] - g.of(p.gh)[ZONE_CELL_X + a];
  p.L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-20;
  const zone_field_t* q = &s.cell[ZONE_SLOT_Q];
  for (int a = 0; a < 3; ++a) {
    u_in[a] = q[1 + a] && q[0] ? q[1 + a][in] / q[0][in] : 0.0;
    u_gh[a] = q[1 + a] && q[0] ? q[1 + a][p.gh] / q[0][p.gh] : 0.0;
  }
  double du[3], along = 0.0;
  for (int a = 0; a < 3; ++a) du[a] = u_in[a] - u_gh[a], along += du[a] * d[a] / p.L;
  double norm2 = 0.0;
  for (int a = 0; a < 3; ++a) p.du_t[a] = du[a] - along * d[a] / p.L, norm2 += p.du_t[a] * p.du_t[a];
  p.du_t_norm = std::sqrt(norm2);
  return p;
}

// Calls f for every wall pair of the node whose face carries one of `marks`.
template <typename F>
void for_wall_pairs(const zone_t* zone, std::uint32_t node, std::uint64_t marks, F&& f)
{
  const uns_grid_t& grid = zone->grid.uns;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    if (c >= grid.build.idx_last_neig) return;
    const uns_cell_t& cell = grid.cell.data[c];
    for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
      const std::uint32_t face = grid.cell_face.data[cell.cell_face_first + k];
      if (face_bits(zone, face) & marks) f(make_pair(zone, c, face));
    }
  });
}

double viscosity(const zone_t* zone, std::uint32_t c)
{
  const zone_field_t& mu = zone->stack.cell[ZONE_SLOT_MU];
  return mu ? mu[c] : 0.0;
}

constexpr std::uint64_t kWallMarks = BCF_IMPERMEABLE | BCF_NOSLIP;
constexpr std::uint64_t kWallFunctionMarks = BCF_AUTOMATIC_WF | BCF_NICHOLS_WF;

// Mean wall shear stress: component -1 the magnitude, else x, y or z.
double wall_stress(const zone_t* zone, std::uint32_t node, int component)
{
  const zone_field_t& stored = zone->stack.cell[ZONE_SLOT_WALL_SHEAR];
  double sum = 0.0;
  std::uint32_t count = 0;
  for_wall_pairs(zone, node, kWallMarks, [&](const wall_pair_t& p) {
    const bool wall_function = (face_bits(zone, p.face) & kWallFunctionMarks) && stored;
    const double mu = viscosity(zone, p.in);
    double tau = 0.0;
    if (component < 0) {
      tau = wall_function ? stored[p.in] : mu * p.du_t_norm / p.L;
    } else if (wall_function) {
      tau = p.du_t_norm > 0.0 ? stored[p.in] * p.du_t[component] / p.du_t_norm : 0.0;
    } else {
      tau = mu * p.du_t[component] / p.L;
    }
    sum += tau, ++count;
  });
  return count ? sum / count : 0.0;
}

double wall_heat_flux(const zone_worker_t* worker, std::uint32_t node)
{
  const zone_t* zone = worker->zone;
  const zone_pack_record_t& s = zone->stack;
  const zone_field_t &r = s.cell[ZONE_SLOT_R], &p = s.cell[expanded(MF_X_P)], &T = s.cell[expanded(MF_X_T)];
  if (!worker->molecular || !worker->eos || !s.cell[ZONE_SLOT_MU] || !r || !p || !T) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  const eos_t* eos = worker->eos;
  const molecular_t* m = worker->molecular;
  for_wall_pairs(zone, node, BCF_NOSLIP, [&](const wall_pair_t& w) {
    const auto mean = [&w](const zone_field_t& f) { return 0.5 * (f[w.in] + f[w.gh]); };
    const double r_f = mean(r), p_f = mean(p), T_f = mean(T);
    const double ka = m->ka(eos, m, r_f, p_f, T_f, m->mu(eos, m, r_f, p_f, T_f));
    sum += ka * (T[w.in] - T[w.gh]) / w.L, ++count;
  });
  return count ? sum / count : 0.0;
}

// Mean y+ of the first cells over the node's no-slip pairs.
double wall_yplus(const zone_t* zone, std::uint32_t node)
{
  const zone_field_t& r = zone->stack.cell[ZONE_SLOT_R];
  if (!r || !zone->stack.cell[ZONE_SLOT_MU]) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_wall_pairs(zone, node, BCF_NOSLIP, [&](const wall_pair_t& w) {
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    const zone_field_t* q = &zone->stack.cell[ZONE_SLOT_Q];
    double e[3], u[3], along = 0.0;
    for (int a = 0; a < 3; ++a) {
      e[a] = (g.of(w.in)[ZONE_CELL_X + a] - g.of(w.gh)[ZONE_CELL_X + a]) / w.L;
      u[a] = q[0] && q[1 + a] ? q[1 + a][w.in] / q[0][w.in] : 0.0;
      along += u[a] * e[a];
    }
    double ut2 = 0.0;
    for (int a = 0; a < 3; ++a) ut2 += (u[a] - along * e[a]) * (u[a] - along * e[a]);
    const double mu = viscosity(zone, w.in);
    sum += mu > 0.0 ? std::sqrt(r[w.in] * 0.5 * w.L * std::sqrt(ut2) / mu) : 0.0;
    ++count;
  });
  return count ? sum / count : 0.0;
}

// The wall heat flux of a mixture at the node: over its no-slip wall pairs,
// with the face means Y_f, T_f, p_f, r_f, the mixture's viscosity mu_f
// there (as the diffusive fluxes take it), its conductivity
// ka, diffusivities D_s and species enthalpies h_s there,
//   q = (ka (T_in - T_gh) + r_f sum_s D_s h_s (Y_in,s - Y_gh,s)) / L,
// the conduction left out for the species-diffusion part alone.
double mixture_heat_flux(const zone_t* zone, std::uint32_t node, bool conduction)
{
  const mcg_t* gas = mcg_get(0);
  const zone_pack_record_t& s = zone->stack;
  const zone_field_t &r = s.cell[ZONE_SLOT_R], &p = s.cell[ZONE_SLOT_P], &T = s.cell[ZONE_SLOT_T];
  if (!gas || !gas->D || !gas->ka || !gas->mu || !r || !p || !T) return 0.0;
  const std::uint32_t ns = gas->ns;
  for (std::uint32_t k = 0; k < ns; ++k)
    if (!s.cell[ZONE_SLOT_Y + k]) return 0.0;
  mcg_scratch_t Y(ns), D(ns), h(ns);
  double sum = 0.0;
  std::uint32_t count = 0;
  for_wall_pairs(zone, node, BCF_NOSLIP, [&](const wall_pair_t& w) {
    const auto mean = [&w](const zone_field_t& f) { return 0.5 * (f[w.in] + f[w.gh]); };
    for (std::uint32_t k = 0; k < ns; ++k) Y[k] = mean(s.cell[ZONE_SLOT_Y + k]);
    const double T_f = mean(T), p_f = mean(p), r_f = mean(r);
    gas->D(gas, Y.data(), T_f, p_f, r_f, gas->mu(gas, Y.data(), T_f, p_f), D.data());
    gas->h(gas, T_f, h.data());
    double S = 0.0;
    for (std::uint32_t k = 0; k < ns; ++k) S += D[k] * h[k] * (s.cell[ZONE_SLOT_Y + k][w.in] - s.cell[ZONE_SLOT_Y + k][w.gh]);
    const double ka = conduction ? gas->ka(gas, Y.data(), T_f, p_f) : 0.0;
    sum += (ka * (T[w.in] - T[w.gh]) + r_f * S) / w.L, ++count;
  });
  return count ? sum / count : 0.0;
}

// Over the node's own and halo cells: at a node of an own cell, every cell
// of the grid around it.
double pressure_coefficient(const zone_t* zone, std::uint32_t node, const plot_variable_t& item)
{
  if (item.state_slot < 0 || !(g_freestream.q > 0.0)) return 0.0;
  const zone_field_t& p = zone->stack.cell[item.state_slot];
  const std::uint32_t solved = zone->grid.uns.build.idx_last_neig;
  bool any = false;
  for_node_cells(zone, node, [&](std::uint32_t c) { any = any || c < solved; });
  if (!any) return 0.0;
  const double mean = mean_over_cells(zone, node, p, [solved](std::uint32_t c) { return c < solved; });
  return (mean - g_freestream.p.value) / g_freestream.q;
}

double mach_number(const zone_t* zone, std::uint32_t node)
{
  const zone_pack_record_t& s = zone->stack;
  const zone_field_t* x = &s.cell[ZONE_SLOT_EXPANDED];
  if (!x[MF_X_U] || !x[MF_X_V] || !x[MF_X_W] || !x[MF_X_C]) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    if (is_ghost(zone, c) && (cell_bits(zone, c) & BCF_2D_AXIS)) return;
    const double u = x[MF_X_U][c], v = x[MF_X_V][c], w = x[MF_X_W][c], a = x[MF_X_C][c];
    sum += a > 0.0 ? std::sqrt(u * u + v * v + w * w) / a : 0.0;
    ++count;
  });
  return count ? sum / count : 0.0;
}

}  // namespace

double plot_species_mass_fraction(const zone_t* zone, std::uint32_t node, const plot_variable_t& item)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t s = gas ? mcg_find_specie(gas, item.variable) : MCG_NONE;
  const hype_table_t* table = s != MCG_NONE ? hype_table_cy_find(s) : nullptr;
  if (!table) return 0.0;
  const auto not_2d_ghost = [zone](std::uint32_t c) { return !(is_ghost(zone, c) && (cell_bits(zone, c) & BCF_2D_AXIS)); };
  const double p = mean_over_cells(zone, node, zone->stack.cell[ZONE_SLOT_P], not_2d_ghost);
  const double T = mean_over_cells(zone, node, zone->stack.cell[ZONE_SLOT_T], not_2d_ghost);
  return hype_table_interpolate_2d(table, p, T);
}

int plot_equilibrium_species_bind(plot_variable_t* item)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t s = gas ? mcg_find_specie(gas, item->variable) : MCG_NONE;
  if (s == MCG_NONE || hype_table_cy_find(s)) return 1;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 66, hype_table_cy_name(s).c_str());
  return 0;
}

int plot_mean_flow_bind(plot_variable_t* item, int moving_grid)
{
  for (const flow_binding_t& b : kFlowBindings) {
    if (b.code != item->code) continue;
    item->state_slot = b.state_slot;
    item->location = b.location;
    if (b.location == PLOT_LOCATION_VELOCITY && moving_grid) item->location = PLOT_LOCATION_GRID_VELOCITY;
    return 1;
  }
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item->text, ("plot code " + std::to_string(item->code)).c_str(),
             "not a quantity of the mean-flow system");
  return 0;
}

double plot_state_value(const zone_t* zone, std::uint32_t node, const plot_variable_t& item)
{
  const zone_field_t& field = zone->stack.cell[item.state_slot];
  const auto not_2d_ghost = [zone](std::uint32_t c) { return !(is_ghost(zone, c) && (cell_bits(zone, c) & BCF_2D_AXIS)); };
  switch (item.location) {
    case PLOT_LOCATION_VELOCITY:
      if (no_slip_node(zone, node)) return 0.0;
      return mean_over_cells(zone, node, field, not_2d_ghost);
    case PLOT_LOCATION_GRID_VELOCITY:
      if (no_slip_node(zone, node)) return rigid_body_velocity(zone, node, item.code - 3);
      return mean_over_cells(zone, node, field, [](std::uint32_t) { return true; });
    default:
      return mean_over_cells(zone, node, field, not_2d_ghost);
  }
}

double plot_flow_value(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item)
{
  const zone_t* zone = worker->zone;
  switch (item.code) {
    case 12:
      return wall_yplus(zone, node);
    case 16:
      return pressure_coefficient(zone, node, item);
    case 17:
    case 18:
      return wall_stress(zone, node, -1);
    case 19:
    case 20:
    case 21:
      return wall_stress(zone, node, item.code - 19);
    case 22:
      return wall_heat_flux(worker, node);
    case 23:
      return mach_number(zone, node);
    case 25:
    case 26:
      return mixture_heat_flux(zone, node, item.code == 25);
    default:
      return 0.0;
  }
}

int plot_mixture_bind(plot_variable_t* item)
{
  const mcg_t* gas = mcg_get(0);
  if (system_flow_gas() != SYSTEM_GAS_MIXTURE || !gas) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item->text, ("plot code " + std::to_string(item->code)).c_str(),
               "needs a multi-component gas system");
    return 0;
  }
  if (item->code != 27) return 1;  // the heat fluxes: derived
  item->location = PLOT_LOCATION_STATE;
  item->state_slot = static_cast<std::int32_t>(ZONE_SLOT_Y + mcg_find_specie(gas, item->variable));
  return 1;
}

namespace {

// The point-cloud criteria of the mean flow, from its expanded cell state.
double criterion_field(const zone_t* zone, std::uint32_t c, std::int32_t slot)
{
  const zone_field_t& f = zone->stack.cell[slot];
  return f ? f[c] : 0.0;
}

double speed(const zone_t* zone, std::uint32_t c)
{
  const double u = criterion_field(zone, c, expanded(MF_X_U)), v = criterion_field(zone, c, expanded(MF_X_V)),
               w = criterion_field(zone, c, expanded(MF_X_W));
  return std::sqrt(u * u + v * v + w * w);
}

double criterion_mach(const zone_t* zone, std::uint32_t c)
{
  const double a = criterion_field(zone, c, expanded(MF_X_C));
  return a > 0.0 ? speed(zone, c) / a : 0.0;
}
double criterion_pressure(const zone_t* zone, std::uint32_t c) { return criterion_field(zone, c, expanded(MF_X_P)); }
double criterion_density(const zone_t* zone, std::uint32_t c) { return criterion_field(zone, c, ZONE_SLOT_R); }

}  // namespace

void plot_mean_flow_register()
{
  plot_set_mean_flow_binder(plot_mean_flow_bind);
  pcd_set_criterion(PCD_CRITERION_MACH, criterion_mach);
  pcd_set_criterion(PCD_CRITERION_PRESSURE, criterion_pressure);
  pcd_set_criterion(PCD_CRITERION_DENSITY, criterion_density);
  pcd_set_criterion(PCD_CRITERION_VELOCITY_MAGNITUDE, speed);
}
