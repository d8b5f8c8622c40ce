#include "flux/flx_trb_wall.h"

#include <cfloat>
#include <cmath>

#include "numerics/numutil_root.h"

namespace {

constexpr double kInverseKappa = 2.4390243902439024;  // 1 / 0.41
constexpr double kSwitch = 5.0;                       // y+ of the branch switch
constexpr std::uint64_t kIterations = 150;

bool positive(double x) { return std::isfinite(x) && x > 0.0; }

bool valid(const trb_wall_cell_t& c)
{
  return positive(c.rho) && positive(c.mu) && positive(c.y) && positive(c.d2) && std::isfinite(c.U) && c.U >= 0.0;
}

struct automatic_t {
  double y, nu, U;
};

}  // namespace

trb_wall_geometry_t trb_wall_geometry(const double x_i[3], const double x_g[3], const double n[3],
                                      const double v_rel[3])
{
  trb_wall_geometry_t g;
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) d2 += (x_i[i] - x_g[i]) * (x_i[i] - x_g[i]);
  g.d2 = 0.25 * d2;
  g.y = std::sqrt(g.d2);
  const double u_n = v_rel[0] * n[0] + v_rel[1] * n[1] + v_rel[2] * n[2];
  for (int i = 0; i < 3; ++i) g.t[i] = v_rel[i] - u_n * n[i];
  g.U = std::sqrt(g.t[0] * g.t[0] + g.t[1] * g.t[1] + g.t[2] * g.t[2]);
  return g;
}

void trb_wall_turbulence(const trb_wall_cell_t& c, trb_wall_values_t* v)
{
  const double omega_vis = 6.0 * c.mu / (0.075 * c.rho * c.d2);
  const double omega_log =
      c.rho * v->u_tau * c.y / c.mu > kSwitch ? std::sqrt(v->tau_w / (0.09 * c.rho)) / (0.41 * c.y) : 0.0;
  v->omega = std::sqrt(omega_vis * omega_vis + omega_log * omega_log);
  const double k = omega_log > 0.0 ? v->tau_w / (0.3 * c.rho) : v->mu_t * v->omega / c.rho;
  v->k = k > 1e-20 ? k : 1e-20;
}

double automatic_wall_function_f(void* data, double x)
{
  const automatic_t* a = static_cast<const automatic_t*>(data);
  const double y_plus = x * a->y / a->nu;
  const double u_lam = a->U / y_plus;
  if (!(y_plus > kSwitch)) return x - u_lam;
  const double u_log = a->U / (kInverseKappa * std::log(y_plus) + 5.0);
  return x - std::pow(u_lam * u_lam * u_lam * u_lam + u_log * u_log * u_log * u_log, 0.25);
}

double automatic_wall_function_df(void* data, double x)
{
  const automatic_t* a = static_cast<const automatic_t*>(data);
  const double s = a->y / a->nu;
  const double y_plus = x * s;
  const double u_lam = a->U / y_plus;
  const double du_lam = -a->U * s / (y_plus * y_plus);
  if (!(y_plus > kSwitch)) return 1.0 - du_lam;
  const double D = kInverseKappa * std::log(y_plus) + 5.0;
  const double u_log = a->U / D;
  const double du_log = -a->U * s / (0.41 * y_plus * D * D);
  const double sum = u_lam * u_lam * u_lam * u_lam + u_log * u_log * u_log * u_log;
  return 1.0 - std::pow(sum, -0.75) * (u_lam * u_lam * u_lam * du_lam + u_log * u_log * u_log * du_log);
}

trb_wall_status_e trb_wall_automatic(const trb_wall_cell_t& c, trb_wall_values_t* v)
{
  if (!valid(c)) return trb_wall_status_e::bad_input;
  trb_wall_status_e status = trb_wall_status_e::converged;
  automatic_t a{c.y, c.mu * (1.0 / c.rho), c.U};
  // The laminar root; it is the answer while its y+ is at most 5. Above,
  // f < 0 there and the root of the blended branch lies above it.
  const double u_0 = std::sqrt(a.nu * a.U / a.y);
  double u_tau = u_0;
  if (u_0 * a.y / a.nu > kSwitch) {
    double hi = 2.0 * u_0;
    while (automatic_wall_function_f(&a, hi) < 0.0) hi *= 2.0;
    std::uint64_t count = 0;
    u_tau = numutil_newton_bracketed(&a, automatic_wall_function_f, automatic_wall_function_df, kIterations, &count,
                                     u_0, hi, u_0, 1e-12 * hi);
    if (numutil_root_failed(count, kIterations)) status = trb_wall_status_e::not_converged;
  }
  v->u_tau = u_tau;
  v->tau_w = c.rho * u_tau * u_tau;
  v->mu_t = c.U > 0.0 ? std::fmax(v->tau_w * c.y / c.U - c.mu, 1e-10 * c.mu) : 0.0;
  v->q_w = 0.0;
  trb_wall_turbulence(c, v);
  return status;
}

