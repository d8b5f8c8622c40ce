// The multi-component equation of state: the temperature from the internal
// energy, its derivatives against central differences in the conserved
// variables, the cell hooks, and a one-species mixture that must reproduce
// the perfect gas.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "gas/eos.h"
#include "gas/eos_mcg.h"
#include "gas/molecular.h"
#include "core/global_settings.h"
#include "numerics/numutil_root.h"
#include "system/phys_table.h"

namespace {

// Checks an equation of state that has to find the temperature of a species mixture by iterating
// on its internal energy. The mixture must be made first, since both the record's line and the
// inversion, which takes no gas argument, read the registered one. A helper holding raw conserved
// variables recovers temperature and pressure from them and so supplies the central differences
// for the analytic derivatives. Further tests feed the cell hooks a small set of columns, reduce
// the mixture to a perfect gas, and check what is reported when a composition or a mixture is
// absent.
class EosMcg : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    // The mixture fixture sets up first and is torn down last, so the gas registries exist only
    // while its own state does.
    MixtureTest::SetUp();
    molecular_init();
    eos_init();
  }
  void TearDown() override
  {
    eos_dealloc();
    molecular_dealloc();
    MixtureTest::TearDown();
  }
  // Returns null if the line is rejected, as happens without a mixture or with a key this type
  // does not know. The -1 attaches no molecular model.
  eos_t* make_eos(const std::string& options = "")
  {
    const std::string line = "--equation.of.state -name gas -type eos.mcg" + options;
    if (!eos_mcg_parse(unique_next_id(), "gas", -1, line.c_str())) return nullptr;
    return eos_get(static_cast<std::uint32_t>(eos_count() - 1));
  }
};

// The conserved set (r u, r v, r w, r E, r_1 .. r_ns) of a state.
struct conserved_t {
  // Borrowed from the mixture registry and used for the species count and the gas constant, so the
  // mixture must outlive the state.
  const mcg_t* gas;
  std::vector<double> Q;

  // The set has no total density of its own. It is the sum of the partial densities, so a change
  // to one species changes it too.
  double density() const
  {
    double r = 0.0;
    for (std::uint32_t s = 0; s < gas->ns; ++s) r += Q[4 + s];
    return r;
  }
  std::vector<double> Y() const
  {
    std::vector<double> y(gas->ns);
    for (std::uint32_t s = 0; s < gas->ns; ++s) y[s] = Q[4 + s] / density();
    return y;
  }
  // Takes the kinetic energy off the total energy and inverts the rest. It runs the iteration anew
  // at each call, and p() calls it as well.
  double T() const
  {
    const double r = density();
    const double V2 = (Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]) / (r * r);
    return eos_mcg_T_from_e(nullptr, Y().data(), Q[3] / r - 0.5 * V2);
  }
  double p() const { return density() * mcg_gas_constant(gas, Y().data()) * T(); }
};

// Builds the set that conserved_t reads back. Y needs one entry per species and must sum to one,
// otherwise density() would not return r.
conserved_t state_of(const mcg_t* gas, const std::vector<double>& Y, double r, const double u[3], double T)
{
  conserved_t c{gas, std::vector<double>(4 + gas->ns)};
  const double V2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  for (int a = 0; a < 3; ++a) c.Q[a] = r * u[a];
  c.Q[3] = r * (mcg_e(gas, Y.data(), T) + 0.5 * V2);
  for (std::uint32_t s = 0; s < gas->ns; ++s) c.Q[4 + s] = r * Y[s];
  return c;
}

TEST_F(EosMcg, TemperatureFromEnergyRoundTrips)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<std::vector<double>> compositions = {Y0(gas), {0.5, 0.05, 0.05, 0.2, 0.2}};
  // 999.99 and 1000.0 lie on either side of the usual interval limit of NASA polynomial data,
  // where the coefficients switch and an iteration could stall.
  for (const std::vector<double>& Y : compositions)
    for (double T : {50.0, 150.0, 288.0, 999.99, 1000.0, 3000.0, 6000.0, 12000.0, 20000.0}) {
      std::uint64_t steps = 0;
      const double e = mcg_e(gas, Y.data(), T);
      EXPECT_NEAR(eos_mcg_T_from_e_counted(Y.data(), e, &steps), T, 1e-6 * T) << T;
      EXPECT_LE(steps, 100u);
    }
}

