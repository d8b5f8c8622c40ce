#pragma once
// The turbulence values of a face that the diffusive fluxes of a k-omega
// system and of its flow share, from the face's two cells: the means of the
// density, k and omega, the molecular viscosity of the mean state, the eddy
// viscosity and the turbulent heat conductivity
//   TNT:  mu_t = rho_f k_f / omega_f
//   SST:  the limited form with the mean velocity gradient, the mean wall
//         distance and the hoop strain of the mean radial velocity at the
//         face centre,
//   k_t = cp_f mu_t / 0.9 (cp of the mean state).
// The molecular viscosity and cp of the mean state come from the run's gas:
// the equation of state and molecular model of a perfect or equilibrium gas,
// or, on "eos.mcg", the mixture at the mean composition of the two cells
// (their mass fractions), pressure and temperature. A flow whose laminar
// flux has them already hands them over (of_face with mu and cp).
// At a no-slip face the mean k is 0 (the ghost mirrors it), so mu_t and k_t
// are 0 there. The fluxes and their Jacobians take these values alike.
//
// A wall-function cell (one with a wall shear stress) lies in the law of the
// wall's layer, but its resolved velocity gradient falls to the wall's
// velocity across half its height, as if the profile were linear: at
// y+ = 50 its strain is several times the law's u_tau / (kappa y), and the
// SST limiter would cut the eddy viscosity of its faces (a plate's skin
// friction came out 12 % low). In the logarithmic layer (y+ > 5, as for the
// wall function's omega) such a cell's velocity gradient is scaled down to
// the law's strain, u_tau = sqrt(tau_w / rho) and y its wall distance.
//
// The flow's diffusive fluxes compute them first in a pass and keep mu and
// mu_t in the face slots ZONE_FACE_TRB_MU, ZONE_FACE_TRB_MU_T where the
// turbulence system requested them (keep); its own diffusive fluxes of the
// same pass then read them back with the means of the cells (of_kept_face)
// instead of computing them again: the same values, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "chemistry/mcg.h"
#include "flux/flx_trb_kw.h"
#include "flux/flx_trb_wall.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_stack.h"

struct trb_kw_face_t {
  double rho, k, w;  // means of the two cells
  double mu;         // molecular viscosity of the mean state
  double mu_t, k_t;
  double d;          // mean wall distance (SST)
};

// The slots of the cells it reads, taken once per batch.
struct trb_kw_face_view_t {
  zone_field_t rho, p, T, k, w, d, velocity_w;
  zone_field_t tau_w, mu_cell;  // wall-function cells, when the zone has wall functions
  zone_field_t grad_u[9];
  // The velocity gradient's row when its nine components lie side by side
  // (the flow's storage): a cell's row found once; else null.
  const double* grad_u_row;
  std::size_t grad_u_stride;
  zone_field_t kept_mu, kept_mu_t;  // the face slots, where requested
  zone_face_geometry_t faces;
  const eos_t* eos;
  const molecular_t* molecular;
  const mcg_t* mixture;    // the multi-component gas of "eos.mcg" runs, else null
  const zone_field_t* Y;   // its mass fractions, one field per species
  phys_hoop_f hoop;
  bool sst;
  bool constant_cp;  // the ideal gas: cp is eos->cp, without a call per face

  static trb_kw_face_view_t of(const zone_worker_t* w, bool sst)
  {
    const zone_field_t* c = w->pack->cell;
    trb_kw_face_view_t v{};
    v.rho = c[ZONE_SLOT_R];
    v.p = c[ZONE_SLOT_P];
    v.T = c[ZONE_SLOT_T];
    v.k = c[ZONE_SLOT_K];
    v.w = c[ZONE_SLOT_OMEGA];
    v.d = c[ZONE_CELL_WALL_DISTANCE];
    v.velocity_w = c[ZONE_SLOT_W];
    v.tau_w = c[ZONE_SLOT_WALL_SHEAR];
    v.mu_cell = c[ZONE_SLOT_MU];
    for (std::uint32_t i = 0; i < 9; ++i) v.grad_u[i] = c[ZONE_SLOT_GRAD_U + i];
    const zone_field_t* const components[9] = {&v.grad_u[0], &v.grad_u[1], &v.grad_u[2], &v.grad_u[3], &v.grad_u[4],
                                               &v.grad_u[5], &v.grad_u[6], &v.grad_u[7], &v.grad_u[8]};
    const bool row = v.grad_u[0] && zone_fields_side_by_side(components, 9);
    v.grad_u_row = row ? v.grad_u[0].base : nullptr;
    v.grad_u_stride = row ? v.grad_u[0].stride : 0;
    v.kept_mu = w->zone->stack.face[ZONE_FACE_TRB_MU];
    v.kept_mu_t = w->zone->stack.face[ZONE_FACE_TRB_MU_T];
    v.faces = zone_face_geometry(w->zone);
    v.eos = w->eos;
    v.molecular = w->molecular;
    v.mixture = w->eos && eos_is_mcg(w->eos) ? mcg_get(0) : nullptr;
    v.Y = c + ZONE_SLOT_Y;
    v.hoop = w->system->model.phys.hoop;
    v.sst = sst;
    v.constant_cp = w->eos && w->eos->cp_fn == eos_ideal_gas_cp;
    return v;
  }
  bool gas_complete() const
  {
    if (!mixture) return eos && molecular;
    for (std::uint32_t s = 0; s < mixture->ns; ++s)
      if (!Y[s]) return false;
    return mixture->mu != nullptr;
  }
  bool complete() const
  {
    if (!rho || !p || !T || !k || !w || !gas_complete()) return false;
    if (!sst) return true;
    for (const zone_field_t& g : grad_u)
      if (!g) return false;
    return d && velocity_w;
  }
  // Whether trb_kw_face_values_in_lanes serves the view: SST on a gas of one
  // component with a constant cp, the velocity gradients in rows.
  bool in_lanes() const { return sst && !mixture && constant_cp && grad_u_row && eos; }
  // What of_kept_face reads besides the cells' means.
  bool kept() const { return kept_mu && kept_mu_t && rho && k && w && (!sst || d); }
  static double mean(const zone_field_t& f, std::uint32_t a, std::uint32_t b) { return 0.5 * (f[a] + f[b]); }

