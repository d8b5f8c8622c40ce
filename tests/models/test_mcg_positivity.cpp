// Positivity check and realizability of the multi-component system:
//   - each kernel forms the candidate of its update (which sets, stage
//     coefficients and relaxation it reads);
//   - a partial density that is not a number, and a density the cut-off
//     would divide by, are rejected with their labels and message codes;
//   - at most 49 messages per pass, every failing cell counted;
//   - the in-place and PETSc-block updates of a cell whose increment leaves
//     no temperature take the largest halving of it that leaves one, for a
//     few cells of a pass;
//   - the floor raises partial densities below 1e-20 and keeps the
//     density, momentum and energy; the cut-off keeps density, momentum and
//     temperature, its energy following the corrected composition; an
//     untouched cell keeps every bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/march.h"
#include "core/solver_state.h"
#include "mcg_env.h"
#include "models/sys_mcg_positivity.h"
#include "zone/zone_fptr.h"

namespace {

using grid_fixture::shape;
using mcg_env::conserved;
using mcg_env::primitive_t;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A state of air at 1200 K.
std::vector<double> air_state(const mcg_t* gas)
{
  primitive_t s{0.5, {100.0, -20.0, 30.0}, 1200.0, {0.7, 0.2, 0.04, 0.03, 0.03}};
  return conserved(gas, s);
}

class McgPositivity : public mcg_env::Fixture {
 public:
  void SetUp() override
  {
    Fixture::SetUp();
    gas_ = mixture();
    ASSERT_NE(gas_, nullptr);
    good_ = air_state(gas_);
    g_time_march = TIME_MARCH_EXPLICIT_RK3;  // keeps the stage start state
    ASSERT_EQ(declare({}), 1);
    ASSERT_EQ(build(shape::hexa, 4, 4, 4), 1);
    zone_ = zone_zone(0);
    w_ = worker_on(zone_);
    w_.stage = &stage_;
    own_ = zone_->grid.uns.build.idx_last_own;
    q_ = view(zone_, ZONE_SET_Q);
    dq_ = view(zone_, ZONE_SET_DQ);
    rk_ = view(zone_, ZONE_SET_RKN);
    ASSERT_TRUE(q_ && dq_ && rk_);
    for (std::uint32_t c = 0; c < own_; ++c) {
      set(q_, c, good_);
      set(rk_, c, good_);
      for (std::uint32_t k = 0; k < sys_->neq; ++k) dq_.of(c)[k] = 0.0;
      zone_->grid.uns.cell.data[c].petsc_local = c;
    }
    x_.assign(std::size_t{own_} * sys_->neq, 0.0);
    sys_->petsc_system[0].x_loc = x_.data();
  }
  void TearDown() override
  {
    if (sys_) sys_->petsc_system[0].x_loc = nullptr;
    Fixture::TearDown();
  }

