// The march table: what every time-march keyword implies (stages, implicit,
// sweeps, PETSc, the update form), the stage coefficients, checked against
// the amplification factor each march must give on dq/dt = z q, and the
// stage context a stage leaves for the update operations.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "core/global_settings.h"
#include "core/march.h"

namespace {

// Checks the time-march lookups against a literal property table, then integrates a scalar model
// problem with the stage coefficients, and last probes the stage context and the time-accurate
// mapping directly. The update form links the first two: it is a checked property and also decides
// how amplification() combines c1, c2 and c3. The tests write process-wide settings and the
// current stage, so the settings are restored and the stage is reset for whatever test runs next.
struct march_case_t {
  time_march_e code;
  int stages;
  int implicit;
  int sweeps;  // -1: the "-sweeps" count
  int petsc;
  int single_pass;
  // Selects the formula in amplification(). Whether the start state is kept is derived from it
  // too, so that has no column of its own.
  march_update_e update;
};

// The march table as the solve options document it.
const march_case_t kMarches[] = {
    {TIME_MARCH_EXPLICIT_EULER, 1, 0, 1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_EXPLICIT_RK3, 3, 0, 1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_EXPLICIT_RK4, 4, 0, 1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_EXPLICIT_RK5, 5, 0, 1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_TIME_ACCURATE_EULER, 1, 0, 1, 0, 0, MARCH_UPDATE_TIME_ACCURATE},
    {TIME_MARCH_TIME_ACCURATE_RK3, 3, 0, 1, 0, 0, MARCH_UPDATE_TIME_ACCURATE},
    {TIME_MARCH_IMPLICIT_PGS, 1, 1, -1, 0, 0, MARCH_UPDATE_IN_PLACE},
    {TIME_MARCH_IMPLICIT_LGS, 1, 1, 0, 0, 0, MARCH_UPDATE_IN_PLACE},
    {TIME_MARCH_IMPLICIT_DDADI, 1, 1, 0, 0, 0, MARCH_UPDATE_IN_PLACE},
    {TIME_MARCH_IMPLICIT_B2_PGS, 2, 1, -1, 0, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_RK3_Q_PGS, 3, 1, -1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_IMPLICIT_RK3_R_PGS, 3, 1, -1, 0, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_RK4_Q_PGS, 4, 1, -1, 0, 0, MARCH_UPDATE_FROM_START},
    {TIME_MARCH_IMPLICIT_RK4_R_PGS, 4, 1, -1, 0, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_RK5_R_PGS, 5, 1, -1, 0, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_HEUN_PGS, 2, 1, -1, 0, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_PETSC, 1, 1, 1, 1, 0, MARCH_UPDATE_IN_PLACE},
    {TIME_MARCH_IMPLICIT_RK3_R_PETSC, 3, 1, 1, 1, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_RK4_R_PETSC, 4, 1, 1, 1, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_RK5_R_PETSC, 5, 1, 1, 1, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_B2_PETSC, 2, 1, 1, 1, 0, MARCH_UPDATE_STAGE_SCALED},
    {TIME_MARCH_IMPLICIT_SP_PETSC, 1, 1, 1, 1, 1, MARCH_UPDATE_IN_PLACE},
    {TIME_MARCH_REFUSED, 1, 0, 0, 0, 0, MARCH_UPDATE_IN_PLACE},
};

TEST(march_table, EveryMarchAnswersItsProperties)
{
  const std::uint32_t saved = g_sweeps;
  // Two counts show which rows follow g_sweeps: a -1 row such as PGS must answer 6 and then 2,
  // while LGS must answer 0 both times.
  for (std::uint32_t sweeps : {6u, 2u}) {
    g_sweeps = sweeps;
    for (const march_case_t& m : kMarches) {
      SCOPED_TRACE(static_cast<int>(m.code));
      EXPECT_EQ(system_time_march_stages(m.code), m.stages);
      EXPECT_EQ(system_time_march_is_implicit(m.code), m.implicit);
      // The cast is evaluated only for columns of 0 or more, so -1 never becomes a huge unsigned
      // count.
      EXPECT_EQ(system_time_march_sweeps(m.code), m.sweeps < 0 ? sweeps : static_cast<std::uint32_t>(m.sweeps));
      EXPECT_EQ(system_time_march_is_petsc(m.code), m.petsc);
      EXPECT_EQ(system_time_march_is_petsc_single_pass(m.code), m.single_pass);
      EXPECT_EQ(system_time_march_rk_kind(m.code), m.update);
      // Only these two forms read the start state in their update; the others work from the latest
      // state alone.
      EXPECT_EQ(system_time_march_keeps_start_state(m.code),
                m.update == MARCH_UPDATE_FROM_START || m.update == MARCH_UPDATE_TIME_ACCURATE);
    }
  }
  // Reached even after a mismatch, because EXPECT carries on; an ASSERT in the loop would return
  // with g_sweeps still changed.
  g_sweeps = saved;
  // The codes no keyword makes read as the refused march.
  for (int code : {10, 11, 14, 15, 18, 19, 29, -1}) EXPECT_EQ(march_properties(code).code, TIME_MARCH_REFUSED) << code;
}

// One iteration of a march on dq/dt = z q with q0 = 1, every stage's
// increment z times the latest state, as the update operations combine it.
double amplification(time_march_e code, double z)
{
  const march_properties_t& m = march_properties(code);
  // The same plain step that march_stage_reset() leaves.
  march_stage_t stage = {1, 0, 1, 1};
  double q = 1.0, start = 1.0;
  for (int j = 0; j < m.stages; ++j) {
    stage = march_stage_of(code, j, stage);
    // In the stage-scaled form c2 multiplies the increment instead of weighting a state.
    const double dq = (m.update == MARCH_UPDATE_STAGE_SCALED ? stage.c2 : 1.0) * z * q;
    switch (m.update) {
      case MARCH_UPDATE_FROM_START: q = stage.c2 * start + stage.c3 * q + stage.c1 * dq; break;
      // The weights swap roles here: c2 goes with the latest state and c3 with the start, the
      // reverse of the form above.
      case MARCH_UPDATE_TIME_ACCURATE: q = stage.c2 * q + stage.c3 * start + stage.c1 * dq; break;
      // Serves the in-place and stage-scaled forms. With the second B2 stage (0.5, 1, 1), q = 1
      // and z = -0.8, dq is -0.8 and q becomes 0.6.
      default: q = stage.c3 * q + stage.c1 * dq; break;
    }
  }
  return q;
}

TEST(march_table, StageCoefficientsGiveTheMarchesAmplification)
{
  const auto taylor = [](double z, int order) {
    double sum = 1.0, term = 1.0;
    // Each term is built from the one before, giving z^k/k!. For z = -0.8 and order 3: 1 - 0.8 +
    // 0.32 - 0.08533 = 0.43467.
    for (int k = 1; k <= order; ++k) sum += (term *= z / k);
    return sum;
  };
  // Plain function pointers accept only lambdas without captures, so the checks that need taylor
  // stand apart in the loop below.
  const std::tuple<time_march_e, const char*, double (*)(double)> cases[] = {
      {TIME_MARCH_EXPLICIT_EULER, "1 + z", [](double z) { return 1 + z; }},
      {TIME_MARCH_EXPLICIT_RK3, "1 + z + 0.4 z^2 + 0.06 z^3", [](double z) { return 1 + z + 0.4 * z * z + 0.06 * z * z * z; }},
      {TIME_MARCH_EXPLICIT_RK5, "1 + z(1 + .44 z(1 + .24 z(1 + .126 z(1 + .05 z))))",
       [](double z) { return 1 + z * (1 + 0.44 * z * (1 + 0.24 * z * (1 + 0.126 * z * (1 + 0.05 * z)))); }},
      {TIME_MARCH_TIME_ACCURATE_EULER, "1 + z", [](double z) { return 1 + z; }},
      {TIME_MARCH_IMPLICIT_PGS, "1 + z (one in-place step)", [](double z) { return 1 + z; }},
  };
  // At z = -0.8 the explicit RK3 must give 0.42528 and the time-accurate one 0.43467, so mixing up
  // their coefficients shows.
  for (double z : {-0.3, -0.8, 0.25}) {
    for (const auto& [code, what, want] : cases) EXPECT_NEAR(amplification(code, z), want(z), 1e-14) << what << " z " << z;
    EXPECT_NEAR(amplification(TIME_MARCH_EXPLICIT_RK4, z), taylor(z, 4), 1e-14) << "rk4: Taylor polynomial, z " << z;
    EXPECT_NEAR(amplification(TIME_MARCH_IMPLICIT_RK4_Q_PGS, z), taylor(z, 4), 1e-14) << "rk4.Q, z " << z;
    EXPECT_NEAR(amplification(TIME_MARCH_TIME_ACCURATE_RK3, z), taylor(z, 3), 1e-14) << "SSP rk3, z " << z;
  }
}

TEST(march_table, StageContextAndRampFactor)
{
  // The two-stage marches halve the ramp in their first stage only.
  for (time_march_e code : {TIME_MARCH_IMPLICIT_B2_PGS, TIME_MARCH_IMPLICIT_B2_PETSC}) {
    const march_stage_t first = march_stage_of(code, 0, {1, 0, 1, 1});
    const march_stage_t second = march_stage_of(code, 1, first);
    EXPECT_EQ(first.cfl_factor, 0.5);
    EXPECT_EQ(second.cfl_factor, 1.0);
    EXPECT_EQ(std::tie(second.c1, second.c2, second.c3), std::make_tuple(0.5, 1.0, 1.0));
  }
  // A stage past the last, or the refused march, keeps the coefficients it
  // had, with the factor 1.
  const march_stage_t had = {0.25, 0.5, 0.75, 0.5};
  // Stages count from 0, so 3 is one past the end of a three-stage march; the refused march has no
  // coefficients even for stage 0.
  for (const auto& [code, stage] : {std::pair{TIME_MARCH_EXPLICIT_RK3, 3}, std::pair{TIME_MARCH_REFUSED, 0}}) {
    const march_stage_t kept = march_stage_of(code, stage, had);
    EXPECT_EQ(std::tie(kept.c1, kept.c2, kept.c3), std::tie(had.c1, had.c2, had.c3));
    // The factor handed in was 0.5, so carrying it over with the coefficients would fail here.
    EXPECT_EQ(kept.cfl_factor, 1.0);
  }
  // The current stage: the plain step until set, what was set after.
  march_stage_reset();
  EXPECT_EQ(march_stage_current()->c1, 1.0);
  EXPECT_EQ(march_stage_current()->c2, 0.0);
  EXPECT_EQ(march_stage_current()->c3, 1.0);
  march_stage_set_current(had);
  EXPECT_EQ(march_stage_current()->c2, 0.5);
  march_stage_reset();
}

TEST(march_table, TimeAccurateTwins)
{
  // make_tuple copies the values; std::tie here would hold references and restore nothing.
  const auto saved = std::make_tuple(g_steps, g_dual_time);
  g_steps = 10, g_dual_time = 0;
  EXPECT_EQ(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_EULER), TIME_MARCH_TIME_ACCURATE_EULER);
  EXPECT_EQ(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK3), TIME_MARCH_TIME_ACCURATE_RK3);
  // Without a time-accurate twin a march is refused, not run unchanged.
  for (time_march_e code : {TIME_MARCH_EXPLICIT_RK4, TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_IMPLICIT_SP_PETSC})
    EXPECT_EQ(system_time_march_to_time_accurate(code), TIME_MARCH_REFUSED) << code;
  // Steady and dual-time runs keep their march.
  for (const auto& [steps, dual] : {std::pair{0, 0}, std::pair{10, 1}}) {
    // RK4 was refused above, so getting it back unchanged proves the mapping was skipped.
    g_steps = steps, g_dual_time = dual;
    EXPECT_EQ(system_time_march_to_time_accurate(TIME_MARCH_EXPLICIT_RK4), TIME_MARCH_EXPLICIT_RK4);
  }
  std::tie(g_steps, g_dual_time) = saved;
}

}  // namespace
