// The named turbulence convective kernels: each gathers one face from the
// zone's face slots and carries its variables on the scheme's mass flux.
#include "flux/flx_trb_conv.h"

#include "core/global_settings.h"
#include "system/sys_trb_slots.h"

namespace {

// What one face offers: the two flow states, the grid's normal speed and
// velocity, and the N turbulence variables of each side (k, omega or nu~).
struct face_t {
  // Left (first cell) and right (second cell) reconstructed flow states; the normal n points from
  // the first to the second.
  flx_mf_state_t L, R;
  double v_grid[3] = {0.0, 0.0, 0.0};
  // Stays 0 on faces at rest, so the velocities the mass fluxes form relative to the face are then
  // the flow's own.
  double w_n = 0.0;
};

// Moving is fixed at compile time: the form for faces at rest never reads the grid velocity, so it
// does not need those slots.
template <bool Moving>
face_t gather(const zone_worker_t* ctx, std::uint32_t face, const double n[3])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  // Only L and R are given here; the grid velocity and w_n keep their zero initialisers.
  face_t f{v.left_of(face), v.right_of(face)};
  if constexpr (Moving) {
    v.grid_velocity(face, f.v_grid);
    // Must follow the read of v_grid, which it projects on n: a grid velocity (2, 0, 0) with n =
    // (0.6, 0.8, 0) gives w_n = 1.2.
    f.w_n = flx_dot(f.v_grid, n);
  }
  return f;
}

// First variable: 0 for k and omega, 2 for nu~.
template <int N, int First>
void carry(const zone_worker_t* ctx, std::uint32_t face, const flx_trb_mass_t& m, double* out)
{
  double L[N], R[N];
  for (int e = 0; e < N; ++e) {
    // First shifts within the face slots: <2, 0> reads offsets 0 and 1, <1, 2> reads offset 2
    // alone. The values are per unit mass, since the mass flux already holds the density.
    L[e] = ctx->pack->cell[ZONE_SLOT_FACE_TRB_LEFT + First + e][face];
    R[e] = ctx->pack->cell[ZONE_SLOT_FACE_TRB_RIGHT + First + e][face];
  }
  // With m = {2, 0} and L = {3, 5} this gives out = {6, 10}: an upwind flux takes nothing from the
  // other side.
  flx_trb_carry<N>(m, L, R, out);
}

// The settings are read at each call, so nothing is cached between faces. On moving faces the
// reference also depends on the face's grid velocity, which is why gather has to run first.
template <int N, int First, bool Moving>
void ausm(zone_worker_t* ctx, std::uint32_t face, const double n[3], double* out)
{
  const face_t f = gather<Moving>(ctx, face, n);
  const flx_mf_settings_t s = flx_mf_settings();
  const flx_ausm_reference_t ref = Moving ? flx_mf_ausm_reference_dof(s, f.v_grid) : flx_mf_ausm_reference(s);
  carry<N, First>(ctx, face, flx_trb_mass_ausm(f.L, f.R, n, f.w_n, ref), out);
}

// The speed estimate S and both flags are template arguments, so each named kernel below is a form
// of its own without tests per face. Without preconditioning, eps is passed as 0.
template <int N, int First, hllc_speeds_e S, bool Preconditioned, bool Moving>
void hllc(zone_worker_t* ctx, std::uint32_t face, const double n[3], double* out)
{
  const face_t f = gather<Moving>(ctx, face, n);
  const double eps = Preconditioned ? flx_mf_settings().precondition_eps : 0.0;
  carry<N, First>(ctx, face,
                  flx_trb_mass_hllc<S, Preconditioned>(flx_eos_gas_t{ctx->eos}, f.L, f.R, n, f.w_n, eps), out);
}

// Needs neither a reference state nor the gas; the variables are fixed to k and omega.
template <bool Moving>
void ausm_dv(zone_worker_t* ctx, std::uint32_t face, const double n[3], double* out)
{
  const face_t f = gather<Moving>(ctx, face, n);
  carry<2, 0>(ctx, face, flx_trb_mass_ausm_dv(f.L, f.R, n, f.w_n), out);
}

// Both sides contribute. With delta = 0, equal states rho = 1.4, c = 300, q = 100 and gamma = 1.4,
// the left gives 1.4 / 2.8 (80 + 400 + 0) = 240 and the right 1.4 / 2.8 (-200) = -100; their sum
// is rho q = 140.
template <bool Moving>
void steger(zone_worker_t* ctx, std::uint32_t face, const double n[3], double* out)
{
  const face_t f = gather<Moving>(ctx, face, n);
  carry<2, 0>(ctx, face, flx_trb_mass_steger(f.L, f.R, n, f.w_n, g_steger_eps_rhs), out);
}

constexpr auto kRoe = hllc_speeds_e::roe_einfeldt;
constexpr auto kDavis = hllc_speeds_e::davis;

}  // namespace

// The k-omega kernels write two values, from offset 0 of the face slots; the last template flag is
// true in the _dof forms alone.
void flx_trb_kw_conv_ausm(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { ausm<2, 0, false>(c, f, n, o); }
void flx_trb_kw_conv_ausm_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { ausm<2, 0, true>(c, f, n, o); }
void flx_trb_kw_conv_ausm_dv(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { ausm_dv<false>(c, f, n, o); }
void flx_trb_kw_conv_ausm_dv_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { ausm_dv<true>(c, f, n, o); }
void flx_trb_kw_conv_steger(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { steger<false>(c, f, n, o); }
void flx_trb_kw_conv_steger_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2]) { steger<true>(c, f, n, o); }
void flx_trb_kw_conv_hllc_roe(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kRoe, false, false>(c, f, n, o);
}
void flx_trb_kw_conv_hllc_roe_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kRoe, false, true>(c, f, n, o);
}
void flx_trb_kw_conv_hllc_roe_preconditioned(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kRoe, true, false>(c, f, n, o);
}
void flx_trb_kw_conv_hllc_davis(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kDavis, false, false>(c, f, n, o);
}
void flx_trb_kw_conv_hllc_davis_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kDavis, false, true>(c, f, n, o);
}
void flx_trb_kw_conv_hllc_davis_preconditioned(zone_worker_t* c, std::uint32_t f, const double n[3], double o[2])
{
  hllc<2, 0, kDavis, true, false>(c, f, n, o);
}

// The nu~ kernels write one value, from offset 2, so o needs room for a single entry.
void flx_trb_dnu_conv_ausm(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1]) { ausm<1, 2, false>(c, f, n, o); }
void flx_trb_dnu_conv_ausm_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1]) { ausm<1, 2, true>(c, f, n, o); }
void flx_trb_dnu_conv_hllc_roe(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kRoe, false, false>(c, f, n, o);
}
void flx_trb_dnu_conv_hllc_roe_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kRoe, false, true>(c, f, n, o);
}
void flx_trb_dnu_conv_hllc_roe_preconditioned(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kRoe, true, false>(c, f, n, o);
}
void flx_trb_dnu_conv_hllc_davis(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kDavis, false, false>(c, f, n, o);
}
void flx_trb_dnu_conv_hllc_davis_dof(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kDavis, false, true>(c, f, n, o);
}
void flx_trb_dnu_conv_hllc_davis_preconditioned(zone_worker_t* c, std::uint32_t f, const double n[3], double o[1])
{
  hllc<1, 2, kDavis, true, false>(c, f, n, o);
}
// Reads no slot, but still writes its output, so the caller never picks up a stale value.
void flx_trb_dnu_conv_zero(zone_worker_t*, std::uint32_t, const double*, double o[1]) { o[0] = 0.0; }
