#pragma once
// Wall functions of the k-omega models: the laws of the wall that give the
// first cell's friction velocity, and from it the wall shear stress, the
// eddy viscosity and the cell's k and omega, instead of resolving the layer.
//
// Geometry of a wall face: y = |x_i - x_g| / 2 (half the distance between the
// wall cell's centroid and its ghost's), U the tangential speed of the wall
// cell relative to the wall (the grid velocity at the face subtracted).
//
// Automatic wall function: the blended law
//   y+ <= 5:  u_tau = U / y+                       (u+ = y+)
//   y+ >  5:  u_tau = (u_lam^4 + u_log^4)^(1/4),   u_lam = U / y+,
//             u_log = U / (ln(y+) / 0.41 + 5.0),
// with y+ = u_tau y / nu, solved from the laminar root sqrt(nu U / y). The
// residual f(u_tau) = u_tau - law(u_tau) rises with u_tau on each branch,
// so the blended branch is solved by Newton kept inside a bracket: the
// iteration always ends, at the root.
//
// Nichols-Gao: the compressible law of White and Christoph with the
// Crocco-Busemann temperature, wall properties at the wall temperature
// (the recovery temperature of an adiabatic wall, the given temperature of
// an isothermal one); it also gives the wall heat flux and an eddy viscosity.
//
// Both then set, from the first cell's rho and mu,
//   tau_w = rho_w u_tau^2, omega = sqrt(omega_vis^2 + omega_log^2),
//   omega_vis = 6 mu / (0.075 rho y^2),
//   omega_log = sqrt(tau_w / (0.09 rho)) / (0.41 y) when rho u_tau y / mu > 5, else 0,
//   k = tau_w / (sqrt(0.09) rho) in the logarithmic layer (omega_log > 0),
//   k = max(mu_t omega / rho, 1e-20) in the sublayer,
// with rho_w = rho for the automatic law and mu_t of the law. In the
// logarithmic layer mu_t omega / rho (the law's mu_t is the secant
// tau_w y / U - mu that carries the wall stress across the first half cell,
// y+ / u+ - 1 times mu against the layer's kappa y+) would give the first
// cell a k eight times too low at y+ = 50, and the layer above it too
// little turbulence: the skin friction of a plate came out 5 % (TNT) and
// 19 % (SST) low. tau_w / (sqrt(0.09) rho) is the layer's k = u_tau^2 /
// sqrt(beta*), the k that mu_t = rho kappa u_tau y gives with omega_log.
//
// A wall-function cell's strain in the logarithmic layer is the law's,
// u_tau / (0.41 y) with u_tau = sqrt(tau_w / rho).
//
// The functions here are pure: they validate their input (a density,
// viscosity or distance that is not positive and finite, a speed that is
// negative or not finite fails) and report what happened; they never print.
#include <cmath>
#include <cstdint>

#include "system/sys_uns_flags.h"

// The law's strain du/dy = u_tau / (0.41 y) of a wall-function cell with
// wall shear stress tau_w at wall distance y, when it lies in the
// logarithmic layer (rho u_tau y / mu > 5, the wall functions' switch);
// otherwise 0.
inline double trb_wall_log_strain(double rho, double mu, double tau_w, double y)
{
  const double u_tau = std::sqrt(tau_w / rho);
  return rho * u_tau * y > 5.0 * mu ? u_tau / (0.41 * y) : 0.0;
}

// The wall geometry of a face: the wall cell's and the ghost's centroids,
// the unit normal n from the cell to the ghost and the cell's velocity
// relative to the wall.
struct trb_wall_geometry_t {
  double y;       // wall distance of the first cell
  double d2;      // y^2
  double U;       // tangential speed relative to the wall
  double t[3];    // tangential velocity relative to the wall
};

trb_wall_geometry_t trb_wall_geometry(const double x_i[3], const double x_g[3], const double n[3],
                                      const double v_rel[3]);