  void set(const zone_set_view_t& v, std::uint32_t c, const std::vector<double>& Q)
  {
    for (std::uint32_t k = 0; k < sys_->neq; ++k) v.of(c)[k] = Q[k];
  }
  // The check of one kernel over every own cell, its stderr kept.
  int check(system_op_f kernel)
  {
    g_solver.report.positivity_reports = 0;
    g_solver.report.positivity_scaled = 0;
    testing::internal::CaptureStderr();
    const int ok = kernel(&w_, {0, own_, 1});
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  int count(const std::string& what) const
  {
    int n = 0;
    for (std::size_t at = err_.find(what); at != std::string::npos; at = err_.find(what, at + 1)) ++n;
    return n;
  }

  const mcg_t* gas_ = nullptr;
  zone_t* zone_ = nullptr;
  zone_worker_t w_{};
  march_stage_t stage_{1.0, 0.0, 1.0, 1.0};
  std::uint32_t own_ = 0;
  zone_set_view_t q_{nullptr, 0}, dq_{nullptr, 0}, rk_{nullptr, 0};
  std::vector<double> x_;
  std::vector<double> good_;
  std::string err_;
};

// An energy low enough that no temperature has it.
constexpr double kColdEnergy = -1.0e12;

enum class poison_e { none, q, rkn, dq, x };

struct candidate_case_t {
  const char* what;
  system_op_f kernel;
  march_stage_t stage;
  double relax;
  poison_e poison;
  bool accepted;
};

TEST_F(McgPositivity, EachKernelFormsTheCandidateOfItsUpdate)
{
  good_ = air_state(gas_);
  const system_op_f in_place = sys_uns_compressible_fluid_mcg_cell_positivity;
  const system_op_f rk = sys_uns_compressible_fluid_mcg_cell_positivity_rk;
  const system_op_f explicit_ = sys_uns_compressible_fluid_mcg_cell_positivity_explicit;
  const system_op_f petsc = sys_uns_compressible_fluid_mcg_cell_positivity_petsc_block;
  const candidate_case_t cases[] = {
      {"in place reads dq", in_place, {1, 0, 1, 1}, 1.0, poison_e::dq, false},
      {"in place ignores RKn", in_place, {1, 0, 1, 1}, 1.0, poison_e::rkn, true},
      {"in place relaxes dq", in_place, {1, 0, 1, 1}, 0.0, poison_e::dq, true},
      {"in place scales Q by c3", in_place, {1, 0, 0, 1}, 1.0, poison_e::q, true},
      {"rk reads RKn by c2", rk, {1, 0.5, 0.5, 1}, 1.0, poison_e::rkn, false},
      {"rk without c2", rk, {1, 0, 1, 1}, 1.0, poison_e::rkn, true},
      {"rk reads dq", rk, {1, 0, 1, 1}, 1.0, poison_e::dq, false},
      {"explicit does not relax", explicit_, {1, 1, 0, 1}, 0.0, poison_e::dq, false},
      {"explicit reads RKn by c3", explicit_, {1, 1, 0.5, 1}, 1.0, poison_e::rkn, false},
      {"explicit reads Q by c2", explicit_, {1, 0, 1, 1}, 1.0, poison_e::q, true},
      {"PETSc reads x", petsc, {1, 0, 1, 1}, 1.0, poison_e::x, false},
      {"PETSc ignores dq", petsc, {1, 0, 1, 1}, 1.0, poison_e::dq, true},
  };
  for (const candidate_case_t& c : cases) {
    SCOPED_TRACE(c.what);
    stage_ = c.stage;
    sys_->relax.omega = c.relax;
    for (std::uint32_t cell = 0; cell < own_; ++cell) {
      set(q_, cell, good_);
      set(rk_, cell, good_);
      for (std::uint32_t k = 0; k < sys_->neq; ++k) dq_.of(cell)[k] = x_[cell * sys_->neq + k] = 0.0;
    }
    // The poisoned set carries an energy that makes the candidate's
    // temperature impossible in cell 5.
    const std::uint32_t bad = 5;
    switch (c.poison) {
      case poison_e::q: q_.of(bad)[3] = kColdEnergy; break;
      case poison_e::rkn: rk_.of(bad)[3] = kColdEnergy; break;
      case poison_e::dq: dq_.of(bad)[3] = kColdEnergy; break;
      case poison_e::x: x_[bad * sys_->neq + 3] = kColdEnergy; break;
      case poison_e::none: break;
    }
    if (c.poison == poison_e::q) {
      // c3 = 0: the candidate of the in-place update is c1 dq alone, the
      // good state given through dq.
      for (std::uint32_t cell = 0; cell < own_; ++cell) set(dq_, cell, good_);
    }
    EXPECT_EQ(check(c.kernel), c.accepted ? 1 : 0) << err_;
    EXPECT_EQ(count("non physical"), c.accepted ? 0 : 1) << err_;
  }
}

TEST_F(McgPositivity, LabelsAndCodesOfRejectedQuantities)
{
  good_ = air_state(gas_);
  for (std::uint32_t c = 0; c < own_; ++c) set(q_, c, good_);
  const std::uint32_t bad = 3;
  // A partial density that is not a number: the in-place check names the
  // species (in full, though longer than the field), the others do not.
  q_.of(bad)[4 + 2] = kNaN;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("wrn 0055: non physical mass fraction: NO (positivity check): "), std::string::npos) << err_;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity_rk), 0);
  EXPECT_NE(err_.find("wrn 0055: non physical   mass fraction (positivity check): "), std::string::npos) << err_;
  // Momentum that is not finite: 55 in place, 54 from the stage start.
  set(q_, bad, good_);
  q_.of(bad)[1] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("wrn 0055: non physical      momentum-y (positivity check): "), std::string::npos) << err_;
  stage_ = {1, 0, 1, 1};
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity_rk), 0);
  EXPECT_NE(err_.find("wrn 0054: non physical      momentum-y: "), std::string::npos) << err_;
  // A negative total energy is finite: only the temperature it leaves counts.
  set(q_, bad, good_);
  q_.of(bad)[3] = kColdEnergy;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("non physical        pressure (positivity check): "), std::string::npos) << err_;
}

