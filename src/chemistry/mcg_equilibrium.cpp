/*
 * Iterates species amounts n, in kmol per kg of mixture, to equilibrium and derives further state
 * quantities from the result. Both solvers share solve_t: start loads the set-up composition, then
 * each pass forms the potentials mu, lets element_block fill the element rows, adds the last row
 * and column, solves, and applies a damped step through step_factor and update_species. Every exit
 * goes through finish, which replaces Y only after convergence. The callbacks work in place on a
 * solved state; the derivative ones solve again at neighbouring points in their own perturbed_t,
 * so the base values they difference against must be set first.
 */
#include "chemistry/mcg_equilibrium.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numerics/numutil_dense.h"

namespace {

constexpr double kTrace = 18.420681;          // ln 1e8: a species below this share is a trace
// exp(-80) is about 2e-35, so once reinstate has run, practically no species is cut to zero for
// the rest of that solve.
constexpr double kTraceSingular = 80.0;       // after a singular system
constexpr double kTraceReference = 9.2103404;  // ln 1e4
constexpr double kReinstated = 1e-6;
constexpr double kAmountFloor = 1e-20;
constexpr double kSpeciesTol = 5e-6;
constexpr double kPotentialTol = 1e-3;
constexpr double kLnTTol = 1e-4;
constexpr int kIterations = 150;
constexpr double kVolumeFactor = MCG_RU / MCG_P_STANDARD;  // 0.0831446
constexpr double kTmin = 10.0;
constexpr double kTmax = 20000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class mode_e { pT, re };

// Work of one solve; per-species arrays of ns, per-element of ne + 1.
struct solve_t {
  const mcg_t* gas;
  // Must stay declared ahead of the arrays: members are initialised in declaration order and the
  // constructor sizes the arrays from these.
  std::uint32_t ns, ne, order;
  // n may be 0 while ln_n keeps a finite logarithm, which is how a dropped species can return. mu
  // and g are divided by RT.
  mcg_scratch_t n, ln_n, mu, dln_n, g, U, C, h, cp;
  mcg_scratch_t b, pi, pi_prev, rhs, x, A;
  double size = kTrace;
  double sum_n = 0.0, ln_sum = 0.0;

  explicit solve_t(const mcg_t* g_)
      : gas(g_), ns(g_->ns), ne(g_->ne), order(g_->ne + 1), n(ns), ln_n(ns), mu(ns), dln_n(ns), g(ns), U(ns),
        C(ns), h(ns), cp(ns), b(order), pi(order), pi_prev(order), rhs(order), x(order), A(order * order)
  {
  }

  double atoms(std::uint32_t i, std::uint32_t j) const { return static_cast<double>(gas->species[j].atoms[i]); }

  void sum_amounts()
  {
    sum_n = 0.0;
    for (std::uint32_t j = 0; j < ns; ++j) sum_n += n[j];
    ln_sum = std::log(sum_n);
  }

  // Element rows of the system: sum_j a_kj a_ij n_j and the right-hand side.
  void element_block()
  {
    for (std::uint32_t i = 0; i < ne; ++i) {
      // Kept before the new solution overwrites pi, for the relative change tested in
      // elements_converged.
      pi_prev[i] = pi[i];
      double bi = 0.0, r = 0.0;
      for (std::uint32_t j = 0; j < ns; ++j) {
        const double a = atoms(i, j);
        bi += a * n[j];
        r += a * n[j] * mu[j];
      }
      b[i] = bi;
      // The mu sum appears because each dln_n has been replaced by its expression in the
      // potentials, which leaves ne + 1 unknowns instead of one per species as well.
      rhs[i] = gas->elements[i].b0 - bi + r;
      for (std::uint32_t k = 0; k <= i; ++k) {
        double s = 0.0;
        for (std::uint32_t j = 0; j < ns; ++j) s += atoms(k, j) * atoms(i, j) * n[j];
        // The block is symmetric, so only k <= i is summed and then mirrored.
        A[k * order + i] = s;
        A[i * order + k] = s;
      }
    }
  }

