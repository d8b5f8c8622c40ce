#pragma once
// Convective face fluxes of the equilibrium gas: mass, x-, y-, z-momentum and
// energy per unit area along the unit normal n from the face's first side
// (L) to its second (R), on fixed faces. The gas has the mean flow's
// conserved set; only its thermodynamics differ, and the face states carry
// them (H and c): the fluxes call no gas. Each is a pure inline function of
// the two sides that writes all five components.
//
//   AUSM+-up        the mean flow's flux (flx_mf_ausm.h) with its reference
//                   Mach number and low-Mach cut-off; "ausm" and "ausm.up";
//   AUSM-DV         the multi-component core (flx_mcg_conv.h) with the mass
//                   flux m12 first: its one species of mass fraction 1 carries
//                   exactly m12;
//   Steger-Warming  F+(L) + F-(R) of the shared half flux (flx_steger.h), the
//                   ratio of each side r c^2 / p, so that F+(U) + F-(U) is the
//                   Euler flux whatever the relation of p to the internal energy;
//   wall            the mean flow's on a fixed face: (0, p n, 0), p the mean of
//                   the two sides' pressures; wall and symmetry faces.
#include "flux/flx_mcg_conv.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "flux/flx_mf_state.h"
#include "flux/flx_steger.h"

inline void flx_eqb_conv_ausm(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3],
                              const flx_ausm_reference_t& ref, double F[5])
{
  flx_mf_ausm_up(L, R, n, 0.0, ref, F);
}

inline void flx_eqb_conv_ausm_dv(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5])
{
  static constexpr double kWhole = 1.0;
  double G[FLX_MCG_SPECIES + 1];
  flx_mcg_ausm_dv({L, &kWhole}, {R, &kWhole}, 1, n, 0.0, G);
  F[0] = G[FLX_MCG_SPECIES];
  F[1] = G[FLX_MCG_MOMENTUM];
  F[2] = G[FLX_MCG_MOMENTUM + 1];
  F[3] = G[FLX_MCG_MOMENTUM + 2];
  F[4] = G[FLX_MCG_ENERGY];
}

// eps: the smoothing fraction of the split eigenvalues ("-steger.eps.rhs").
inline void flx_eqb_conv_steger(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double eps,
                                double F[5])
{
  for (int k = 0; k < 5; ++k) F[k] = 0.0;
  const double V_L[3] = {L.u, L.v, L.w}, V_R[3] = {R.u, R.v, R.w};
  flx_eqb_steger_half(L.r, L.p, V_L, L.H, L.c, 1.0, n, eps, F);
  flx_eqb_steger_half(R.r, R.p, V_R, R.H, R.c, -1.0, n, eps, F);
}

inline void flx_eqb_conv_wall(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double F[5])
{
  flx_mf_wall(L, R, n, 0.0, F);
}
