/*
 * Evaluates the rate of progress of each reaction and, when derivative rows are asked for, its
 * slopes over the conserved set. mcg_kinetics_rates turns densities into concentrations once, then
 * calls each reaction's fwd and rev through its pointers, in that order, because the Gibbs reverse
 * law needs the k_f just computed. mcg_kinetics_production folds the net rates into mass sources.
 * The concentration products walk lists of nonzero exponents built by mcg_kinetics_prepare, so
 * that must run after the coefficients are final and before the first rate. The derivative work
 * area and a one-entry Gibbs cache are shared by all calls.
 */
#include "chemistry/mcg_kinetics.h"

#include <cmath>
#include <vector>

namespace {

std::vector<double> g_derivative_work;

// Index n_active and the ns-long blocks of active; the values must follow the order of the lists
// array in mcg_kinetics_prepare.
enum : int { ACTIVE_ORDER = 0, ACTIVE_PRODUCT = 1, ACTIVE_EFFICIENCY = 2 };

// The active species of a list of a reaction.
struct active_t {
  const std::uint32_t* index;
  std::uint32_t count;
};
active_t active_of(const mcg_reaction_t* r, int list, std::uint32_t ns)
{
  // With ns = 5 the product list starts at entry 5. The view borrows the reaction's memory, so it
  // ends with the reaction.
  return {r->active + std::size_t{ns} * list, r->n_active[list]};
}

// prod_i c_i^a_i over the species whose exponent is not 0, in species order:
// the factors left out are exactly 1, so this is the product over all
// species bit for bit. Rate and derivative use this one product.
double power_product(const double* c, const double* a, active_t on)
{
  double prod = 1.0;
  for (std::uint32_t k = 0; k < on.count; ++k) {
    const std::uint32_t i = on.index[k];
    // Exponent 1 skips pow. The factor table of the derivative makes the same split, so both work
    // on identical factors.
    prod *= a[i] == 1.0 ? c[i] : std::pow(c[i], a[i]);
  }
  return prod;
}

// d(prod)/d rho_i = a_i c_i^(a_i - 1) / M_i prod_{j != i} c_j^a_j, from the
// products of the factors before and after i: no division by c_i, so the
// derivative is finite where a concentration is 0.
void power_product_derivative(const double* c, const double* a, const double* M, std::uint32_t ns, active_t on,
                              double* out)
{
  // Species outside the list have exponent 0 and so a zero slope; the loops below write only the
  // listed ones.
  for (std::uint32_t i = 0; i < ns; ++i) out[i] = 0.0;
  mcg_scratch_t factor(on.count), after(on.count + 1);
  for (std::uint32_t k = 0; k < on.count; ++k) {
    const std::uint32_t i = on.index[k];
    factor[k] = a[i] == 1.0 ? c[i] : std::pow(c[i], a[i]);
  }
  after[on.count] = 1.0;
  // after[k] is the product of factors k to the end. Factors 2, 3, 5 give 30, 15, 5, 1, so the
  // middle species gets before = 2 times after[2] = 5, which is 10.
  for (std::uint32_t k = on.count; k-- > 0;) after[k] = after[k + 1] * factor[k];
  double before = 1.0;
  for (std::uint32_t k = 0; k < on.count; ++k) {
    const std::uint32_t i = on.index[k];
    const double slope = a[i] == 1.0 ? 1.0 : a[i] * std::pow(c[i], a[i] - 1.0);
    // 1 / M_i turns the slope over c_i into one over rho_i, as c_i = rho_i / M_i.
    out[i] = slope / M[i] * before * after[k + 1];
    before *= factor[k];
  }
}

// Row of R = k M prod: dk/dT M prod dT/dU + k M d(prod)/d rho_i + eff_i k prod / M_i.
void fill_row(const mcg_reaction_t* reaction, const double* M, const double* c, const double* orders, active_t on,
              const double* dTdU, double k, double dk_dT, double third, double prod, std::uint32_t ns, double* row)
{
  const double G = dk_dT * third * prod;
  // Momentum and energy reach the rate through the temperature alone, so these four columns have
  // no concentration term.
  for (std::uint32_t j = 0; j < 4; ++j) row[j] = dTdU[j] * G;
  mcg_scratch_t dprod(ns);
  power_product_derivative(c, orders, M, ns, on, dprod.data());
  // The last term is the slope of the third-body sum. Without a third body the reader leaves eff
  // at 0, so it drops out.
  for (std::uint32_t i = 0; i < ns; ++i)
    row[4 + i] = dTdU[4 + i] * G + k * third * dprod[i] + reaction->eff[i] * k * prod / M[i];
}

// g_i / (R_i T) and its T-derivative of the last effective temperature:
// every reaction of a cell asks at the same one. Reset by each preparation.
struct gibbs_cache_t {
  const mcg_t* gas = nullptr;
  double T = 0.0;
  bool has_slope = false;
  std::vector<double> G, dG;
};
gibbs_cache_t g_gibbs;

const gibbs_cache_t& gibbs_at(const mcg_t* gas, double T_eff, bool slope)
{
  gibbs_cache_t& c = g_gibbs;
  // The comparison is exact: a hit needs the same T_eff bit for bit, which calls at one cell
  // temperature give.
  if (c.gas != gas || c.T != T_eff) {
    c.gas = gas;
    c.T = T_eff;
    c.has_slope = false;
    c.G.resize(gas->ns);
    c.dG.resize(gas->ns);
    gas->g_RT(gas, T_eff, c.G.data());
  }
  // Slopes are filled on the first request at this temperature, so calls that want rates alone do
  // not pay for them.
  if (slope && !c.has_slope) {
    gas->dg_RT_dT(gas, T_eff, c.dG.data());
    c.has_slope = true;
  }
  return c;
}

double arrhenius(double A, double b, double Ta, double T_eff) { return A * std::pow(T_eff, b) * std::exp(-Ta / T_eff); }

// d ln k / d T_eff of an Arrhenius constant.
double arrhenius_log_slope(double b, double Ta, double T_eff) { return (b + Ta / T_eff) / T_eff; }

// ln K_c and, when wanted, its slope d ln K_c / d T_eff.
double log_Kc(const mcg_t* gas, const mcg_reaction_t* reaction, double T_eff, double* slope)
{
  const std::uint32_t ns = gas->ns;
  const gibbs_cache_t& g = gibbs_at(gas, T_eff, slope != nullptr);
  double sum_dnu = 0.0, sum_G = 0.0, sum_dG = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) {
    const double dnu = reaction->nu_p[i] - reaction->nu_r[i];
    sum_dnu += dnu;
    sum_G += dnu * g.G[i];
  }
  // The pressure term sum_dnu ln(C / T_eff) contributes -sum_dnu / T_eff, the Gibbs sum -sum_dG.
  if (slope) {
    for (std::uint32_t i = 0; i < ns; ++i) sum_dG += (reaction->nu_p[i] - reaction->nu_r[i]) * g.dG[i];
    *slope = -sum_dG - sum_dnu / T_eff;
  }
  return sum_dnu * std::log(MCG_P0_OVER_RU / T_eff) - sum_G;
}

}  // namespace