  // A zero amount comes back at 1e-6 and traces are kept longer.
  void reinstate()
  {
    for (std::uint32_t j = 0; j < ns; ++j)
      if (n[j] == 0.0) {
        n[j] = kReinstated;
        ln_n[j] = std::log(kReinstated);
      }
    sum_amounts();
    size = kTraceSingular;
  }

  double step_factor(double dln_extra) const
  {
    // The change of ln T or ln n counts five times: a change of 0.8 gives L1 = 4 and a factor of
    // 0.5.
    double L1 = 5.0 * std::fabs(dln_extra);
    double L2 = 1.0;
    for (std::uint32_t j = 0; j < ns; ++j) {
      const double share = ln_n[j] - ln_sum;
      if (share > -kTrace) {
        L1 = std::max(L1, std::fabs(dln_n[j]));
      } else if (dln_n[j] >= 0.0) {
        // A growing trace may rise at most to a share of 1e-4 in one step. With share -20 and
        // dln_n 21.58 the limit is 10.79 / 21.58, about 0.5.
        const double limit = std::fabs((-share - kTraceReference) / dln_n[j]);
        if (limit < L2) L2 = limit;
      }
    }
    // With L1 = 0 the quotient is infinite and the full step of 1 remains.
    return std::min({1.0, 2.0 / L1, L2});
  }

  void update_species(double lambda)
  {
    for (std::uint32_t j = 0; j < ns; ++j) {
      ln_n[j] += lambda * dln_n[j];
      // ln_n is stepped even for a species cut to 0, so its amount reappears as soon as ln_n
      // exceeds -size.
      n[j] = ln_n[j] > -size ? std::exp(ln_n[j]) : 0.0;
    }
    sum_amounts();
  }

  // b dates from element_block, so this checks the amounts before the step just taken. From pi = 0
  // the first relative change is 1, so a nonzero potential forces another pass.
  bool elements_converged() const
  {
    for (std::uint32_t i = 0; i < ne; ++i) {
      const double b0 = gas->elements[i].b0;
      if (b0 > 1e-6 && std::fabs(b0 - b[i]) > gas->element_tol) return false;
      if (pi[i] != 0.0 && std::fabs(pi_prev[i] - pi[i]) / std::fabs(pi[i]) > kPotentialTol) return false;
    }
    return true;
  }

  bool species_converged() const
  {
    // Written as a negated <= so that a NaN counts as not converged.
    for (std::uint32_t j = 0; j < ns; ++j)
      if (!(n[j] * std::fabs(dln_n[j]) / sum_n <= kSpeciesTol)) return false;
    return true;
  }

  // The converged mass fractions, each in [M_j 1e-20, 1], renormalised.
  void finish(double* Y) const
  {
    double sum = 0.0;
    for (std::uint32_t j = 0; j < ns; ++j) {
      const double Mj = gas->species[j].M;
      // A species cut to 0 still gets M_j 1e-20, which keeps every mass fraction above zero.
      Y[j] = std::clamp(Mj * std::max(n[j], kAmountFloor), Mj * kAmountFloor, 1.0);
      sum += Y[j];
    }
    for (std::uint32_t j = 0; j < ns; ++j) Y[j] /= sum;
  }
};

void start(const mcg_t* gas, mcg_state_t* st, solve_t& w)
{
  for (std::uint32_t j = 0; j < gas->ns; ++j) st->Y[j] = gas->species[j].Y;
  st->M = mcg_molar_mass(gas, st->Y);
  for (std::uint32_t j = 0; j < gas->ns; ++j) {
    w.n[j] = st->Y[j] / gas->species[j].M;
    // Needs every set-up Y above 0: the logarithm of 0 is -inf, and n mu would become NaN.
    w.ln_n[j] = std::log(w.n[j]);
  }
  for (std::uint32_t i = 0; i < w.order; ++i) w.pi[i] = 0.0;
  w.sum_amounts();
  w.ln_sum = std::log(1.0 / st->M);
}

int finish(const mcg_t* gas, mcg_state_t* st, const solve_t& w, bool converged)
{
  if (converged) {
    w.finish(st->Y);
    st->M = mcg_molar_mass(gas, st->Y);
  }
  // On failure Y and M are still those written by start, because the iteration changes only the
  // arrays of w.
  st->R = mcg_gas_constant(gas, st->Y);
  return converged ? 1 : 0;
}

}  // namespace

