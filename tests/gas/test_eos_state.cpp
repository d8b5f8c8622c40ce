// The batch forms of a gas's state against its operation slots: on tables
// made from air ("-pT.all", then "eos.table") the one-bracket forms give
// bitwise the values of the slots, which look every table up alone, inside
// the tables and beyond them (extrapolated); on air itself (closed forms) the
// (p, T) pair takes the slots, and the closed-form batch form, which the
// kernels take for it, gives bitwise the slots' values at any state (below the
// formation enthalpy, zero and negative densities included); a gas with any of
// those slots of its own takes the slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "gas/eos_state.h"
#include "support/eqb_gas.h"

namespace {

class EosStateForms : public testing::Test {
 protected:
  void SetUp() override
  {
    unique_init();
    molecular_init();
    eos_init();
    hype_table_init();
    hype_link_init();
    g_system_viscous = 0;
    ASSERT_GE(eqb_gas::declare_air(), 0);
    ASSERT_GE(eqb_gas::declare_table_gas(eqb_gas::grid_t{41, 1e3, 1e6, 100.0, 3000.0}), 0);
    air_ = eos_get_by_name("air");
    tab_ = eos_get_by_name("tab");
  }
  void TearDown() override
  {
    hype_table_dealloc();
    hype_link_dealloc();
    eos_dealloc();
    molecular_dealloc();
    unique_free();
  }
  const eos_t* air_ = nullptr;
  const eos_t* tab_ = nullptr;
};

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Pressures and temperatures inside, on the edges and beyond the tables.
const double kPT[][2] = {{1.0e5, 300.0}, {3.3e3, 1234.5}, {1.0e3, 100.0}, {1.0e6, 3000.0},
                         {2.0e6, 250.0}, {5.0e4, 50.0},   {7.7e5, 3500.0}};

TEST_F(EosStateForms, TableFormsAreBitwiseTheSlots)
{
  ASSERT_TRUE(eos_table_form_t::serves(tab_));
  const eos_table_form_t table = eos_table_form_t::of(tab_);
  const eos_slot_form_t slots = eos_slot_form_t::of(tab_);
  const eos_pT_pair_t pair = eos_pT_pair_t::of(tab_);
  ASSERT_NE(pair.r, nullptr);
  for (const auto& pt : kPT) {
    const double p = pt[0], T = pt[1];
    double r, epsilon;
    pair.at(p, T, &r, &epsilon);
    EXPECT_TRUE(same(r, tab_->r(tab_, p, T))) << p << " " << T;
    EXPECT_TRUE(same(epsilon, tab_->epsilon_pT(tab_, p, T))) << p << " " << T;
    // The (density, internal energy) point of that state, and one off it.
    for (const double f : {1.0, 1.37}) {
      const double rr = f * r, ee = epsilon / f, V2 = 250.0 * 250.0;
      const eos_re_expansion_t a = table.expansion(rr, ee, V2, 0.0), b = slots.expansion(rr, ee, V2, 0.0);
      const eos_re_state_t s = table.state(rr, ee);
      for (const auto& [x, y] : {std::pair{a.p, b.p}, {a.T, b.T}, {a.c, b.c}, {a.dpdr, b.dpdr}, {a.dpdre, b.dpdre},
                                 {s.p, b.p}, {s.T, b.T}, {s.c, b.c}})
        EXPECT_TRUE(same(x, y)) << p << " " << T << " " << f << ": " << x << " " << y;
    }
  }
}

TEST_F(EosStateForms, IdealFormIsBitwiseTheSlots)
{
  eos_t air = *air_;
  air.h_f = 1.5e4;  // a formation enthalpy: every formula subtracts it
  ASSERT_TRUE(eos_ideal_form_t::serves(&air));
  EXPECT_FALSE(eos_ideal_form_t::serves(tab_));
  EXPECT_TRUE(eos_with_state_form(&air, [](const auto& form) {
    return std::is_same_v<std::decay_t<decltype(form)>, eos_ideal_form_t>;
  }));
  const eos_ideal_form_t ideal = eos_ideal_form_t::of(&air);
  const eos_slot_form_t slots = eos_slot_form_t::of(&air);
  const double states[][4] = {{1.2, 2.15e5, 250.0 * 250.0, 0.0}, {0.013, 9.7e5, 1.0e6, 3.5e3},
                              {7.5, 1.5e4, 0.0, 0.0},          {-0.5, 1.0e4, 40.0, 2.0},
                              {0.0, 3.3e5, 1.0e4, 0.0},        {2.0, 1.5e4 * (1.0 + 1e-15), 1e-300, 1e-30}};
  for (const auto& st : states) {
    const double r = st[0], epsilon = st[1], V2 = st[2], k = st[3];
    const eos_re_expansion_t a = ideal.expansion(r, epsilon, V2, k), b = slots.expansion(r, epsilon, V2, k);
    const eos_re_state_t s = ideal.state(r, epsilon);
    for (const auto& [x, y] : {std::pair{a.p, b.p}, {a.T, b.T}, {a.c, b.c}, {a.dpdr, b.dpdr}, {a.dpdre, b.dpdre},
                               {s.p, b.p}, {s.T, b.T}, {s.c, b.c}})
      EXPECT_TRUE(same(x, y) || (std::isnan(x) && std::isnan(y))) << r << " " << epsilon << ": " << x << " " << y;
  }
  // Any slot of its own: the slots.
  air.partial_dpdepsilon_repsilon = eos_ideal_gas_partial_dpdr_repsilon;
  EXPECT_FALSE(eos_ideal_form_t::serves(&air));
  air = *air_;
  air.c_repsilon = eos_ideal_gas_T_repsilon;
  EXPECT_FALSE(eos_ideal_form_t::serves(&air));
}

TEST_F(EosStateForms, ClosedFormsUseTheSlots)
{
  EXPECT_FALSE(eos_table_form_t::serves(air_));
  const eos_pT_pair_t pair = eos_pT_pair_t::of(air_);
  EXPECT_EQ(pair.r, nullptr);
  double r, epsilon;
  pair.at(1.0e5, 300.0, &r, &epsilon);
  EXPECT_TRUE(same(r, air_->r(air_, 1.0e5, 300.0)));
  EXPECT_TRUE(same(epsilon, air_->epsilon_pT(air_, 1.0e5, 300.0)));
}

}  // namespace
