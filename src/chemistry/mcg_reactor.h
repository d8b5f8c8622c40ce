#pragma once
// The chemistry of one cell integrated over a time interval with the flow
// frozen: an adiabatic reactor at constant pressure with the mixture's own
// reaction set, integrated by CVODES (BDF, relative tolerance 1e-9,
// absolute 1e-15, dense direct solver with a difference-quotient Jacobian,
// at most 20000 steps). The state is y = (T, Y_1 .. Y_ns):
//
//   dY_i/dt = wdot_i / r,   dT/dt = -sum_i h_i wdot_i / (r cp),   r = p / (R T),
//
// with wdot_i = omega_i - Y'_i sum_j omega_j the production rates of the
// mass fractions Y'_i = max(Y_i, 1e-20) (a value that is not a number
// counts as 1e-20). The rates keep sum Y and sum Y h; the elements follow
// from every reaction conserving them.
#include "chemistry/mcg.h"

// wdot[ns] of the composition Y at (T, p) and density r [kg/(m^3 s)].
void mcg_kinetics_reactor_rates(const mcg_t* gas, const double* Y, double* wdot, double T, double p, double r);

// The right-hand side ydot[ns + 1] of the reactor ODE at y; 0, or 1 (a
// recoverable failure for the integrator) when T is not finite or not
// positive.
int mcg_reactor_eval(const mcg_t* gas, double p, const double* y, double* ydot);

// What one integration did.
struct mcg_reactor_stats_t {
  double T_end;      // temperature at the end [K]
  long steps;        // internal steps
  long rhs_evals;    // right-hand sides, the difference-quotient Jacobians' included
};

// Integrates Y_in at (T, p) over dt into Y_out. 1, or 0 with the CVODES
// flag in *flag (Y_out not written) when the integration fails or ends on a
// value that is not finite. stats may be null.
int cantera_mcg_integrate_ode(const mcg_t* gas, const double* Y_in, double* Y_out, double T, double p, double dt,
                              int* flag, mcg_reactor_stats_t* stats = nullptr);
