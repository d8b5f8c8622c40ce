// The named HLLC initialisers and the mean-flow HLLC and wall kernels: each
// gathers its arguments and calls the inline form of flx_mf_hllc.h.
#include "flux/flx_mf_hllc.h"

#include "core/global_settings.h"

namespace {

// The floor 3 U_ref^2 under U_r^2, read from the global at each call, so a changed reference
// velocity acts at once. It must not be zero: gas at rest with equal pressures on both sides would
// get c' = 0, both wave speeds 0, and S_M = 0 / 0. With U_ref = 10 the floor is 300, and that gas
// gets c' = 17.3.
double precondition_eps() { return 3.0 * g_reference_velocity * g_reference_velocity; }

template <hllc_speeds_e S, bool Preconditioned>
void init_signal(zone_worker_t* ctx, const double v_L[3], const double v_R[3], const double n[3],
                 hllc_signal_t* out, double rho_L, double p_L, double T_L, double H_L, double rho_R, double p_R,
                 double T_R, double H_R, double w_n)
{
  // The plain forms discard the eps branch at compile time, so the 0 is never read and the global
  // is not touched.
  const double eps = Preconditioned ? precondition_eps() : 0.0;
  hllc_signal<S, Preconditioned>(flx_eos_gas_t{ctx->eos}, v_L, v_R, n, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R,
                                 w_n, eps, out);
}

// Both states and the grid speed are looked up with the same face index, and n must be the normal
// that left and right refer to. Preconditioned and Moving are never both true in the
// instantiations below.
template <hllc_speeds_e S, bool Preconditioned, bool Moving>
void conv_hllc(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  const double w_n = Moving ? v.grid_speed(face, n) : 0.0;
  const double eps = Preconditioned ? precondition_eps() : 0.0;
  flx_mf_hllc<S, Preconditioned>(flx_eos_gas_t{ctx->eos}, v.left_of(face), v.right_of(face), n, w_n, eps, F);
}

template <bool Moving>
void conv_wall(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  // Only the two pressures are read.
  const flx_mf_face_view_t v = flx_mf_face_view(ctx->pack);
  // The states are filled by position: pressure is the second member and index 1 of the face
  // arrays. Reordering flx_mf_state_t would silently move it. The density here is 0, so nothing
  // that divides by it may be computed from L or R.
  const flx_mf_state_t L{0.0, v.left[1][face], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const flx_mf_state_t R{0.0, v.right[1][face], 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  flx_mf_wall(L, R, n, Moving ? v.grid_speed(face, n) : 0.0, F);
}

constexpr auto kRoe = hllc_speeds_e::roe_einfeldt;
// For u_L = 100, u_R = 50, both c = 340 and equal densities in a perfect gas, Davis gives S_L =
// min(-240, -290) = -290 and S_R = 440. Roe-Einfeldt, with u~ = 75 and c~ about 340, gives about
// -265 and 415.
constexpr auto kDavis = hllc_speeds_e::davis;

}  // namespace

// The last argument is unnamed because it is ignored: 0 is passed on, whatever the caller
// supplies. It stays in the list so that all six initialisers have one function type and can be
// interchanged.
void hllc_roe_init_signal_velocities(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                     const double n[3], hllc_signal_t* out, double rho_L, double p_L, double T_L,
                                     double H_L, double rho_R, double p_R, double T_R, double H_R, double)
{
  init_signal<kRoe, false>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, 0.0);
}

void hllc_roe_init_signal_velocities_dof(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                         const double n[3], hllc_signal_t* out, double rho_L, double p_L,
                                         double T_L, double H_L, double rho_R, double p_R, double T_R, double H_R,
                                         double w_n)
{
  init_signal<kRoe, false>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, w_n);
}

// Example with U_ref = 10, equal pressures and both states at u = |v| = 30, c = 340: U_r^2 = 900,
// theta = 0.0078, u' = 15.1, c' = 33.5, so S_L = -18.4 and S_R = 48.6 instead of -310 and 370.
void hllc_roe_init_signal_velocities_preconditioned(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                                    const double n[3], hllc_signal_t* out, double rho_L,
                                                    double p_L, double T_L, double H_L, double rho_R, double p_R,
                                                    double T_R, double H_R, double)
{
  init_signal<kRoe, true>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, 0.0);
}

// The Davis estimate does not read H_L and H_R; the temperatures still matter, since the sound
// speeds are formed from them.
void hllc_davis_init_signal_velocities(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                       const double n[3], hllc_signal_t* out, double rho_L, double p_L, double T_L,
                                       double H_L, double rho_R, double p_R, double T_R, double H_R, double)
{
  init_signal<kDavis, false>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, 0.0);
}

void hllc_davis_init_signal_velocities_dof(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                           const double n[3], hllc_signal_t* out, double rho_L, double p_L,
                                           double T_L, double H_L, double rho_R, double p_R, double T_R,
                                           double H_R, double w_n)
{
  init_signal<kDavis, false>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, w_n);
}

void hllc_davis_init_signal_velocities_preconditioned(zone_worker_t* ctx, const double v_L[3], const double v_R[3],
                                                      const double n[3], hllc_signal_t* out, double rho_L,
                                                      double p_L, double T_L, double H_L, double rho_R,
                                                      double p_R, double T_R, double H_R, double)
{
  init_signal<kDavis, true>(ctx, v_L, v_R, n, out, rho_L, p_L, T_L, H_L, rho_R, p_R, T_R, H_R, 0.0);
}

void flx_mf_conv_hllc_roe(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kRoe, false, false>(ctx, face, n, F);
}
// Takes w_n from the face's own grid speed, where the initialiser of the same suffix has it handed
// in by its caller.
void flx_mf_conv_hllc_roe_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kRoe, false, true>(ctx, face, n, F);
}
void flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kRoe, true, false>(ctx, face, n, F);
}
void flx_mf_conv_hllc_davis(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kDavis, false, false>(ctx, face, n, F);
}
void flx_mf_conv_hllc_davis_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kDavis, false, true>(ctx, face, n, F);
}
void flx_mf_conv_hllc_davis_preconditioned(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_hllc<kDavis, true, false>(ctx, face, n, F);
}
void flx_mf_conv_wall(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_wall<false>(ctx, face, n, F);
}
// Reads the same two pressures as the fixed form; only the grid speed handed to the wall flux
// differs.
void flx_mf_conv_wall_dof(zone_worker_t* ctx, std::uint32_t face, const double n[3], double F[5])
{
  conv_wall<true>(ctx, face, n, F);
}
