// The k-omega sources in the last run-up cell before a sharp leading edge.
//
// On the Mach 6 plate (220 K, 5100 Pa, 1787 m/s) the cell gradient of that
// cell takes the wall's velocity at the plate's first node: its du/dy is of
// order U / y1 (1.8e8 1/s on cells 1 mm long and 5 um high, 3.5e8 on
// 0.5 mm by 2.5 um), in a uniform stream that crosses the cell in
// dx / U = 0.3 to 0.6 us. Production that grows with that strain makes k
// and omega faster than the flow carries them out, and both run away.
// The values below are those cells' states at the first iteration of the
// two grids (kavex_gridgen plate 10 80 96 0.05 1.0 0.25 1e-3 5e-6 and
// plate 20 160 192 0.05 1.0 0.25 5e-4 2.5e-6). Checked:
//   - with the models' eddy viscosity (TNT's with the realizability bound
//     of omega, SST's with its limiter), k and omega grow in the cell by
//     less than a quarter of themselves while the flow crosses it;
//   - the growth rates stay below the production limit's, (c - 1) 0.09 w
//     for k and c 0.09 gamma w - beta w for omega, for strains up to 1e12;
//   - in an equilibrium log layer (P = D_k) the limit changes nothing;
//   - the realizability bound acts on the eddy viscosity, mu_t = rho k /
//     max(w, b), not on omega.
#include <gtest/gtest.h>

#include <cmath>

#include "flux/flx_trb_kw.h"
#include "system/phys_table.h"
#include "turbulence/trb_realizability.h"

namespace {

constexpr double kLimit = 10.0;  // the default production limiter

// The last run-up cell of a grid at its first iteration.
struct run_up_cell_t {
  const char* grid;
  double dx, d;        // cell length and wall distance
  double dudx, dudy;   // its velocity gradient
};
constexpr double kRho = 0.08044, kMu = 1.4406e-5, kU = 1787.4, kK = 19.169, kW = 1.0703e5;

const run_up_cell_t kCells[] = {{"coarse", 1e-3, 1e-3, -8.937e5, 1.787e8}, {"finer", 5e-4, 5e-4, -1.813e6, 3.524e8}};

enum class model_e { tnt, sst };

// The cell as the sources see it, with the model's eddy viscosity.
trb_kw_cell_t cell(const run_up_cell_t& c, model_e model, double dudy_scale = 1.0)
{
  trb_kw_cell_t x{};
  x.rho = kRho;
  x.mu = kMu;
  x.k = kK;
  x.w = kW;
  x.rho_k = kRho * kK;
  x.rho_w = kRho * kW;
  x.grad_u[0] = c.dudx;
  x.grad_u[1] = c.dudy * dudy_scale;
  if (model == model_e::tnt) {
    const double b = trb_realizability_eigen_bound(x.grad_u, 0.0, 0.0, sys_uns_hoop_zero);
    x.mu_t = trb_kw_eddy_viscosity_tnt(x.rho, x.k, x.w, b);
  } else {
    x.mu_t = trb_kw_eddy_viscosity_sst(x.rho, x.mu, x.k, x.w, c.d, x.grad_u, 0.0);
  }
  return x;
}

// The growth rates of rho k and rho omega, 1/s.
struct rates_t {
  double k, w;
};
rates_t rates(const trb_kw_cell_t& x, model_e model, double d)
{
  double out[2];
  if (model == model_e::tnt)
    flx_trb_kw_sorc_tnt(x, kLimit, out);
  else
    flx_trb_kw_sorc_sst(x, d, kLimit, out);
  return {out[0] / x.rho_k, out[1] / x.rho_w};
}

TEST(TrbLeadingEdge, SourcesGrowSlowerThanTheFlowCarriesThemOut)
{
  for (const run_up_cell_t& c : kCells)
    for (const model_e model : {model_e::tnt, model_e::sst}) {
      SCOPED_TRACE(std::string(c.grid) + (model == model_e::tnt ? " TNT" : " SST"));
      const trb_kw_cell_t x = cell(c, model);
      const rates_t r = rates(x, model, c.d);
      const double crossing = c.dx / kU;
      EXPECT_LT(r.k * crossing, 0.25) << r.k;
      EXPECT_LT(r.w * crossing, 0.25) << r.w;
    }
}

TEST(TrbLeadingEdge, GrowthIsBoundedByTheLimitWhateverTheStrain)
{
  const run_up_cell_t& c = kCells[0];
  for (const model_e model : {model_e::tnt, model_e::sst})
    for (const double scale : {1e-2, 1.0, 1e2, 1e4}) {
      SCOPED_TRACE(scale);
      const trb_kw_cell_t x = cell(c, model, scale);
      const rates_t r = rates(x, model, c.d);
      // The largest gamma and, with it, the smallest beta of either model.
      const double gamma = model == model_e::tnt ? 0.5531667 : 5.0 / 9.0, beta = 0.075;
      EXPECT_LE(r.k, (kLimit - 1.0) * 0.09 * kW * (1.0 + 1e-12));
      EXPECT_LE(r.w, (kLimit * 0.09 * gamma - beta) * kW * (1.0 + 1e-12));
    }
}

// An equilibrium log layer, u_tau = 1, kappa = 0.41, y = 1e-3: S = u_tau /
// (kappa y), k = u_tau^2 / sqrt(0.09), w = u_tau / (sqrt(0.09) kappa y),
// mu_t = rho k / w, so P = D_k. The limit leaves both models' sources and
// Jacobians as they are without it.
TEST(TrbLeadingEdge, EquilibriumLayerIsUntouched)
{
  const double kappa = 0.41, y = 1e-3, rho = 1.2;
  trb_kw_cell_t x{};
  x.rho = rho;
  x.mu = 1.8e-5;
  x.k = 1.0 / 0.3;
  x.w = 1.0 / (0.3 * kappa * y);
  x.rho_k = rho * x.k;
  x.rho_w = rho * x.w;
  x.mu_t = rho * x.k / x.w;
  x.grad_u[1] = 1.0 / (kappa * y);
  double limited[2], free[2], jl[2], jf[2];
  flx_trb_kw_sorc_tnt(x, kLimit, limited);
  flx_trb_kw_sorc_tnt(x, INFINITY, free);
  jac_trb_kw_sorc_tnt(x, kLimit, jl);
  jac_trb_kw_sorc_tnt(x, INFINITY, jf);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(limited[e], free[e]);
    EXPECT_EQ(jl[e], jf[e]);
  }
  flx_trb_kw_sorc_sst(x, y, kLimit, limited);
  flx_trb_kw_sorc_sst(x, y, INFINITY, free);
  jac_trb_kw_sorc_sst(x, y, kLimit, jl);
  jac_trb_kw_sorc_sst(x, y, INFINITY, jf);
  for (int e = 0; e < 2; ++e) {
    EXPECT_NEAR(limited[e], free[e], 1e-12 * std::fabs(free[e]));
    EXPECT_NEAR(jl[e], jf[e], 1e-12 * std::fabs(jf[e]));
  }
  // P = D_k: rho k is steady.
  EXPECT_NEAR(limited[0], 0.0, 1e-9 * 0.09 * x.rho_k * x.w);
}

