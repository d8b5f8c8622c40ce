// Species and mixture thermodynamics of the shipped NASA database against
// published tables (JANAF) and the statistical mechanics of the atoms, the
// identities that tie the slot functions together, and the range rules on
// hand-made records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_nasa.h"
#include "mcg_fixture.h"

namespace {

using kavex_test::MixtureTest;

// The list order fixes the species indices, and species given an amount of 0 still belong to the
// mixture, so ns is eleven although only N2 is present.
constexpr const char* kAll11 =
    "N2=1, O2=0, NO=0, N=0, O=0, N2+=0, O2+=0, NO+=0, N+=0, O+=0, e=0, ";

// Molar values: cp and S in J/(mol K), H(T) - H(298.15) in kJ/mol.
double molar_cp(const mcg_specie_t* s, double T) { return mcg_specie_cp(s, T) * s->M / 1000.0; }
double molar_S(const mcg_specie_t* s, double T) { return mcg_specie_s(s, T) * s->M / 1000.0; }
// Subtracting the value at 298.15 K cancels the enthalpy zero, so formation enthalpies drop out.
// J/kg times M in kg/kmol gives J/kmol, and 1e6 of those make one kJ/mol.
double molar_dH(const mcg_specie_t* s, double T)
{
  return (mcg_specie_h(s, T) - mcg_specie_h(s, 298.15)) * s->M / 1e6;
}

void expect_relative(double value, double expected, double tol, const std::string& what)
{
  // The table holds dH = 0 at 298.15 K, where a ratio would divide by zero, so such rows are held
  // to an absolute 1e-9 in the caller's unit instead of tol.
  if (expected == 0.0)
    EXPECT_NEAR(value, 0.0, 1e-9) << what;
  else
    EXPECT_NEAR(value / expected, 1.0, tol) << what << ": " << value << " against " << expected;
}

// JANAF (Chase 1998) at 1 bar.
struct janaf_t {
  const char* species;
  // Units match the molar helpers: T in K, cp and S in J/(mol K), dH in kJ/mol counted from 298.15
  // K.
  double T, cp, S, dH;
};

constexpr janaf_t kJanaf[] = {
    {"N2", 298.15, 29.124, 191.609, 0.0},   {"N2", 1000.0, 32.697, 228.170, 21.463},
    {"O2", 298.15, 29.376, 205.147, 0.0},   {"O2", 1000.0, 34.870, 243.578, 22.703},
    {"NO", 298.15, 29.845, 210.758, 0.0},   {"N", 298.15, 20.786, 153.300, 0.0},
    {"N", 1000.0, 20.786, 178.454, 14.589}, {"O", 298.15, 21.911, 161.058, 0.0},
    {"O", 1000.0, 20.915, 186.790, 14.860},
};

TEST_F(MixtureTest, SpeciesAgreeWithJanaf)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (const janaf_t& row : kJanaf) {
    // The lookup result is used as an index unchecked, and an absent name yields MCG_NONE, so each
    // species in kJanaf has to be in kAir5.
    const mcg_specie_t* s = &gas->species[mcg_find_specie(gas, row.species)];
    const std::string what = std::string(row.species) + " at " + std::to_string(row.T);
    expect_relative(molar_cp(s, row.T), row.cp, 1e-3, what + " cp");
    expect_relative(molar_S(s, row.T), row.S, 1e-3, what + " S");
    expect_relative(molar_dH(s, row.T), row.dH, 1e-3, what + " H - H298");
  }
}

TEST_F(MixtureTest, NitrogenHeatCapacityAt300K)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const mcg_specie_t* n2 = &gas->species[0];
  EXPECT_NEAR(mcg_specie_cp(n2, 300.0) / n2->R, 3.503, 1e-3);
}

// An ideal monatomic gas with electronic levels (energies in 1/cm, weights):
// translation by Sackur-Tetrode, the electronic partition function exactly.
struct atom_t {
  const char* species;
  double M;  // g/mol
  std::vector<std::pair<double, double>> levels;
};

