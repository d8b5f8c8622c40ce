// Molecular transport: the Sutherland laws against published properties of
// air, the reference and polynomial forms, the line parser and the printers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gas/eos_ideal_gas.h"
#include "gas_fixture.h"

namespace {

using Molecular = GasRegistries;

// Relies on the registry appending new models, so the newest sits at count - 1. Callers first
// assert that a parse returned 1, which keeps the index from dropping below zero on an empty
// registry.
const molecular_t* last_model() { return molecular_get(molecular_count() - 1); }

// Air at 1 atm and 300 K: mu = 184.6e-7 Pa s and ka = 26.3e-3 W/(m K)
// (property tables of Incropera and DeWitt).
TEST_F(Molecular, SutherlandCoefficientsGiveAirAt300K)
{
  // ASSERT, not EXPECT: without a model in the registry, last_model() has nothing to return and
  // the lines below would dereference it.
  ASSERT_EQ(molecular_parse(1, "air", "--molecular -name air -type molecular.sutherland.air.1"), 1);
  const molecular_t* m = last_model();
  // Comparing function pointers shows which law the parser chose, independent of the numbers it
  // yields.
  EXPECT_EQ(m->mu, molecular_mu_sutherland);
  EXPECT_EQ(m->ka, molecular_ka_sutherland);
  // Arguments run gas, model, density, pressure, temperature. This form needs no gas, hence
  // nullptr: mu = 1.458e-6 * 300^1.5 / (300 + 110.3) = 1.84645e-5, and ka = 2.495e-3 * 300^1.5 /
  // (300 + 194) = 2.62437e-2.
  const double mu = m->mu(nullptr, m, 1.0, 1e5, 300.0);
  const double ka = m->ka(nullptr, m, 1.0, 1e5, 300.0, mu);
  // The tight bounds pin the formula and its default coefficients. The two looser bounds after
  // them compare with the tables, which the fit meets to 0.2 % for mu and 0.5 % for ka.
  EXPECT_NEAR(mu, 1.84645e-5, 1e-10);
  EXPECT_NEAR(ka, 2.62437e-2, 1e-7);
  EXPECT_NEAR(mu, 184.6e-7, 0.002 * mu);
  EXPECT_NEAR(ka, 26.3e-3, 0.005 * ka);
  // At 400 K the tables give 230.1e-7 Pa s and 33.8e-3 W/(m K).
  EXPECT_NEAR(m->mu(nullptr, m, 0, 0, 400.0), 230.1e-7, 0.01 * 230.1e-7);
  // Density, pressure and viscosity are passed as 0, so the result can depend on T and the
  // coefficients alone: 2.495e-3 * 8000 / 594 = 3.360e-2, within 1 % of the table.
  EXPECT_NEAR(m->ka(nullptr, m, 0, 0, 400.0, 0.0), 33.8e-3, 0.01 * 33.8e-3);
}

TEST_F(Molecular, ReferenceFormFromEta0)
{
  // The type names the coefficient form, but the -Eta0 key switches the model to the reference
  // form, even though its value equals the default.
  ASSERT_EQ(molecular_parse(1, "ref", "--molecular -name ref -type molecular.sutherland.air.1 -Eta0 1.827e-5"), 1);
  // The reference form takes ka from Cp * mu / Prandtl, so this test needs a real gas where the
  // coefficient form could do with nullptr.
  ASSERT_EQ(eos_ideal_gas_parse(2, "air", 0, "--equation.of.state"), 1);
  const molecular_t* m = last_model();
  const eos_t* air = eos_get(0);
  EXPECT_EQ(m->mu, molecular_mu_reference);
  EXPECT_EQ(m->ka, molecular_ka_prandtl);
  // At T = T0 both the factor (T0 + C0) / (T + C0) and the power of T / T0 become 1, which leaves
  // Eta0 itself.
  EXPECT_DOUBLE_EQ(m->mu(air, m, 0, 0, 291.15), 1.827e-5);
  // (291.15 + 120) / (300 + 120) = 0.97893 and (300 / 291.15)^1.5 = 1.04594, so mu = 1.827e-5 *
  // 1.02390 = 1.87067e-5.
  EXPECT_NEAR(m->mu(air, m, 0, 0, 300.0), 1.87067e-5, 1e-10);
  EXPECT_NEAR(m->mu(air, m, 0, 0, 200.0), 1.33647e-5, 1e-10);
  // With the default R = 287.22 and gamma = 1.4, Cp = 1.4 * 287.22 / 0.4 = 1005.27, so ka =
  // 1005.27 * 1.87067e-5 / 0.72 = 2.61184e-2.
  EXPECT_NEAR(m->ka(air, m, 0, 0, 300.0, m->mu(air, m, 0, 0, 300.0)), 2.61184e-2, 1e-7);
}

TEST_F(Molecular, SecondAirTypeIsTheReferenceForm)
{
  ASSERT_EQ(molecular_parse_air2(1, "air2", "--molecular -name air2 -type molecular.sutherland.air.2"), 1);
  const molecular_t* m = last_model();
  EXPECT_EQ(m->mu, molecular_mu_reference);
  EXPECT_EQ(m->print, molecular_print_reference);
  // The type alone marks all four reference parameters as given, though the line carries none of
  // their keys.
  for (int e : {MOLECULAR_ETA0, MOLECULAR_T0, MOLECULAR_C0, MOLECULAR_PRANDTL}) EXPECT_EQ(m->param[e].given, 1);
  EXPECT_DOUBLE_EQ(m->eta0, 1.827e-5);
  EXPECT_DOUBLE_EQ(m->t0, 291.15);
  EXPECT_DOUBLE_EQ(m->c0, 120.0);
  EXPECT_DOUBLE_EQ(m->prandtl, 0.72);
  // The coefficients of the other form keep their air defaults in the model, even though the
  // reference law does not use them.
  EXPECT_DOUBLE_EQ(m->cmu[1], 1.458e-6);
  EXPECT_DOUBLE_EQ(m->cka[2], 194.0);
  for (auto* t : m->tables) EXPECT_EQ(t, nullptr);
}

TEST_F(Molecular, CoefficientKeysSetTheCoefficientForm)
{
  // One key from each pair is set here. Mu1 is checked below to keep its air default, so a partial
  // line changes just what it names.
  ASSERT_EQ(molecular_parse(1, "c", "--molecular -Mu2 120 -Ka1 2.6e-3"), 1);
  const molecular_t* m = last_model();
  EXPECT_EQ(m->mu, molecular_mu_sutherland);
  EXPECT_DOUBLE_EQ(m->cmu[2], 120.0);
  EXPECT_DOUBLE_EQ(m->cka[1], 2.6e-3);
  EXPECT_DOUBLE_EQ(m->cmu[1], 1.458e-6);
  // Parameter slots for the coefficients are consecutive from MOLECULAR_CMU0, and -Mu2 lands in
  // slot + 2. The polynomial test further down indexes them the same way.
  EXPECT_EQ(m->param[MOLECULAR_CMU0 + 2].given, 1);
  const double T = 400.0;
  // At T = 400 this is 1.458e-6 * 8000 / 520 = 2.243e-5; with the default Mu2 of 110.3 the divisor
  // would be 510.3 and the check would fail.
  EXPECT_NEAR(m->mu(nullptr, m, 0, 0, T), 1.458e-6 * std::pow(T, 1.5) / (T + 120.0), 1e-18);
}

TEST_F(Molecular, NameInTheLineReplacesTheGivenName)
{
  ASSERT_EQ(molecular_parse(1, "given", "--molecular -name from.line"), 1);
  EXPECT_STREQ(last_model()->name, "from.line");
  // The name argument must not stay behind as an alias: after the parse just the name from the
  // line finds the model.
  EXPECT_EQ(molecular_get_by_name("given"), nullptr);
  EXPECT_EQ(molecular_get_by_name("from.line"), last_model());
}

// One rejected input. The preset also decides which of the two parsers reads the line.
struct bad_line_t {
  int preset;
  const char* line;
  // Expected stderr text after the first ": ", including the final newline.
  const char* message;
};

// Conflicting keys of the two Sutherland forms appear in both orders, so the mixup must be found
// whichever form comes first. -Mu0 is refused by the Sutherland parser and -T0 by the polynomial
// one, while each is a known key of the other.
const bad_line_t kBadLines[] = {
    {MOLECULAR_PRESET_SUTHERLAND, "", "error in input: ''\n"},
    {MOLECULAR_PRESET_REFERENCE, "--molecular -type molecular.sutherland.air.2 -Mu2 120",
     "error in input: '--molecular -type molecular.sutherland.air.2 -Mu2 120'; "
     "'mixup of molecular properties input'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Ka1 1e-3 -Prandtl 0.7",
     "error in input: '--molecular -Ka1 1e-3 -Prandtl 0.7'; 'mixup of molecular properties input'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Prandtl 0.7 -Ka1 1e-3",
     "error in input: '--molecular -Prandtl 0.7 -Ka1 1e-3'; 'mixup of molecular properties input'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Prandtl",
     "error in input: '--molecular -Prandtl'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -T0", "error in input: '--molecular -T0'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -C0", "error in input: '--molecular -C0'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Eta0", "error in input: '--molecular -Eta0'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Mu1", "error in input: '--molecular -Mu1'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Mu2", "error in input: '--molecular -Mu2'; 'missing gas-CMu2'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Ka1", "error in input: '--molecular -Ka1'; 'missing gas-CKa1'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Ka2", "error in input: '--molecular -Ka2'; 'missing gas-CKa2'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -id", "error in input: '--molecular -id'; 'missing id'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -name", "error in input: '--molecular -name'; 'missing name'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -type", "error in input: '--molecular -type'; 'missing type'\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Mu0 1",
     "error in input: '--molecular -Mu0 1'; '-Mu0'; garbage after the end of the input ?\n"},
    {MOLECULAR_PRESET_SUTHERLAND, "--molecular -Mu1 1.5e-6x",
     "error in input: '--molecular -Mu1 1.5e-6x'; '1.5e-6x'; not a number\n"},
    {MOLECULAR_PRESET_POLY_ZERO, "--molecular -Mu3", "error in input: '--molecular -Mu3'; 'missing gas-CMu2'\n"},
    {MOLECULAR_PRESET_POLY_ZERO, "--molecular -Ka0", "error in input: '--molecular -Ka0'; 'missing gas-CKa1'\n"},
    {MOLECULAR_PRESET_POLY_ZERO, "--molecular -Ka5", "error in input: '--molecular -Ka5'; 'missing gas-CKa2'\n"},
    {MOLECULAR_PRESET_POLY_ZERO, "--molecular -Mu0", "error in input: '--molecular -Mu0'; 'missing gas-CMu1'\n"},
    {MOLECULAR_PRESET_POLY_ZERO, "--molecular -T0 300",
     "error in input: '--molecular -T0 300'; '-T0'; garbage after the end of the input ?\n"},
};

TEST_F(Molecular, BadLinesAddNoModel)
{
  for (const bad_line_t& bad : kBadLines) {
    // Depends on the enum order: polynomial presets must be numbered from
    // MOLECULAR_PRESET_POLY_ZERO upwards and the Sutherland ones below it.
    const bool polynomial = bad.preset >= MOLECULAR_PRESET_POLY_ZERO;
    // Capture spans just the parse call and ends before the first check, so it holds nothing but
    // the parser's own message.
    testing::internal::CaptureStderr();
    const int ok = polynomial ? molecular_parse_polynomial(1, "m", bad.line, bad.preset)
                              : molecular_parse_sutherland(1, "m", bad.line, bad.preset);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, 0) << bad.line;
    // The message starts with a prefix such as "# [000] err 0008", as the duplicate-name test
    // shows. Cutting at the first ": " leaves the prefix out of the comparison.
    const std::size_t colon = err.find(": ");
    ASSERT_NE(colon, std::string::npos) << err;
    EXPECT_EQ(err.substr(colon + 2), bad.message);
    EXPECT_EQ(molecular_count(), 0u);
    // A failed parse must leave the name free as well. Each row uses the name "m", so a leftover
    // entry would turn the next row's error into a duplicate-name error.
    EXPECT_EQ(unique_find_name("m"), nullptr);
  }
}

