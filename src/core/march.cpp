#include "core/march.h"

#include <iterator>

#include "core/global_settings.h"

namespace {

constexpr double kThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// Stage coefficients (c1, c2, c3, ramp factor). The steady explicit marches
// build every stage from the iteration's start state, Q(k) = Q(0) +
// a_k dq(Q(k-1)), like the Q-based implicit ones: an update in place would
// give (1 + z/4)(1 + z/3)... for rk4 instead of the Taylor polynomial the
// coefficients are made for.
constexpr march_stage_t kPlain = {1, 0, 1, 1};
constexpr march_stage_t kEuler[] = {{1, 1, 0, 1}};
constexpr march_stage_t kRk3[] = {{0.15, 1, 0, 1}, {0.4, 1, 0, 1}, {1, 1, 0, 1}};
constexpr march_stage_t kRk4[] = {{0.25, 1, 0, 1}, {kThird, 1, 0, 1}, {0.5, 1, 0, 1}, {1, 1, 0, 1}};
constexpr march_stage_t kRk5[] = {{0.05, 1, 0, 1}, {0.126, 1, 0, 1}, {0.24, 1, 0, 1}, {0.44, 1, 0, 1}, {1, 1, 0, 1}};
constexpr march_stage_t kSspRk3[] = {{1, 0, 1, 1}, {0.25, 0.25, 0.75, 1}, {kTwoThirds, kTwoThirds, kThird, 1}};
constexpr march_stage_t kB2[] = {{1, 1, 1, 0.5}, {0.5, 1, 1, 1}};
constexpr march_stage_t kRk3Q[] = {{0.25, 1, 0, 1}, {kTwoThirds, 1, 0, 1}, {1, 1, 0, 1}};
constexpr march_stage_t kRk3R[] = {{1, 0.15, 1, 1}, {1, 0.4, 1, 1}, {1, 1, 1, 1}};
// The four-stage R march scales the residual as the other R marches do. With
// the Q march's coefficients (c3 = 0) its in-place update would replace the
// state by a fraction of the increment and stop every run at its first stage.
constexpr march_stage_t kRk4R[] = {{1, 0.25, 1, 1}, {1, kThird, 1, 1}, {1, 0.5, 1, 1}, {1, 1, 1, 1}};
constexpr march_stage_t kRk5R[] = {{1, 0.07, 1, 1}, {1, 0.16, 1, 1}, {1, 0.29, 1, 1}, {1, 0.5, 1, 1}, {1, 1, 1, 1}};
constexpr march_stage_t kHeun[] = {{0.5, 1, 1, 1}, {0.5, 1, 1, 1}};

template <std::size_t N>
constexpr march_properties_t row(time_march_e code, bool implicit, march_sweeps_e sweeps, bool petsc,
                                 march_update_e update, const march_stage_t (&stages)[N],
                                 time_march_e time_accurate = TIME_MARCH_REFUSED)
{
  march_properties_t p{code, static_cast<int>(N), implicit, sweeps, petsc, code == TIME_MARCH_IMPLICIT_SP_PETSC,
                       update, time_accurate, {}};
  for (std::size_t k = 0; k < N; ++k) p.stage[k] = stages[k];
  return p;
}

constexpr march_stage_t kPlainStage[] = {kPlain};
constexpr bool E = false, I = true;
constexpr march_sweeps_e ONE = MARCH_SWEEPS_ONE, OPT = MARCH_SWEEPS_OPTION, NONE = MARCH_SWEEPS_NONE;
constexpr march_update_e START = MARCH_UPDATE_FROM_START, PLACE = MARCH_UPDATE_IN_PLACE,
                         SCALED = MARCH_UPDATE_STAGE_SCALED, ACCURATE = MARCH_UPDATE_TIME_ACCURATE;

constexpr march_properties_t kMarches[] = {
    row(TIME_MARCH_EXPLICIT_EULER, E, ONE, false, START, kEuler, TIME_MARCH_TIME_ACCURATE_EULER),
    row(TIME_MARCH_EXPLICIT_RK3, E, ONE, false, START, kRk3, TIME_MARCH_TIME_ACCURATE_RK3),
    row(TIME_MARCH_EXPLICIT_RK4, E, ONE, false, START, kRk4),
    row(TIME_MARCH_EXPLICIT_RK5, E, ONE, false, START, kRk5),
    row(TIME_MARCH_TIME_ACCURATE_EULER, E, ONE, false, ACCURATE, kPlainStage),
    row(TIME_MARCH_TIME_ACCURATE_RK3, E, ONE, false, ACCURATE, kSspRk3),
    row(TIME_MARCH_IMPLICIT_PGS, I, OPT, false, PLACE, kPlainStage),
    row(TIME_MARCH_IMPLICIT_LGS, I, NONE, false, PLACE, kPlainStage),
    row(TIME_MARCH_IMPLICIT_DDADI, I, NONE, false, PLACE, kPlainStage),
    row(TIME_MARCH_IMPLICIT_B2_PGS, I, OPT, false, SCALED, kB2),
    row(TIME_MARCH_IMPLICIT_RK3_Q_PGS, I, OPT, false, START, kRk3Q),
    row(TIME_MARCH_IMPLICIT_RK3_R_PGS, I, OPT, false, SCALED, kRk3R),
    row(TIME_MARCH_IMPLICIT_RK4_Q_PGS, I, OPT, false, START, kRk4),
    row(TIME_MARCH_IMPLICIT_RK4_R_PGS, I, OPT, false, SCALED, kRk4R),
    row(TIME_MARCH_IMPLICIT_RK5_R_PGS, I, OPT, false, SCALED, kRk5R),
    row(TIME_MARCH_IMPLICIT_HEUN_PGS, I, OPT, false, SCALED, kHeun),
    row(TIME_MARCH_IMPLICIT_PETSC, I, ONE, true, PLACE, kPlainStage),
    row(TIME_MARCH_IMPLICIT_RK3_R_PETSC, I, ONE, true, SCALED, kRk3R),
    row(TIME_MARCH_IMPLICIT_RK4_R_PETSC, I, ONE, true, SCALED, kRk4R),
    row(TIME_MARCH_IMPLICIT_RK5_R_PETSC, I, ONE, true, SCALED, kRk5R),
    row(TIME_MARCH_IMPLICIT_B2_PETSC, I, ONE, true, SCALED, kB2),
    row(TIME_MARCH_IMPLICIT_SP_PETSC, I, ONE, true, PLACE, kPlainStage),
};

// The refused march has no coefficients of its own: a stage keeps the
// previous ones.
constexpr march_properties_t kRefused = {TIME_MARCH_REFUSED, 1, false, NONE, false, false, PLACE, TIME_MARCH_REFUSED, {}};

march_stage_t g_current = kPlain;

}  // namespace