  // Keeps the viscosities of face f for the turbulence system's fluxes.
  void keep(std::uint32_t f, const trb_kw_face_t& x) const
  {
    if (!kept_mu) return;
    kept_mu[f] = x.mu;
    kept_mu_t[f] = x.mu_t;
  }

  // The values of_face gives, with the kept viscosities; k_t is not kept.
  trb_kw_face_t of_kept_face(std::uint32_t a, std::uint32_t b, std::uint32_t f) const
  {
    trb_kw_face_t x;
    x.rho = mean(rho, a, b);
    x.k = mean(k, a, b);
    x.w = mean(w, a, b);
    x.mu = kept_mu[f];
    x.mu_t = kept_mu_t[f];
    x.k_t = 0.0;
    x.d = sst ? mean(d, a, b) : 0.0;
    return x;
  }

  // The factor of cell c's velocity gradient: 1, or for a wall-function cell
  // in the logarithmic layer whose strain exceeds the law's, their ratio.
  double strain_scale(std::uint32_t c) const
  {
    if (!tau_w || !mu_cell || !(tau_w[c] > 0.0)) return 1.0;
    const double law = trb_wall_log_strain(rho[c], mu_cell[c], tau_w[c], d[c]);
    if (!(law > 0.0)) return 1.0;
    double g[9];
    for (int i = 0; i < 9; ++i) g[i] = grad_u[i][c];
    const double resolved = trb_kw_strain_rate(g, 0.0);
    return resolved > law ? law / resolved : 1.0;
  }

  trb_kw_face_t of_face(std::uint32_t a, std::uint32_t b, std::uint32_t f) const
  {
    return of_face(a, b, f, nullptr, nullptr);
  }
  trb_kw_face_t of_face(std::uint32_t a, std::uint32_t b, std::uint32_t f, const double* mu) const
  {
    return of_face(a, b, f, mu, nullptr);
  }

  // The same where the caller has the molecular viscosity (mu) and the heat
  // capacity (cp) of the face's mean state, the values of_face would compute,
  // already; either may be null.
  trb_kw_face_t of_face(std::uint32_t a, std::uint32_t b, std::uint32_t f, const double* mu, const double* cp) const
  {
    trb_kw_face_t x;
    x.rho = mean(rho, a, b);
    x.k = mean(k, a, b);
    x.w = mean(w, a, b);
    const double pf = mean(p, a, b), Tf = mean(T, a, b);
    double mixture_cp = 0.0;
    if (mixture && (!mu || !cp)) {
      double Yf[MCG_SPECIES_MAX];
      for (std::uint32_t s = 0; s < mixture->ns; ++s) Yf[s] = mean(Y[s], a, b);
      x.mu = mu ? *mu : mixture->mu(mixture, Yf, Tf, pf);
      mixture_cp = cp ? *cp : mcg_cp(mixture, Yf, Tf);
    } else {
      x.mu = mu ? *mu : molecular->mu(eos, molecular, x.rho, pf, Tf);
    }
    x.d = 0.0;
    if (sst) {
      double g[9];
      const double sa = strain_scale(a), sb = strain_scale(b);
      if (grad_u_row) {
        const double* ga = grad_u_row + a * grad_u_stride;
        const double* gb = grad_u_row + b * grad_u_stride;
        for (int i = 0; i < 9; ++i) g[i] = 0.5 * (sa * ga[i] + sb * gb[i]);
      } else {
        for (int i = 0; i < 9; ++i) g[i] = 0.5 * (sa * grad_u[i][a] + sb * grad_u[i][b]);
      }
      x.d = mean(d, a, b);
      // A run without hoop strain takes its 0 without a call per face.
      const double h = hoop == sys_uns_hoop_zero ? 0.0 : hoop(mean(velocity_w, a, b), faces.of(f)[ZONE_FACE_Z]);
      x.mu_t = trb_kw_eddy_viscosity_sst(x.rho, x.mu, x.k, x.w, x.d, g, h);
    } else {
      x.mu_t = trb_kw_eddy_viscosity_tnt(x.rho, x.k, x.w);
    }
    const double cp_f = cp          ? *cp
                        : mixture   ? mixture_cp
                        : constant_cp ? eos->cp
                                      : eos->cp_fn(eos, x.rho, pf, Tf);
    x.k_t = cp_f * x.mu_t * TRB_KW_PRANDTL_FACTOR;
    return x;
  }
};

// The values of_face gives for faces first .. first + count - 1 (cells
// cell_0[f], cell_1[f]) with the molecular viscosities mu[i] of face first + i
// given, into out[i], on a view that in_lanes() serves: four faces at a time
// in the lanes of a vector (an AVX2 form where lanes::avx2_forms(), else
// pairs), each lane's operations those of of_face, so the same values bit
// for bit.
void trb_kw_face_values_in_lanes(const trb_kw_face_view_t& v, const std::uint32_t* cell_0, const std::uint32_t* cell_1,
                                 std::uint32_t first, std::uint32_t count, const double* mu, trb_kw_face_t* out);