TEST_F(Molecular, DuplicateNameAddsNoModel)
{
  ASSERT_EQ(molecular_parse(1, "air", "--molecular"), 1);
  testing::internal::CaptureStderr();
  // The id differs from the first model and the line is otherwise valid, so the repeated name is
  // the sole cause of the failure.
  EXPECT_EQ(molecular_parse(2, "air", "--molecular -Mu1 1e-6"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# [000] err 0008: duplicate name: 'air'\n");
  EXPECT_EQ(molecular_count(), 1u);
}

TEST_F(Molecular, PolynomialDegreeIsTheHighestGivenCoefficient)
{
  // Mu1 and Mu2 are left out and stay 0. The degree follows the highest key given, not the number
  // of keys: -Mu3 selects poly3 and -Ka1 selects poly1.
  ASSERT_EQ(molecular_parse_polynomial_zero(1, "cubic", "--molecular -Mu0 1e-6 -Mu3 2e-14 -Ka1 1e-4"), 1);
  const molecular_t* m = last_model();
  EXPECT_EQ(m->mu, molecular_mu_poly3);
  EXPECT_EQ(m->ka, molecular_ka_poly1);
  const double T = 500.0;
  // At T = 500 this is 1e-6 + 2e-14 * 1.25e8 = 3.5e-6, so both given terms contribute visibly.
  EXPECT_NEAR(m->mu(nullptr, m, 0, 0, T), 1e-6 + 2e-14 * T * T * T, 1e-18);
  EXPECT_NEAR(m->ka(nullptr, m, 0, 0, T, 0), 1e-4 * T, 1e-15);

  ASSERT_EQ(molecular_parse_polynomial_zero(2, "constant", "--molecular -Mu0 1.7e-5"), 1);
  const molecular_t* c = last_model();
  EXPECT_EQ(c->mu, molecular_mu_poly0);
  // With no -Ka key the conductivity becomes the degree 0 polynomial with coefficient 0, so ka is
  // 0 at every temperature.
  EXPECT_EQ(c->ka, molecular_ka_poly0);
  EXPECT_DOUBLE_EQ(c->mu(nullptr, c, 0, 0, 123.0), 1.7e-5);
  EXPECT_DOUBLE_EQ(c->ka(nullptr, c, 0, 0, 123.0, 0), 0.0);
}

TEST_F(Molecular, PolynomialPresets)
{
  // The bare line gives no coefficients, so everything checked below, including the degrees 5 and
  // 2, comes from the presets.
  ASSERT_EQ(molecular_parse_poly_preset_a(1, "a", "--molecular"), 1);
  ASSERT_EQ(molecular_parse_poly_preset_b(2, "b", "--molecular"), 1);
  const molecular_t* a = molecular_get(0);
  const molecular_t* b = molecular_get(1);
  EXPECT_EQ(a->mu, molecular_mu_poly5);
  EXPECT_EQ(a->ka, molecular_ka_poly2);
  const double T = 300.0;
  const double mu = 1.1454 - 1.6092e-3 * T + 9.0693e-5 * T * T - 2.5593e-7 * std::pow(T, 3) +
                    3.613e-10 * std::pow(T, 4) - 2.04e-13 * std::pow(T, 5);
  // The bound is relative because the value here is about 4.35, far larger than the viscosities in
  // the tests above.
  EXPECT_NEAR(a->mu(nullptr, a, 0, 0, T), mu, 1e-9 * std::fabs(mu));
  EXPECT_NEAR(a->ka(nullptr, a, 0, 0, T, 0), -0.67584 + 6.9667e-3 * T - 8.9322e-6 * T * T, 1e-12);
  // Preset b differs from a in the quadratic term by 1e-6, which at T = 300 lowers ka by 0.09,
  // from 0.610272 to 0.520272.
  EXPECT_NEAR(b->ka(nullptr, b, 0, 0, T, 0), -0.67584 + 6.9667e-3 * T - 9.9322e-6 * T * T, 1e-12);
}

TEST_F(Molecular, EveryPolynomialEvaluatorAgreesWithThePowerSum)
{
  molecular_param_t param[MOLECULAR_PARAM_COUNT];
  molecular_preset(MOLECULAR_PRESET_POLY_ZERO, param);
  // Ka gets twice the Mu coefficients, so an evaluator that read the wrong set would be off by a
  // factor of two.
  const double c[6] = {0.5, -0.25, 0.125, 3e-3, -2e-5, 7e-8};
  for (int k = 0; k < 6; ++k) {
    param[MOLECULAR_CMU0 + k].value = c[k];
    param[MOLECULAR_CKA0 + k].value = 2 * c[k];
  }
  const molecular_mu_f mu[] = {molecular_mu_poly0, molecular_mu_poly1, molecular_mu_poly2,
                               molecular_mu_poly3, molecular_mu_poly4, molecular_mu_poly5};
  const molecular_ka_f ka[] = {molecular_ka_poly0, molecular_ka_poly1, molecular_ka_poly2,
                               molecular_ka_poly3, molecular_ka_poly4, molecular_ka_poly5};
  // Adds the model directly, without a parser. The poly0 functions stored here just fill the
  // slots: the loop calls each evaluator itself on this one model, since the degree lies in the
  // function and not in the data.
  const molecular_t* m = molecular_add(1, "p", param, molecular_mu_poly0, molecular_ka_poly0, molecular_mu_pT,
                                       molecular_ka_pT, molecular_print_polynomial);
  ASSERT_NE(m, nullptr);
  // Large enough for the smallest term to count: 7e-8 * 3.5^5 is about 3.7e-5, well above the
  // 1e-12 bound.
  const double T = 3.5;
  for (int d = 0; d <= 5; ++d) {
    double sum = 0;
    // Includes the term k = d; for d = 1 the sum is 0.5 - 0.25 * 3.5 = -0.375. Coefficients above
    // d are nonzero, so an evaluator of too high a degree fails.
    for (int k = 0; k <= d; ++k) sum += c[k] * std::pow(T, k);
    EXPECT_NEAR(mu[d](nullptr, m, 0, 0, T), sum, 1e-12) << d;
    EXPECT_NEAR(ka[d](nullptr, m, 0, 0, T, 0), 2 * sum, 1e-12) << d;
  }
}

TEST_F(Molecular, PressureTemperatureFormsUseTheGasDensity)
{
  ASSERT_EQ(molecular_parse_air2(1, "m", "--molecular"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(2, "air", 0, "--equation.of.state"), 1);
  const eos_t* air = eos_get(0);
  const molecular_t* m = molecular_get(0);
  // Density from the gas at the same p and T, 2e5 / (287.22 * 450) = 1.547, goes into the plain
  // forms, which the pT forms must then match.
  const double p = 2e5, T = 450.0, r = air->r(air, p, T);
  const double mu = m->mu(air, m, r, p, T);
  EXPECT_DOUBLE_EQ(m->mu_pT(air, m, p, T), mu);
  EXPECT_DOUBLE_EQ(m->ka_pT(air, m, p, T), m->ka(air, m, r, p, T, mu));
  // Ties ka_pT to the closed form with the default Prandtl number of 0.72, so an error shared by
  // ka and ka_pT would still show.
  EXPECT_NEAR(m->ka_pT(air, m, p, T), air->cp * mu / 0.72, 1e-15);
}

TEST_F(Molecular, LookupByName)
{
  ASSERT_EQ(molecular_parse(1, "first", "--molecular"), 1);
  ASSERT_EQ(molecular_parse(2, "second", "--molecular"), 1);
  ASSERT_EQ(eos_ideal_gas_parse(3, "gas", 1, "--equation.of.state"), 1);
  EXPECT_EQ(molecular_get_by_name("second"), molecular_get(1));
  EXPECT_EQ(molecular_get_by_name("none"), nullptr);
  // "gas" is a registered name, but it belongs to an equation of state, so the molecular lookup
  // must reject it.
  EXPECT_EQ(molecular_get_by_name("gas"), nullptr);
  // One past the last of the two models, followed by the largest 32-bit index: both ends of the
  // out-of-range values must give nullptr.
  EXPECT_EQ(molecular_get(2), nullptr);
  EXPECT_EQ(molecular_get(static_cast<std::uint32_t>(-1)), nullptr);
}

TEST_F(Molecular, SectionListsEveryModelWithItsFormula)
{
  ASSERT_EQ(molecular_parse(5, "coef", "--molecular"), 1);
  ASSERT_EQ(molecular_parse_air2(6, "ref", "--molecular"), 1);
  ASSERT_EQ(molecular_parse_polynomial_zero(7, "poly", "--molecular -Mu1 2"), 1);
  const std::string text = printed([](std::FILE* f) { molecular_print(f); });
  // Printed numbers count from 1, whereas molecular_get counts from 0. The polynomial prints all
  // six coefficients, zeros included, whatever its degree.
  const std::string expected =
      "# molecular:    1; name:                 coef; id:     5\n"
      "#           mu = +1.458000e-06*T^1.5/(T+1.103000e+02)\n"
      "#           ka = +2.495000e-03*T^1.5/(T+1.940000e+02)\n"
      "# molecular:    2; name:                  ref; id:     6\n"
      "#           mu = +1.827000e-05*(+2.911500e+02+1.200000e+02)/(T+1.200000e+02)*(T/+2.911500e+02)^1.5\n"
      "#           ka = Cp*Mu/+7.200000e-01\n"
      "# molecular:    3; name:                 poly; id:     7\n"
      "#           mu = 0.000000e+00 +2.000000e+00T +0.000000e+00T^2 +0.000000e+00T^3 +0.000000e+00T^4 "
      "+0.000000e+00T^5\n"
      "#           ka = 0.000000e+00 +0.000000e+00T +0.000000e+00T^2 +0.000000e+00T^3 +0.000000e+00T^4 "
      "+0.000000e+00T^5\n";
  // Guards the subtraction below: if the text were shorter, the unsigned difference would wrap and
  // substr would throw. The comparison covers the tail, since a heading precedes the list.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  // A missing heading fails too, because find then returns npos, the largest value.
  EXPECT_LT(text.find("Molecular"), text.find("molecular:    1"));
}

TEST(MolecularHelp, SutherlandText)
{
  // Help needs no registered model, so this is a plain TEST without the fixture. The whole text is
  // compared, so any change to wording or to a default must be repeated here.
  const std::string text = printed([](std::FILE* f) { molecular_help(f); });
  const std::string expected =
      "-name $name\n"
      "\tSets the name of the molecular.\n"
      "\tThe Sutherland formulae can be set in two ways:\n"
      "\tThe fist way is direct coefficients for Mu, Ka, where:\n"
      "\tMu = Cmu1 * T^(3/2) / (Cmu2 + T)\n"
      "\tKa = Cka1 * T^(3/2) / (Cka2 + T)\n"
      "\t-Mu1 #Cmu1\n"
      "\t\tSets the sutherland 1st viscosity coeeficint; default is air: 1.458000e-06\n"
      "\t-Mu2 #Cmu2\n"
      "\t\tSets the sutherland 2nd mu viscosity; default is air: 1.103000e+02\n"
      "\t-Ka1 #Cka1\n"
      "\t\tSets the sutherland 1st thermal conductivity coeeficint; default is air: 2.495000e-03\n"
      "\t-Ka2 #Cka2\n"
      "\t\tSets the sutherland 2nd thermal conductivity coeeficint; default is air: 1.940000e+02\n"
      "\tThe second way:\n"
      "\tMu = Eta0 * (T0 + C0) / (T + C0) * (T / T0)^(3/2)\n"
      "\tKa = Cp * Mu / Prandtl\n"
      "\t-Eta0 #Eta0\n"
      "\t\tSets Eta_0; default is air: 1.827000e-05\n"
      "\t-C0 #C0\n"
      "\t\tSets C0; default is air: 1.200000e+02\n"
      "\t-T0 #T0\n"
      "\t\tSets T0; default is air: 2.911500e+02\n"
      "\t-Prandtl #Prandtl\n"
      "\t\tSets the Prandtl number; default is air: 7.200000e-01\n";
  EXPECT_EQ(text, expected);
}

TEST(MolecularHelp, PolynomialTextsEndWithALiteralBackslashN)
{
  const std::string text = printed([](std::FILE* f) { molecular_help_poly_preset_a(f); });
  EXPECT_NE(text.find("\tKa = -6.758400e-01 +6.966700e-03T -8.932200e-06T^2\\n"), std::string::npos) << text;
  const std::string poly = printed([](std::FILE* f) { molecular_help_polynomial(f); });
  EXPECT_NE(poly.find("T^5\\n\tKa = Cka0"), std::string::npos) << poly;
  // This key line ends in a real newline, unlike the formula lines checked above.
  EXPECT_NE(poly.find("\t-Ka5 #Cka5\n"), std::string::npos);
}

TEST(EosIdealGasHelp, Text)
{
  // The defaults are printed in fixed notation with six decimals, unlike the exponent form of the
  // molecular help. R and gamma here are the values behind the Cp used by the reference-form
  // tests.
  const std::string text = printed([](std::FILE* f) { eos_ideal_gas_help(f); });
  const std::string expected =
      "-name $name\n"
      "\tSets the name of the equation of state (EOS).\n"
      "-R #R\n"
      "\tSets the gas constant; default is air: 287.220000\n"
      "-gamma #gamma\n"
      "\tSets the specific heat ratio; default is air: 1.400000\n"
      "-ref.length #Length\n"
      "\tSets reference length; for Reynolds evaluation; default is: 1.000000\n"
      "-ref.p #p\n"
      "\tSets reference pressure; for normalization factor evaluation; default is: 101325.000000\n"
      "-ref.T #T\n"
      "\tSets reference Temperature; for normalization factor evaluation; default is: 288.000000\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