TEST_F(McgPositivity, TheCheckTestsTheStateTheRealizabilityLeaves)
{
  good_ = air_state(gas_);
  for (std::uint32_t c = 0; c < own_; ++c) set(q_, c, good_);
  // A negative dominant species: the raw density is negative.
  std::vector<double> bad = good_;
  bad[4] = -0.45;
  set(q_, 7, bad);
  sys_->ops[FPTR_SYSTEM_CELL_REALIZABILITY] = sys_uns_compressible_fluid_mcg_cell_realizability_cutoff;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("non physical         density (positivity check): -"), std::string::npos) << err_;
  // The floor has no density to keep there either: it would have to create
  // the mass it adds.
  sys_->ops[FPTR_SYSTEM_CELL_REALIZABILITY] = sys_uns_compressible_fluid_mcg_cell_realizability_floor;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("non physical         density (positivity check): -"), std::string::npos) << err_;
  sys_->ops[FPTR_SYSTEM_CELL_REALIZABILITY] = sys_uns_compressible_fluid_mcg_cell_realizability_cutoff;
  // A slightly negative minor species is cut off, and the result is physical
  // under either operation.
  bad = good_;
  bad[4 + 3] = -1.0e-9;
  set(q_, 7, bad);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 1) << err_;
  sys_->ops[FPTR_SYSTEM_CELL_REALIZABILITY] = sys_uns_compressible_fluid_mcg_cell_realizability_floor;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 1) << err_;
  // Without a realizability operation a negative mass fraction fails.
  sys_->ops[FPTR_SYSTEM_CELL_REALIZABILITY] = SYSTEM_OP_NONE;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_NE(err_.find("mass fraction: N ("), std::string::npos) << err_;
  // A mass fraction of -0 passes.
  bad[4 + 3] = -0.0;
  set(q_, 7, bad);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 1) << err_;
}

