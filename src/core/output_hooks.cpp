/*
 * Sends each output call through its entry in one table of function pointers and returns that
 * entry's result unchanged. A null entry makes its call log message 12 and return 0, while the
 * other entries keep working.
 */
#include "core/output_hooks.h"

#include "core/log.h"

namespace {

// All entries start null. An install copies the whole table, so entries left null there replace
// earlier ones.
output_hooks_t g_hooks{};

int missing(const char* what)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, what);
  return 0;
}

}  // namespace

void output_hooks_install(const output_hooks_t& hooks) { g_hooks = hooks; }

int output_bind(int moving_grid, int spatial_order)
{
  return g_hooks.bind ? g_hooks.bind(moving_grid, spatial_order) : missing("binding of plot and table items");
}

int output_print_and_table(output_request_t* request)
{
  return g_hooks.print_and_table ? g_hooks.print_and_table(request) : missing("plots and tables");
}

int output_point_clouds() { return g_hooks.point_clouds ? g_hooks.point_clouds() : missing("point clouds"); }

int output_restart_save(unsigned sequence, long counter, int dual)
{
  return g_hooks.restart_save ? g_hooks.restart_save(sequence, counter, dual) : missing("restart saves");
}

int output_restart_load(const system_t* system, const cluster_t* cluster, int kind)
{
  return g_hooks.restart_load ? g_hooks.restart_load(system, cluster, kind) : missing("restart loads");
}

int output_restart_load_mapped(const system_t* system, const cluster_t* cluster,
                               std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through)
{
  // Fails with the same text as output_restart_load, so the message does not tell the two apart.
  return g_hooks.restart_load_mapped ? g_hooks.restart_load_mapped(system, cluster, into_current, through)
                                     : missing("restart loads");
}