int mcg_equilibrium_pT(const mcg_t* gas, mcg_state_t* st, double p, double T)
{
  st->p = p;
  st->T = T;
  solve_t w(gas);
  start(gas, st, w);
  const std::uint32_t ns = w.ns, ne = w.ne, order = w.order;
  // The total is an unknown of its own, not recomputed from the amounts; the last row drives its
  // difference from sum_n to zero.
  double ln_n_total = std::log(1.0 / st->M);
  double n_total = 1.0 / st->M;

  gas->g_RT(gas, T, w.g.data());
  const double P = std::log(p / MCG_P_STANDARD);
  // p and T are fixed, so the pressure term is added once, outside the loop.
  for (std::uint32_t j = 0; j < ns; ++j) w.g[j] += P;

  for (int k = 1;; ++k) {
    for (std::uint32_t j = 0; j < ns; ++j) w.mu[j] = w.g[j] + w.ln_n[j] - ln_n_total;
    w.element_block();
    double r_last = n_total - w.sum_n;
    for (std::uint32_t j = 0; j < ns; ++j) r_last += w.n[j] * w.mu[j];
    w.rhs[ne] = r_last;
    for (std::uint32_t i = 0; i < ne; ++i) {
      double s = 0.0;
      for (std::uint32_t j = 0; j < ns; ++j) s += w.atoms(i, j) * w.n[j];
      w.A[i * order + ne] = s;
      w.A[ne * order + i] = s;
    }
    w.A[ne * order + ne] = w.sum_n - n_total;

    if (!numutil_solve_full_pivot(order, w.x.data(), w.A.data(), w.rhs.data())) {
      w.reinstate();
      // A singular pass counts as an iteration too, so repeated failures cannot loop forever.
      if (k >= kIterations) return finish(gas, st, w, false);
      continue;
    }
    for (std::uint32_t i = 0; i < ne; ++i) w.pi[i] = w.x[i];
    const double dln_total = w.x[ne];
    for (std::uint32_t j = 0; j < ns; ++j) {
      double s = -w.mu[j] + dln_total;
      for (std::uint32_t i = 0; i < ne; ++i) s += w.atoms(i, j) * w.pi[i];
      w.dln_n[j] = s;
    }
    const double lambda = w.step_factor(dln_total);
    w.update_species(lambda);
    ln_n_total += lambda * dln_total;
    n_total = std::exp(ln_n_total);

    const bool converged = w.species_converged() && n_total * std::fabs(dln_total) / w.sum_n <= kSpeciesTol &&
                           w.elements_converged();
    if (converged) return finish(gas, st, w, true);
    if (k >= kIterations) return finish(gas, st, w, false);
  }
}

