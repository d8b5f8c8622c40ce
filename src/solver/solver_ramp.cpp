// CFL and time-step ramps, and the counters of an iteration's start.
#include <cmath>

#include "core/global.h"
#include "core/global_settings.h"
#include "solver/solver.h"
#include "zone/zone.h"

// Laws 0 to 5 share three curves through law % 3: 0 and 3 are linear, 1 and 4 geometric, 2 and 5
// arctangent.
double solver_ramp_value(std::uint32_t law, double n, double start, double end, double it)
{
  // Both end tests come first, so with n = 1 the division by n - 1 further down is not reached.
  if (it <= 1.0) return start;
  if (it >= n) return end;
  if (law > 5) return 0.0;
  const double x = (it - 1.0) / (n - 1.0);
  switch (law % 3) {
    case 0: return start + (end - start) * x;
    // Needs start and end nonzero and of one sign. From 1 to 100 with n = 3, it = 2 gives
    // exp(ln(100) / 2) = 10.
    case 1: return start * std::exp((it - 1.0) * std::log(end / start) / (n - 1.0));
    default: {
      // atan over [-3, 3], scaled to run from start to end with its
      // steepest part in the middle of the ramp.
      constexpr double kAtan3 = 1.2490457723982544;
      constexpr double kScale = 0.40030558611152045;  // 1 / (2 atan 3)
      return start + (end - start) * (std::atan(6.0 * x - 3.0) + kAtan3) * kScale;
    }
  }
}

void solver_iteration_start(std::uint32_t m, std::uint32_t step)
{
  solver_report_t& r = g_solver.report;
  const std::uint32_t loaded = g_run.load_sequence;
  const bool sequential = g_run.save_sequential != 0;
  if (g_steps > 0) {
    r.save_sequence = sequential ? static_cast<std::int32_t>(step + 1 + loaded) : 0;
    r.step = r.counter = step + 1 + loaded;
    r.iteration = m + 1;
  } else {
    r.save_sequence = sequential ? static_cast<std::int32_t>(m + 1 + loaded) : 0;
    r.step = step + 1;
    r.iteration = r.counter = m + 1 + loaded;
  }
  for (std::uint32_t i = 0; i < system_count(PARALLEL_SOLVER_FV); ++i) {
    system_t* s = system_get(PARALLEL_SOLVER_FV, i);
    // The ramp counts m + 1 without the loaded sequence, so m = 0 yields the start value even
    // after a load.
    s->ramp_value = solver_ramp_value(static_cast<std::uint32_t>(s->ramp.law), static_cast<double>(s->ramp.steps),
                                      s->ramp.start, s->ramp.end, static_cast<double>(m) + 1.0);
  }
  r.mut_max = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_zone(z)->maximal_eddy_viscosity.value = 0.0;
}
