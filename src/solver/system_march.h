#pragma once
// The time march of an explicit time-accurate run and the dual-time switch.

// The march of an explicit time-accurate run (physical steps without dual
// time): explicit Euler and third-order Runge-Kutta have time-accurate twins;
// every other march becomes TIME_MARCH_REFUSED. Steady and dual-time runs
// keep their march.
int system_time_march_to_time_accurate(int march);

// 1 with dual time stepping.
int system_is_dual_time(int march);