// --- Nichols-Gao -------------------------------------------------------------------

wall_function_data_t nichols_gao_record()
{
  wall_function_data_t r{};
  r.recovery = 0.896;
  r.kappa = 0.4;
  r.B = 5.5;
  r.exp_minus_kappa_B = 0.110803158362334;
  r.temperature_factor = 1.0;
  return r;
}

double nichols_gao_wall_function_f(void* data, double x)
{
  wall_function_data_t* d = static_cast<wall_function_data_t*>(data);
  const double u_tau = std::fabs(x);
  const double u_plus = d->ut / u_tau;
  const double y_plus = d->rho_w * d->y * u_tau / d->mu_w;
  const double gamma = d->recovery * u_tau * u_tau / (2.0 * d->cp_w * d->Tw);
  const double beta = gamma * u_plus + d->temperature_factor * (d->T / d->Tw - 1.0) / u_plus;
  if (y_plus < kSwitch) {
    d->Mt_model = 1e-4 * d->mu;
    d->qflux = d->qflux_laminar;
    return y_plus - u_plus;
  }
  const double kappa = d->kappa;
  d->qflux = d->rho_w * beta * d->Tw * d->ka_w * u_tau / d->mu_w;
  const double Q = std::sqrt(beta * beta + 4.0 * gamma);
  const double s = std::fmin(std::fmax((2.0 * gamma * u_plus - beta) / Q, -0.99999), 0.99999);
  const double root_gamma = std::sqrt(gamma);
  const double E = std::exp(kappa / root_gamma * (std::asin(s) - std::asin(-beta / Q)));
  const double C = std::sqrt(std::fmax(1e-5, 1.0 - s * s));
  const double ku = kappa * u_plus;
  d->Mt_model =
      d->mu_w * (1.0 + kappa * d->exp_minus_kappa_B * (2.0 * root_gamma * E / (Q * C) - (1.0 + ku + 0.5 * ku * ku))) -
      d->mu;
  return y_plus - u_plus - d->exp_minus_kappa_B * (E - 1.0 - ku - 0.5 * ku * ku - ku * ku * ku / 6.0);
}

double nichols_gao_wall_function_limit(void*, double x) { return x > 1e-20 ? x : 1e-20; }

namespace {

// The check of a candidate: its residual, which leaves the outputs of that
// point in the record, against 1e-8 in units of the law's y+ (of at least 1):
// the residual is a difference of terms of the order of y+, so an absolute
// bound would reject a root found to the last bit wherever y+ is large.
bool accepted(wall_function_data_t* d, double x)
{
  const double f = nichols_gao_wall_function_f(d, std::fabs(x));
  const double y_plus = d->rho_w * d->y * std::fabs(x) / d->mu_w;
  return std::isfinite(x) && std::fabs(f) <= 1e-8 * std::fmax(1.0, y_plus);
}

// The farthest the bracketing goes: x0 / 2^20 or 2^20 x0.
constexpr double kWidestBracket = 1048576.0;

}  // namespace

double nichols_gao_wall_function_solve(wall_function_data_t* d, double x0, bool* converged)
{
  constexpr double tol = 1e-12;
  std::uint64_t count = 0;
  *converged = true;
  // Bracketing: from x0 outwards, towards larger friction velocities where
  // the residual is negative there (it rises with u_tau), towards smaller
  // ones where it is positive, doubling the distance until the residual
  // changes sign; the last doubling is bisected. The friction velocity lies
  // above the laminar one by about sqrt(y+ / u+), which outgrows any fixed
  // bracket as y+ grows, and on the far side of x0 the law soon overflows.
  const double f0 = nichols_gao_wall_function_f(d, std::fabs(x0));
  if (f0 == 0.0) return x0;
  double inner = x0;
  for (double r = 2.0; std::isfinite(f0) && r <= kWidestBracket; r *= 2.0) {
    const double outer = f0 < 0.0 ? r * x0 : x0 / r;
    const double f1 = nichols_gao_wall_function_f(d, std::fabs(outer));
    if (!std::isfinite(f1)) break;
    if (f0 * f1 < 0.0) {
      const double x = numutil_bisection(d, nichols_gao_wall_function_f, kIterations, &count, inner, outer,
                                         tol * std::fabs(x0));
      if (count < kIterations && accepted(d, x)) return x;
      break;
    }
    inner = outer;
  }
  double x = numutil_secant(d, nichols_gao_wall_function_f, kIterations, nichols_gao_wall_function_limit, &count,
                            x0 + 0.01, x0 + 0.02, tol);
  if (count < kIterations && accepted(d, x)) return x;
  double step = 0.0;
  x = numutil_steffensen(d, nichols_gao_wall_function_f, kIterations, &count, &step, x0, tol, 0.15);
  if (count < kIterations && accepted(d, x)) return x;
  // No method found the root: the laminar start with the outputs of the
  // laminar branch, never a method's failure value.
  *converged = false;
  d->Mt_model = 1e-4 * d->mu;
  d->qflux = d->qflux_laminar;
  return x0;
}

