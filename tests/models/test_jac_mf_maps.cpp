// Increment maps of the perfect gas against independent results: the map to
// primitive increments is the Jacobian dW/dQ taken by central finite
// differences of W(Q) = (r, u, v, w, p) written out here, the two maps
// invert each other, the block builder is the same matrix, and the simple
// increments of a density or an energy change map exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gas/eos_ideal_gas.h"
#include "gas/gas_fixture.h"
#include "models/jac_mf_maps.h"

namespace {

class IncrementMaps : public GasRegistries {
 protected:
  void SetUp() override
  {
    GasRegistries::SetUp();
    ASSERT_EQ(eos_ideal_gas_parse(1, "air", -1, "--equation.of.state"), 1);
    w_.eos = eos_get(0);
  }
  double gamma() const { return w_.eos->gamma; }

  // Conserved state from density, velocity and pressure.
  void conserved(double r, double u, double v, double w, double p, double* q) const
  {
    q[0] = r;
    q[1] = r * u;
    q[2] = r * v;
    q[3] = r * w;
    q[4] = p / (gamma() - 1.0) + 0.5 * r * (u * u + v * v + w * w);
  }
  // W(Q), independently of the maps.
  void primitive(const double* q, double* out) const
  {
    out[0] = q[0];
    for (int a = 0; a < 3; ++a) out[1 + a] = q[1 + a] / q[0];
    out[4] = (gamma() - 1.0) * (q[4] - 0.5 * (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) / q[0]);
  }

  zone_worker_t w_{};
};

struct state_case {
  double r, u, v, w, p;
};
const state_case kStates[] = {
    {1.225, 0.0, 0.0, 0.0, 101325.0},
    {0.4, 250.0, -30.0, 12.0, 2.0e4},
    {3.7, -600.0, 410.0, -95.0, 8.5e5},
    {0.01, 1500.0, 0.0, 700.0, 900.0},
};

TEST_F(IncrementMaps, ToPrimitiveIsTheJacobianOfThePrimitiveState)
{
  for (const state_case& s : kStates) {
    double q[5];
    conserved(s.r, s.u, s.v, s.w, s.p, q);
    double block[25];
    jac_mf_dw_dq_block(block, s.r, s.u, s.v, s.w, gamma() - 1.0);
    for (int j = 0; j < 5; ++j) {
      // Column j by central differences.
      // Steps of each variable's own scale; momenta scale as sqrt(r * re).
      const bool momentum = j >= 1 && j <= 3;
      const double h = 1e-6 * (momentum ? std::max(std::fabs(q[j]), std::sqrt(q[0] * q[4])) : std::fabs(q[j]));
      double qp[5], qm[5], wp[5], wm[5];
      for (int k = 0; k < 5; ++k) qp[k] = qm[k] = q[k];
      qp[j] += h;
      qm[j] -= h;
      primitive(qp, wp);
      primitive(qm, wm);
      double dq[5] = {0, 0, 0, 0, 0};
      dq[j] = 1.0;
      jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, dq);
      for (int i = 0; i < 5; ++i) {
        const double fd = (wp[i] - wm[i]) / (2.0 * h);
        const double scale = std::fabs(fd) + std::fabs(dq[i]) + 1e-12;
        EXPECT_LT(std::fabs(dq[i] - fd) / scale, 1e-6) << "row " << i << " column " << j << " r=" << s.r;
        EXPECT_NEAR(block[5 * i + j], dq[i], 1e-12 * (std::fabs(dq[i]) + 1.0));
      }
    }
  }
}

TEST_F(IncrementMaps, TheTwoMapsInvertEachOther)
{
  const double increments[][5] = {{1e-3, 0.5, -0.25, 0.125, 40.0}, {-2.0, 300.0, 7.0, -11.0, -5e4}, {0, 0, 0, 0, 1.0}};
  for (const state_case& s : kStates)
    for (const auto& d : increments) {
      double q[5];
      conserved(s.r, s.u, s.v, s.w, s.p, q);
      double there[5], back[5];
      for (int k = 0; k < 5; ++k) there[k] = back[k] = d[k];
      jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, there);
      jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(&w_, q, there);
      jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(&w_, q, back);
      jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, back);
      for (int k = 0; k < 5; ++k) {
        const double tol = 1e-12 * (std::fabs(d[k]) + std::fabs(d[4]) + std::fabs(q[4]) * 1e-6 + 1.0);
        EXPECT_NEAR(there[k], d[k], tol) << "conservative round trip, component " << k;
        EXPECT_NEAR(back[k], d[k], tol) << "primitive round trip, component " << k;
      }
    }
}

TEST_F(IncrementMaps, SimpleIncrements)
{
  const double g1 = gamma() - 1.0;
  double q[5];
  conserved(2.0, 0.0, 0.0, 0.0, 1e5, q);
  double density_at_rest[5] = {0.5, 0, 0, 0, 0};
  jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, density_at_rest);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(density_at_rest[k], k == 0 ? 0.5 : 0.0);

  conserved(2.0, 30.0, -40.0, 10.0, 1e5, q);
  double density[5] = {0.5, 0, 0, 0, 0};
  jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, density);
  const double expected[5] = {0.5, -30.0 * 0.5 / 2.0, 40.0 * 0.5 / 2.0, -10.0 * 0.5 / 2.0, g1 * 0.5 * 2600.0 * 0.5};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(density[k], expected[k], 1e-12 * (1.0 + std::fabs(expected[k])));

  double energy[5] = {0, 0, 0, 0, 3.0};
  jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p(&w_, q, energy);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(energy[k], 0.0);
  EXPECT_DOUBLE_EQ(energy[4], g1 * 3.0);
  double pressure[5] = {0, 0, 0, 0, 3.0};
  jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re(&w_, q, pressure);
  EXPECT_DOUBLE_EQ(pressure[4], 3.0 / g1);
}

}  // namespace
