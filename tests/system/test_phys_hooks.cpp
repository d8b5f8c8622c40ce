// The hook table's shared entries: the divergence with its hoop term, the
// axis (zero radius) that gives no hoop strain, the k-omega entries that
// report when reached without a model to fill them; and the completion of an
// initial state from a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <vector>

#include "chemistry/mcg.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/unique.h"
#include "flux/flx_trb_kw.h"
#include "system/phys_table.h"
#include "support/flow_gas.h"

namespace {

TEST(PhysHooks, DivergenceAndHoopTerm)
{
  EXPECT_EQ(sys_uns_divergence(sys_uns_hoop_zero, 0.1, 0.2, 0.3, 5.0, 2.0), ((0.0 + 0.1) + 0.2) + 0.3);
  const phys_hoop_f axisymmetric = sys_uns_axisymmetric_ratio;
  EXPECT_EQ(sys_uns_divergence(axisymmetric, 0.1, 0.2, 0.3, 5.0, 2.0), ((2.5 + 0.1) + 0.2) + 0.3);
  EXPECT_EQ(sys_uns_divergence(axisymmetric, 0.1, 0.2, 0.3, 0.0, 0.0), ((0.0 + 0.1) + 0.2) + 0.3);  // on the axis
}

TEST(PhysHooks, UnboundKOmegaEntriesReport)
{
  double out[2] = {1.0, 1.0};
  const double v[3] = {0, 0, 0};
  testing::internal::CaptureStderr();
  const phys_table_t phys = sys_uns_model_defaults().phys;
  phys.kw_face_diffusion(nullptr, 0, 1, 0, v, v, 0.0, v, v, out);
  const double blend = phys.kw_face_wall_distance(nullptr, 0, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(blend));
  EXPECT_NE(err.find("unimplemented: k-omega face diffusion"), std::string::npos) << err;
  EXPECT_NE(err.find("unimplemented: k-omega face wall distance"), std::string::npos) << err;
}

// The k-omega hooks the gas models install fit their entries.
static_assert(std::is_same_v<decltype(&flx_trb_kw_diff_coef_tnt), phys_kw_face_diffusion_f>);
static_assert(std::is_same_v<decltype(&flx_trb_kw_diff_coef_sst), phys_kw_face_diffusion_f>);
static_assert(std::is_same_v<decltype(&flx_trb_kw_face_wall_distance_zero), phys_kw_face_wall_distance_f>);
static_assert(std::is_same_v<decltype(&flx_trb_kw_face_wall_distance_mean), phys_kw_face_wall_distance_f>);
static_assert(std::is_same_v<decltype(&sys_uns_tke_kw), phys_tke_f>);

// The turbulent kinetic energy of a k-omega gas model's cell: (rho k) / rho.
TEST(PhysHooks, TurbulentKineticEnergyOfACell)
{
  std::vector<double> column[PHYS_VALUE_SPECIES];
  double* table[PHYS_VALUE_SPECIES];
  for (int k = 0; k < PHYS_VALUE_SPECIES; ++k) {
    column[k] = {0.0, 0.0};
    table[k] = column[k].data();
  }
  column[PHYS_VALUE_R] = {1.2, 0.5};
  column[PHYS_VALUE_RK] = {3.0, 0.0};
  table[PHYS_VALUE_R] = column[PHYS_VALUE_R].data();
  table[PHYS_VALUE_RK] = column[PHYS_VALUE_RK].data();
  EXPECT_DOUBLE_EQ(sys_uns_tke_kw(table, 0), 2.5);
  EXPECT_DOUBLE_EQ(sys_uns_tke_kw(table, 1), 0.0);
}

// Two cells of values at the hook positions; cell 1 is the one completed:
// r = 2, p = 1e5, T = 300, (u, v, w) = (10, -4, 6), partial densities 1.5
// and 0.5 of two species.
struct cell_table_t {
  std::vector<double> column[PHYS_VALUE_SPECIES + 2];
  double* table[PHYS_VALUE_SPECIES + 2];
  cell_table_t()
  {
    const double cell1[PHYS_VALUE_SPECIES + 2] = {2.0, 1e5, 300.0, 20.0, -8.0, 12.0, 5e5, 0, 0, 0, 1.5, 0.5};
    for (int k = 0; k < PHYS_VALUE_SPECIES + 2; ++k) {
      column[k] = {-1.0, cell1[k]};
      table[k] = column[k].data();
    }
  }
};

// An initial state that gives `given` of (p, T, u, v, w) with the values
// (7, 8, 9, 10, 11), each pair in input order.
init_registry_t record_giving(const std::vector<int>& given, int species_given = 0)
{
  init_registry_t r{};
  bc_value_t* pairs[5] = {&r.param.p, &r.param.T, &r.param.u, &r.param.v, &r.param.w};
  for (int k : given) *pairs[k] = {7.0 + k, 1};
  r.param.species_given = species_given;
  r.param.Y[0] = 0.25;
  r.param.Y[1] = 0.75;
  r.from_defaults = 1;
  return r;
}

class CellStateFill : public testing::Test {
 protected:
  void TearDown() override
  {
    mixture_.reset();
    if (mcg_get(0)) {
      mcg_dealloc();
      mcg_specie_dealloc();
    }
  }
  // The one mixture of two species.
  void declare_mixture()
  {
    setenv("VONTAR_DATA", KAVEX_SOURCE_DIR "/data", 1);
    mcg_init();
    mcg_specie_init();
    mcg_set_switches(mcg_switches_t{2, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = "N2=0.767, O2=0.233, ";
    o.ns = 2;
    o.kinetics = MCG_KINETICS_NONE;
    ASSERT_EQ(mcg_setup(o), 1);
    ASSERT_EQ(mcg_get(0)->ns, 2u);
    mixture_.emplace(SYSTEM_GAS_MIXTURE);
  }
  std::optional<kavex_test::declared_flow_gas> mixture_;
};

// Each of p, T, u, v, w the input did not give comes from the cell (the
// velocity from the momentum over the density) and becomes given; the
// given ones keep the input's value.
TEST_F(CellStateFill, AbsentValuesComeFromTheCell)
{
  const double from_cell[5] = {1e5, 300.0, 10.0, -4.0, 6.0};
  const std::vector<int> gives[] = {{}, {1}, {0, 1}, {2, 3, 4}, {0, 1, 2, 3, 4}};
  cell_table_t cells;
  for (const std::vector<int>& given : gives) {
    init_registry_t r = record_giving(given);
    sys_uns_cell_state_fill(&r, cells.table, 1);
    const bc_value_t* pairs[5] = {&r.param.p, &r.param.T, &r.param.u, &r.param.v, &r.param.w};
    for (int k = 0; k < 5; ++k) {
      const bool input = std::find(given.begin(), given.end(), k) != given.end();
      EXPECT_EQ(pairs[k]->value, input ? 7.0 + k : from_cell[k]) << "pair " << k << " of " << given.size();
      EXPECT_EQ(pairs[k]->given, 1);
    }
    // Not a multi-component run: the composition is left alone.
    EXPECT_EQ(r.param.species_given, 0);
    EXPECT_EQ(r.param.Y[0], 0.25);
  }
}

// With the mixture, a record without a composition takes the cell's mass
// fractions; one with a composition keeps it.
TEST_F(CellStateFill, TheMixtureTakesTheCellsCompositionWhenNoneIsGiven)
{
  ASSERT_NO_FATAL_FAILURE(declare_mixture());
  cell_table_t cells;
  init_registry_t open = record_giving({1});
  sys_uns_cell_state_fill(&open, cells.table, 1);
  EXPECT_EQ(open.param.species_given, 1);
  EXPECT_DOUBLE_EQ(open.param.Y[0], 0.75);
  EXPECT_DOUBLE_EQ(open.param.Y[1], 0.25);
  init_registry_t fixed = record_giving({1}, 1);
  sys_uns_cell_state_fill(&fixed, cells.table, 1);
  EXPECT_EQ(fixed.param.Y[0], 0.25);
  EXPECT_EQ(fixed.param.Y[1], 0.75);
}

}  // namespace