struct atom_state_t {
  double cp, S, H;  // J/(mol K), J/(mol K), J/mol
};

// Sums the levels into the partition function q and the Boltzmann means of x and x squared, from
// which cp, S and H follow. For O at 298.15 K, q = 6.732, x1 = 0.2130 and x2 = 0.1807, so cp =
// 8.31446 * (2.5 + 0.1807 - 0.0454) = 21.911 J/(mol K), the JANAF value above.
atom_state_t atom_properties(const atom_t& atom, double T)
{
  constexpr double h = 6.62607015e-34, k = 1.380649e-23, NA = 6.02214076e23, c2 = 1.438776877;  // cm K
  constexpr double Ru = 8.31446, p0 = 1e5, pi = 3.14159265358979323846;
  double q = 0.0, x1 = 0.0, x2 = 0.0;
  for (const auto& [energy, weight] : atom.levels) {
    // Level energy over kT: c2 is hc/k in cm K, so energies in 1/cm need no further conversion.
    const double x = c2 * energy / T;
    const double w = weight * std::exp(-x);
    q += w;
    x1 += w * x;
    x2 += w * x * x;
  }
  // Up to here x1 and x2 are weighted sums; the division by q makes them means, which the variance
  // in cp and the terms in S and H rely on.
  x1 /= q;
  x2 /= q;
  const double m = atom.M * 1e-3 / NA;
  // Sackur-Tetrode entropy over Ru, with kT/p0 as the volume per atom. p0 is 1 bar, the same
  // standard pressure as in the JANAF table.
  const double translational =
      std::log(std::pow(2.0 * pi * m * k * T / (h * h), 1.5) * k * T / p0) + 2.5;
  // The electronic part of cp is the variance of x. H counts from the ground level at 0 K, so only
  // differences of H can be compared with the database.
  return {Ru * (2.5 + x2 - x1 * x1), Ru * (translational + std::log(q) + x1), Ru * T * (2.5 + x1)};
}

// Oxygen's three lowest levels lie within 227 1/cm and are all populated at room temperature,
// which lifts its cp above the 2.5 Ru = 20.786 J/(mol K) that nitrogen atoms show there.
const atom_t kAtoms[] = {
    {"N", 14.0067, {{0.0, 4}, {19224.464, 6}, {19233.177, 4}, {28838.920, 2}, {28839.306, 4}}},
    {"O", 15.9994, {{0.0, 5}, {158.265, 3}, {226.977, 1}, {15867.862, 5}, {33792.583, 1}}},
};

TEST_F(MixtureTest, AtomsAgreeWithStatisticalMechanicsTo6000K)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (const atom_t& atom : kAtoms) {
    const mcg_specie_t* s = &gas->species[mcg_find_specie(gas, atom.species)];
    const atom_state_t ref = atom_properties(atom, 298.15);
    for (double T : {298.15, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0}) {
      const atom_state_t exact = atom_properties(atom, T);
      const std::string what = std::string(atom.species) + " at " + std::to_string(T);
      expect_relative(molar_cp(s, T), exact.cp, 1e-3, what + " cp");
      expect_relative(molar_S(s, T), exact.S, 1e-3, what + " S");
      // The factor 1000 takes kJ/mol to the J/mol of atom_properties. At 298.15 K both differences
      // are zero by construction, so that point is left out.
      if (T > 298.15) expect_relative(molar_dH(s, T) * 1000.0, exact.H - ref.H, 1e-3, what + " H - H298");
    }
  }
}