// The realizability bound b of omega: the eddy viscosity takes max(w, b)
// (the normal stresses 2/3 rho k - 2 mu_t S_ii stay non-negative), the
// production its eddy viscosity, the dissipation omega itself.
TEST(TrbLeadingEdge, RealizabilityBoundsTheEddyViscosityNotOmega)
{
  const trb_kw_cell_t x = cell(kCells[0], model_e::tnt);
  const double b = trb_realizability_eigen_bound(x.grad_u, 0.0, 0.0, sys_uns_hoop_zero);
  ASSERT_GT(b, 100.0 * kW);
  EXPECT_DOUBLE_EQ(x.mu_t, kRho * kK / b);
  EXPECT_DOUBLE_EQ(trb_kw_eddy_viscosity_tnt(kRho, kK, 2.0 * b, b), kRho * kK / (2.0 * b));
  // Normal stresses of the bounded eddy viscosity: non-negative.
  const double divergence = x.grad_u[0];
  const double s_xx = x.grad_u[0] - divergence / 3.0, s_yy = -divergence / 3.0;
  const double s_xy = 0.5 * x.grad_u[1];
  const double largest = 0.5 * (s_xx + s_yy) + std::sqrt(0.25 * (s_xx - s_yy) * (s_xx - s_yy) + s_xy * s_xy);
  EXPECT_GE(2.0 / 3.0 * x.rho_k - 2.0 * x.mu_t * largest, -1e-12 * x.rho_k);
  // The dissipation is the state's: D_k = 0.09 rho k w.
  trb_kw_cell_t still = x;
  for (double& g : still.grad_u) g = 0.0;
  double out[2];
  flx_trb_kw_sorc_tnt(still, kLimit, out);
  EXPECT_NEAR(out[0], -0.09 * x.rho_k * kW, 1e-12 * x.rho_k * kW);
  // SST with the bound: the smaller of rho k / max(w, b) and its limiter.
  const double g[9] = {0, 1e3, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(trb_kw_eddy_viscosity_sst(kRho, kMu, kK, kW, 1e3, g, 0.0, 4.0 * kW), kRho * kK / (4.0 * kW));
}

}  // namespace
