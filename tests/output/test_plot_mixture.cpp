// The plot items of the multi-component gas on a box over a no-slip wall
// (ymin) with temperature and mass fractions linear in y: the wall heat
// flux (25) is ka dT/dy + r sum D_s h_s dY_s/dy at the wall's composition,
// temperature and pressure (the diffusivities of the mixture's viscosity
// there, the ghost cells carrying none), its species part (26) the second
// term alone, and the mass fraction of a species (27) its wall value; the
// items are refused without a multi-component system.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "models/mcg_env.h"
#include "output/plot.h"
#include "output/plot_value.h"
#include "system/sys_mcg_slots.h"

namespace {

using grid_fixture::shape;

constexpr double kP = 5.0e4, kT0 = 900.0, kTheta = 400.0;  // dT/dy [K/m]
constexpr double kY0[5] = {0.6, 0.2, 0.08, 0.06, 0.06};
constexpr double kDY[5] = {-0.2, 0.1, 0.05, 0.03, 0.02};  // dY/dy [1/m], summing to 0

class PlotMixture : public mcg_env::Fixture {};

TEST_F(PlotMixture, WallHeatFluxesAndMassFractionsOfLinearFields)
{
  const mcg_t* gas = mixture();
  ASSERT_NE(gas, nullptr);
  bc_get(2)->type = BC_NOSLIP_WALL;
  ASSERT_EQ(declare({}), 1);
  ASSERT_EQ(build(shape::hexa, 3, 4, 2, {1.5, 0.4, 1.0}), 1);
  zone_t* zone = zone_zone(0);
  zone_worker_t w = worker_on(zone);
  const mcg_view_t v = mcg_view_t::of(&w);
  const zone_set_view_t q = view(zone, ZONE_SET_Q);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    const double y = zone_cell_geometry(zone).of(c)[ZONE_CELL_Y];
    mcg_env::primitive_t s{0.0, {0.0, 0.0, 0.0}, kT0 + kTheta * y, std::vector<double>(5)};
    for (int k = 0; k < 5; ++k) s.Y[k] = kY0[k] + kDY[k] * y;
    s.r = kP / (mcg_gas_constant(gas, s.Y.data()) * s.T);
    const std::vector<double> Q = mcg_env::conserved(gas, s);
    for (std::uint32_t k = 0; k < 9; ++k) q.of(c)[k] = Q[k];
    sys_mcg_expand_one(v, c, Q.data(), 0.0, true);
  }
  // A run expands no ghost cell's viscosity: the items take the face's.
  for (std::uint32_t c = zone->grid.uns.build.idx_last_neig; c < zone->ncells; ++c) v.mu[c] = 0.0;
  plot_variable_t heat = plot_variable_make(25, 0, "qflux", "flow");
  plot_variable_t species = plot_variable_make(26, 0, "qflux.species", "flow");
  plot_variable_t oxygen = plot_variable_make(27, 0, "O2", "flow");
  for (plot_variable_t* item : {&heat, &species, &oxygen}) ASSERT_EQ(uns_plot_variable_bind(item, 0, 1), 1);
  EXPECT_EQ(oxygen.location, PLOT_LOCATION_STATE);
  EXPECT_EQ(oxygen.state_slot, static_cast<std::int32_t>(ZONE_SLOT_Y + 1));
  // Every wall pair is alike: the two cells lie at -+ h/2 of the wall.
  const double h = 0.1;
  const double L = h;
  std::vector<double> Yw(kY0, kY0 + 5), D(5), hs(5);
  const auto mean_of = [&](const zone_field_t& f, std::uint32_t a, std::uint32_t b) { return 0.5 * (f[a] + f[b]); };
  int checked = 0;
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    const double* x = zone_node_xyz(zone, n);
    if (std::fabs(x[1]) > 1e-12) continue;
    ++checked;
    // The first wall pair of the node gives the face mean of r; the wall's
    // mixture the viscosity.
    std::uint32_t in = 0, gh = 0;
    for (std::uint32_t c = zone->grid.uns.build.idx_last_neig; c < zone->ncells; ++c) {
      if (!(static_cast<const flag_word_t*>(zone->cell_flags.data)[c].flags & BCF_NOSLIP)) continue;
      const std::uint32_t f = zone->grid.uns.cell_face.data[zone->grid.uns.cell.data[c].cell_face_first];
      gh = c, in = zone->stack.face_cell_0[f] == c ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      break;
    }
    const double r_f = mean_of(v.rho, in, gh), mu_f = gas->mu(gas, Yw.data(), kT0, kP);
    gas->D(gas, Yw.data(), kT0, kP, r_f, mu_f, D.data());
    gas->h(gas, kT0, hs.data());
    double S = 0.0;
    for (int k = 0; k < 5; ++k) S += D[k] * hs[k] * kDY[k] * L;
    const double conduction = gas->ka(gas, Yw.data(), kT0, kP) * kTheta;
    EXPECT_NEAR(uns_node_value(&w, n, heat), conduction + r_f * S / L, 1e-9 * std::fabs(conduction)) << n;
    EXPECT_NEAR(uns_node_value(&w, n, species), r_f * S / L, 1e-9 * std::fabs(r_f * S / L)) << n;
    // Away from the other sides the node's cells lie symmetric about the wall.
    const bool inner = x[0] > 1e-12 && x[0] < 1.5 - 1e-12 && x[2] > 1e-12 && x[2] < 1.0 - 1e-12;
    if (inner) {
      EXPECT_NEAR(uns_node_value(&w, n, oxygen), kY0[1], 1e-13) << n;
    }
  }
  EXPECT_GT(checked, 0);
  // Without a multi-component system the items are refused.
  sys_->model.gas = SYSTEM_GAS_PERFECT;
  testing::internal::CaptureStderr();
  EXPECT_EQ(uns_plot_variable_bind(&heat, 0, 1), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("needs a multi-component gas system"), std::string::npos);
}

}  // namespace