// cp = dh/dT, d(g/RT)/dT by central differences, g/RT = h/RT - s/R,
// e = h - RT, cv = cp - R, for all eleven species inside the ranges.
TEST_F(MixtureTest, SlotsAreThermodynamicallyConsistent)
{
  const mcg_t* gas = make(kAll11, 0, 0);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t ns = gas->ns;
  std::vector<double> s(ns), h(ns), cp(ns), g(ns), dg(ns), e(ns), cv(ns), hp(ns), hm(ns), gp(ns), gm(ns);
  for (double T : {350.0, 700.0, 1500.0, 4000.0, 9000.0, 15000.0}) {
    // The step grows with T, for example 1.8 K at 9000 K. Both T + dT and T - dT must stay in the
    // range of T, or the difference would mix two polynomials.
    const double dT = 2e-4 * T;
    gas->s(gas, T, s.data());
    gas->h(gas, T, h.data());
    gas->cp(gas, T, cp.data());
    gas->g_RT(gas, T, g.data());
    gas->dg_RT_dT(gas, T, dg.data());
    gas->e(gas, T, e.data());
    gas->cv(gas, T, cv.data());
    gas->h(gas, T + dT, hp.data());
    gas->h(gas, T - dT, hm.data());
    gas->g_RT(gas, T + dT, gp.data());
    gas->g_RT(gas, T - dT, gm.data());
    for (std::uint32_t i = 0; i < ns; ++i) {
      const double R = gas->species[i].R;
      const std::string what = std::string(gas->species[i].name) + " at " + std::to_string(T);
      EXPECT_NEAR((hp[i] - hm[i]) / (2.0 * dT) / cp[i], 1.0, 1e-6) << what;
      EXPECT_NEAR((gp[i] - gm[i]) / (2.0 * dT), dg[i], 1e-6 * std::fabs(dg[i])) << what;
      // The 1 in the tolerance keeps it from shrinking to nothing where g/RT passes near zero.
      EXPECT_NEAR(g[i], h[i] / (R * T) - s[i] / R, 1e-9 * (1.0 + std::fabs(g[i]))) << what;
      EXPECT_DOUBLE_EQ(e[i], h[i] - R * T) << what;
      EXPECT_DOUBLE_EQ(cv[i], cp[i] - R) << what;
    }
  }
}

// A record whose ranges have the constant heat capacities 3.5 R, 4 R, 4.5 R.
mcg_specie_t stepped_record()
{
  // Zeroing everything leaves c[2] as the sole nonzero coefficient, so within a range h = c[2] R T
  // and g/RT = c[2] (1 - ln T), which the tests below use as exact answers.
  mcg_specie_t s{};
  s.M = 28.0;
  s.R = MCG_RU / s.M;
  const double limits[4] = {200.0, 1000.0, 6000.0, 20000.0};
  for (int r = 0; r < 3; ++r) {
    s.thrm_range[r].T_lo = limits[r];
    s.thrm_range[r].T_hi = limits[r + 1];
    s.thrm_range[r].c[2] = 3.5 + 0.5 * r;
  }
  s.dh298 = 8670.0 * 1000.0 / s.M;
  // Mean heat capacity from 0 to 298.15 K, about 1038.5 J/(kg K) here. It differs from the lowest
  // range's 3.5 R = 1039.3, so a test can tell which of the two was used.
  s.cp0 = s.dh298 / 298.15;
  // Nonzero although no expected value below contains it, so a formation enthalpy slipping into h
  // or e would show up.
  s.hf298 = 1.0e5;
  return s;
}

TEST(SpeciesRanges, UpperLimitsDecideAndTheLastRangeGoesOn)
{
  const mcg_specie_t s = stepped_record();
  const double R = s.R;
  struct row_t {
    double T, cp_R, g_a3;  // expected cp/R and the a3 of the range of g/RT
  };
  // At a shared limit the functions choose differently: at exactly 1000 K cp and h already use the
  // upper range (4.0), while g/RT and its derivative still use the lower one (3.5). Above the last
  // limit, as at 30000 K, the last range continues.
  const row_t rows[] = {{999.0, 3.5, 3.5},    {1000.0, 4.0, 3.5},  {1001.0, 4.0, 4.0},
                        {6000.0, 4.5, 4.0},   {6001.0, 4.5, 4.5},  {30000.0, 4.5, 4.5}};
  for (const row_t& row : rows) {
    EXPECT_DOUBLE_EQ(mcg_specie_cp(&s, row.T), row.cp_R * R) << row.T;
    EXPECT_DOUBLE_EQ(mcg_specie_h(&s, row.T), row.cp_R * R * row.T) << row.T;
    EXPECT_NEAR(mcg_specie_g_RT(&s, row.T), row.g_a3 * (1.0 - std::log(row.T)), 1e-12) << row.T;
    EXPECT_NEAR(mcg_specie_dg_RT_dT(&s, row.T), -row.g_a3 / row.T, 1e-15) << row.T;
  }
}

