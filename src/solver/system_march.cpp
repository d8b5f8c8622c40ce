/*
 * Publishes the stage index and derives the new stage context from the current one.
 */
#include "solver/system_march.h"

#include "core/global_settings.h"
#include "core/solver_state.h"

void system_time_march_stage_coefficients(int stage)
{
  g_solver.report.stage = static_cast<std::uint32_t>(stage);
  march_stage_set_current(march_stage_of(g_time_march, stage, *march_stage_current()));
}
