// The perfect gas against values that do not come from its own formulas:
// published properties of air, thermodynamic identities, round trips between
// slots and central finite differences of every derivative slot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "core/bc_param.h"
#include "gas/eos_ideal_gas.h"
#include "gas_fixture.h"

namespace {

// Builds perfect-gas records from text lines and checks the values their function slots return
// against numbers found another way. A test makes one or more gases with the fixture's builder and
// then calls slots through the record, passing that record as the first argument. One table of
// flow states feeds both the round-trip test and the finite-difference test, so a state added
// there is covered by both. The remaining tests look at the slot table itself, a gas with no
// transport model, and the binding of free-stream values to a record.
class PerfectGas : public GasRegistries {
 protected:
  // An "eos.ideal.gas" record with the Sutherland model for air, as the
  // input layer builds it for a line without "-molecular".
  eos_t* make(const std::string& name, const std::string& options = "")
  {
    // The gas name is part of the model name, so several gases made in one test keep separate
    // molecular records: "air" gives "~air.air@sutherland".
    const std::string model = "~" + name + ".air@sutherland";
    const std::string model_line = "--molecular -name " + model + " -type molecular.sutherland";
    if (!molecular_parse(unique_next_id(), model.c_str(), model_line.c_str())) return nullptr;
    const std::string line = "--equation.of.state -name " + name + " -type eos.ideal.gas" + options;
    // The gas refers to its transport model by registry index, so the molecular line has to be
    // parsed before this lookup.
    const int molecular = static_cast<int>(molecular_get_by_name(model.c_str())->index);
    if (!eos_ideal_gas_parse(unique_next_id(), name.c_str(), molecular, line.c_str())) return nullptr;
    // The newest record is the last one in the registry. The registry owns it, and the caller must
    // not keep the pointer across another add.
    return eos_get(static_cast<std::uint32_t>(eos_count() - 1));
  }
};

TEST_F(PerfectGas, DefaultsAreAir)
{
  const eos_t* air = make("air");
  ASSERT_NE(air, nullptr);
  EXPECT_DOUBLE_EQ(air->R, 287.22);
  EXPECT_DOUBLE_EQ(air->gamma, 1.4);
  // cp follows from the other two constants: gamma R / (gamma - 1) = 1.4 * 287.22 / 0.4 = 1005.27.
  EXPECT_NEAR(air->cp, 1005.27, 1e-9);
  EXPECT_DOUBLE_EQ(air->h_f, 0.0);
  // A default value keeps given at 0. The flag separates it from a value read off the line, which
  // the free stream must not replace.
  EXPECT_EQ(air->param[EOS_PARAM_REF_P].given, 0);
  EXPECT_DOUBLE_EQ(air->param[EOS_PARAM_REF_P].value, 101325.0);
  EXPECT_DOUBLE_EQ(air->param[EOS_PARAM_REF_T].value, 288.0);
  EXPECT_DOUBLE_EQ(air->param[EOS_PARAM_REF_MACH].value, 1.0);
  EXPECT_DOUBLE_EQ(air->param[EOS_PARAM_7].value, 1.0);
}

// Sea-level air: about 1.225 kg/m^3 and 340.3 m/s (standard atmosphere),
// 1.789e-5 Pa s.
TEST_F(PerfectGas, ReferenceFactorsOfSeaLevelAir)
{
  const eos_t* air = make("air");
  ASSERT_NE(air, nullptr);
  // The norm slots return reciprocals of the reference values, hence the inversion. Here r_ref =
  // 101325 / (287.22 * 288) = 1.22492 and c_ref = sqrt(1.4 * 287.22 * 288) = 340.30.
  const double r_ref = 1.0 / air->norm_r(air);
  const double c_ref = 1.0 / air->norm_c(air);
  EXPECT_NEAR(r_ref, 1.22492, 5e-6);
  // The line above pins the value for R = 287.22; this one compares with the rounded
  // standard-atmosphere density and needs the wider tolerance.
  EXPECT_NEAR(r_ref, 1.225, 1e-3);
  EXPECT_NEAR(c_ref, 340.30, 5e-3);
  EXPECT_DOUBLE_EQ(air->norm_e(air), air->norm_c2(air));
  EXPECT_NEAR(air->norm_c2(air) * c_ref * c_ref, 1.0, 1e-15);
  EXPECT_DOUBLE_EQ(air->norm_p(air), 1.0 / 101325.0);
  EXPECT_DOUBLE_EQ(air->norm_T(air), 1.0 / 288.0);
  EXPECT_DOUBLE_EQ(air->norm_length(air), 1.0);
  // norm_Re is the reference density over the reference viscosity, so dividing the density by it
  // gives the viscosity back.
  const double mu_ref = r_ref / air->norm_Re(air);
  EXPECT_NEAR(mu_ref, 1.789e-5, 2e-8);
  const double rc2 = r_ref * c_ref * c_ref;
  // Unlike the other factors, norm_mu is not a plain reciprocal: it equals mu_ref / (r_ref
  // c_ref^2)^2.
  EXPECT_NEAR(air->norm_mu(air) * rc2 * rc2 / mu_ref, 1.0, 1e-12);
}

TEST_F(PerfectGas, LineValuesReplaceDefaults)
{
  const eos_t* e = make("co2", " -R 188.92 -gamma 1.289 -ref.p 5e4 -ref.T 250 -ref.length 2.5"
                               " -ref.formation.enthalpy -8.94e6");
  ASSERT_NE(e, nullptr);
  EXPECT_DOUBLE_EQ(e->R, 188.92);
  EXPECT_DOUBLE_EQ(e->gamma, 1.289);
  EXPECT_DOUBLE_EQ(e->h_f, -8.94e6);
  EXPECT_DOUBLE_EQ(e->norm_length(e), 1.0 / 2.5);
  EXPECT_DOUBLE_EQ(e->norm_p(e), 1.0 / 5e4);
  // Each key on the line must mark its parameter as given, while the Mach number, which the line
  // leaves out, must stay unmarked.
  for (int i : {EOS_PARAM_R, EOS_PARAM_GAMMA, EOS_PARAM_REF_P, EOS_PARAM_REF_T, EOS_PARAM_REF_LENGTH, EOS_PARAM_H_F})
    EXPECT_EQ(e->param[i].given, 1) << i;
  EXPECT_EQ(e->param[EOS_PARAM_REF_MACH].given, 0);
}

// Speed of sound of air at 300 K: 347.3 m/s, from every slot that gives it.
TEST_F(PerfectGas, SpeedOfSoundAgreesAcrossSlots)
{
  const eos_t* air = make("air");
  ASSERT_NE(air, nullptr);
  const double T = 300.0, r = 1.1614;
  const double p = air->p(air, r, T);
  const double c = air->cRPT(air, r, p, T);
  EXPECT_NEAR(c, 347.3, 0.1);
  EXPECT_NEAR(c * c, 1.4 * p / r, 1e-9 * c * c);
  // The last argument is a gamma of 99, which would give about 2920 m/s if it were used. Agreement
  // with c shows that the slot keeps the gas's own 1.4.
  EXPECT_NEAR(air->c_rpgamma(air, r, p, T, 99.0), c, 1e-12 * c);
  const double epsilon = air->epsilon_pT(air, p, T);
  EXPECT_NEAR(air->c_repsilon(air, r, epsilon), c, 1e-12 * c);
  const double V2 = 250.0 * 250.0;
  const double E = air->e(air, r, p, T, V2, 0.0);
  // E contains V2 / 2, so h_rpe returns the total enthalpy here and cHV has to take the kinetic
  // part off again. Both must see the same V2.
  EXPECT_NEAR(air->cHV(air, air->h_rpe(air, r, p, E), V2), c, 1e-10 * c);
  EXPECT_NEAR(air->p_rc(air, r, c), p, 1e-10 * p);
}

// A state of a gas, and the values the slots must agree on.
struct state_t {
  const char* options;
  double r, T, u, v, w, k;
};

// The rows vary speed, turbulent energy k, gas constants and the sign of the formation enthalpy.
// Options begin with a space because they are appended directly to the line; an empty string keeps
// the defaults.
const state_t kStates[] = {
    {"", 1.2, 288.0, 0.0, 0.0, 0.0, 0.0},
    {"", 0.05, 1500.0, 2500.0, -300.0, 40.0, 0.0},
    {"", 3.0, 220.0, 10.0, 20.0, 30.0, 150.0},
    {" -R 296.8 -gamma 1.4", 0.8, 400.0, -100.0, 0.0, 5.0, 12.0},
    {" -R 2077.0 -gamma 1.6667 -ref.formation.enthalpy 1.5e6", 0.1, 1000.0, 700.0, 0.0, 0.0, 0.0},
    {" -ref.formation.enthalpy -2.0e5", 1.5, 350.0, 80.0, -60.0, 20.0, 25.0},
};

TEST_F(PerfectGas, RoundTripsBetweenEnergyTemperatureAndPressure)
{
  int n = 0;
  for (const state_t& s : kStates) {
    const eos_t* g = make("gas" + std::to_string(n++), s.options);
    ASSERT_NE(g, nullptr) << s.options;
    const double V2 = s.u * s.u + s.v * s.v + s.w * s.w;
    const double p = g->p(g, s.r, s.T);
    // This tolerance suits direct formulas. Values that come from a difference of energies get
    // 1e-9, since subtraction loses digits: in the last row the thermal energy is 287.22 * 350 /
    // 0.4 = 251318 J/kg, but epsilon is only about 51318 after the formation enthalpy of -2.0e5.
    const double tol = 1e-12;
    EXPECT_NEAR(p, s.r * g->R * s.T, tol * p);
    EXPECT_NEAR(g->T(g, s.r, p), s.T, tol * s.T);
    EXPECT_NEAR(g->r(g, p, s.T), s.r, tol * s.r);

    // E is per mass and holds thermal energy, formation enthalpy, V2 / 2 and k. epsilon_E removes
    // the last two and leaves the formation enthalpy in epsilon.
    const double E = g->e(g, s.r, p, s.T, V2, s.k);
    const double epsilon = g->epsilon_E(g, E, s.u, s.v, s.w, s.k);
    EXPECT_NEAR(epsilon, g->epsilon_pT(g, p, s.T), tol * std::fabs(epsilon)) << s.options;
    EXPECT_NEAR(g->E_epsilon(g, epsilon, V2, s.k), E, tol * std::fabs(E));
    EXPECT_NEAR(g->T_repsilon(g, s.r, epsilon), s.T, 1e-9 * s.T) << s.options;
    EXPECT_NEAR(g->p_repsilon(g, s.r, epsilon), p, 1e-9 * p) << s.options;
    // p_cons takes momentum and energy per volume but k per mass, which is why k alone is passed
    // without the factor r.
    EXPECT_NEAR(g->p_cons(g, s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * E, s.k), p, 1e-9 * p) << s.options;
    // The thermal energy per mass is cv T whatever the formation enthalpy.
    EXPECT_NEAR(epsilon - g->h_f, g->R * s.T / (g->gamma - 1.0), 1e-9 * s.T * g->R);

    // Slots 12 to 15 keep the gas's own constants.
    EXPECT_DOUBLE_EQ(g->r_pTR(g, p, s.T, 1.0), g->r(g, p, s.T));
    // If the slot used the R of 1.0 passed here, the pressure would come out R times too small, so
    // equality shows that the argument is ignored.
    EXPECT_DOUBLE_EQ(g->p_rTR(g, s.r, s.T, 1.0), p);
    EXPECT_DOUBLE_EQ(g->T_rpR(g, s.r, p, 1.0), g->T(g, s.r, p));
    EXPECT_DOUBLE_EQ(g->constant(g), g->R);
    EXPECT_DOUBLE_EQ(g->gamma_fn(g), g->gamma);
    EXPECT_DOUBLE_EQ(g->cp_fn(g, s.r, p, s.T), g->cp_pT(g, p, s.T));
    EXPECT_NEAR(g->cp_pT(g, p, s.T) - g->R, g->R / (g->gamma - 1.0), 1e-9 * g->cp);
  }
}

TEST_F(PerfectGas, ConservativePressureWithFormationEnthalpyAtRest)
{
  const eos_t* g = make("hf", " -ref.formation.enthalpy 1000");
  ASSERT_NE(g, nullptr);
  const double r = 1.3, rE = 2.6e5, k = 7.0;
  // With no momentum only k and the formation enthalpy come off the energy: 0.4 * (2.6e5 - 1.3 *
  // 1007) = 103476.36 Pa.
  EXPECT_NEAR(g->p_cons(g, r, 0, 0, 0, rE, k), 0.4 * (rE - r * (k + 1000.0)), 1e-9);
}

// Central difference of f at x.
double central(const std::function<double(double)>& f, double x)
{
  // The step is relative, so x must not be zero: h would vanish and the quotient would be NaN. A
  // relative step also suits arguments as different as a density of 0.05 and a pressure of 1e5.
  const double h = 1e-5 * std::fabs(x);
  return (f(x + h) - f(x - h)) / (2.0 * h);
}

TEST_F(PerfectGas, DerivativeSlotsMatchCentralDifferences)
{
  int n = 0;
  for (const state_t& s : kStates) {
    const eos_t* g = make("gas" + std::to_string(n++), s.options);
    ASSERT_NE(g, nullptr);
    const double r = s.r, T = s.T;
    const double p = g->p(g, r, T);
    const double V2 = s.u * s.u + s.v * s.v + s.w * s.w;
    const double E = g->e(g, r, p, T, V2, s.k);
    const double eps = g->epsilon_E(g, E, s.u, s.v, s.w, s.k);
    // Static enthalpy per mass as a function of (p, T) and of (r, p).
    auto h_pT = [&](double pp, double TT) { return g->h_rpe(g, g->r(g, pp, TT), pp, g->epsilon_pT(g, pp, TT)); };
    // Density and pressure fix the temperature, so this form reuses h_pT instead of repeating the
    // enthalpy formula.
    auto h_rp = [&](double rr, double pp) { return h_pT(pp, g->T(g, rr, pp)); };
    const double cp_scale = g->cp;

    struct check_t {
      const char* slot;
      double value;
      double difference;
      // The size a derivative of this kind has. The tolerance is built on it and not on the value,
      // because some derivatives are exactly zero for a perfect gas, such as that of enthalpy with
      // pressure at constant temperature.
      double scale;
    };
    // The held variables matter. dpdr_repsilonV2 varies density at fixed momentum and fixed energy
    // per volume, so its lambda multiplies by the outer r and not by x. The result is (gamma - 1)
    // * (V2 / 2 - k - h_f); for the third state that is 0.4 * (700 - 150) = 220.
    const check_t checks[] = {
        {"drdp_T", g->drdp_T(g, r, p), central([&](double x) { return g->r(g, x, T); }, p), r / p},
        {"drdT_p", g->drdT_p(g, r, p, T), central([&](double x) { return g->r(g, p, x); }, T), r / T},
        {"dhdp_T", g->dhdp_T(g, r, p, T), central([&](double x) { return h_pT(x, T); }, p), 1.0 / r},
        {"dhdT_p", g->dhdT_p(g, r, p, T), central([&](double x) { return h_pT(p, x); }, T), cp_scale},
        {"dhdp_r", g->dhdp_r(g, r), central([&](double x) { return h_rp(r, x); }, p), 1.0 / r},
        {"dhdr_p", g->dhdr_p(g, r, p), central([&](double x) { return h_rp(x, p); }, r), p / (r * r)},
        {"partial_dpdr_repsilon", g->partial_dpdr_repsilon(g, r, eps),
         central([&](double x) { return g->p_repsilon(g, x, eps); }, r), p / r},
        {"partial_dpdepsilon_repsilon", g->partial_dpdepsilon_repsilon(g, r, eps),
         central([&](double x) { return g->p_repsilon(g, r, x); }, eps), r},
        {"dpdre_repsilon", g->dpdre_repsilon(g, r, eps),
         central([&](double q) { return g->p_repsilon(g, r, q / r); }, r * eps), 1.0},
        {"dpdr_repsilonV2", g->dpdr_repsilonV2(g, r, eps, V2, s.k),
         central([&](double x) { return g->p_cons(g, x, r * s.u, r * s.v, r * s.w, r * E, s.k); }, r),
         p / r + V2},
        {"partial_dTdr_repsilon", g->partial_dTdr_repsilon(g, r, eps),
         central([&](double x) { return g->T_repsilon(g, x, eps); }, r), T / r},
        {"partial_dTdepsilon_repsilon", g->partial_dTdepsilon_repsilon(g, r, eps),
         central([&](double x) { return g->T_repsilon(g, r, x); }, eps), 1.0 / g->R},
    };
    for (const check_t& c : checks)
      EXPECT_NEAR(c.value, c.difference, 1e-6 * c.scale) << c.slot << " with" << s.options << " at r=" << r;
  }
}

TEST_F(PerfectGas, MomentumFormOfThePressureDerivative)
{
  const eos_t* air = make("air");
  ASSERT_NE(air, nullptr);
  // At fixed density the pressure is linear in the energy per volume with slope gamma - 1,
  // whatever the state.
  for (double r : {0.1, 1.0, 7.0})
    for (double eps : {1e4, 2e5, 3e6}) EXPECT_DOUBLE_EQ(air->dpdre_repsilon(air, r, eps), 0.4);
  // Air at rest with no k and no formation enthalpy leaves nothing for this derivative, so it must
  // be exactly zero.
  EXPECT_DOUBLE_EQ(air->dpdr_repsilonV2(air, 1.2, 2.1e5, 0.0, 0.0), 0.0);
}

TEST_F(PerfectGas, FillsEachOfTheFortyFourSlotsOnce)
{
  eos_t* air = make("air");
  ASSERT_NE(air, nullptr);
  ASSERT_EQ(air->slot_init, eos_ideal_gas_slots);
  eos_slot_pair_t pairs[EOS_SLOT_COUNT];
  air->slot_init(pairs);
  std::set<int> slots;
  for (const auto& pair : pairs) {
    EXPECT_NE(pair.fn, nullptr);
    slots.insert(pair.slot);
  }
  // As many distinct numbers as there are slots, with 0 the smallest and EOS_SLOT_COUNT - 1 the
  // largest, leave no room for a gap or a duplicate.
  EXPECT_EQ(slots.size(), static_cast<std::size_t>(EOS_SLOT_COUNT));
  EXPECT_EQ(*slots.begin(), 0);
  EXPECT_EQ(*slots.rbegin(), EOS_SLOT_COUNT - 1);
  // The slots have different signatures, so both sides are cast to one function type for the
  // comparison. This checks that a slot number reaches the intended member of the record.
  EXPECT_EQ(reinterpret_cast<eos_fn_t>(air->p_cons), reinterpret_cast<eos_fn_t>(eos_ideal_gas_p_cons));
  EXPECT_EQ(reinterpret_cast<eos_fn_t>(air->norm_Re), reinterpret_cast<eos_fn_t>(eos_ideal_gas_norm_Re));
  EXPECT_EQ(air->print, eos_ideal_gas_print);
  EXPECT_EQ(air->bind, eos_ideal_gas_bind);
  for (auto* link : air->table_link) EXPECT_EQ(link, nullptr);
}

TEST_F(PerfectGas, WithoutTransportModelTheGasIsInviscid)
{
  // A molecular index of -1 stands for no transport model.
  ASSERT_EQ(eos_ideal_gas_parse(1, "euler", -1, "--equation.of.state -name euler -type eos.ideal.gas"), 1);
  const eos_t* e = eos_get(0);
  EXPECT_EQ(e->molecular, -1);
  EXPECT_DOUBLE_EQ(e->norm_mu(e), 0.0);
  // Reference viscosity is zero here, and dividing by it would give infinity. The factor must stay
  // finite but very large.
  EXPECT_TRUE(std::isfinite(e->norm_Re(e)));
  EXPECT_GT(e->norm_Re(e), 1e15);
}

// The free stream completes the reference values the line did not give.
TEST_F(PerfectGas, FreeStreamCompletesReferenceValues)
{
  eos_t* open_gas = make("open");
  eos_t* fixed = make("fixed", " -ref.p 5e4 -ref.length 0.25");
  ASSERT_NE(open_gas, nullptr);
  open_gas = eos_get(0);  // the second add may have moved the first record
  ASSERT_NE(fixed, nullptr);

  bc_param_t freestream = bc_param_freestream_defaults();
  freestream.p = bc_value_t{2000.0, 1};
  freestream.T = bc_value_t{220.0, 1};
  freestream.reference_mach = bc_value_t{6.0, 1};
  freestream.reference_longitudinal = bc_value_t{3.0, 1};

  // Binding twice must give the same record. The given flags stay 0 throughout, so a value filled
  // from the free stream is not mistaken for one from the line.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(eos_bind_system(open_gas, &freestream), 1);
    EXPECT_DOUBLE_EQ(open_gas->param[EOS_PARAM_REF_P].value, 2000.0);
    EXPECT_DOUBLE_EQ(open_gas->param[EOS_PARAM_REF_T].value, 220.0);
    EXPECT_DOUBLE_EQ(open_gas->param[EOS_PARAM_REF_MACH].value, 6.0);
    EXPECT_DOUBLE_EQ(open_gas->param[EOS_PARAM_REF_LENGTH].value, 3.0);
    EXPECT_EQ(open_gas->param[EOS_PARAM_REF_P].given, 0);
    EXPECT_EQ(open_gas->param[EOS_PARAM_REF_T].given, 0);
    // Air at 2000 Pa and 220 K: 0.031655 kg/m^3 and 297.4 m/s.
    EXPECT_NEAR(1.0 / open_gas->norm_r(open_gas), 2000.0 / (287.22 * 220.0), 1e-12);
    EXPECT_NEAR(1.0 / open_gas->norm_c(open_gas), 297.4, 0.05);
    EXPECT_DOUBLE_EQ(open_gas->norm_p(open_gas), 1.0 / 2000.0);
    EXPECT_DOUBLE_EQ(open_gas->norm_length(open_gas), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(open_gas->R, 287.22);
  }

  ASSERT_EQ(eos_bind_system(fixed, &freestream), 1);
  // Pressure and length come from the line and win over the free stream; temperature was left out
  // and is taken from it. The reference density then mixes both sources: 5e4 / (287.22 * 220) =
  // 0.791 kg/m^3.
  EXPECT_DOUBLE_EQ(fixed->param[EOS_PARAM_REF_P].value, 5e4);
  EXPECT_DOUBLE_EQ(fixed->param[EOS_PARAM_REF_T].value, 220.0);
  EXPECT_DOUBLE_EQ(fixed->param[EOS_PARAM_REF_LENGTH].value, 0.25);
  EXPECT_DOUBLE_EQ(fixed->norm_p(fixed), 1.0 / 5e4);
  EXPECT_NEAR(1.0 / fixed->norm_r(fixed), 5e4 / (287.22 * 220.0), 1e-12);
}

}  // namespace
