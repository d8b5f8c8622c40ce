#pragma once
// Gas records, face states, the table of mean-flow convective schemes and a
// zone-slot record for the flux tests.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "gas/eos_ideal_gas.h"

namespace flux_test {

// A perfect-gas record whose slots are the ideal-gas formulas.
inline eos_t ideal_gas(double gamma, double R, double h_f)
{
  eos_t e;
  std::memset(&e, 0, sizeof e);
  e.gamma = gamma;
  e.R = R;
  e.h_f = h_f;
  e.cp = R * gamma / (gamma - 1.0);
  e.T = eos_ideal_gas_T;
  e.cHV = eos_ideal_gas_cHV;
  e.cRPT = eos_ideal_gas_cRPT;
  e.h_rpe = eos_ideal_gas_h_rpe;
  e.gamma_fn = eos_ideal_gas_gamma;
  return e;
}

// A consistent face state of the gas from density, velocity and pressure.
inline flx_mf_state_t state(const eos_t& g, double r, double u, double v, double w, double p)
{
  const double T = p / (r * g.R);
  const double E = p / ((g.gamma - 1.0) * r) + g.h_f + 0.5 * (u * u + v * v + w * w);
  return {r, p, T, u, v, w, E, E + p / r, std::sqrt(g.gamma * p / r)};
}

// The state seen from a frame moving with velocity vg.
inline flx_mf_state_t translated(const eos_t& g, const flx_mf_state_t& s, const double vg[3])
{
  return state(g, s.r, s.u - vg[0], s.v - vg[1], s.w - vg[2], s.p);
}

// The state with its velocity mapped by the 3x3 matrix Q (rows).
inline flx_mf_state_t mapped(const eos_t& g, const flx_mf_state_t& s, const double Q[3][3])
{
  const double v[3] = {s.u, s.v, s.w};
  double m[3];
  for (int i = 0; i < 3; ++i) m[i] = Q[i][0] * v[0] + Q[i][1] * v[1] + Q[i][2] * v[2];
  return state(g, s.r, m[0], m[1], m[2], s.p);
}

// Exact Euler flux through a face moving with normal speed w_n, written
// out independently of the flux code: ((q - w_n) U + P, energy rho H (q - w_n) + p w_n).
inline void euler_flux(const flx_mf_state_t& s, const double n[3], double w_n, double F[5])
{
  const double q = s.u * n[0] + s.v * n[1] + s.w * n[2] - w_n;
  F[0] = s.r * q;
  F[1] = s.r * q * s.u + s.p * n[0];
  F[2] = s.r * q * s.v + s.p * n[1];
  F[3] = s.r * q * s.w + s.p * n[2];
  F[4] = s.r * s.H * q + s.p * w_n;
}

inline void normalise(double n[3])
{
  const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int i = 0; i < 3; ++i) n[i] /= l;
}

// A random orthogonal matrix (rotation, or rotation and reflection).
inline void random_orthogonal(std::mt19937& rng, bool reflect, double Q[3][3])
{
  std::normal_distribution<double> d(0.0, 1.0);
  double a[3] = {d(rng), d(rng), d(rng)}, b[3] = {d(rng), d(rng), d(rng)};
  normalise(a);
  const double ab = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  for (int i = 0; i < 3; ++i) b[i] -= ab * a[i];
  normalise(b);
  const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  for (int j = 0; j < 3; ++j) {
    Q[0][j] = a[j];
    Q[1][j] = b[j];
    Q[2][j] = reflect ? -c[j] : c[j];
  }
}

// Scale of a flux for relative comparisons.
inline double flux_scale(const double F[5])
{
  double s = 0.0;
  for (int k = 0; k < 5; ++k) s = std::fmax(s, std::fabs(F[k]));
  return s;
}

// A convective scheme as the tests call it: the inline perfect-gas form, with
// the grid velocity (ignored by the fixed-grid schemes) and the settings.
using scheme_f = std::function<void(const eos_t& g, const flx_mf_state_t& L, const flx_mf_state_t& R,
                                    const double n[3], const double vg[3], const flx_mf_settings_t& s, double F[5])>;
struct scheme_t {
  std::string name;
  bool moving;
  scheme_f flux;
};

inline double grid_speed(const double vg[3], const double n[3]) { return vg[0] * n[0] + vg[1] * n[1] + vg[2] * n[2]; }

inline std::vector<scheme_t> fixed_schemes()
{
  using S = hllc_speeds_e;
  return {
      {"hllc.roe", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
         flx_mf_hllc<S::roe_einfeldt, false>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, s.precondition_eps, F);
       }},
      {"hllc.davis", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
         flx_mf_hllc<S::davis, false>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, s.precondition_eps, F);
       }},
      {"hllc.roe.preconditioned", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
         flx_mf_hllc<S::roe_einfeldt, true>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, s.precondition_eps, F);
       }},
      {"hllc.davis.preconditioned", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
         flx_mf_hllc<S::davis, true>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, s.precondition_eps, F);
       }},
      {"ausm", false,
       [](const eos_t&, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
         flx_mf_ausm_up(L, R, n, 0.0, flx_mf_ausm_reference(s), F);
       }},
      {"aufsr", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto&, double* F) {
         flx_mf_aufsr<false>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, F);
       }},
      {"aufsr+", false,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto&, double* F) {
         flx_mf_aufsr<true>(flx_ideal_gas_t::of(&g), L, R, n, 0.0, F);
       }},
  };
}

