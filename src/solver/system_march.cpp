#include "solver/system_march.h"

#include "core/global_settings.h"

int system_time_march_to_time_accurate(int march)
{
  if (g_steps == 0 || g_dual_time == 1) return march;
  if (march == TIME_MARCH_EXPLICIT_EULER) return TIME_MARCH_TIME_ACCURATE_EULER;
  if (march == TIME_MARCH_EXPLICIT_RK3) return TIME_MARCH_TIME_ACCURATE_RK3;
  return TIME_MARCH_REFUSED;
}

int system_is_dual_time(int) { return g_dual_time; }
