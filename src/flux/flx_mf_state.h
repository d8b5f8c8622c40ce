#pragma once
// What the mean-flow face fluxes share: the face state of one side, the two
// forms of the gas (the perfect gas with its constants inlined, or any gas
// through the operation slots of its record), the run settings the fluxes
// read, the calling forms of the named flux kernels and the slot numbers of
// the zone quantities their wrappers read.
//
// Every flux is a pure inline function of the two face states, the unit
// normal (and the grid's normal speed on moving faces), a gas form and the
// settings: no global reads, no allocation. The batch kernels of the flow
// system call these in their face loops; the named kernels of the
// `flx_conv_kernel_f` and `flx_diff_kernel_f` forms are thin wrappers that
// gather one face from the zone's slots.
#include <cmath>
#include <cstdint>

#include "gas/eos.h"
#include "numerics/lanes.h"
#include "system/sys_flow_slots.h"
#include "zone/zone.h"

// One side of a face, in the order of its slots: density, pressure,
// temperature, velocity, total specific energy, total specific enthalpy and
// speed of sound. V is double; the perfect gas's face kernels also hold the
// sides of faces side by side in lanes (lanes::pair_t, lanes::four_t).
template <class V>
struct flx_mf_state_of_t {
  V r, p, T, u, v, w, E, H, c;
};
using flx_mf_state_t = flx_mf_state_of_t<double>;

// The run settings the mean-flow fluxes read, taken once per batch.
struct flx_mf_settings_t {
  double precondition_eps;  // 3 U_ref^2: lower bound of the preconditioned speeds
  double mach_inf2;         // free-stream Mach number squared
  double v_inf[3];          // free-stream velocity
  double c_inf;             // free-stream speed of sound
  double reference_velocity;  // U_ref
  double ausm_cutoff_speed;   // U_ref, unbounded in explicit time-accurate marches
};

// The settings of the run: U_ref = g_reference_velocity, the free stream of
// g_freestream.
flx_mf_settings_t flx_mf_settings();

// min and max with a fixed choice: the first argument only when it is
// strictly smaller (larger), so a NaN first argument gives the second. V is
// double, or lanes of faces side by side (lane by lane).
template <class V>
[[gnu::always_inline]] inline V flx_min(V a, V b)
{
  return a < b ? a : b;
}
template <class V>
[[gnu::always_inline]] inline V flx_max(V a, V b)
{
  return a > b ? a : b;
}

template <class V>
[[gnu::always_inline]] inline V flx_dot(const V a[3], const V b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The perfect gas, its formulas inlined (the results of the ideal-gas slots
// up to rounding).
struct flx_ideal_gas_t {
  double gamma;
  double h_f;  // formation enthalpy in the energies
  static flx_ideal_gas_t of(const eos_t* eos) { return {eos->gamma, eos->h_f}; }
  template <class V>
  [[gnu::always_inline]] V c_rpt(V r, V p, V) const
  {
    return lanes::sqrt(gamma * p / r);
  }
  template <class V>
  [[gnu::always_inline]] V c_hv(V H, V V2) const
  {
    return lanes::sqrt((gamma - 1.0) * (H - 0.5 * V2 - h_f));
  }
  template <class V>
  [[gnu::always_inline]] V h_rpe(V r, V p, V E) const
  {
    return p / r + E;
  }
};

// Any gas, through the operation slots of its record.
struct flx_eos_gas_t {
  const eos_t* eos;
  double c_rpt(double r, double p, double T) const { return eos->cRPT(eos, r, p, T); }
  double c_hv(double H, double V2) const { return eos->cHV(eos, H, V2); }
  double h_rpe(double r, double p, double E) const { return eos->h_rpe(eos, r, p, E); }
};

// The Euler flux of one state through a face moving with normal speed w_n:
// ((q - w_n) U + (0, p n, p q)) with q = v . n.
template <class V>
[[gnu::always_inline]] inline void flx_mf_state_flux(const flx_mf_state_of_t<V>& s, const V n[3], V w_n, V F[5])
{
  const V q = s.u * n[0] + s.v * n[1] + s.w * n[2];
  const V m = s.r * (q - w_n);
  F[0] = m;
  F[1] = m * s.u + s.p * n[0];
  F[2] = m * s.v + s.p * n[1];
  F[3] = m * s.w + s.p * n[2];
  F[4] = m * s.E + s.p * q;
}

// The calling forms of the named flux kernels. A convective kernel reads the
// two reconstructed states of `face` and writes all five components of F
// (per unit area); n points from the face's first cell to its second.
using flx_conv_kernel_f = void (*)(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5]);
// A diffusive kernel takes the face gradients of u, v, w and T and the
// centroid offset d (not read), writes all five components (mass 0) and
// returns 1.
using flx_diff_kernel_f = int (*)(zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face,
                                  const double grad_u[3], const double grad_v[3], const double grad_w[3],
                                  const double grad_T[3], const double n[3], const double d[3], double F[5]);

// The face slots of the convective fluxes, taken once per batch: the two
// reconstructed states and the grid velocity of every face.
struct flx_mf_face_view_t {
  const zone_field_t* left;   // 9 fields from ZONE_SLOT_FACE_LEFT
  const zone_field_t* right;  // 9 fields from ZONE_SLOT_FACE_RIGHT
  const zone_field_t* grid;   // 3 fields from ZONE_SLOT_FACE_GRID_U

  static flx_mf_state_t state(const zone_field_t* f, std::uint32_t face)
  {
    return {f[0][face], f[1][face], f[2][face], f[3][face], f[4][face],
            f[5][face], f[6][face], f[7][face], f[8][face]};
  }
  flx_mf_state_t left_of(std::uint32_t face) const { return state(left, face); }
  flx_mf_state_t right_of(std::uint32_t face) const { return state(right, face); }
  void grid_velocity(std::uint32_t face, double v[3]) const
  {
    for (int i = 0; i < 3; ++i) v[i] = grid[i][face];
  }
  double grid_speed(std::uint32_t face, const double n[3]) const
  {
    return grid[0][face] * n[0] + grid[1][face] * n[1] + grid[2][face] * n[2];
  }
};

inline flx_mf_face_view_t flx_mf_face_view(const zone_pack_record_t* pack)
{
  return {pack->cell + ZONE_SLOT_FACE_LEFT, pack->cell + ZONE_SLOT_FACE_RIGHT, pack->cell + ZONE_SLOT_FACE_GRID_U};
}

// The normal grid speed v_g . n of a face for the Jacobians of moving faces:
// on a worker whose cluster moves, the motion's velocity at the face
// centroid, as the face fluxes take it (no per-face slot is kept in a run);
// on a bare worker without a cluster, the face grid-velocity slots, 0 when
// they are absent.
double flx_mf_face_grid_speed(const zone_worker_t* ctx, std::uint32_t face, const double n[3]);
// The grid velocity v_g of that face, alike.
void flx_mf_face_grid_velocity(const zone_worker_t* ctx, std::uint32_t face, double v_g[3]);

// The molecular viscosity of a face: the face slot ZONE_SLOT_FACE_MU where a
// system keeps one, else the viscosity of the two cells' mean density,
// pressure and temperature (0 without a molecular model). The diffusive
// fluxes and their Jacobians take it alike.
double flx_mf_face_viscosity(const zone_worker_t* ctx, std::uint32_t cell_0, std::uint32_t cell_1, std::uint32_t face);