TEST(SpeciesRanges, BelowTheDataTheGasIsCaloricallyPerfect)
{
  const mcg_specie_t s = stepped_record();
  const double T = 150.0;
  EXPECT_DOUBLE_EQ(mcg_specie_cp(&s, T), s.cp0);
  EXPECT_DOUBLE_EQ(mcg_specie_cv(&s, T), s.cp0 - s.R);
  // The lowest range's h = 3.5 R T at 200 K, continued with cp0.
  const double h_min = 3.5 * s.R * 200.0;
  // At 150 K this is h_min - 50 cp0: the line starts from the polynomial's value at 200 K, which
  // keeps h continuous there.
  EXPECT_NEAR(mcg_specie_h(&s, T), h_min + s.cp0 * (T - 200.0), 1e-9 * h_min);
  EXPECT_NEAR(mcg_specie_e(&s, T), h_min + s.cp0 * (T - 200.0) - s.R * T, 1e-9 * h_min);
  const double s_min = mcg_specie_s(&s, 200.0);
  EXPECT_NEAR(mcg_specie_s(&s, T), s_min + s.cp0 * std::log(T / 200.0), 1e-9);
  EXPECT_NEAR(mcg_specie_g_RT(&s, T), (mcg_specie_h(&s, T) / T - mcg_specie_s(&s, T)) / s.R, 1e-12);
  // The slope expected here carries the lowest range's 3.5, not cp0/R.
  EXPECT_NEAR(mcg_specie_dg_RT_dT(&s, T), -3.5 / T, 1e-15);
}

TEST_F(MixtureTest, NitrogenBelowItsDataContinuesItsEnthalpyWithCp0)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const mcg_specie_t* n2 = &gas->species[0];
  EXPECT_DOUBLE_EQ(n2->cp0, n2->dh298 / 298.15);
  EXPECT_NEAR(n2->dh298, 8670.104 * 1000.0 / 28.0134, 1e-9);
  EXPECT_DOUBLE_EQ(mcg_specie_cp(n2, 150.0), n2->cp0);
  // h(200 K) of the data's lowest polynomial (its coefficients evaluated by
  // hand): -101996.491 J/kg; on from there with cp0.
  EXPECT_NEAR(mcg_specie_h(n2, 200.0), -101996.491, 1e-3);
  // With cp0 = 1038.06 J/(kg K) the 50 K step takes off 51903 J/kg, giving about -153900 J/kg.
  EXPECT_NEAR(mcg_specie_h(n2, 150.0), -101996.491 + n2->cp0 * (150.0 - 200.0), 1e-3);
}