// The HLLC fluxes as faces near a strong shock take them: blended with the
// HLL flux of their signal speeds by the weight of the face's shock sensor,
// halfway (0.5) and whole (1).
inline std::vector<scheme_t> near_shock_schemes()
{
  using S = hllc_speeds_e;
  std::vector<scheme_t> schemes;
  for (double w : {0.5, 1.0}) {
    const std::string weight = w == 1.0 ? " near shock" : " half near shock";
    schemes.push_back({"hllc.roe" + weight, false,
                       [w](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
                         const auto gas = flx_ideal_gas_t::of(&g);
                         flx_mf_hllc<S::roe_einfeldt, false>(gas, L, R, n, 0.0, s.precondition_eps, F);
                         flx_mf_hllc_near_shock<S::roe_einfeldt>(gas, L, R, n, 0.0, w, F);
                       }});
    schemes.push_back({"hllc.davis" + weight, false,
                       [w](const eos_t& g, auto& L, auto& R, const double* n, const double*, auto& s, double* F) {
                         const auto gas = flx_ideal_gas_t::of(&g);
                         flx_mf_hllc<S::davis, false>(gas, L, R, n, 0.0, s.precondition_eps, F);
                         flx_mf_hllc_near_shock<S::davis>(gas, L, R, n, 0.0, w, F);
                       }});
  }
  return schemes;
}

inline std::vector<scheme_t> moving_schemes()
{
  using S = hllc_speeds_e;
  return {
      {"hllc.roe.dof", true,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double* vg, auto& s, double* F) {
         flx_mf_hllc<S::roe_einfeldt, false>(flx_ideal_gas_t::of(&g), L, R, n, grid_speed(vg, n), 0.0, F);
       }},
      {"hllc.davis.dof", true,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double* vg, auto& s, double* F) {
         flx_mf_hllc<S::davis, false>(flx_ideal_gas_t::of(&g), L, R, n, grid_speed(vg, n), 0.0, F);
       }},
      {"ausm.dof", true,
       [](const eos_t&, auto& L, auto& R, const double* n, const double* vg, auto& s, double* F) {
         flx_mf_ausm_up(L, R, n, grid_speed(vg, n), flx_mf_ausm_reference_dof(s, vg), F);
       }},
      {"aufsr.dof", true,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double* vg, auto&, double* F) {
         flx_mf_aufsr<false>(flx_ideal_gas_t::of(&g), L, R, n, grid_speed(vg, n), F);
       }},
      {"aufsr+.dof", true,
       [](const eos_t& g, auto& L, auto& R, const double* n, const double* vg, auto&, double* F) {
         flx_mf_aufsr_plus_moving(flx_ideal_gas_t::of(&g), L, R, n, grid_speed(vg, n), F);
       }},
  };
}

inline std::vector<scheme_t> all_schemes()
{
  std::vector<scheme_t> all = fixed_schemes();
  for (auto& s : moving_schemes()) all.push_back(s);
  return all;
}

// Settings of a steady run at the defaults: U_ref 23 m/s, M_inf 0.6 along x.
inline flx_mf_settings_t default_settings(double c_inf)
{
  return {3.0 * 23.0 * 23.0, 0.36, {0.6 * c_inf, 0.0, 0.0}, c_inf, 23.0, 23.0};
}

// Zone slots for the named kernels: every slot a kernel may read holds an
// array of `n` entities, filled by the test.
struct slot_record_t {
  std::unique_ptr<zone_pack_record_t> pack = std::make_unique<zone_pack_record_t>();
  std::vector<std::vector<double>> storage;
  std::uint32_t n;

  explicit slot_record_t(std::uint32_t entities) : n(entities)
  {
    std::memset(pack.get(), 0, sizeof(zone_pack_record_t));
    storage.reserve(ZONE_CELL_PACK_SLOTS + ZONE_FACE_PACK_SLOTS);
  }
  zone_field_t& cell(std::uint32_t slot) { return ensure(pack->cell[slot]); }
  zone_field_t& face_geometry(std::uint32_t slot) { return ensure(pack->face[slot]); }
  void set_state(std::uint32_t first_slot, std::uint32_t face, const flx_mf_state_t& s)
  {
    const double v[9] = {s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
    for (std::uint32_t i = 0; i < 9; ++i) cell(first_slot + i)[face] = v[i];
  }

 private:
  zone_field_t& ensure(zone_field_t& f)
  {
    if (!f) {
      storage.emplace_back(n, 0.0);
      f = {storage.back().data(), 1};
    }
    return f;
  }
};

}  // namespace flux_test