namespace {

bool valid(const trb_wall_nichols_cell_t& c, double Tw, const trb_wall_properties_t& w)
{
  return valid(c.c) && positive(c.p) && positive(c.T) && positive(Tw) && positive(w.rho_w) && positive(w.cp_w) &&
         positive(w.mu_w) && std::isfinite(w.ka_w) && w.ka_w >= 0.0;
}

// Fills the record, solves for u_tau; the record keeps the outputs at u_tau.
trb_wall_status_e nichols_solve(const trb_wall_nichols_cell_t& c, double Tw, const trb_wall_properties_t& w,
                                double qflux_laminar, wall_function_data_t* d, double* u_tau)
{
  *d = nichols_gao_record();
  d->y = c.c.y;
  d->ut = c.c.U;
  d->Tw = Tw;
  d->mu_w = w.mu_w;
  d->rho_w = w.rho_w;
  d->ka_w = w.ka_w;
  d->cp_w = w.cp_w;
  d->p = c.p;
  d->T = c.T;
  d->mu = c.c.mu;
  d->qflux_laminar = qflux_laminar;
  if (c.c.U == 0.0) {
    // At rest relative to the wall the law's root is u_tau = 0, on its
    // laminar branch.
    d->Mt_model = 1e-4 * d->mu;
    d->qflux = qflux_laminar;
    *u_tau = 0.0;
    return trb_wall_status_e::converged;
  }
  bool converged = false;
  *u_tau = std::fabs(nichols_gao_wall_function_solve(d, std::sqrt(w.mu_w * c.c.U / (w.rho_w * c.c.y)), &converged));
  return converged ? trb_wall_status_e::converged : trb_wall_status_e::not_converged;
}

}  // namespace

trb_wall_status_e trb_wall_nichols_adiabatic(const trb_wall_nichols_cell_t& c, double Tw,
                                             const trb_wall_properties_t& w, trb_wall_values_t* v)
{
  if (!valid(c, Tw, w)) return trb_wall_status_e::bad_input;
  wall_function_data_t d;
  double u_tau = 0.0;
  const trb_wall_status_e status = nichols_solve(c, Tw, w, 0.0, &d, &u_tau);
  v->u_tau = u_tau > 1e-20 ? u_tau : 1e-20;
  v->tau_w = w.rho_w * v->u_tau * v->u_tau;
  v->mu_t = c.c.U > 0.0 ? std::fmax(v->tau_w * c.c.y / c.c.U - w.mu_w, 1e-10 * w.mu_w) : 0.0;
  v->q_w = 0.0;
  trb_wall_turbulence(c.c, v);
  return status;
}

trb_wall_status_e trb_wall_nichols_isothermal(const trb_wall_nichols_cell_t& c, double Tw,
                                              const trb_wall_properties_t& w, trb_wall_values_t* v)
{
  if (!valid(c, Tw, w)) return trb_wall_status_e::bad_input;
  wall_function_data_t d;
  double u_tau = 0.0;
  const trb_wall_status_e status = nichols_solve(c, Tw, w, w.ka_w * (c.T - Tw) / c.c.y, &d, &u_tau);
  v->u_tau = u_tau;
  v->tau_w = w.rho_w * u_tau * u_tau;
  v->mu_t = d.Mt_model > 1e-4 * w.mu_w ? d.Mt_model : 1e-4 * w.mu_w;
  v->q_w = d.qflux;
  trb_wall_turbulence(c.c, v);
  return status;
}

// --- The flow's wall-function face flux ---------------------------------------------

void flx_mf_diff_wall_function(const flx_mf_wall_face_t& f, const double grad_T[3], const double n[3],
                               flx_wall_energy_e rule, double F[5])
{
  const double g = std::sqrt(f.t[0] * f.t[0] + f.t[1] * f.t[1] + f.t[2] * f.t[2]);
  double lambda = f.lambda;
  F[0] = F[1] = F[2] = F[3] = 0.0;
  if (g > 0.0) {
    const double c = -f.tau_w / g;
    for (int i = 0; i < 3; ++i) F[1 + i] = c * f.t[i];
    lambda += f.k_t;
  }
  const double work = F[1] * f.v_wall[0] + F[2] * f.v_wall[1] + F[3] * f.v_wall[2];
  switch (rule) {
    case flx_wall_energy_e::conduction:
      F[4] = lambda * (grad_T[0] * n[0] + grad_T[1] * n[1] + grad_T[2] * n[2]);
      break;
    case flx_wall_energy_e::shear_work:
      F[4] = lambda * (grad_T[0] * n[0] + grad_T[1] * n[1] + grad_T[2] * n[2]);
      if (g > 0.0) F[4] -= f.tau_w * (f.t[0] * f.t[0] + f.t[1] * f.t[1] + f.t[2] * f.t[2]) / g;
      break;
    case flx_wall_energy_e::heat_flux: F[4] = -f.q_w; break;
  }
  F[4] += work;
}
