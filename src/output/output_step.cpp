/*
 * Runs one output step of the time loop: decides which plots and tables are due, has the zone
 * workers expand and sample the solution, and writes the files. solver_print_and_table drives it;
 * the zone tasks reach its request through the worker's user pointer and leave their results in
 * g_plot_files, g_share and each table's sampled list. With plots due, the lend pass must finish
 * before the print pass, since it expands the states and supplies the borrowed node values. Plot
 * files are published before the tables, which are written only if that succeeded.
 */
#include "output/output_step.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "output/output_file.h"
#include "output/plot.h"
#include "output/plot_dispatch.h"
#include "output/plot_node_share.h"
#include "output/pcd_output.h"
#include "output/plot_value.h"
#include "output/restart_field.h"
#include "output/table.h"
#include "zone/zone.h"
#include "zone/zone_fptr.h"
#include "zone/zone_sweep.h"
#include "zone/zone_worker.h"

namespace {

// The plot files written by the running pass, renamed into place only when
// every rank has written its own.
output_staged_t g_plot_files;
// The plot values lent between zones for the running step.
plot_node_share_t g_share;

const output_request_t& request_of(const zone_worker_t* worker)
{
  return *static_cast<const output_request_t*>(worker->user);
}

// The cell, node and face states the writers read, for every system.
success_t expand_for_output(zone_worker_t* w)
{
  // Each sweep stands left of the &&, so it runs even after an earlier one failed, and the failure
  // is still returned.
  int ok = ZONE_SWEEP(zone_sweep_cell_kernels, w, {FPTR_CELL_XPND});
  ok = ZONE_SWEEP(zone_sweep_node_kernels, w, {FPTR_NODE_XPND}) && ok;
  return ZONE_SWEEP(zone_sweep_face_kernels, w, {FPTR_FACEF_XPND}) && ok;
}

success_t sample_due_tables(zone_worker_t* w)
{
  // Other grid kinds add no sample and count as success.
  if (w->zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  int ok = 1;
  for (std::uint32_t i = 0; i < table_count(); ++i) {
    output_table_t* table = table_get(i);
    if (!solver_table_due(*table, request_of(w))) continue;
    // One entry per sampled zone; write_due_table hands the list to table_write and then empties
    // it.
    table->sampled.emplace_back();
    ok = system_table_sample_zone(w, *table, &table->sampled.back()) && ok;
  }
  return ok;
}

bool any_table_due(const output_request_t& request)
{
  for (std::uint32_t i = 0; i < table_count(); ++i)
    if (solver_table_due(*table_get(i), request)) return true;
  return false;
}

bool any_plot_due(const output_request_t& request)
{
  for (std::uint32_t i = 0; i < plot_count(); ++i)
    if (solver_plot_due(*plot_get(i), request)) return true;
  return false;
}

int write_due_table(output_table_t* table, void* argument)
{
  const output_request_t& request = *static_cast<const output_request_t*>(argument);
  if (!solver_table_due(*table, request)) return 1;
  const int ok = table_write(*table, request.counter, table->sampled);
  table->sampled.clear();
  return ok;
}

}  // namespace

namespace {

// Which designation writes an output of these items.
int owner_of(const std::vector<plot_variable_t>& items)
{
  std::vector<int> systems;
  for (const plot_variable_t& v : items) systems.push_back(v.system);
  return system_output_owner(systems.data(), systems.size());
}

bool owned_here(const std::vector<plot_variable_t>& items)
{
  // -1 lets every designation write the output; -2, a mix of flow and solid, is what refuse_mixed
  // rejects at set-up.
  const int owner = owner_of(items);
  return owner == -1 || owner == parallel_designation();
}

// An output of a flow's and a solid's values side by side would be written
// by both groups of ranks: refused.
int refuse_mixed(const char* kind, const std::string& name, const std::vector<plot_variable_t>& items)
{
  if (owner_of(items) != -2) return 1;
  const std::string text = std::string(kind) + " '" + name +
                           "' holds values of a flow and of a solid, which their own ranks write: give each its own " + kind;
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 3, text.c_str());
  return 0;
}

}  // namespace

bool solver_plot_due(const plot_t& plot, const output_request_t& request)
{
  if (!owned_here(plot.variables)) return false;
  // Testing interval > 0 first keeps a zero interval out of the modulo. With interval 100 and last
  // 200, counter 300 is due; once last is 300, the same counter is not.
  return (request.plot_pending || (plot.interval > 0 && request.counter % plot.interval == 0)) &&
         request.counter > plot.last;
}

bool solver_table_due(const output_table_t& table, const output_request_t& request)
{
  if (table.method == TABLE_NONE || !owned_here(table.columns)) return false;
  // A pending request skips the comparison with last, unlike for plots.
  if (request.table_pending) return true;
  return table.interval > 0 && request.counter % table.interval == 0 && request.counter > table.last;
}

success_t solver_zone_lend(zone_worker_t* w)
{
  int ok = expand_for_output(w);
  ok = sample_due_tables(w) && ok;
  return g_share.lend(w) && ok;
}

