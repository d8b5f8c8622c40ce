/*
 * Decides where each plot item's value lives and then computes that value at a grid node. Binding
 * runs first: uns_plot_variable_bind checks the code, sets a location and slot, or hands the item
 * to a model's binder, and refuses what cannot be evaluated. uns_node_value later dispatches on
 * the location, and on the code for items left derived. The model hooks are shared by the whole
 * program, so they must be registered before items are bound. Most local values are averages over
 * the cells around a node, and the helpers differ in which cells they count.
 */
#include "output/plot_value.h"

#include <cmath>
#include <string>

#include "chemistry/mcg.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

namespace {

// Null until registered; binding refuses the codes of a model whose binder is null.
plot_binder_f g_mean_flow_binder = nullptr;
plot_binder_f g_ablation_binder = nullptr;
plot_value_f g_ablation_value = nullptr;

constexpr int kLastCode = 62;

// Codes 28 to 44: the cell slot and the keyword of the limiters and the
// velocity gradients, which exist only with second-order reconstruction.
struct cell_item_t {
  std::int32_t slot;
  const char* keyword;
};
constexpr std::int32_t kLimiter = ZONE_SLOT_LIMITER, kTrbLimiter = ZONE_SLOT_TRB_LIMITER;
constexpr std::int32_t kDu = ZONE_SLOT_GRAD_U, kDv = ZONE_SLOT_GRAD_V, kDw = ZONE_SLOT_GRAD_W;
// Entry i belongs to code 28 + i, so the order is fixed: code 37 reads entry 9, dudy. Slots do not
// follow the code order, as the second entry uses kLimiter + 4.
const cell_item_t kCellItems[] = {
    {kLimiter, "lim.r"},         {kLimiter + 4, "lim.p"},       {kLimiter + 1, "lim.u"},         {kLimiter + 2, "lim.v"},
    {kLimiter + 3, "lim.w"},     {kTrbLimiter, "trb.lim.k"},    {kTrbLimiter + 1, "trb.lim.w"},  {kTrbLimiter + 2, "trb.lim.dnu"},
    {kDu, "dudx"},               {kDu + 1, "dudy"},             {kDu + 2, "dudz"},               {kDv, "dvdx"},
    {kDv + 1, "dvdy"},           {kDv + 2, "dvdz"},             {kDw, "dwdx"},                   {kDw + 1, "dwdy"},
    {kDw + 2, "dwdz"},
};

// The k-omega items: k at the nodes (0 at no-slip walls), omega, the eddy
// viscosity of the cells; y+ is derived.
struct turbulence_item_t {
  int code;
  std::int32_t location;
  std::int32_t slot;
};
const turbulence_item_t kTurbulenceItems[] = {
    {6, PLOT_LOCATION_VELOCITY, ZONE_SLOT_K},
    {7, PLOT_LOCATION_STATE, ZONE_SLOT_OMEGA},
    {11, PLOT_LOCATION_CELL, ZONE_SLOT_MU_T},
};

int bind_turbulence(plot_variable_t* item)
{
  for (const turbulence_item_t& t : kTurbulenceItems) {
    if (t.code != item->code) continue;
    item->location = t.location;
    (t.location == PLOT_LOCATION_CELL ? item->cell_slot : item->state_slot) = t.slot;
  }
  return 1;
}

// The model a code belongs to when this layer cannot evaluate it alone.
const char* model_of(int code)
{
  // Returns a name that the binding compares as text to choose a binder, so a changed spelling
  // here must also be changed there.
  if ((code >= 0 && code <= 5) || (code >= 16 && code <= 23)) return "mean-flow";
  if (code == 24) return "equilibrium-gas";
  if (code >= 25 && code <= 27) return "multi-component gas";
  if (code >= 49 && code <= 62) return "ablation";
  return nullptr;
}

int refuse_model(const plot_variable_t& item, const char* model)
{
  const std::string code = "plot code " + std::to_string(item.code);
  const std::string reason = std::string("needs the ") + model + " model, which is not built";
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item.text, code.c_str(), reason.c_str());
  return 0;
}

template <typename F>
void for_node_cells(const zone_t* zone, std::uint32_t node, F&& f)
{
  const uns_node_t& n = zone->grid.uns.node.data[node];
  for (std::uint32_t k = 0; k < n.node_cell_count; ++k)
    if (!f(zone->grid.uns.node_cell.data[n.node_cell_first + k])) return;
}

double mean_of_field(const zone_t* zone, std::uint32_t node, const zone_field_t& field, std::uint32_t limit, double none)
{
  // Two different fallbacks: a field that does not exist gives 0, while an existing field with no
  // counted cell gives the caller's none value.
  if (!field) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    // Cells at or beyond the limit are passed over and the walk goes on: values 2 and 4 with a
    // ghost listed between them give 3.
    if (c < limit) sum += field[c], ++count;
    return true;
  });
  return count ? sum / count : none;
}

