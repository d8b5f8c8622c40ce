#pragma once
// What the time march of the solve options implies for an iteration: its
// stages, the point-implicit sweeps of a stage, and the coefficients of each
// stage's update
//
//   Q-based (steady explicit, implicit rk*.Q):  Q := c2 RKn + c3 Q + c1 relax dq
//   time-accurate explicit:                     Q := c2 Q + c3 RKn + c1 dq
//   in place (implicit, R-based):               Q := c3 Q + c1 relax dq
//
// with dq the stage's increment (for the time-accurate marches dt R / V).

// The march of an explicit time-accurate run (physical steps without dual
// time): explicit Euler and third-order Runge-Kutta have time-accurate twins;
// every other march becomes TIME_MARCH_REFUSED. Steady and dual-time runs
// keep their march.
int system_time_march_to_time_accurate(int march);

// 1 with dual time stepping.
int system_is_dual_time(int march);
// 1 when the run has physical steps without dual time.
int system_is_time_accurate_explicit();

// Runge-Kutta stages of an iteration (1 for an unknown code).
int system_time_march_stages(int march);

// Sets the current stage and its coefficients (c1, c2, c3 and the CFL
// factor of the stage) in the report for the march g_time_march. A stage
// past the march's last keeps the coefficients it had.
void system_time_march_stage_coefficients(int stage);
