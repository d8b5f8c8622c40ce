/*
 * Sets the conserved values of a range of cells, either from the cluster's free-stream record or
 * from the domains that contain each cell centre. On the domain path, the designated systems that
 * have a state hook fill one shared pair of buffers, and the conserved part is copied out of the
 * first from layout.record_slot on. Both paths can then copy the result into the two earlier time
 * levels. Missing storage makes them return 0 before any cell is written.
 */
#include "models/sys_cell_init.h"

#include <vector>

#include "core/domain.h"
#include "core/global.h"
#include "core/init_registry.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "grid/cluster.h"
#include "system/cluster_pass.h"
#include "system/phys_table.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

constexpr std::uint32_t kCellValues = PHYS_VALUE_SPECIES + 100;

// Visits count cells, stride apart: first 10, count 3 and stride 4 give cells 10, 14 and 18. A
// count of 0 visits none.
template <typename Each>
void for_cells(zone_range_t range, Each each)
{
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) each(c);
}

// The two stored time levels of a cell take its current state.
void copy_to_levels(const zone_set_view_t& q, const zone_set_view_t& dt0, const zone_set_view_t& dt1, std::uint32_t c)
{
  for (std::uint32_t k = 0; k < q.n; ++k) dt0.of(c)[k] = dt1.of(c)[k] = q.of(c)[k];
}

// A loaded solution: the domains' states were built with nothing given.
bool solution_loaded() { return g_run.load_path != nullptr; }

// The record a domain's state gives to one cell.
struct domain_state_t {
  std::vector<double> first, second;  // one double per stack slot each
  domain_state_t() : first(CLUSTER_STATE_DOUBLES), second(CLUSTER_STATE_DOUBLES) {}
};

}  // namespace

bool sys_cell_domain_reaches(const zone_worker_t* w, std::uint32_t c)
{
  if (!solution_loaded()) return true;
  const flag_word_t* flags = sys_uns_cell_words(w);
  // Without flag words a loaded run reaches no cell, so the loaded values stay.
  return flags && !(flags[c].flags & CELL_FLAG_BOUNDARY);
}

success_t sys_cell_domain_state(zone_worker_t* w, const init_registry_t* init, std::uint32_t c,
                                const sys_cell_init_layout_t& layout, double* first, double* second)
{
  // The fill works on a copy, because the completed state belongs to this cell alone while init
  // serves every cell in the domain.
  init_registry_t local = *init;
  if (local.from_defaults) {
    double cell[kCellValues] = {};
    double* values[kCellValues];
    for (std::uint32_t k = 0; k < kCellValues; ++k) values[k] = &cell[k];
    layout.cell_values(w, c, cell);
    sys_uns_cell_state_fill(&local, values, 0);
  }
  system_t* own = w->system;
  int ok = 1;
  const std::uint32_t n = system_count_designated();
  for (std::uint32_t j = 0; j < n && ok; ++j) {
    system_t* s = system_get_designated(j);
    if (!s->init_state) continue;
    // Each hook runs with the worker pointing at the hook's own system. The caller's system is put
    // back after the loop, also when a hook fails.
    w->system = s;
    ok = s->init_state(w, &local.param, first, second, 0);
  }
  w->system = own;
  return ok;
}

success_t sys_cell_init_freestream(zone_worker_t* w, zone_range_t range, bool levels,
                                   const sys_cell_init_layout_t& layout)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const cluster_t* cluster = w->cluster;
  if (!q || !cluster || !cluster->freestream[0].values) return 0;
  const double* f = cluster->freestream[0].values + layout.record_slot;
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  if (levels && (!dt0 || !dt1)) return 0;
  for_cells(range, [&](std::uint32_t c) {
    for (std::uint32_t k = 0; k < q.n; ++k) q.of(c)[k] = f[k];
    if (levels) copy_to_levels(q, dt0, dt1, c);
  });
  return 1;
}

success_t sys_cell_init_domain(zone_worker_t* w, zone_range_t range, bool levels,
                               const sys_cell_init_layout_t& layout)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dt0 = zone_set_view(w, ZONE_SET_DT0), dt1 = zone_set_view(w, ZONE_SET_DT1);
  if (!q || (levels && (!dt0 || !dt1))) return 0;
  const zone_cell_geometry_t g = zone_cell_geometry(w->zone);
  const std::uint32_t domains = domain_count();
  const bool every_cell_levels = levels && !solution_loaded();
  // One pair of buffers serves the whole range, which saves an allocation per cell.
  domain_state_t state;
  int ok = 1;
  for_cells(range, [&](std::uint32_t c) {
    // for_cells has no early exit, so the cells after a failure are skipped here. Cells finished
    // before it keep their new values.
    if (!ok) return;
    const double* x = g.of(c) + ZONE_CELL_X;
    bool rewritten = false;
    const std::uint32_t reached = sys_cell_domain_reaches(w, c) ? domains : 0;
    for (std::uint32_t i = 0; i < reached && ok; ++i) {
      const domain_t* d = domain_get(i);
      if (!d->init || !domain_is_point_in_domain(d, x)) continue;
      if (!sys_cell_domain_state(w, d->init, c, layout, state.first.data(), state.second.data())) {
        ok = 0;
        break;
      }
      // With record_slot 3 and five conserved values, slots 3 to 7 are copied. Each matching
      // domain overwrites the one before; if a later one fails, the earlier values remain in Q but
      // are not copied to the time levels.
      for (std::uint32_t k = 0; k < q.n; ++k) q.of(c)[k] = state.first[layout.record_slot + k];
      rewritten = true;
    }
    if (ok && (every_cell_levels || (levels && rewritten))) copy_to_levels(q, dt0, dt1, c);
  });
  return ok;
}