double mcg_kinetics_T_eff(double T, double* dT_eff_dT)
{
  // At T = 800 the root is 80, so T_eff = 840 with slope 0.5; at T = 300 T_eff is about 803.2 and
  // the slope about 0.006, so cold rates hardly react to T.
  const double d = T - MCG_T_EFF_KNEE;
  const double root = std::sqrt(d * d + MCG_T_EFF_WIDTH2);
  if (dT_eff_dT) *dT_eff_dT = 0.5 * (1.0 + d / root);
  return 0.5 * (T + MCG_T_EFF_KNEE + root);
}

namespace {

// One direction with its own Arrhenius numbers: R = k(A, b, Ta) M prod c^a.
double arrhenius_direction(const mcg_reaction_t* reaction, double A, double b, double Ta, const double* orders,
                           int list, const double* M, const double* c, const double* dTdU, double* row, double T,
                           double* k_out)
{
  // The law gets no mixture argument, so the species count is that of mixture 0, and the
  // reaction's arrays must have that length.
  const std::uint32_t ns = mcg_get(0)->ns;
  double dT_eff = 0.0;
  const double T_eff = mcg_kinetics_T_eff(T, &dT_eff);
  const double k = arrhenius(A, b, Ta, T_eff);
  if (k_out) *k_out = k;
  const active_t on = active_of(reaction, list, ns);
  const double prod = power_product(c, orders, on);
  const double third = reaction->third_body(c, reaction->eff, ns);
  const double R = k * third * prod;
  // dk/dT is k times d ln k / dT_eff times dT_eff/dT, since the law sees T only through T_eff.
  if (row) fill_row(reaction, M, c, orders, on, dTdU, k, k * arrhenius_log_slope(b, Ta, T_eff) * dT_eff, third, prod, ns, row);
  return R;
}

}  // namespace

double mcg_kinetics_Arrhenius_fwd(const mcg_reaction_t* reaction, const double*, const double* M, const double* c,
                                  const double* dTdU, double* row, double T, double, double* k_f_out)
{
  // The list must belong to the exponents passed with it: orders with ACTIVE_ORDER, nu_p with
  // ACTIVE_PRODUCT. A mismatch would drop factors from the product.
  return arrhenius_direction(reaction, reaction->A, reaction->b, reaction->Ta, reaction->order, ACTIVE_ORDER, M, c,
                             dTdU, row, T, k_f_out);
}

double mcg_kinetics_Arrhenius_rev(const mcg_reaction_t* reaction, const double*, const double* M, const double* c,
                                  const double* dTdU, double* row, double T, double, double*)
{
  return arrhenius_direction(reaction, reaction->A_r, reaction->b_r, reaction->Ta_r, reaction->nu_p, ACTIVE_PRODUCT,
                             M, c, dTdU, row, T, nullptr);
}

