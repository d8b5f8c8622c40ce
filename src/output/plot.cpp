/*
 * Keeps this process's plots in one list, where a plot's position is the index plot_get takes.
 * Set-up empties the list and installs add_to_plot as the route by which output columns reach a
 * plot by index. Variables are built as unbound records first and then appended to an existing
 * plot.
 */
#include "output/plot.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/log.h"
#include "core/output_columns.h"
#include "core/unique.h"
#include "output/output_step.h"
#include "output/plot_value.h"

namespace {

// Held through pointers so that a plot_t* handed out stays valid while the list grows; plot_init
// and plot_free end its life.
std::vector<std::unique_ptr<plot_t>> g_plots;

// Gives 0 when no plot has this index, as well as when the append fails.
int add_to_plot(std::uint32_t index, int code, int system, const char* variable, const char* system_name)
{
  plot_t* plot = plot_get(index);
  return plot && plot_add_variable(plot, code, system, variable, system_name);
}

}  // namespace

int plot_init()
{
  g_plots.clear();
  output_columns_install(OUTPUT_COLUMN_PLOT, add_to_plot);
  output_step_install();
  plot_mean_flow_register();
  return 1;
}

void plot_free() { g_plots.clear(); }

std::uint32_t plot_count() { return static_cast<std::uint32_t>(g_plots.size()); }

plot_t* plot_get(std::uint32_t index) { return index < g_plots.size() ? g_plots[index].get() : nullptr; }

plot_t* plot_ctor(std::uint32_t id, const char* name, const char* prefix, int interval, int sequential,
                  int include_neig, int format)
{
  // The count is read before the push_back below, so it is the position the new plot will take in
  // g_plots.
  const unique_t* entry = unique_add(id, plot_count(), UNIQUE_PLOT, name);
  if (!entry) return nullptr;
  auto plot = std::unique_ptr<plot_t>(new (std::nothrow) plot_t{});
  if (!plot) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(plot_t));
    return nullptr;
  }
  plot->name = entry->name;
  plot->id = entry->id;
  plot->idx = entry->index;
  plot->prefix = prefix;
  plot->interval = interval;
  plot->sequential = sequential;
  plot->include_neig = include_neig;
  plot->last = 0;
  plot->format = format;
  g_plots.push_back(std::move(plot));
  return g_plots.back().get();
}

void plot_copy_text(char (&field)[PLOT_TEXT_SIZE], const char* text)
{
  std::memset(field, 0, sizeof(field));
  const std::size_t n = std::strlen(text);
  // 21 characters still leave a zero byte at the end. The 30 characters of
  // "rt-total-density@decomposition" keep the first 20, get '*' at position 20 and end on the
  // zeroed byte 21.
  if (n < PLOT_TEXT_SIZE) {
    std::memcpy(field, text, n);
  } else {
    std::memcpy(field, text, PLOT_TEXT_SIZE - 2);
    field[PLOT_TEXT_SIZE - 2] = '*';
  }
}

plot_variable_t plot_variable_make(int code, int system, const char* variable, const char* system_name)
{
  char text[1024];
  if (*system_name)
    std::snprintf(text, sizeof(text), "%s@%s", variable, system_name);
  else
    std::snprintf(text, sizeof(text), "%s", variable);
  plot_variable_t item{};
  item.code = code;
  item.system = system;
  item.location = PLOT_LOCATION_DERIVED;
  // Value-initialisation left the slots at 0, so the unset mark -1 has to be written explicitly.
  item.state_slot = -1;
  item.cell_slot = -1;
  item.node_slot = -1;
  plot_copy_text(item.text, text);
  plot_copy_text(item.variable, variable);
  plot_copy_text(item.system_name, system_name);
  return item;
}

int plot_add_variable(plot_t* plot, int code, int system, const char* variable, const char* system_name)
{
  const plot_variable_t item = plot_variable_make(code, system, variable, system_name);
  // A push_back that runs out of memory leaves the list unchanged, so the plot keeps its earlier
  // variables.
  try {
    plot->variables.push_back(item);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), sizeof(item));
    return 0;
  }
  return 1;
}
