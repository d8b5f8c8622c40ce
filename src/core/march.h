#pragma once
// The time marches of the solve options and what each one implies for an
// iteration, in one table read by the set-up, the loop and the updates:
// its stages, whether it is implicit, its sweeps, PETSc and the single
// pass, how the update combines the stage's increment, and the
// coefficients of every stage
//
//   from the start state (steady explicit, implicit rk*.Q):  Q := c2 RKn + c3 Q + c1 relax dq
//   time-accurate explicit:                                  Q := c2 Q + c3 RKn + c1 dq
//   in place (implicit, stage-scaled):                       Q := c3 Q + c1 relax dq
//
// with dq the stage's increment (for the time-accurate marches dt R / V).
// The update operations read the coefficients through the stage context of
// their task (`zone_worker_t::stage`), never from a report.
#include <cstdint>

enum time_march_e : std::int32_t {
  TIME_MARCH_EXPLICIT_EULER = 0,
  TIME_MARCH_EXPLICIT_RK3 = 1,
  TIME_MARCH_EXPLICIT_RK4 = 2,
  TIME_MARCH_EXPLICIT_RK5 = 3,
  TIME_MARCH_TIME_ACCURATE_EULER = 4,
  TIME_MARCH_TIME_ACCURATE_RK3 = 5,
  TIME_MARCH_IMPLICIT_PGS = 6,
  TIME_MARCH_IMPLICIT_LGS = 7,
  TIME_MARCH_IMPLICIT_DDADI = 8,
  TIME_MARCH_IMPLICIT_B2_PGS = 9,
  TIME_MARCH_IMPLICIT_RK3_Q_PGS = 12,
  TIME_MARCH_IMPLICIT_RK3_R_PGS = 13,
  TIME_MARCH_IMPLICIT_RK4_Q_PGS = 16,
  TIME_MARCH_IMPLICIT_RK4_R_PGS = 17,
  TIME_MARCH_IMPLICIT_RK5_R_PGS = 20,
  TIME_MARCH_IMPLICIT_HEUN_PGS = 21,
  TIME_MARCH_IMPLICIT_PETSC = 22,
  TIME_MARCH_IMPLICIT_RK3_R_PETSC = 23,
  TIME_MARCH_IMPLICIT_RK4_R_PETSC = 24,
  TIME_MARCH_IMPLICIT_RK5_R_PETSC = 25,
  TIME_MARCH_IMPLICIT_B2_PETSC = 26,
  TIME_MARCH_IMPLICIT_SP_PETSC = 27,
  TIME_MARCH_REFUSED = 28,
};

// How a march's update combines the increment of a stage (the numbers are
// the "rk kind" the update operations are installed by).
enum march_update_e : int {
  MARCH_UPDATE_IN_PLACE = 0,       // Q := c3 Q + c1 relax dq
  MARCH_UPDATE_FROM_START = 1,     // every stage from the iteration's start state RKn
  MARCH_UPDATE_STAGE_SCALED = 2,   // the residual scaled by c2 per stage, then in place
  MARCH_UPDATE_TIME_ACCURATE = 3,  // explicit time-accurate, from RKn
};

// The sweeps of a stage: none (the line marches, which are refused), the
// "-sweeps" count, or one.
enum march_sweeps_e : int { MARCH_SWEEPS_NONE = 0, MARCH_SWEEPS_OPTION = 1, MARCH_SWEEPS_ONE = 2 };

inline constexpr int MARCH_STAGES_MAX = 5;

// The stage context of an update: the coefficients of the current stage and
// the factor of the systems' ramp values in it.
struct march_stage_t {
  double c1;
  double c2;
  double c3;
  double cfl_factor;
};

struct march_properties_t {
  time_march_e code;
  int stages;
  bool implicit;
  march_sweeps_e sweeps;
  bool petsc;
  bool single_pass;
  march_update_e update;
  time_march_e time_accurate;  // the march of an explicit time-accurate run
  march_stage_t stage[MARCH_STAGES_MAX];
};

// The properties of a march code; a code outside the table reads as the
// refused march (one stage, nothing implicit, no sweep).
const march_properties_t& march_properties(int code);

// The context of stage `stage` of march `code`. A stage past the march's
// last (or a code without coefficients) keeps the coefficients of
// `previous` with the factor 1.
march_stage_t march_stage_of(int code, int stage, const march_stage_t& previous);

// The stage the finite-volume loop is in (the plain step (1, 0, 1) until
// the loop sets one); the zone passes hand it to their tasks.
const march_stage_t* march_stage_current();
void march_stage_set_current(const march_stage_t& stage);
void march_stage_reset();

// What a time-march code implies (the table's columns).
int system_time_march_is_implicit(int code);
int system_time_march_is_petsc(int code);
int system_time_march_is_petsc_single_pass(int code);
int system_time_march_rk_kind(int code);
int system_time_march_stages(int code);
// 1 when the march updates from the iteration's start state (kept in RKn).
int system_time_march_keeps_start_state(int code);
// Cell sweeps per stage: the "-sweeps" count for the point-implicit
// marches, 1 for the explicit and PETSc marches, 0 for the line marches.
std::uint32_t system_time_march_sweeps(int code);

// The march of an explicit time-accurate run (physical steps without dual
// time): explicit Euler and third-order Runge-Kutta have time-accurate
// twins; every other march becomes TIME_MARCH_REFUSED. Steady and dual-time
// runs keep their march.
int system_time_march_to_time_accurate(int march);
// 1 when the run has physical steps without dual time.
int system_is_time_accurate_explicit();