double mcg_kinetics_Arrhenius_rev_gibbs(const mcg_reaction_t* reaction, const double*, const double* M,
                                        const double* c, const double* dTdU, double* row, double T, double k_f,
                                        double*)
{
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t ns = gas->ns;
  double dT_eff = 0.0;
  const double T_eff = mcg_kinetics_T_eff(T, &dT_eff);
  double slope = 0.0;
  const double lnK = log_Kc(gas, reaction, T_eff, row ? &slope : nullptr);
  // k_f must come from the forward law at the same T. Using ln K_c turns the division by K_c into
  // one exponential.
  const double k = k_f * std::exp(-lnK);
  const active_t on = active_of(reaction, ACTIVE_PRODUCT, ns);
  const double prod = power_product(c, reaction->nu_p, on);
  const double third = reaction->third_body(c, reaction->eff, ns);
  const double R = k * third * prod;
  if (row) {
    // d k_b / dT = k_b (d ln k_f / dT_eff - d ln K_c / dT_eff) dT_eff/dT
    const double dk_dT = k * (arrhenius_log_slope(reaction->b, reaction->Ta, T_eff) - slope) * dT_eff;
    fill_row(reaction, M, c, reaction->nu_p, on, dTdU, k, dk_dT, third, prod, ns, row);
  }
  return R;
}

double mcg_kinetics_rev_none(const mcg_reaction_t*, const double*, const double*, const double*, const double*,
                             double*, double, double, double*)
{
  return 0.0;
}

double mcg_kinetics_third_body(const double* c, const double* eff, std::uint32_t ns)
{
  double M = 0.0;
  for (std::uint32_t i = 0; i < ns; ++i) M += eff[i] * c[i];
  return M;
}

double mcg_kinetics_third_body_none(const double*, const double*, std::uint32_t) { return 1.0; }

double mcg_kinetics_Kc(const mcg_t* gas, const mcg_reaction_t* reaction, double T)
{
  return std::exp(log_Kc(gas, reaction, mcg_kinetics_T_eff(T, nullptr), nullptr));
}

void mcg_kinetics_rates(const mcg_t* gas, const double* rho, double T, const double* dTdU, double* Rf, double* Rb,
                        double* Df, double* Db)
{
  const std::uint32_t ns = gas->ns, n = 4 + ns;
  mcg_scratch_t M(ns), c(ns);
  for (std::uint32_t i = 0; i < ns; ++i) {
    M[i] = gas->species[i].M;
    // A slightly negative density counts as 0, which also keeps pow from a negative base with a
    // fractional exponent.
    c[i] = std::fmax(rho[i] / M[i], 0.0);
  }
  const bool rows = dTdU && Df && Db;
  // Cleared up front because mcg_kinetics_rev_none does not touch its row.
  if (rows)
    for (std::size_t j = 0; j < std::size_t{gas->nr} * n; ++j) Df[j] = Db[j] = 0.0;
  for (std::uint32_t k = 0; k < gas->nr; ++k) {
    const mcg_reaction_t* r = &gas->reactions[k];
    double k_f = 0.0;
    double* row_f = rows ? Df + std::size_t{k} * n : nullptr;
    double* row_b = rows ? Db + std::size_t{k} * n : nullptr;
    Rf[k] = r->fwd(r, rho, M.data(), c.data(), dTdU, row_f, T, 0.0, &k_f);
    Rb[k] = r->rev(r, rho, M.data(), c.data(), dTdU, row_b, T, k_f, nullptr);
  }
}

void mcg_kinetics_production(const mcg_t* gas, const double* Rf, const double* Rb, double* omega)
{
  const std::uint32_t ns = gas->ns;
  for (std::uint32_t i = 0; i < ns; ++i) omega[i] = 0.0;
  for (std::uint32_t k = 0; k < gas->nr; ++k) {
    const mcg_reaction_t& r = gas->reactions[k];
    const double net = Rf[k] - Rb[k];
    // A species on both sides counts by its difference: nu' = 1 and nu'' = 3 add 2 M_i times the
    // net rate.
    for (std::uint32_t i = 0; i < ns; ++i) omega[i] += (r.nu_p[i] - r.nu_r[i]) * gas->species[i].M * net;
  }
}

double* mcg_kinetics_derivative_work() { return g_derivative_work.data(); }

void mcg_kinetics_prepare(mcg_t* gas)
{
  const std::uint32_t ns = gas->ns;
  for (std::uint32_t k = 0; k < gas->nr; ++k) {
    mcg_reaction_t& r = gas->reactions[k];
    const double* lists[3] = {r.order, r.nu_p, r.eff};
    for (int l = 0; l < 3; ++l) {
      // n_active doubles as the append position, so it restarts at 0 when a reaction is prepared
      // again.
      r.n_active[l] = 0;
      for (std::uint32_t i = 0; i < ns; ++i)
        if (lists[l][i] != 0.0) r.active[std::size_t{ns} * l + r.n_active[l]++] = i;
    }
  }
  // With nr = 10 and ns = 5 this is 25 rows of 9, or 225 doubles. The assignment may move the
  // storage, so fetch the work pointer again after it.
  g_derivative_work.assign((2 * std::size_t{gas->nr} + ns) * (4 + ns), 0.0);
  // Drops the cached values: other species data behind the same pointer at the same T_eff would
  // otherwise be taken for a hit.
  g_gibbs.gas = nullptr;
}