enum class trb_wall_status_e {
  converged,
  not_converged,  // the values are those of the laminar start
  bad_input,      // nothing was computed
};

// What a wall function gives for the wall cell (and its ghost).
struct trb_wall_values_t {
  double u_tau;
  double tau_w;
  double mu_t;
  double omega;
  double k;
  double q_w;  // wall heat flux, positive when heat flows from the gas into the wall
};

// The first cell: density, molecular viscosity and its wall geometry.
struct trb_wall_cell_t {
  double rho, mu;
  double y, d2, U;
};

// omega and k of the wall cell from its friction velocity and eddy viscosity.
void trb_wall_turbulence(const trb_wall_cell_t& c, trb_wall_values_t* v);

// The automatic wall function. Its residual and derivative are exposed for
// the tests: a = {y, nu, U}.
double automatic_wall_function_f(void* a, double u_tau);
double automatic_wall_function_df(void* a, double u_tau);
trb_wall_status_e trb_wall_automatic(const trb_wall_cell_t& c, trb_wall_values_t* v);

// The record of the Nichols-Gao law: inputs (first cell and wall), the law's
// constants, and the two outputs of the last residual evaluation.
struct wall_function_data_t {
  double y;        // wall distance of the first cell
  double ut;       // tangential speed relative to the wall
  double Tw;       // wall temperature
  double mu_w;     // molecular viscosity at the wall
  double rho_w;    // density at the wall
  double ka_w;     // thermal conductivity at the wall
  double cp_w;     // specific heat at the wall
  double p;        // pressure of the first cell
  double recovery;           // 0.896
  double kappa;              // 0.4
  double B;                  // 5.5
  double exp_minus_kappa_B;  // e^(-kappa B)
  double temperature_factor; // 1.0
  double qflux_laminar;      // wall heat flux below y+ = 5
  double T;                  // temperature of the first cell
  double mu;                 // molecular viscosity of the first cell
  double qflux;              // output: wall heat flux
  double Mt_model;           // output: eddy viscosity
};

// The record with the law's constants set and the inputs zero.
wall_function_data_t nichols_gao_record();

// The residual of the law at the friction velocity |x| (data: the record),
// which leaves qflux and Mt_model in the record.
double nichols_gao_wall_function_f(void* data, double x);
// max(x, 1e-20); a NaN gives 1e-20.
double nichols_gao_wall_function_limit(void* data, double x);

// The layered search from x0 (the laminar friction velocity with wall
// properties): bisection of the first bracket [x0 r/2, x0 r] (or [x0/r, x0 2/r]
// where f(x0) > 0), r = 2, 4, ... 2^20, over which the residual changes sign;
// then the secant, then Steffensen's method. A result is accepted when
// |f| <= 1e-8 max(1, y+). When none is, the search returns x0 with the
// laminar branch's outputs (Mt_model 1e-4 mu, qflux_laminar) and *converged
// false; otherwise the record's outputs hold the values at the returned point.
double nichols_gao_wall_function_solve(wall_function_data_t* data, double x0, bool* converged);

// The wall properties at the wall temperature.
struct trb_wall_properties_t {
  double rho_w, cp_w, mu_w, ka_w;
};

// The first cell of a Nichols-Gao wall: besides the cell of the other law,
// its pressure and temperature.
struct trb_wall_nichols_cell_t {
  trb_wall_cell_t c;
  double p, T;
};

// The recovery temperature of an adiabatic wall, with the cell's cp.
inline double trb_wall_recovery_temperature(double T, double U, double cp) { return T + 0.896 * U * U / (2.0 * cp); }

// The two forms: adiabatic (Tw the recovery temperature) and isothermal (Tw
// given; the heat flux from the law).
trb_wall_status_e trb_wall_nichols_adiabatic(const trb_wall_nichols_cell_t& c, double Tw,
                                             const trb_wall_properties_t& w, trb_wall_values_t* v);