// The fused energy pass gives the values of the two sums, and the inversion
// the iterate of the plain Newton iteration on them, bit for bit.
TEST_F(EosMcg, OnePassInversionEqualsThePlainIteration)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = {0.6, 0.15, 0.05, 0.1, 0.1};
  const double T_fs = g_freestream.T.value;
  for (double T : {120.0, 700.0, 4321.0, 15000.0}) {
    double e = 0.0, cv = 0.0;
    mcg_e_cv(gas, Y.data(), T, &e, &cv);
    // Equality is exact, so the fused pass has to add its terms in the same order as the separate
    // sums; a reordering that changes only rounding would fail here.
    EXPECT_EQ(e, mcg_e(gas, Y.data(), T));
    EXPECT_EQ(cv, mcg_cv(gas, Y.data(), T));
    mcg_newton_T_context_t context{e, Y.data(), gas};
    // The first guess linearises the energy about the free-stream temperature. The plain iteration
    // needs this same guess, and the same tolerance of 1e-6, to reach an identical result in as
    // many steps.
    const double T0 = T_fs + (e - mcg_e(gas, Y.data(), T_fs)) / mcg_cv(gas, Y.data(), T_fs);
    std::uint64_t plain_steps = 0, steps = 0;
    const double plain =
        numutil_newton(&context, mcg_newton_T_residual, mcg_newton_T_derivative, 100, &plain_steps, T0, 1e-6);
    EXPECT_EQ(eos_mcg_T_from_e_counted(Y.data(), e, &steps), plain) << T;
    EXPECT_EQ(steps, plain_steps);
  }
}

TEST_F(EosMcg, StartsAtTheFreeStreamTemperature)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = Y0(gas);
  const double T_fs = g_freestream.T.value;
  std::uint64_t steps = 0;
  // With the energy taken at T_fs the correction to the first guess is zero, so the iteration
  // begins on the root and needs one step at most.
  EXPECT_NEAR(eos_mcg_T_from_e_counted(Y.data(), mcg_e(gas, Y.data(), T_fs), &steps), T_fs, 1e-9);
  EXPECT_LE(steps, 1u);
}

// An energy no positive temperature has is rejected, not turned into one.
TEST_F(EosMcg, EnergyWithoutATemperatureIsNotANumber)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = Y0(gas);
  EXPECT_TRUE(std::isnan(eos_mcg_T_from_e(nullptr, Y.data(), -1e9)));
  // A NaN energy must also come back as NaN and not as the starting temperature.
  EXPECT_TRUE(std::isnan(eos_mcg_T_from_e(nullptr, Y.data(), std::nan(""))));
}

TEST_F(EosMcg, DerivativesAgainstCentralDifferences)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const std::vector<double> Y = {0.6, 0.15, 0.05, 0.1, 0.1};
  const double u[3] = {300.0, -120.0, 45.0};
  for (double T : {400.0, 2500.0, 7000.0}) {
    const double r = 0.3;
    const conserved_t base = state_of(gas, Y, r, u, T);
    std::vector<double> dT(4 + gas->ns), dp(4 + gas->ns);
    eos_mcg_dTdU(gas, Y.data(), dT.data(), r, u[0], u[1], u[2], T);
    eos_mcg_dpdU(gas, Y.data(), dp.data(), r, u[0], u[1], u[2], T);
    // Each pass moves one conserved variable and holds the others. For a partial density that
    // shifts the total density and the mass fractions while momentum and total energy stay fixed.
    for (std::size_t k = 0; k < base.Q.size(); ++k) {
      // Momentum and energy get a step with a floor, so a small entry cannot make it vanish.
      // Partial densities need a purely relative one: the smallest is 0.3 * 0.05 = 0.015 with a
      // step of 1.5e-7, where the floor would give 1e-4. The composition must therefore have no
      // zero entry.
      const double h = k < 4 ? 1e-4 * std::max(std::fabs(base.Q[k]), 1.0) : 1e-5 * base.Q[k];
      conserved_t plus = base, minus = base;
      plus.Q[k] += h;
      minus.Q[k] -= h;
      const double fd_T = (plus.T() - minus.T()) / (2.0 * h);
      const double fd_p = (plus.p() - minus.p()) / (2.0 * h);
      EXPECT_NEAR(dT[k], fd_T, 1e-5 * std::fabs(fd_T) + 1e-9) << "T " << T << " slot " << k;
      EXPECT_NEAR(dp[k], fd_p, 1e-5 * std::fabs(fd_p) + 1e-6) << "p " << T << " slot " << k;
    }
  }
}

