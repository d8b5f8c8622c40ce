#pragma once
// The Steger-Warming split flux of the real gases, one half at a time: the
// multi-component gas (momentum, energy, species) and the equilibrium gas
// (mass, momentum, energy) share this one core.
//
// For one state (density r, velocity V, total specific enthalpy H, speed of
// sound c and the ratio g = r c^2 / p: the mixture's gamma, or the
// equilibrium gas's effective Gamma), sign s = +1 or -1, unit normal n and
// grid normal speed w_n (0 on fixed faces):
//   q = V . n;  l1 = q - w_n,  l2 = l1 + c,  l3 = l1 - c;
//   l^s = (l + s sqrt(l^2 + (eps c)^2)) / 2             (smoothed split)
//   F^s = r/(2 g) (2 (g - 1) l1^s a1 + l2^s a2 + l3^s a3), with
//   a1 = (1, V, H - c^2/(g - 1)),  a2 = (1, V + c n, H + c q),  a3 = (1, V - c n, H - c q)
// in the order mass, momentum, energy. The energy entry of a1 is what makes
// F^+ + F^- the Euler flux (r l1, r V l1 + p n, r H l1 + p w_n) for every
// gas with p = r c^2 / g: the classical |V|^2 / 2 in its place is right only
// when H = c^2/(g - 1) + |V|^2/2, i.e. for a calorically perfect gas whose
// enthalpy is zero at 0 K (not for NASA enthalpies with formation
// enthalpies, nor for a real-gas table). 2 (g - 1)(H - c^2/(g - 1)) is
// written 2 ((g - 1) H - c^2), so g = 1 divides nothing.
//
// The eigenvector components use the absolute velocity and q, the
// eigenvalues the velocity relative to the face: on a moving face the sum is
// the moving-face flux. With eps > 0 neither split part of an eigenvalue is
// ever exactly zero.
#include <cmath>
#include <cstdint>

// One state as the split reads it.
struct flx_steger_state_t {
  double r;
  double V[3];
  double H;
  double c;
  double gamma;  // r c^2 / p
};

// One half flux: the mass flux, the momentum and the energy components.
struct flx_steger_half_t {
  double mass;
  double momentum[3];
  double energy;
};

inline double flx_steger_split_eigenvalue(double l, double s, double ec2)
{
  return 0.5 * (l + s * std::sqrt(l * l + ec2));
}

inline flx_steger_half_t flx_steger_half(const flx_steger_state_t& st, double s, const double n[3], double w_n,
                                         double eps)
{
  const double c = st.c, g = st.gamma;
  const double q = st.V[0] * n[0] + st.V[1] * n[1] + st.V[2] * n[2];
  const double l1 = q - w_n;
  const double ec2 = (eps * c) * (eps * c);
  const double l1s = flx_steger_split_eigenvalue(l1, s, ec2);
  const double l2s = flx_steger_split_eigenvalue(l1 + c, s, ec2);
  const double l3s = flx_steger_split_eigenvalue(l1 - c, s, ec2);
  const double m = st.r / (2.0 * g);
  const double A = 2.0 * (g - 1.0) * l1s;
  const double B = l2s + l3s;
  const double D = l2s - l3s;
  flx_steger_half_t F;
  F.mass = m * (A + B);
  for (int i = 0; i < 3; ++i) F.momentum[i] = m * (st.V[i] * (A + B) + D * c * n[i]);
  F.energy = m * ((st.H + c * q) * l2s + (st.H - c * q) * l3s + 2.0 * l1s * ((g - 1.0) * st.H - c * c));
  return F;
}

// The multi-component layout: adds the momentum, energy and species mass
// fluxes Y_k F_mass of one half to out[0 .. 3 + ns].
inline void flx_mcg_steger_half(const flx_steger_state_t& st, const double* Y, std::uint32_t ns, double s,
                                const double n[3], double w_n, double eps, double* out)
{
  const flx_steger_half_t F = flx_steger_half(st, s, n, w_n, eps);
  for (int i = 0; i < 3; ++i) out[i] += F.momentum[i];
  out[3] += F.energy;
  for (std::uint32_t k = 0; k < ns; ++k) out[4 + k] += Y[k] * F.mass;
}

// The equilibrium-gas layout: adds mass, momentum and energy of one half to
// out[0 .. 4]; the ratio is the state's r c^2 / p.
inline void flx_eqb_steger_half(double r, double p, const double V[3], double H, double c, double s,
                                const double n[3], double eps, double out[5])
{
  const flx_steger_state_t st{r, {V[0], V[1], V[2]}, H, c, r * c * c / p};
  const flx_steger_half_t F = flx_steger_half(st, s, n, 0.0, eps);
  out[0] += F.mass;
  for (int i = 0; i < 3; ++i) out[1 + i] += F.momentum[i];
  out[4] += F.energy;
}