// The steady marches' update of a cell whose increment would leave no
// temperature takes the largest share 2^-k of it that leaves one: an
// energy increment 1.5 times the cell's internal energy above 200 K leaves
// less than the mixture holds at 0 K, half of it a state near 500 K. The
// check accepts the cell, says nothing, and the increment (dq, or the
// PETSc block) is that half. An increment that is not a number, the
// updates from a stage start, and more such cells in a pass than 8 or a
// hundredth of the own cells are rejected as before, so the march halves
// its CFL number.
TEST_F(McgPositivity, AnIncrementWithoutATemperatureIsScaledBack)
{
  good_ = air_state(gas_);
  const std::uint32_t n = sys_->neq, bad = 5;
  double r = 0.0;
  for (std::uint32_t s = 0; s < gas_->ns; ++s) r += good_[4 + s];
  std::vector<double> Y(gas_->ns);
  for (std::uint32_t s = 0; s < gas_->ns; ++s) Y[s] = good_[4 + s] / r;
  const double kinetic = 0.5 * (good_[0] * good_[0] + good_[1] * good_[1] + good_[2] * good_[2]) / r;
  const double above = good_[3] - kinetic - r * mcg_e(gas_, Y.data(), 200.0);
  const double cold = -1.5 * above;
  const auto fill = [&](std::uint32_t cells, double energy) {
    for (std::uint32_t c = 0; c < own_; ++c) {
      set(q_, c, good_);
      for (std::uint32_t k = 0; k < n; ++k) dq_.of(c)[k] = x_[c * n + k] = 0.0;
    }
    for (std::uint32_t c = 0; c < cells; ++c) dq_.of(bad + c)[3] = x_[(bad + c) * n + 3] = energy;
  };
  stage_ = {1, 0, 1, 1};
  sys_->relax.omega = 1.0;
  fill(1, cold);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 1) << err_;
  EXPECT_EQ(count("non physical"), 0) << err_;
  EXPECT_EQ(dq_.of(bad)[3], 0.5 * cold);
  EXPECT_EQ(g_solver.report.positivity_scaled, 1u);
  // The PETSc block of the single pass likewise.
  fill(1, cold);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity_petsc_block), 1) << err_;
  EXPECT_EQ(x_[bad * n + 3], 0.5 * cold);
  // The update from the stage start is not scaled.
  fill(1, cold);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity_rk), 0);
  EXPECT_EQ(count("non physical"), 1) << err_;
  EXPECT_EQ(dq_.of(bad)[3], cold);
  // No share of an increment that is not a number is a state.
  fill(1, kNaN);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_EQ(count("non physical"), 1) << err_;
  // Eight cells of the 64 take a share; the ninth and tenth fail the check.
  ASSERT_EQ(own_, 64u);
  fill(10, cold);
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_EQ(g_solver.report.positivity_scaled, 8u);
  EXPECT_EQ(count("non physical"), 2) << err_;
  EXPECT_EQ(dq_.of(bad + 7)[3], 0.5 * cold);
  EXPECT_EQ(dq_.of(bad + 8)[3], cold);
}

TEST_F(McgPositivity, FortyNineMessagesAPassEveryCellCounted)
{
  good_ = air_state(gas_);
  ASSERT_GE(own_, 60u);
  for (std::uint32_t c = 0; c < own_; ++c) {
    set(q_, c, good_);
    if (c < 60) q_.of(c)[0] = kNaN;
  }
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_EQ(count("non physical"), 49);
  EXPECT_EQ(g_solver.report.positivity_reports, 60u);
  // The next pass counts from zero again.
  for (std::uint32_t c = 0; c < own_; ++c) set(q_, c, good_);
  q_.of(0)[0] = kNaN;
  EXPECT_EQ(check(sys_uns_compressible_fluid_mcg_cell_positivity), 0);
  EXPECT_EQ(count("non physical"), 1);
}

// ---- realizability ------------------------------------------------------------------------