TEST_F(EosMcg, CellHooksOfThePhysicsTable)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  eos_t* eos = make_eos();
  ASSERT_NE(eos, nullptr);
  const std::vector<double> Y = {0.6, 0.15, 0.05, 0.1, 0.1};
  const double u[3] = {100.0, 20.0, -30.0};
  const double T[2] = {2200.0, 3100.0}, r[2] = {0.2, 0.35};
  // One column per physical value, with the species after the fixed ones, and two cells in each
  // column.
  std::vector<std::vector<double>> columns(PHYS_VALUE_SPECIES + gas->ns, std::vector<double>(2));
  for (int c = 0; c < 2; ++c) {
    const conserved_t q = state_of(gas, Y, r[c], u, T[c]);
    columns[PHYS_VALUE_R][c] = r[c];
    columns[PHYS_VALUE_T][c] = T[c];
    columns[PHYS_VALUE_P][c] = r[c] * mcg_gas_constant(gas, Y.data()) * T[c];
    columns[PHYS_VALUE_RU][c] = q.Q[0];
    columns[PHYS_VALUE_RV][c] = q.Q[1];
    columns[PHYS_VALUE_RW][c] = q.Q[2];
    columns[PHYS_VALUE_RE][c] = q.Q[3];
    for (std::uint32_t s = 0; s < gas->ns; ++s) columns[PHYS_VALUE_SPECIES + s][c] = q.Q[4 + s];
  }
  // The hooks take an array of column pointers. These point into the vectors above, which must not
  // be resized from here on.
  std::vector<double*> values;
  for (auto& column : columns) values.push_back(column.data());
  const double R = mcg_gas_constant(gas, Y.data());
  EXPECT_NEAR(eos_mcg_cell_p_cons(eos, values.data(), 1, 0.0) / (r[1] * R * T[1]), 1.0, 1e-10);
  EXPECT_NEAR(eos_mcg_cell_cp(eos, values.data(), 0), mcg_cp(gas, Y.data(), T[0]), 1e-9);
  // A face between a cell and itself must give that cell's value exactly.
  EXPECT_DOUBLE_EQ(eos_mcg_face_cp(eos, values.data(), 1, 1), eos_mcg_cell_cp(eos, values.data(), 1));
  // The face value is cp at the mean temperature, 0.5 * (2200 + 3100) = 2650 K, not the mean of
  // two cp values. Both cells share one composition, so only temperature is averaged here.
  EXPECT_NEAR(eos_mcg_face_cp(eos, values.data(), 0, 1), mcg_cp(gas, Y.data(), 0.5 * (T[0] + T[1])), 1e-9);
  EXPECT_NEAR(molecular_mcg_mu(eos, nullptr, values.data(), 0), gas->mu(gas, Y.data(), T[0], columns[1][0]),
              1e-18);
}

// A one-species mixture with cp/R = 3.5 and R = 287.22 is the perfect gas.
constexpr const char* kPerfectAir =
    "AIR               constant cp/R = 3.5\n"
    " 1 test   N   2.00    0.00    0.00    0.00    0.00 0   28.9480259          0.000\n"
    "    200.000   1000.0007 -2.0 -1.0  0.0  1.0  2.0  3.0  4.0  0.0         8678.000\n"
    " 0.000000000D+00 0.000000000D+00 3.500000000D+00 0.000000000D+00 0.000000000D+00\n"
    " 0.000000000D+00 0.000000000D+00                 0.000000000D+00 0.000000000D+00\n";