double owner_value(const zone_t* zone, std::uint32_t node)
{
  const std::uint32_t nint = zone->grid.uns.build.idx_last_own, nih = zone->grid.uns.build.idx_last_neig;
  bool interior = false, halo = false;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    interior = interior || c < nint;
    halo = halo || (c >= nint && c < nih);
    return true;
  });
  // 1 marks a node of own cells alone, 0.5 one shared by own and halo cells, 0.25 one with halo
  // but no own cells, and 0 one with neither. Ghosts do not affect the result.
  if (interior) return halo ? 0.5 : 1.0;
  return halo ? 0.25 : 0.0;
}

// Mean over the node's cells up to the first boundary ghost.
double wall_distance_value(const zone_t* zone, std::uint32_t node)
{
  const zone_field_t& field = zone->stack.cell[ZONE_CELL_WALL_DISTANCE];
  if (!field) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    // Ends the walk, unlike mean_of_field, so cells listed after the first ghost do not count:
    // distances 4, ghost, 7 give 4.
    if (c >= zone->grid.uns.build.idx_last_neig) return false;
    sum += field[c], ++count;
    return true;
  });
  return count ? sum / count : 0.0;
}

// The root of the summed squared residuals of the node's own cells, divided
// by their count; of a finite-element system, of its node residuals.
double residual_value(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item)
{
  const system_t* system = item.system >= 0 ? system_get(4, static_cast<std::uint32_t>(item.system)) : nullptr;
  if (!system) return 0.0;
  const zone_t* zone = worker->zone;
  // These residuals are stored per node, so no cells are visited and the root is not divided by a
  // count. Equations without a residual field add nothing.
  if (system->designation == PARALLEL_SOLVER_FE) {
    const kernel_array_set_t* kernels = zone_kernel_set_of(const_cast<zone_t*>(zone), system);
    double sum = 0.0;
    for (std::uint32_t k = 0; k < system->neq; ++k)
      if (const zone_field_t r = zone_node_field_of(zone, kernels, ZONE_NODE_SET_RESIDUAL, k)) sum += r[node] * r[node];
    return std::sqrt(sum);
  }
  const zone_set_view_t rhs =
      zone_set_view_of(zone, zone_kernel_set_of(const_cast<zone_t*>(zone), system), system->neq, ZONE_SET_RHS);
  if (!rhs) return 0.0;
  double sum = 0.0;
  std::uint32_t count = 0;
  for_node_cells(zone, node, [&](std::uint32_t c) {
    // Halo cells and ghosts are left out, so a node with no own cell gets 0.
    if (c < zone->grid.uns.build.idx_last_own) {
      for (std::uint32_t k = 0; k < system->neq; ++k) sum += rhs.of(c)[k] * rhs.of(c)[k];
      ++count;
    }
    return true;
  });
  // The division is outside the root: one equation with residuals 3 and 4 in two own cells gives
  // sqrt(25) / 2 = 2.5, not the root mean square.
  return count ? std::sqrt(sum) / count : 0.0;
}

// Codes 24 and 27 name a species of the mixture by their variable; a name
// that matches none of a declared mixture (a longer name reaches the item
// cut) is refused rather than read one past the last species.
int check_species_name(const plot_variable_t& item)
{
  const mcg_t* gas = mcg_get(0);
  // With no mixture declared there is nothing to check the name against, so the item passes here
  // and the later binding steps decide.
  if (!gas || mcg_find_specie(gas, item.variable) != MCG_NONE) return 1;
  const std::string code = "plot code " + std::to_string(item.code);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item.text, code.c_str(), "names no species of the mixture");
  return 0;
}

const system_t* system_of(const plot_variable_t& item)
{
  return item.system >= 0 ? system_get(4, static_cast<std::uint32_t>(item.system)) : nullptr;
}

// The relaxation factor of the item's system: its fixed factor; the
// adaptive factor per cell is not kept for output, so that form is refused.
int bind_relaxation(const plot_variable_t& item)
{
  const system_t* system = system_of(item);
  // A missing system and an adaptive factor are both refused, with different reasons in the
  // message.
  if (system && !system->relax.adaptive) return 1;
  const std::string code = "plot code " + std::to_string(item.code);
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item.text, code.c_str(),
             system ? "the adaptive relaxation factor is not kept per cell" : "belongs to no system");
  return 0;
}

}  // namespace

void plot_set_mean_flow_binder(plot_binder_f binder) { g_mean_flow_binder = binder; }
void plot_set_ablation_binder(plot_binder_f binder) { g_ablation_binder = binder; }
void plot_set_ablation_value(plot_value_f value) { g_ablation_value = value; }