int mcg_equilibrium_re(const mcg_t* gas, mcg_state_t* st, double r, double e)
{
  st->ns = gas->ns;
  st->ne = gas->ne;
  st->r = r;
  st->e = e;
  solve_t w(gas);
  start(gas, st, w);
  const std::uint32_t ns = w.ns, ne = w.ne, order = w.order;
  double T = st->T;

  for (int k = 1;; ++k) {
    // Tested before the property calls; the negated form also stops on a NaN temperature.
    if (!(T > kTmin)) return finish(gas, st, w, false);
    gas->g_RT(gas, T, w.g.data());
    gas->h(gas, T, w.h.data());
    gas->cp(gas, T, w.cp.data());
    // Makes mu depend on the partial pressure n_j r RU T over the standard pressure. At r = 1, T =
    // 300 and n_j = 0.0345 that ratio is 24.94 * 0.0345 = 0.86.
    const double ln_volume = std::log(kVolumeFactor * r * T);
    for (std::uint32_t j = 0; j < ns; ++j) {
      const double Rj = gas->species[j].R;
      // U is internal energy over RT and C is cv over R, since volume rather than pressure is
      // held.
      w.U[j] = (w.h[j] - Rj * T) / (Rj * T);
      w.C[j] = w.cp[j] / Rj - 1.0;
      w.mu[j] = w.g[j] + w.ln_n[j] + ln_volume;
    }
    w.element_block();
    double r_last = e / (MCG_RU * T);
    double diag = 0.0;
    for (std::uint32_t j = 0; j < ns; ++j) {
      r_last += w.n[j] * w.U[j] * (w.mu[j] - 1.0);
      diag += w.n[j] * (w.C[j] + w.U[j] * w.U[j]);
    }
    w.rhs[ne] = r_last;
    for (std::uint32_t i = 0; i < ne; ++i) {
      double s = 0.0;
      for (std::uint32_t j = 0; j < ns; ++j) s += w.atoms(i, j) * w.n[j] * w.U[j];
      w.A[i * order + ne] = s;
      w.A[ne * order + i] = s;
    }
    w.A[ne * order + ne] = diag;

    if (!numutil_solve_full_pivot(order, w.x.data(), w.A.data(), w.rhs.data())) {
      w.reinstate();
      if (k >= kIterations) return finish(gas, st, w, false);
      continue;
    }
    for (std::uint32_t i = 0; i < ne; ++i) w.pi[i] = w.x[i];
    const double dln_T = w.x[ne];
    for (std::uint32_t j = 0; j < ns; ++j) {
      double s = -w.mu[j] + w.U[j] * dln_T;
      for (std::uint32_t i = 0; i < ne; ++i) s += w.atoms(i, j) * w.pi[i];
      w.dln_n[j] = s;
    }
    const double lambda = w.step_factor(dln_T);
    w.update_species(lambda);
    // Stepping ln T keeps T positive whatever the sign of the correction.
    T *= std::exp(lambda * dln_T);

    const bool converged = w.species_converged() && w.elements_converged() && std::fabs(dln_T) <= kLnTTol;
    if (converged || k >= kIterations) {
      // The upper limit is checked only here, so an iterate may pass above it on the way. st->T
      // stays at the starting value unless the result is accepted.
      const bool accepted = converged && T >= kTmin && T <= kTmax;
      if (accepted) st->T = T;
      return finish(gas, st, w, accepted);
    }
  }
}

// ---- state callbacks -----------------------------------------------------------------

namespace {

// A perturbed equilibrium with its own mass fractions.
struct perturbed_t {
  std::vector<double> Y;
  mcg_state_t st{};
  int ok = 0;
  // st.Y points into this object's own vector; a copy would still point at the original's.
  explicit perturbed_t(const mcg_t* gas) : Y(gas->ns) { st.Y = Y.data(); }
  double p() const { return st.r * st.R * st.T; }
};

// One-sided or central difference of the two sides that succeeded.
double difference(bool up_ok, double up, bool down_ok, double down, double base, double step)
{
  // With up 3010, down 2992 and step 2 this gives 18 / 4 = 4.5.
  if (up_ok && down_ok) return (up - down) / (2.0 * step);
  if (up_ok) return (up - base) / step;
  if (down_ok) return (base - down) / step;
  return kNaN;
}

}  // namespace

void mcg_state_r(const mcg_t*, mcg_state_t* st) { st->r = st->p / st->R / st->T; }
void mcg_state_e(const mcg_t* gas, mcg_state_t* st) { st->e = mcg_e(gas, st->Y, st->T); }

void mcg_state_cp(const mcg_t* gas, mcg_state_t* st)
{
  st->cp = mcg_cp(gas, st->Y, st->T);
  // Needs R from the solver. Both heat capacities are at fixed composition.
  st->cv = st->cp - st->R;
}

