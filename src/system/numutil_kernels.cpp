/*
 * Writes zeros into the caller's output, which needs room for the current system's equations or
 * for two doubles.
 */
#include "system/numutil_kernels.h"

#include "core/system_list.h"

void numutil_zero_equations(zone_worker_t* context, std::uint32_t, std::uint32_t, double* out)
{
  const std::uint32_t neq = context->system->neq;
  for (std::uint32_t i = 0; i < neq; ++i) out[i] = 0.0;
}

void numutil_zero_two(zone_worker_t*, std::uint32_t, std::uint32_t, double* out)
{
  out[0] = 0.0;
  out[1] = 0.0;
}