// Across the lowest limit of the data every species' internal energy, and
// so the mixture's, is continuous and rises with the temperature: a state
// has one temperature. Taken from the enthalpy of formation below the data,
// air's e fell by about 160 J/kg from just below 200 K to 200 K (O2's by
// 336 J/kg), and a free stream at 200 K flipped between two temperatures.
TEST_F(MixtureTest, InternalEnergyIsContinuousAndRisesAcrossTheLowestLimit)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t* s = &gas->species[i];
    const double T_min = s->thrm_range[0].T_lo;
    SCOPED_TRACE(s->name);
    const double e_min = mcg_specie_e(s, T_min);
    // At 200 K the offset is 2e-10 K, over which e changes by well under 1e-6 J/kg, so just a jump
    // at the limit can fail this.
    EXPECT_NEAR(mcg_specie_e(s, T_min * (1.0 - 1e-12)), e_min, 1e-6);
    EXPECT_NEAR(mcg_specie_h(s, T_min * (1.0 - 1e-12)), mcg_specie_h(s, T_min), 1e-6);
    for (double dT : {1e-3, 0.1, 1.0, 10.0}) {
      EXPECT_LT(mcg_specie_e(s, T_min - dT), e_min) << dT;
      EXPECT_GT(mcg_specie_e(s, T_min + dT), e_min) << dT;
    }
  }
  std::vector<double> Y(gas->ns, 0.0);
  Y[0] = 0.767, Y[1] = 0.233;
  double last = mcg_e(gas, Y.data(), 199.0);
  // Each 0.01 K step should raise e by roughly 7 J/kg. Comparing with the previous point catches a
  // drop anywhere between 199 and 201 K, not just at the limit.
  for (double T = 199.01; T < 201.0; T += 0.01) {
    const double e = mcg_e(gas, Y.data(), T);
    EXPECT_GT(e, last) << T;
    last = e;
  }
}

TEST_F(MixtureTest, OneSpeciesMixtureReturnsItsSpecies)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  std::vector<double> Y(gas->ns, 0.0);
  Y[2] = 1.0;  // NO
  const mcg_specie_t* no = &gas->species[2];
  const double T = 2345.0;
  EXPECT_DOUBLE_EQ(mcg_molar_mass(gas, Y.data()), no->M);
  EXPECT_DOUBLE_EQ(mcg_gas_constant(gas, Y.data()), no->R);
  EXPECT_DOUBLE_EQ(mcg_cp(gas, Y.data(), T), mcg_specie_cp(no, T));
  EXPECT_DOUBLE_EQ(mcg_cv(gas, Y.data(), T), mcg_specie_cv(no, T));
  EXPECT_DOUBLE_EQ(mcg_e(gas, Y.data(), T), mcg_specie_e(no, T));
  EXPECT_DOUBLE_EQ(mcg_gamma(gas, Y.data(), T), mcg_specie_cp(no, T) / (mcg_specie_cp(no, T) - no->R));
}

TEST_F(MixtureTest, MolarMassFromMoleAndMassFractionsAgree)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  const double X[5] = {0.70, 0.15, 0.05, 0.04, 0.06};
  const double M = mcg_molar_mass_from_X(gas, X);
  double Y[5];
  // Converts mole to mass fractions with the M just computed, so Y sums to one and mcg_molar_mass
  // has to lead back to the same M.
  for (int i = 0; i < 5; ++i) Y[i] = X[i] * gas->species[i].M / M;
  EXPECT_NEAR(mcg_molar_mass(gas, Y), M, 1e-12 * M);
}

TEST_F(MixtureTest, ElementAmountsAndTolerance)
{
  const mcg_t* gas = make("N2=0.767, O2=0.233, ");
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(gas->ne, 2u);
  EXPECT_STREQ(gas->elements[0].name, "N");
  EXPECT_STREQ(gas->elements[1].name, "O");
  const double Y_N2 = gas->species[0].Y, Y_O2 = gas->species[1].Y;
  // Atoms per molecule times Y/M, in kmol of atoms per kg: with Y_N2 = 0.767 this is 0.05476, and
  // element_tol is then 5.476e-8.
  EXPECT_NEAR(gas->elements[0].b0, 2.0 * Y_N2 / 28.0134, 1e-15);
  EXPECT_NEAR(gas->elements[1].b0, 2.0 * Y_O2 / 31.9988, 1e-15);
  EXPECT_DOUBLE_EQ(gas->element_tol, 1e-6 * gas->elements[0].b0);
}