void mcg_state_mu(const mcg_t* gas, mcg_state_t* st) { st->mu = gas->mu(gas, st->Y, st->T, st->p); }

void mcg_equilibrium_dYdT(const mcg_t* gas, const mcg_state_t* st, double* out)
{
  const double dT = std::max(0.01 * st->T, 20.0);
  perturbed_t up(gas), down(gas);
  up.ok = mcg_equilibrium_pT(gas, &up.st, st->p, st->T + dT);
  // At 210 K the step is 20 K and the lower point would be 190 K, so only the upper side is used.
  if (st->T - dT >= 200.0) down.ok = mcg_equilibrium_pT(gas, &down.st, st->p, st->T - dT);
  for (std::uint32_t i = 0; i < gas->ns; ++i)
    out[i] = difference(up.ok, up.Y[i], down.ok, down.Y[i], st->Y[i], dT);
}

void mcg_state_ka(const mcg_t* gas, mcg_state_t* st)
{
  const std::uint32_t ns = gas->ns;
  mcg_scratch_t dYdT(ns), D(ns), h(ns);
  // If neither neighbour converges, dYdT is NaN and so is ka.
  mcg_equilibrium_dYdT(gas, st, dYdT.data());
  gas->D(gas, st->Y, st->T, st->p, st->r, st->mu, D.data());
  gas->h(gas, st->T, h.data());
  double reactive = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) reactive += D[i] * h[i] * dYdT[i];
  st->ka = gas->ka(gas, st->Y, st->T, st->p) + st->r * reactive;
}

void mcg_state_none(const mcg_t*, mcg_state_t*) {}

void mcg_state_p(const mcg_t*, mcg_state_t* st) { st->p = st->r * st->R * st->T; }

void mcg_state_derivatives_r(const mcg_t* gas, mcg_state_t* st)
{
  const double dr = std::max(1e-3 * st->r, 1e-3);
  perturbed_t up(gas), down(gas);
  // The solved temperature is a close starting point for the neighbouring solves, which read st.T
  // on entry.
  up.st.T = st->T;
  down.st.T = st->T;
  up.ok = mcg_equilibrium_re(gas, &up.st, st->r + dr, st->e);
  // The step is at least 1e-3, so at r = 5e-4 the lower density would be negative and the
  // difference is one-sided.
  if (st->r - dr >= 1e-15) down.ok = mcg_equilibrium_re(gas, &down.st, st->r - dr, st->e);
  st->dTdr = difference(up.ok, up.st.T, down.ok, down.st.T, st->T, dr);
  st->dpdr = difference(up.ok, up.p(), down.ok, down.p(), st->p, dr);
}

void mcg_state_derivatives_e(const mcg_t* gas, mcg_state_t* st)
{
  // e can be negative or near zero, hence the absolute value and the floor of 0.1 J/kg.
  const double de = std::max(std::fabs(1e-3 * st->e), 0.1);
  perturbed_t up(gas), down(gas);
  up.st.T = st->T;
  down.st.T = st->T;
  up.ok = mcg_equilibrium_re(gas, &up.st, st->r, st->e + de);
  down.ok = mcg_equilibrium_re(gas, &down.st, st->r, st->e - de) && down.st.T >= 200.0;
  st->dTde = difference(up.ok, up.st.T, down.ok, down.st.T, st->T, de);
  st->dpde = difference(up.ok, up.p(), down.ok, down.p(), st->p, de);
}

// Needs p and both pressure derivatives; a NaN in either carries through to c.
void mcg_state_c(const mcg_t*, mcg_state_t* st) { st->c = std::sqrt(st->dpdr + st->p / (st->r * st->r) * st->dpde); }

void mcg_state_R_cv(const mcg_t* gas, mcg_state_t* st)
{
  st->R = mcg_gas_constant(gas, st->Y);
  st->cv = mcg_cp(gas, st->Y, st->T) - st->R;
}