TEST_F(EosMcg, OneSpeciesOfConstantHeatCapacityIsThePerfectGas)
{
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  const std::string path = write("perfect_air.inp", kPerfectAir);
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "perfect";
  o.composition = "AIR=1, ";
  o.ns = 1;
  o.kinetics = MCG_KINETICS_NONE;
  // The setup receives a bare pointer, so path has to stay alive through the call.
  o.thrm_db = path.c_str();
  ASSERT_EQ(mcg_setup(o), 1);
  const mcg_t* gas = mcg_get(0);
  const double Y[1] = {1.0};
  const double R = gas->species[0].R;  // 8314.46 / M to the 7 decimals of the file
  EXPECT_NEAR(R / 287.22, 1.0, 1e-6);
  // cp/R = 3.5 gives gamma = 3.5 / (3.5 - 1) = 1.4, and 500 K lies within the 200 to 1000 K range
  // of the data.
  EXPECT_NEAR(mcg_gamma(gas, Y, 500.0), 1.4, 1e-12);
  const eos_t* eos = make_eos();
  ASSERT_NE(eos, nullptr);
  const double p = 101325.0, T = 288.0;
  // R is the value derived from the species file; the rounded 287.22 would miss this tolerance.
  EXPECT_NEAR(1.0 / eos->norm_r(eos), p / (R * T), 1e-12);
  EXPECT_NEAR(1.0 / eos->norm_c(eos), std::sqrt(1.4 * R * T), 1e-9);
  EXPECT_NEAR(eos->gamma, 1.4, 1e-12);
  // An inviscid run has no reference viscosity.
  EXPECT_DOUBLE_EQ(eos->norm_mu(eos), 0.0);
  // Machine epsilon takes the place of the zero viscosity, so norm_Re is r_ref / DBL_EPSILON,
  // about 5.5e15, and stays finite.
  EXPECT_NEAR(eos->norm_Re(eos) * DBL_EPSILON * eos->norm_r(eos), 1.0, 1e-12);
}

TEST_F(EosMcg, SlotsWithoutACompositionReportAndReturnNaN)
{
  make(kavex_test::kAir5);
  eos_t* eos = make_eos();
  ASSERT_NE(eos, nullptr);
  testing::internal::CaptureStderr();
  // This slot receives no mass fractions, and a mixture has no cp without them. It must name
  // itself on the error stream and return NaN, not a plausible number.
  EXPECT_TRUE(std::isnan(eos->cp_fn(eos, 1.0, 1e5, 300.0)));
  EXPECT_TRUE(std::isnan(eos->partial_dTdepsilon_repsilon(eos, 1.0, 1e5)));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unimplemented: eos_mcg_ideal_gas_cp\n"), std::string::npos) << err;
  EXPECT_NE(err.find("unimplemented: eos_mcg_ideal_gas_partial_dTdepsilon_repsilon\n"), std::string::npos);
  // These slots still work because the caller passes R, gamma or the energy itself, for example h
  // = 3e5 + 1e5 / 2 = 3.5e5.
  EXPECT_DOUBLE_EQ(eos->p_rTR(eos, 2.0, 300.0, 287.0), 2.0 * 287.0 * 300.0);
  EXPECT_DOUBLE_EQ(eos->c_rpgamma(eos, 1.2, 1e5, 0.0, 1.4), std::sqrt(1.4 * 1e5 / 1.2));
  EXPECT_DOUBLE_EQ(eos->h_rpe(eos, 2.0, 1e5, 3e5), 3.5e5);
  EXPECT_EQ(eos_is_mcg(eos), 1);
}

TEST_F(EosMcg, LinesNeedTheMixtureAndTheirOwnKeys)
{
  testing::internal::CaptureStderr();
  // This call has to come before make(), as it tests the message for a mixture that does not exist
  // yet.
  EXPECT_EQ(make_eos(), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("'missing mcg information, please add '--multi.component.gas' section'"), std::string::npos);
  make(kavex_test::kAir5);
  testing::internal::CaptureStderr();
  // The perfect gas accepts -gamma, but here gamma follows from composition and temperature, so
  // the key is rejected.
  EXPECT_EQ(make_eos(" -gamma 1.4"), nullptr);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("'-gamma'; garbage after the end of the input ?"), std::string::npos) << err;
  const eos_t* eos = make_eos(" -ref.T 300 -ref.p 2e5");
  ASSERT_NE(eos, nullptr);
  EXPECT_DOUBLE_EQ(1.0 / eos->norm_T(eos), 300.0);
  // The reference energy is the mixture's own energy at the line's 300 K, unlike the perfect gas,
  // where norm_e equals norm_c2.
  EXPECT_NEAR(eos->norm_e(eos) * mcg_e(mcg_get(0), Y0(mcg_get(0)).data(), 300.0), 1.0, 1e-14);
}

}  // namespace
