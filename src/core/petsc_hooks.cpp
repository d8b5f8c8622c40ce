/*
 * Holds two process-wide tables of function pointers, filled at start with placeholders that log
 * message 12 and return 0, so callers need no null test before a call. An install copies a whole
 * table over the placeholders, and the getters return references to the live tables, so a
 * reference taken earlier sees a later install.
 */
#include "core/petsc_hooks.h"

#include "core/log.h"

namespace {

// Reads neither argument, which lets the placeholders without a worker pass nullptr.
success_t missing_op(zone_worker_t*, zone_range_t)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "PETSc linear systems (the solver layer is not started)");
  return 0;
}

success_t missing_solve(zone_worker_t* w, system_t*) { return missing_op(w, ZONE_RANGE_NONE); }

success_t missing_alloc(zone_worker_t* w, std::uint32_t) { return missing_op(w, ZONE_RANGE_NONE); }

success_t missing_row(system_t*, std::int32_t, std::span<const std::int32_t>, const double*)
{
  return missing_op(nullptr, ZONE_RANGE_NONE);
}

// Leaves *array unwritten, so the flag must be tested before the pointer is used.
success_t missing_vector(system_t*, petsc_vector_e, double**) { return missing_op(nullptr, ZONE_RANGE_NONE); }

success_t missing_zero(system_t*) { return missing_op(nullptr, ZONE_RANGE_NONE); }

success_t missing_blocks(system_t*, std::uint32_t, const std::int32_t*, const std::int32_t*, const double*)
{
  return missing_op(nullptr, ZONE_RANGE_NONE);
}

// Filled by position: the order must follow the fields of petsc_hooks_t.
constexpr petsc_hooks_t kMissing{missing_alloc, missing_op,     missing_row,    missing_zero,
                                 missing_blocks, missing_vector, missing_vector, missing_solve};

success_t missing_fe_values(system_t*, int, int, const std::int32_t*, int, const std::int32_t*, const double*)
{
  return missing_op(nullptr, ZONE_RANGE_NONE);
}
success_t missing_fe_rhs(system_t*, int, int, const std::int32_t*, const double*)
{
  return missing_op(nullptr, ZONE_RANGE_NONE);
}
success_t missing_fe_array(system_t*, int, double**) { return missing_op(nullptr, ZONE_RANGE_NONE); }

petsc_hooks_t g_hooks = kMissing;
petsc_fe_hooks_t g_fe_hooks{missing_fe_values, missing_fe_rhs, missing_fe_array, missing_fe_array};
int g_installed = 0;

}  // namespace

void petsc_hooks_install(const petsc_hooks_t& hooks)
{
  g_hooks = hooks;
  // Covers this table only; petsc_fe_hooks_install leaves the flag alone.
  g_installed = 1;
}

const petsc_hooks_t& petsc_hooks() { return g_hooks; }

int petsc_hooks_installed() { return g_installed; }

void petsc_fe_hooks_install(const petsc_fe_hooks_t& hooks) { g_fe_hooks = hooks; }

const petsc_fe_hooks_t& petsc_fe_hooks() { return g_fe_hooks; }
