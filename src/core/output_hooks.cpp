#include "core/output_hooks.h"

#include "core/log.h"

namespace {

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
