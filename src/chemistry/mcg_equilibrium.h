#pragma once
// Chemical equilibrium of the mixture at (p, T) or (r, e), and the callbacks
// that complete an equilibrium state with the quantities of the property
// tables.
//
// Both solvers minimise the Gibbs energy of the ideal-gas mixture under
// conservation of the elements of the set-up composition (b0 of every
// element), with the element-potential Newton iteration of the NASA CEA
// method: per iteration one linear system of order ne + 1 for the element
// potentials and the change of ln(n) (at p, T) or of ln(T) (at r, e). Every
// solve starts from the set-up composition. On success Y holds the
// equilibrium mass fractions, each at least M_j 1e-20, summing to 1; on
// failure (150 iterations, a temperature outside [10, 20000] K) the set-up
// composition. R of the state's composition is written at every exit.
//
//   mcg_state_t st{};  std::vector<double> Y(gas->ns);  st.Y = Y.data();
//   if (mcg_equilibrium_pT(gas, &st, 101325.0, 4000.0)) { st.Y, st.M, st.R }
//   st.T = 3000.0;                          // start of the (r, e) iteration
//   if (mcg_equilibrium_re(gas, &st, r, e)) { st.T, st.Y; p = r st.R st.T }
#include <cstdint>

#include "chemistry/mcg.h"

struct mcg_state_t {
  std::uint32_t ns;
  std::uint32_t ne;
  double M;    // [kg/kmol]
  double R;    // [J/(kg K)]
  double cv;   // [J/(kg K)]
  double cp;   // [J/(kg K)]
  double r;    // [kg/m^3]
  double p;    // [Pa]
  double* Y;   // ns mass fractions, owned by the caller
  double e;    // [J/kg]
  double T;    // [K]
  double c;    // equilibrium speed of sound [m/s]
  double mu;   // [Pa s]
  double ka;   // conductivity with its reactive part [W/(m K)]
  double dTdr;
  double dTde;
  double dpdr;
  double dpde;
};

int mcg_equilibrium_pT(const mcg_t* gas, mcg_state_t* state, double p, double T);
// state->T on entry is the starting temperature. p is not set: p = r R T.
int mcg_equilibrium_re(const mcg_t* gas, mcg_state_t* state, double r, double e);

// Callbacks of the table filler. At a (p, T) node, after mcg_equilibrium_pT:
// mcg_state_r, mcg_state_e, and when viscous mcg_state_cp, mcg_state_mu,
// mcg_state_ka (needs r and mu). At an (r, e) node, after mcg_equilibrium_re:
// mcg_state_none, mcg_state_p, mcg_state_derivatives_r,
// mcg_state_derivatives_e, mcg_state_c. A derivative whose perturbed
// equilibria both fail is NaN; one that fails on one side is taken one-sided.
void mcg_state_r(const mcg_t* gas, mcg_state_t* state);   // r = p / (R T)
void mcg_state_e(const mcg_t* gas, mcg_state_t* state);   // e = mcg_e(Y, T)
void mcg_state_cp(const mcg_t* gas, mcg_state_t* state);  // cp, cv = cp - R
void mcg_state_mu(const mcg_t* gas, mcg_state_t* state);  // the mixture's mu slot
// ka = k_frozen + r sum_i D_i h_i dY_i/dT (equilibrium dY/dT at constant p)
void mcg_state_ka(const mcg_t* gas, mcg_state_t* state);
void mcg_state_none(const mcg_t* gas, mcg_state_t* state);
void mcg_state_p(const mcg_t* gas, mcg_state_t* state);   // p = r R T
void mcg_state_derivatives_r(const mcg_t* gas, mcg_state_t* state);  // dTdr, dpdr at constant e
void mcg_state_derivatives_e(const mcg_t* gas, mcg_state_t* state);  // dTde, dpde at constant r
void mcg_state_c(const mcg_t* gas, mcg_state_t* state);   // c^2 = dpdr + p / r^2 dpde
void mcg_state_R_cv(const mcg_t* gas, mcg_state_t* state);
// dY_i/dT of the equilibrium composition at constant p into out[ns].
void mcg_equilibrium_dYdT(const mcg_t* gas, const mcg_state_t* state, double* out);