int uns_plot_variable_bind(plot_variable_t* item, int moving_grid, int spatial_order)
{
  // Cleared before anything else, so binding an item again leaves no cell or state slot from an
  // earlier attempt.
  item->cell_slot = -1;
  item->state_slot = -1;
  item->location = PLOT_LOCATION_DERIVED;
  const int code = item->code;
  // This range test and the one below keep code - 28 inside kCellItems, which has 17 entries for
  // codes 28 to 44.
  if (code < 0 || code > kLastCode) {
    const std::string text = "plot code " + std::to_string(code);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 5, item->text, text.c_str(), "unknown plot");
    return 0;
  }
  if (code >= 28 && code <= 44) {
    item->location = PLOT_LOCATION_CELL;
    item->cell_slot = kCellItems[code - 28].slot;
    if (spatial_order != 2) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 4, kCellItems[code - 28].keyword, "unavailale in current spatial order");
      return 0;
    }
    // Tested after the spatial order, so without second order this code gets the order message
    // rather than the missing-model one.
    if (code == 35) return refuse_model(*item, "Spalart-Allmaras turbulence");
    return 1;
  }
  if (code == 6 || code == 7 || code == 11 || code == 12) return bind_turbulence(item);
  if (code == 14) return bind_relaxation(*item);
  // The name check comes ahead of the binders, so they are not reached with a species name that a
  // declared mixture lacks.
  if ((code == 24 || code == 27) && !check_species_name(*item)) return 0;
  // For another gas, code 24 falls through to model_of and is refused there as needing the
  // equilibrium gas.
  if (code == 24 && system_flow_gas() == SYSTEM_GAS_EQUILIBRIUM) return plot_equilibrium_species_bind(item);
  if (code >= 25 && code <= 27) return plot_mixture_bind(item);
  if (const char* model = model_of(code)) {
    if (std::string(model) == "mean-flow" && g_mean_flow_binder) return g_mean_flow_binder(item, moving_grid);
    if (std::string(model) == "ablation" && g_ablation_binder) return g_ablation_binder(item, moving_grid);
    return refuse_model(*item, model);
  }
  if (code >= 8 && code <= 10) return refuse_model(*item, "state-slot");
  return 1;  // 13, 15, 45..48: derived here
}

int plot_bind_all(int moving_grid, int spatial_order)
{
  int ok = 1;
  // The bind call stands left of && so that it still runs after an earlier failure; swapped, the
  // first refusal would hide the messages of later items.
  for (std::uint32_t p = 0; p < plot_count(); ++p)
    for (plot_variable_t& item : plot_get(p)->variables) ok = uns_plot_variable_bind(&item, moving_grid, spatial_order) && ok;
  return ok;
}

bool plot_item_reads_residual(const plot_variable_t& item) { return item.code == 13; }

double uns_node_value(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item)
{
  const zone_t* zone = worker->zone;
  const std::uint32_t nih = zone->grid.uns.build.idx_last_neig;
  // The location decides first; the code matters only for items that binding left derived.
  switch (item.location) {
    case PLOT_LOCATION_NODE:
      return zone->stack.node[item.node_slot] ? zone->stack.node[item.node_slot][node] : 0.0;
    case PLOT_LOCATION_CELL:
      // Own and halo cells count, ghosts do not; a node with neither gets 1.0, the same for
      // limiters and gradients.
      return mean_of_field(zone, node, zone->stack.cell[item.cell_slot], nih, 1.0);
    case PLOT_LOCATION_STATE:
    case PLOT_LOCATION_VELOCITY:
    case PLOT_LOCATION_GRID_VELOCITY:
      return plot_state_value(zone, node, item);
    default:
      break;
  }
  switch (item.code) {
    case 12:
      return plot_flow_value(worker, node, item);
    case 13:
      return residual_value(worker, node, item);
    case 14: {
      const system_t* system = system_of(item);
      // One factor for the whole system, so each node gets the same number.
      return system ? system->relax.omega : 0.0;
    }
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 25:
    case 26:
      return plot_flow_value(worker, node, item);
    case 15:
      return wall_distance_value(zone, node);
    case 24:
      return plot_species_mass_fraction(zone, node, item);
    case 45:
      // Rank and zone index are shifted to start at 1: rank 0 is plotted as 1.
      return zone->rank + 1.0;
    case 46:
      return zone->index + 1.0;
    case 47:
      return owner_value(zone, node);
    case 48:
      // Returned as stored, without the shift by 1 used for rank and part.
      return zone->grid.uns.node.data[node].orig;
    default:
      // Reached by ablation codes whose binder left them derived; without a registered evaluator
      // they give 0.
      if (item.code >= 49 && item.code <= 62 && g_ablation_value) return g_ablation_value(worker, node, item);
      return 0.0;  // a binding never leaves another derived code
  }
}