success_t solver_zone_print(zone_worker_t* w)
{
  // No expansion here: the lend pass has left the states expanded.
  int ok = 1;
  for (std::uint32_t i = 0; i < plot_count(); ++i) {
    const plot_t* plot = plot_get(i);
    if (solver_plot_due(*plot, request_of(w)))
      ok = sys_uns_zone_plot(w, plot, request_of(w).counter, &g_plot_files) && ok;
  }
  return ok;
}

success_t solver_zone_table(zone_worker_t* w)
{
  const int ok = expand_for_output(w);
  return sample_due_tables(w) && ok;
}

int solver_output_bind(int moving_grid, int spatial_order)
{
  int ok = 1;
  for (std::uint32_t i = 0; i < plot_count(); ++i) ok = refuse_mixed("plot", plot_get(i)->name, plot_get(i)->variables) && ok;
  for (std::uint32_t i = 0; i < table_count(); ++i)
    ok = refuse_mixed("table", table_get(i)->name, table_get(i)->columns) && ok;
  // Agreed before binding, so that a refusal on one rank stops them all at the same point.
  if (!mpi_and_reduce_own(ok)) return 0;
  ok = plot_bind_all(moving_grid, spatial_order);
  for (std::uint32_t i = 0; i < table_count(); ++i)
    for (plot_variable_t& column : table_get(i)->columns)
      ok = uns_plot_variable_bind(&column, moving_grid, spatial_order) && ok;
  return mpi_and_reduce_own(ok);
}

namespace {

// A pass expands each zone once, samples the due tables and lends the
// nodes other zones borrow; a second writes the due plots' zone files.
success_t write_due_plots(output_request_t* request)
{
  std::vector<const plot_t*> due;
  for (std::uint32_t i = 0; i < plot_count(); ++i)
    if (solver_plot_due(*plot_get(i), *request)) due.push_back(plot_get(i));
  // Finite-element plots are of node values, which every copy of a node holds.
  const bool share = g_designation == PARALLEL_SOLVER_FV;
  // ask() must see the due plots before the lend pass, and deliver() runs after it, when the zones
  // have put in their values.
  if (share && !g_share.ask(due)) return 0;
  success_t ok = zone_worker_run("solver_zone_lend", __FILE__, __LINE__, g_designation, solver_zone_lend, request);
  if (!ok || (share && !g_share.deliver())) return 0;
  plot_node_share_install(share ? &g_share : nullptr);
  ok = zone_worker_run("solver_zone_print", __FILE__, __LINE__, g_designation, solver_zone_print, request);
  // The installed pointer is withdrawn before g_share is reset, so no reader is left with an
  // emptied share.
  plot_node_share_install(nullptr);
  g_share = plot_node_share_t{};
  return ok;
}

}  // namespace

int solver_print_and_table(output_request_t* request)
{
  const bool plots_due = any_plot_due(*request), tables_due = any_table_due(*request);
  if (!plots_due && !tables_due) return 1;
  // Samples and paths left by a step that failed part-way must not mix with this one's.
  for (std::uint32_t i = 0; i < table_count(); ++i) table_get(i)->sampled.clear();
  g_plot_files.paths.clear();
  int ok = plots_due ? write_due_plots(request)
                     : zone_worker_run("solver_zone_table", __FILE__, __LINE__, g_designation, solver_zone_table, request);
  // The plots' files are renamed into place only when every rank wrote all
  // of its own: a failure anywhere (agreed) leaves every previous file whole.
  if (plots_due) {
    // After a failed zone pass the layouts are skipped, but the collective output_publish is still
    // entered with 0, which removes the staged files.
    int written = ok;
    for (std::uint32_t i = 0; ok && i < plot_count(); ++i) {
      plot_t* plot = plot_get(i);
      if (!solver_plot_due(*plot, *request)) continue;
      written = plot_layouts_write(plot, request->counter, &g_plot_files) && written;
      plot->last = static_cast<std::int32_t>(request->counter);
    }
    ok = output_publish(&g_plot_files, written);
  }
  if (ok && tables_due) {
    ok = system_table_pass(write_due_table, request) && ok;
    for (std::uint32_t i = 0; i < table_count(); ++i) {
      output_table_t* table = table_get(i);
      // A pending table can be due at a counter below last; max keeps last from moving back, e.g.
      // last 500 and counter 400 leave 500.
      if (solver_table_due(*table, *request)) table->last = std::max(table->last, static_cast<std::int32_t>(request->counter));
    }
  }
  // Cleared even when a write failed, so the request is not repeated at the next step.
  request->plot_pending = 0;
  request->table_pending = 0;
  return ok;
}

void output_step_install()
{
  // The hooks are matched by position, so this order must follow the one output_hooks_install
  // takes.
  output_hooks_install({solver_output_bind, solver_print_and_table, pcd_output, restart_save_all, restart_load_cluster,
                        restart_load_cluster_mapped});
}