TEST_F(McgPositivity, FloorAndCutOff)
{
  good_ = air_state(gas_);
  std::vector<double> bad = good_;
  bad[4 + 1] = -1.0e-5;
  std::vector<double> nan_cell = good_;
  nan_cell[4 + 2] = kNaN;
  nan_cell[4 + 3] = -1.0;
  for (std::uint32_t c = 0; c < own_; ++c) set(q_, c, good_);
  set(q_, 1, bad);
  set(q_, 2, nan_cell);
  // Halo and ghost cells are never touched.
  const std::uint32_t ghost = zone_->grid.uns.build.idx_last_neig;
  set(q_, ghost, bad);
  const auto bits = [&](std::uint32_t c, std::uint32_t k) { return q_.of(c)[k]; };

  // A cell whose species above the floor cannot give what it adds.
  std::vector<double> empty = good_;
  for (std::uint32_t s = 0; s < gas_->ns; ++s) empty[4 + s] = s == 0 ? 2e-20 : -1e-20;
  set(q_, 3, empty);
  ASSERT_EQ(sys_uns_compressible_fluid_mcg_cell_realizability_floor(&w_, {0, zone_->ncells, 1}), 1);
  // The floored species at 1e-20, the others giving up what it took in
  // proportion: the density, the momentum and the energy kept.
  double r_bad = 0.0, r_floored = 0.0;
  for (std::uint32_t s = 0; s < gas_->ns; ++s) r_bad += bad[4 + s], r_floored += bits(1, 4 + s);
  EXPECT_NEAR(r_floored, r_bad, 1e-15 * r_bad);
  const double keep = (r_bad + 1e-5 - (1e-5 + 1e-20)) / (r_bad + 1e-5);
  for (std::uint32_t k = 0; k < sys_->neq; ++k) {
    EXPECT_EQ(std::memcmp(&q_.of(0)[k], &good_[k], sizeof(double)), 0);
    if (k < 4) EXPECT_EQ(bits(1, k), bad[k]);
    else if (k == 5) EXPECT_EQ(bits(1, k), 1e-20);
    else EXPECT_NEAR(bits(1, k), bad[k] * keep, 1e-15 * bad[k]);
    EXPECT_EQ(bits(ghost, k), bad[k]);
    // Not a number, or no density to keep: left alone.
    EXPECT_EQ(std::memcmp(&q_.of(2)[k], &nan_cell[k], sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&q_.of(3)[k], &empty[k], sizeof(double)), 0);
  }
  set(q_, 3, good_);

  set(q_, 1, bad);
  set(q_, 2, nan_cell);
  ASSERT_EQ(sys_uns_compressible_fluid_mcg_cell_realizability_cutoff(&w_, {0, zone_->ncells, 1}), 1);
  for (std::uint32_t k = 0; k < sys_->neq; ++k) {
    EXPECT_EQ(std::memcmp(&q_.of(0)[k], &good_[k], sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&q_.of(2)[k], &nan_cell[k], sizeof(double)), 0);  // not a number: left alone
    EXPECT_EQ(bits(ghost, k), bad[k]);
  }
  // Density, momentum and temperature kept; mass fractions in [1e-20, 1]
  // summing to one; the energy follows them at that temperature.
  const double* Q = q_.of(1);
  double r_old = 0.0, r_new = 0.0;
  for (std::uint32_t s = 0; s < gas_->ns; ++s) r_old += bad[4 + s], r_new += Q[4 + s];
  EXPECT_NEAR(r_new, r_old, 1e-15 * r_old);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(Q[a], bad[a]);
  std::vector<double> Y_old(gas_->ns), Y_new(gas_->ns);
  double sum = 0.0;
  for (std::uint32_t s = 0; s < gas_->ns; ++s) {
    Y_old[s] = bad[4 + s] / r_old;
    Y_new[s] = Q[4 + s] / r_new;
    EXPECT_GE(Y_new[s], 1e-20 / 1.0001);  // the floor, renormalised
    EXPECT_LE(Y_new[s], 1.0);
    sum += Y_new[s];
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  const double V2 = (bad[0] * bad[0] + bad[1] * bad[1] + bad[2] * bad[2]) / (r_old * r_old);
  const double T_old = eos_mcg_T_from_e(nullptr, Y_old.data(), bad[3] / r_old - 0.5 * V2);
  const double T_new = eos_mcg_T_from_e(nullptr, Y_new.data(), Q[3] / r_new - 0.5 * V2);
  EXPECT_NEAR(T_new, T_old, 1e-6);
  EXPECT_NEAR(Q[3] - bad[3], r_old * (mcg_e(gas_, Y_new.data(), T_old) - mcg_e(gas_, Y_old.data(), T_old)),
              1e-9 * std::fabs(bad[3]));
}

}  // namespace
