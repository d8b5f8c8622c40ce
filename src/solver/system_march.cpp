#include "solver/system_march.h"

#include "core/global_settings.h"
#include "core/solver_state.h"

int system_time_march_to_time_accurate(int march)
{
  if (g_steps == 0 || g_dual_time == 1) return march;
  if (march == TIME_MARCH_EXPLICIT_EULER) return TIME_MARCH_TIME_ACCURATE_EULER;
  if (march == TIME_MARCH_EXPLICIT_RK3) return TIME_MARCH_TIME_ACCURATE_RK3;
  return TIME_MARCH_REFUSED;
}

int system_is_dual_time(int) { return g_dual_time; }

int system_is_time_accurate_explicit() { return g_steps > 0 && g_dual_time == 0 ? 1 : 0; }

int system_time_march_stages(int march)
{
  switch (march) {
    case 1: case 5: case 12: case 13: case 14: case 15: case 23: return 3;
    case 2: case 16: case 17: case 18: case 19: case 24: return 4;
    case 3: case 20: case 25: return 5;
    case 9: case 21: case 26: return 2;
    default: return 1;
  }
}

namespace {

struct stage_t {
  double c1, c2, c3;
};

constexpr int kStagesMax = 5;
constexpr double kThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// The coefficients of the march's stages; a march not listed keeps the
// current ones. Steady explicit marches take every stage from the start
// state (c2 = 1, c3 = 0).
struct march_table_t {
  int count;
  stage_t stage[kStagesMax];
};

bool table_of(int march, march_table_t* t)
{
  switch (march) {
    case 0: *t = {1, {{1, 1, 0}}}; return true;
    case 1: *t = {3, {{0.15, 1, 0}, {0.4, 1, 0}, {1, 1, 0}}}; return true;
    case 2: *t = {4, {{0.25, 1, 0}, {kThird, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}}; return true;
    case 3: *t = {5, {{0.05, 1, 0}, {0.126, 1, 0}, {0.24, 1, 0}, {0.44, 1, 0}, {1, 1, 0}}}; return true;
    case 4: case 6: case 7: case 8: case 22: case 27: *t = {1, {{1, 0, 1}}}; return true;
    case 5: *t = {3, {{1, 0, 1}, {0.25, 0.25, 0.75}, {kTwoThirds, kTwoThirds, kThird}}}; return true;
    case 9: case 26: *t = {2, {{1, 1, 1}, {0.5, 1, 1}}}; return true;
    case 12: case 14: case 15: *t = {3, {{0.25, 1, 0}, {kTwoThirds, 1, 0}, {1, 1, 0}}}; return true;
    case 13: case 23: *t = {3, {{1, 0.15, 1}, {1, 0.4, 1}, {1, 1, 1}}}; return true;
    case 16: case 17: case 18: case 19: case 24:
      *t = {4, {{0.25, 1, 0}, {kThird, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}};
      return true;
    case 20: case 25: *t = {5, {{1, 0.07, 1}, {1, 0.16, 1}, {1, 0.29, 1}, {1, 0.5, 1}, {1, 1, 1}}}; return true;
    case 21: *t = {2, {{0.5, 1, 1}, {0.5, 1, 1}}}; return true;
    default: return false;
  }
}

}  // namespace

void system_time_march_stage_coefficients(int stage)
{
  solver_report_t& r = g_solver.report;
  r.stage = static_cast<std::uint32_t>(stage);
  r.stage_cfl_factor = 1.0;
  march_table_t t{};
  if (!table_of(g_time_march, &t) || stage < 0 || stage >= t.count) return;
  r.stage_c1 = t.stage[stage].c1;
  r.stage_c2 = t.stage[stage].c2;
  r.stage_c3 = t.stage[stage].c3;
  const bool b2 = g_time_march == TIME_MARCH_IMPLICIT_B2_PGS || g_time_march == TIME_MARCH_IMPLICIT_B2_PETSC;
  if (b2 && stage == 0) r.stage_cfl_factor = 0.5;
}