TEST_F(MixtureTest, IonsCountMissingElectronsAgainstTheElectronElement)
{
  const mcg_t* gas = make("N2+=0.5, e=0.5, N2=0, ", 0, 0);
  ASSERT_NE(gas, nullptr);
  const std::uint32_t E = mcg_find_element("E", gas);
  const std::uint32_t N = mcg_find_element("N", gas);
  ASSERT_NE(E, MCG_NONE);
  EXPECT_EQ(gas->species[0].atoms[N], 2);
  EXPECT_EQ(gas->species[0].atoms[E], -1);
  EXPECT_EQ(gas->species[1].atoms[E], 1);
  double b0 = 0.0;
  // The ion enters with -1 and the free electron with +1, so b0 is a net balance that vanishes
  // when their Y_M are equal.
  for (std::uint32_t i = 0; i < gas->ns; ++i) b0 += gas->species[i].atoms[E] * gas->species[i].Y_M;
  EXPECT_DOUBLE_EQ(gas->elements[E].b0, b0);
}

TEST_F(MixtureTest, WilkeFactorsArePairwiseReciprocal)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  for (std::uint32_t i = 0; i < gas->ns; ++i)
    for (std::uint32_t j = 0; j < gas->ns; ++j) {
      const mcg_specie_t& a = gas->species[i];
      const mcg_specie_t& b = gas->species[j];
      EXPECT_NEAR(a.wilke_sqrt[j] * b.wilke_sqrt[i], 1.0, 1e-15);
      EXPECT_NEAR(a.wilke_qrt[j] * a.wilke_qrt[j], a.wilke_sqrt[j], 1e-15);
      // Not symmetric in the pair, since it depends on a.M / b.M. For a species with itself the
      // ratio is 1, giving 1 / sqrt(16) = 0.25.
      EXPECT_DOUBLE_EQ(a.wilke_den[j], 1.0 / std::sqrt(8.0 * (1.0 + a.M / b.M)));
    }
  EXPECT_DOUBLE_EQ(gas->species[0].wilke_den[0], 0.25);
}

TEST(MixtureText, CaseInsensitiveComparison)
{
  EXPECT_EQ(mcg_strcasecmp("kcal", "KCAL"), 0);
  EXPECT_EQ(mcg_strcasecmp("Moles", "moles"), 0);
  EXPECT_NE(mcg_strcasecmp("cal", "kcal"), 0);
  EXPECT_NE(mcg_strcasecmp("kcal", "cal"), 0);
  // One string is a prefix of the other, so the comparison must also notice where the shorter one
  // ends.
  EXPECT_NE(mcg_strcasecmp("cal", "calx"), 0);
  EXPECT_EQ(mcg_strncasecmp("UNITSX", "units", 5), 0);
}

TEST_F(MixtureTest, LookupsAreExact)
{
  const mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(mcg_find_specie(gas, "N2"), 0u);
  EXPECT_EQ(mcg_find_specie(gas, "n2"), MCG_NONE);
  EXPECT_EQ(mcg_find_specie(gas, "N2+"), MCG_NONE);
  EXPECT_EQ(mcg_find_specie(nullptr, "N2"), MCG_NONE);
  EXPECT_EQ(mcg_get(1), nullptr);
  // The five species have indices 0 to 4, so 5 is the first index past the end.
  EXPECT_EQ(mcg_specie_get(5), nullptr);
}

TEST_F(MixtureTest, RemovingTheMixtureEmptiesTheRegistries)
{
  ASSERT_NE(make(kavex_test::kAir5), nullptr);
  while (mcg_specie_count() > 0) {
    // The name is read from the registry entry, so it must be released before the entry goes.
    // Entry 0 is removed until the count is zero, so no index has to be tracked while the registry
    // shrinks.
    unique_remove(mcg_specie_get(0)->name);
    mcg_specie_remove(0);
  }
  unique_remove(mcg_get(0)->name);
  mcg_remove(0);
  EXPECT_EQ(mcg_count(), 0u);
  EXPECT_EQ(mcg_get(0), nullptr);
  // A replacement can now be built, as the property tables do.
  EXPECT_NE(make("N2=1, "), nullptr);
}

}  // namespace