trb_wall_status_e trb_wall_nichols_isothermal(const trb_wall_nichols_cell_t& c, double Tw,
                                              const trb_wall_properties_t& w, trb_wall_values_t* v);

// The viscous flux of a wall-function face of the five-equation flow, per
// unit area along n (out of the wall cell): the momentum -tau_w t / |t| with
// t the wall cell's tangential velocity relative to the wall (none when
// |t| = 0), and the energy by the rule, plus the work of the wall's shear on
// the gas at the wall's velocity v_w:
//   conduction:   lambda grad T . n, lambda + k_t where the shear acts;
//   shear work:   conduction - tau_w |t| (the automatic isothermal wall);
//   heat flux:    -q_w (the Nichols-Gao isothermal wall).
enum class flx_wall_energy_e { conduction, shear_work, heat_flux };

struct flx_mf_wall_face_t {
  double tau_w, q_w;
  double lambda, k_t;  // laminar and turbulent conductivity of the face
  double t[3];         // tangential velocity relative to the wall
  double v_wall[3];    // the wall's velocity
};

void flx_mf_diff_wall_function(const flx_mf_wall_face_t& f, const double grad_T[3], const double n[3],
                               flx_wall_energy_e rule, double F[5]);

// The wall cell of a wall-function face (stored cells a and b, the ghost
// second when its flags say so) and the normal out of it: the stored normal
// times sign.
struct flx_wall_side_t {
  std::uint32_t cell;
  double sign;
  double n[3];
};
inline flx_wall_side_t flx_wall_side(std::uint64_t face_flags, const double stored[3], std::uint32_t a, std::uint32_t b)
{
  const bool ghost_second = (face_flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
  const double sign = ghost_second ? 1.0 : -1.0;
  return {ghost_second ? a : b, sign, {sign * stored[0], sign * stored[1], sign * stored[2]}};
}

// The wall-function values of a face from its wall cell: the cell's velocity
// u relative to the wall's v_wall, its part tangential to the face (n out of
// the cell), and the wall shear stress and heat flux the wall function left
// in the cell; the conductivities stay 0 for the caller.
inline flx_mf_wall_face_t flx_mf_wall_face(const double u[3], const double v_wall[3], const double n[3], double tau_w,
                                           double q_w)
{
  flx_mf_wall_face_t face{};
  for (int k = 0; k < 3; ++k) face.v_wall[k] = v_wall[k];
  const double vel[3] = {u[0] - v_wall[0], u[1] - v_wall[1], u[2] - v_wall[2]};
  const double vn = vel[0] * n[0] + vel[1] * n[1] + vel[2] * n[2];
  for (int k = 0; k < 3; ++k) face.t[k] = vel[k] - vn * n[k];
  face.tau_w = tau_w;
  face.q_w = q_w;
  return face;
}

// The named wall-function fluxes of the perfect gas (wall cell first, n out
// of it): the wall shear stress and heat flux of the wall cell's slots, the
// face's laminar conductivity from the two cells' mean state, its turbulent
// conductivity slot, and the wall's velocity of the cluster's motion.
struct zone_worker_t;
int flx_mf_diff_trb_kw_automatic_wf_adiabatic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                              const double grad_T[3], const double n[3], double F[5]);
int flx_mf_diff_trb_kw_automatic_wf_isothermic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                               const double grad_T[3], const double n[3], double F[5]);
int flx_mf_diff_trb_kw_nichols_wf_adiabatic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                            const double grad_T[3], const double n[3], double F[5]);
int flx_mf_diff_trb_kw_nichols_wf_isothermic(zone_worker_t* ctx, std::uint32_t cell, std::uint32_t face,
                                             const double grad_T[3], const double n[3], double F[5]);

// The wall functions write ZONE_SLOT_WALL_SHEAR and ZONE_SLOT_WALL_HEAT_FLUX
// of their cells for the flow's wall-function fluxes.