const march_properties_t& march_properties(int code)
{
  for (const march_properties_t& p : kMarches)
    if (p.code == code) return p;
  return kRefused;
}

march_stage_t march_stage_of(int code, int stage, const march_stage_t& previous)
{
  const march_properties_t& p = march_properties(code);
  if (p.code == TIME_MARCH_REFUSED || stage < 0 || stage >= p.stages) return {previous.c1, previous.c2, previous.c3, 1.0};
  return p.stage[stage];
}

const march_stage_t* march_stage_current() { return &g_current; }
void march_stage_set_current(const march_stage_t& stage) { g_current = stage; }
void march_stage_reset() { g_current = kPlain; }

int system_time_march_is_implicit(int code) { return march_properties(code).implicit ? 1 : 0; }
int system_time_march_is_petsc(int code) { return march_properties(code).petsc ? 1 : 0; }
int system_time_march_is_petsc_single_pass(int code) { return march_properties(code).single_pass ? 1 : 0; }
int system_time_march_rk_kind(int code) { return march_properties(code).update; }
int system_time_march_stages(int code) { return march_properties(code).stages; }

int system_time_march_keeps_start_state(int code)
{
  const march_update_e u = march_properties(code).update;
  return u == MARCH_UPDATE_FROM_START || u == MARCH_UPDATE_TIME_ACCURATE ? 1 : 0;
}

std::uint32_t system_time_march_sweeps(int code)
{
  switch (march_properties(code).sweeps) {
    case MARCH_SWEEPS_OPTION: return g_sweeps;
    case MARCH_SWEEPS_ONE: return 1;
    case MARCH_SWEEPS_NONE: break;
  }
  return 0;
}

int system_time_march_to_time_accurate(int march)
{
  if (!system_is_time_accurate_explicit()) return march;
  // A time-accurate form is its own (the input converts the march once,
  // after the systems; a system asking again must get the same form).
  if (march_properties(march).update == MARCH_UPDATE_TIME_ACCURATE) return march;
  return march_properties(march).time_accurate;
}

int system_is_time_accurate_explicit() { return g_steps > 0 && g_dual_time == 0 ? 1 : 0; }
