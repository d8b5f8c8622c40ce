// The reaction-file reader (units, third bodies, orders, reverse rates and
// every refusal in one table), the shipped air set, and the rate laws
// against closed forms, central differences in the conserved variables and
// detailed balance at the equilibrium solver's compositions.
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_equilibrium.h"
#include "chemistry/mcg_kinetics.h"
#include "chemistry/mcg_reactor.h"
#include "gas/eos_mcg.h"
#include "core/unique.h"
#include "mcg_fixture.h"

namespace {

using kavex_test::kAir5;
using kavex_test::MixtureTest;

// The values are the positions of the species in kAir5, so they index rho, eff, order, nu_r and
// nu_p alike, and 4 + N2 is the column of N2 in a row over the conserved set.
enum : std::uint32_t { N2 = 0, O2 = 1, NO = 2, N = 3, O = 4 };

// One cm^3/mol is 1e-6 m^3 per 1e-3 kmol, that is 0.001 m^3/kmol. A rate constant takes this
// factor once for each concentration beyond the first: a forward 5 of order two becomes 0.005, a
// reverse 7 of order three becomes 7e-6.
constexpr double kCgs = 0.001;

// Gives each test a five-species air mixture. A test names a reaction file with set_file, or
// writes one with read, and may do so again on the same mixture, since a read replaces the
// reactions of the one before.
class Kinetics : public MixtureTest {
 protected:
  // This pointer is borrowed: a test that tears the mixture down and sets up another must fetch it
  // again before using it.
  mcg_t* gas = nullptr;

  void SetUp() override
  {
    MixtureTest::SetUp();
    gas = make(kAir5, 0, 0);
    ASSERT_NE(gas, nullptr);
  }

  void set_file(const std::string& path)
  {
    // The mixture holds react_db as a C heap string. The old one is released with free, and the
    // new one must come from strdup, since a later call here frees it in turn. The reader may
    // itself replace the name by the full path, as ShippedAirSet shows.
    std::free(gas->react_db);
    gas->react_db = strdup(path.c_str());
  }

  // Reads a reaction file of the given text; the messages go to *err.
  int read(const std::string& text, int eqconst, std::string* err = nullptr)
  {
    // The process id keeps test programs that run side by side from writing each other's file.
    // Reads within one process overwrite the same file.
    set_file(write(testing::TempDir() + std::to_string(getpid()) + "_kavex_reactions.dat", text));
    gas->eqconst = eqconst;
    testing::internal::CaptureStderr();
    const int ok = mcg_read_reactions(gas);
    // The capture has to be closed even if the caller wants no text, for gtest allows a single
    // stderr capture at a time.
    const std::string text_err = testing::internal::GetCapturedStderr();
    if (err) *err = text_err;
    return ok;
  }

  const mcg_reaction_t& reaction(std::uint32_t k) const { return gas->reactions[k]; }

  std::vector<double> row_of(const double* a) const { return std::vector<double>(a, a + gas->ns); }
};

// ---- reader -------------------------------------------------------------------

TEST_F(Kinetics, ReaderTable)
{
  // The file gives an energy and the reader stores E/R_u in kelvin. After "cgs kcal" an energy of
  // 1 is 1 kcal/mol, or 503.2 K; written "kcal cgs" the same 1 gives 0.5032 K, so the order of the
  // words in UNITS matters.
  const double kcal_cgs = 1.0 / 0.001987203632887189;
  using check_t = std::function<void(const mcg_t*)>;
  // Ta is captured by value because the check runs after this call has returned. The tolerance is
  // relative, so it suits expected values from 0.5 to 113200 alike.
  const auto Ta_is = [](double Ta) { return [Ta](const mcg_t* g) { EXPECT_NEAR(g->reactions[0].Ta, Ta, 1e-12 * Ta); }; };
  const struct {
    const char* what;
    // This is a std::string and not a C string because one case holds a NUL byte. The 18
    // characters of its first line, 11 up to the bar, the NUL and 7 more make the length 37 given
    // there.
    std::string text;
    // A plain int, as the table also passes 2 and 3, which the reader refuses by name as not
    // implemented.
    int eqconst;
    const char* message;  // empty: the read succeeds
    // Refusals pass nullptr, which makes an empty std::function; the loop tests for that before it
    // calls.
    check_t check;
  } cases[] = {
      {"kcal after cgs", "UNITS cgs kcal\nN2 <=> 2N | 1 0 1\n", MCG_EQCONST_GIBBS, "", Ta_is(kcal_cgs)},
      {"kcal before cgs", "UNITS kcal cgs\nN2 <=> 2N | 1 0 1\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0 / 1.987203632887189)},
      {"mks joule: J/kmol", "UNITS mks joule\nN2 <=> 2N | 1 0 8314.46\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0)},
      {"cgs joule: J/mol", "UNITS cgs joule\nN2 <=> 2N | 1 0 8.31446\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0)},
      {"mks kjoule", "units MKS KJOULE\nN2 <=> 2N | 1 0 8.31446\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0)},
      {"cgs cal", "UNITS cgs cal\nN2 <=> 2N | 1 0 1.9872036328871889\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0)},
      {"kelvin", "UNITS cgs kelvin\nN2 <=> 2N | 1 0 113200\n", MCG_EQCONST_GIBBS, "", Ta_is(113200.0)},
      {"default J/mol", "N2 <=> 2N | 1 0 8.31446\n", MCG_EQCONST_GIBBS, "", Ta_is(1.0)},
      {"N2 + M: A by F, A_r by F^2, efficiencies 1", "UNITS cgs kelvin\nN2 + M <=> 2N + M | 5 -1 10 7 0.5 20\n",
       MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The third body counts as one more concentration on both sides. Forward N2 + M has order
         // two and takes one factor, 5 to 0.005; reverse 2N + M has order three and takes two, 7
         // to 7e-6.
         const mcg_reaction_t& r = g->reactions[0];
         EXPECT_DOUBLE_EQ(r.A, 5 * kCgs);
         EXPECT_DOUBLE_EQ(r.A_r, 7 * kCgs * kCgs);
         EXPECT_EQ(r.b, -1.0);
         EXPECT_EQ(r.b_r, 0.5);
         EXPECT_EQ(r.Ta_r, 20.0);
         EXPECT_EQ(r.fwd, mcg_kinetics_Arrhenius_fwd);
         EXPECT_EQ(r.rev, mcg_kinetics_Arrhenius_rev);
         EXPECT_EQ(r.third_body, mcg_kinetics_third_body);
         // Reverse numbers in the file give this one reaction an Arrhenius reverse rate; the
         // choice made for the whole mixture stays as it was.
         EXPECT_EQ(g->eqconst, MCG_EQCONST_GIBBS);
         for (std::uint32_t i = 0; i < g->ns; ++i) EXPECT_EQ(r.eff[i], 1.0) << i;
         EXPECT_EQ(r.nu_r[N2], 1.0);
         EXPECT_EQ(r.nu_p[N], 2.0);
         EXPECT_EQ(r.order[N2], 1.0);
       }},
      {"M(1*,2.5N2)", "N2 <=> 2N + M(1*,2.5N2) | 1 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // Entries of M(...) apply from left to right: the star first sets all five species to 1,
         // then N2 is raised to 2.5. The other four still add up to 4.
         const double* e = g->reactions[0].eff;
         EXPECT_EQ(e[N2], 2.5);
         EXPECT_EQ(e[O2] + e[NO] + e[N] + e[O], 4.0);
       }},
      {"M(2.5N2,1*)", "N2 <=> 2N + M(2.5N2,1*) | 1 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The star comes last here and overwrites the 2.5 of N2, so the order of the entries
         // decides the result.
         for (std::uint32_t i = 0; i < g->ns; ++i) EXPECT_EQ(g->reactions[0].eff[i], 1.0);
       }},
      {"M(0*,O) one partner", "N2 <=> 2N + M(0*,O) | 1 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // A species without a number counts as 1, and the leading 0* switches the others off,
         // which leaves O as the sole collision partner.
         const double* e = g->reactions[0].eff;
         EXPECT_EQ(e[O], 1.0);
         EXPECT_EQ(e[N2] + e[O2] + e[NO] + e[N], 0.0);
       }},
      {"a reactant M adds nothing", "UNITS cgs\nN2 + M <=> 2N | 3 0 0\n", MCG_EQCONST_NONE, "",
       [](const mcg_t* g) {
         // A third body is taken from the product side. With M among the reactants alone the
         // reaction stays first order, so A keeps its 3 without a unit factor.
         EXPECT_EQ(g->reactions[0].third_body, mcg_kinetics_third_body_none);
         EXPECT_EQ(g->reactions[0].A, 3.0);
         EXPECT_EQ(g->reactions[0].rev, mcg_kinetics_rev_none);
       }},
      {"TB makes a reaction third-body with one more F", "UNITS cgs\nN2 <=> 2N | 5 0 0 7 0 0\nTB O/3 (N2/2)\n",
       MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The equation has no M, so its orders are one and two. The TB line adds the third body
         // to both, and the constants take one more factor than they had: none becomes one for A,
         // one becomes two for A_r. Species that TB does not name get efficiency 1.
         const mcg_reaction_t& r = g->reactions[0];
         EXPECT_DOUBLE_EQ(r.A, 5 * kCgs);
         EXPECT_DOUBLE_EQ(r.A_r, 7 * kCgs * kCgs);
         EXPECT_EQ(r.third_body, mcg_kinetics_third_body);
         EXPECT_EQ(r.eff[O], 3.0);
         EXPECT_EQ(r.eff[N2], 2.0);
         EXPECT_EQ(r.eff[N], 1.0);
       }},
      {"TB after M rescales nothing", "UNITS cgs\nN2 <=> 2N + M | 5 0 0\nTB O/3\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The M has already been counted in the units, so TB just changes efficiencies. Counting
         // it again would give 5e-6 in place of 0.005.
         EXPECT_DOUBLE_EQ(g->reactions[0].A, 5 * kCgs);
         EXPECT_EQ(g->reactions[0].eff[O], 3.0);
         EXPECT_EQ(g->reactions[0].eff[NO], 1.0);
       }},
      {"half coefficients: exact unit order", "UNITS cgs\n0.5N2 + 0.5O2 <=> NO | 4 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The orders 0.5 and 0.5 add up to one, so the unit factor is 0.001^0 = 1. Rounding the
         // orders to whole numbers before the sum would change A.
         EXPECT_DOUBLE_EQ(g->reactions[0].A, 4.0);
         EXPECT_EQ(g->reactions[0].order[N2], 0.5);
         EXPECT_EQ(g->reactions[0].order[O2], 0.5);
       }},
      {"Order sets orders and rescales A", "UNITS cgs\n0.5N2 + 0.5O2 <=> NO | 4 0 0\nOrder N2/1 O2/1\n",
       MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The Order line lifts the sum of the orders from one to two, so A takes one factor, 4 to
         // 0.004. The stoichiometric coefficients stay at 0.5: orders shape the rate, nu_r and
         // nu_p what is consumed and formed.
         EXPECT_DOUBLE_EQ(g->reactions[0].A, 4.0 * kCgs);
         EXPECT_EQ(g->reactions[0].order[N2], 1.0);
         EXPECT_EQ(g->reactions[0].nu_r[N2], 0.5);
       }},
      {"TB and Order apply to the last reaction", "N2 <=> 2N | 1 0 0\nO2 <=> 2O | 1 0 0\nTB O/4\nOrder O2/2\n",
       MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         EXPECT_EQ(g->reactions[0].third_body, mcg_kinetics_third_body_none);
         EXPECT_EQ(g->reactions[1].eff[O], 4.0);
         EXPECT_EQ(g->reactions[1].order[O2], 2.0);
       }},
      {"A_r = 0 is irreversible whatever eqconst", "N2 <=> 2N | 1 0 0 0 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) { EXPECT_EQ(g->reactions[0].rev, mcg_kinetics_rev_none); }},
      {"reverse numbers keep eqconst", "N2 <=> 2N | 1 0 0 2 0 0\n", MCG_EQCONST_ARRHENIUS, "",
       [](const mcg_t* g) {
         EXPECT_EQ(g->reactions[0].rev, mcg_kinetics_Arrhenius_rev);
         EXPECT_EQ(g->eqconst, MCG_EQCONST_ARRHENIUS);
       }},
      {"Global", "N2 <=> 2N | 1 0 0 0 0 0 global N2 O\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The species names after the keyword are stored as indices, N2 as 0 and O as 4. The
         // reverse factor 0 makes the reaction irreversible as well.
         EXPECT_EQ(g->reactions[0].global_species[0], 0);
         EXPECT_EQ(g->reactions[0].global_species[1], 4);
         EXPECT_EQ(g->reactions[0].rev, mcg_kinetics_rev_none);
       }},
      {"gibbs copies the forward numbers", "UNITS cgs\nN2 + O <=> NO + N | 6 -1 5\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) {
         // The copy is made after the unit conversion, so the reverse fields hold 0.006 and not
         // the 6 of the file, and the comparison can be exact.
         const mcg_reaction_t& r = g->reactions[0];
         EXPECT_EQ(r.rev, mcg_kinetics_Arrhenius_rev_gibbs);
         EXPECT_DOUBLE_EQ(r.A, 6 * kCgs);
         EXPECT_EQ(r.A_r, r.A);
         EXPECT_EQ(r.b_r, r.b);
         EXPECT_EQ(r.Ta_r, r.Ta);
       }},
      {"a long line", "N2" + std::string(400, ' ') + "<=> 2N | 1 0 0\n", MCG_EQCONST_GIBBS, "",
       [](const mcg_t* g) { EXPECT_EQ(g->nr, 1u); }},
      // One equation with other collision partners, other third-body
      // efficiencies or without its third body is another reaction.
      {"one equation with two partners",
       "N2 + M <=> 2N + M(0*,1N2) | 1 0 0\nN2 + M <=> 2N + M(0*,1O2) | 1 0 0\nN2 <=> 2N | 1 0 0\n", MCG_EQCONST_GIBBS,
       "", [](const mcg_t* g) { EXPECT_EQ(g->nr, 3u); }},
      {"third-body lines of other efficiencies", "N2 <=> 2N | 1 0 0\nTB O/3\nN2 <=> 2N | 1 0 0\nTB O/2\n",
       MCG_EQCONST_GIBBS, "", [](const mcg_t* g) { EXPECT_EQ(g->nr, 2u); }},
      // Refusals.
      {"unknown unit", "UNITS cgs furlong\nN2 <=> 2N | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'furlong'; 'unknown unit in chemical reactions file'", nullptr},
      {"TB before any reaction", "TB N2/2\nN2 <=> 2N | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'TB N2/2'; 'no reaction before this line in chemical reactions file'", nullptr},
      {"Order before any reaction", "Order N2/2\n", MCG_EQCONST_GIBBS,
       "error in input: 'Order N2/2'; 'no reaction before this line", nullptr},
      {"M()", "N2 <=> 2N + M() | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'M()'; 'parsing error in chemical reactions file'", nullptr},
      {"a product MN is a species, not a third body", "N2 <=> 2N + MN | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'MN'; 'specie from reaction file was not found in mcg composition'", nullptr},
      {"unknown species", "N2 <=> 2X | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'X'; 'specie from reaction file was not found in mcg composition'", nullptr},
      {"unknown efficiency species", "N2 <=> 2N + M(2Ar) | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'Ar'; 'specie from reaction file", nullptr},
      {"no products", "N2 + 2N\n", MCG_EQCONST_GIBBS,
       "error in input: ''; 'missing products in chemical reactions file'", nullptr},
      {"no bar", "N2 <=> 2N\n", MCG_EQCONST_GIBBS,
       "error in input: ''; 'parsing error in chemical reactions file'", nullptr},
      {"an empty line", "N2 <=> 2N | 1 0 0\n\n", MCG_EQCONST_GIBBS,
       "error in input: ''; 'parsing error in chemical reactions file'", nullptr},
      {"two forward numbers", "N2 <=> 2N | 1 0\n", MCG_EQCONST_GIBBS,
       "error in input: ' 1 0'; 'missing forward reaction rates in chemical reactions file'", nullptr},
      {"a forward number that is not one", "N2 <=> 2N | 1 0 1x\n", MCG_EQCONST_GIBBS,
       "'missing forward reaction rates in chemical reactions file'", nullptr},
      {"four numbers", "N2 <=> 2N | 1 0 0 2\n", MCG_EQCONST_GIBBS, "'; 'parsing error in chemical reactions file'",
       nullptr},
      {"TB entry without a value", "N2 <=> 2N | 1 0 0\nTB N2\n", MCG_EQCONST_GIBBS,
       "error in input: 'N2'; 'parsing error in chemical reactions file'", nullptr},
      {"TB without entries", "N2 <=> 2N | 1 0 0\nTB\n", MCG_EQCONST_GIBBS,
       "error in input: ''; 'parsing error in chemical reactions file'", nullptr},
      {"EDC", "N2 <=> 2N | 1 0 0 0 0 0 EDC N2 N\n", MCG_EQCONST_GIBBS,
       "error in input: 'EDC reactions not supported for now'", nullptr},
      {"another kind", "N2 <=> 2N | 1 0 0 0 0 0 Local N2 N\n", MCG_EQCONST_GIBBS,
       "error in input: 'Local'; 'parsing error in chemical reactions file'", nullptr},
      {"arrhenius without reverse numbers", "N2 <=> 2N | 1 0 0\n", MCG_EQCONST_ARRHENIUS,
       "error in input: 'missing revese reaction rates in chemical reactions file'", nullptr},
      {"park90", "N2 <=> 2N | 1 0 0\n", 2, "error in input: 'park90 eqconst not implemented'", nullptr},
      {"Gupta", "N2 <=> 2N | 1 0 0\n", 3, "error in input: 'Gupta eqconst not implemented'", nullptr},
      {"no eqconst", "N2 <=> 2N | 1 0 0\n", MCG_EQCONST_UNSET, "error in input: 'missing eqconst'", nullptr},
      {"unbalanced elements", "N2 <=> N | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'N2 <=> N | 1 0 0'; 'elements or charge do not balance in chemical reactions file'", nullptr},
      {"an element lost to another", "N2 + O2 <=> 2NO + O | 1 0 0\n", MCG_EQCONST_GIBBS,
       "'; 'elements or charge do not balance in chemical reactions file'", nullptr},
      {"a third body without its ')'", "N2 <=> 2N + M(1*,2.5N2 | 1 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'M(1*,2.5N2'; 'missing ')' of a third body in chemical reactions file'", nullptr},
      {"a negative pre-exponential factor", "UNITS cgs kelvin\nN2 + M <=> 2N + M(0*,1N2) | -7.0e25 -1.6 113200.0\n",
       MCG_EQCONST_GIBBS,
       "error in input: ' -7.0e25 -1.6 113200.0'; 'pre-exponential factor not positive in chemical reactions file'",
       nullptr},
      {"a zero pre-exponential factor", "N2 <=> 2N | 0 0 0\n", MCG_EQCONST_GIBBS,
       "'; 'pre-exponential factor not positive in chemical reactions file'", nullptr},
      {"a negative zero pre-exponential factor", "N2 <=> 2N | -0.0 0 0\n", MCG_EQCONST_GIBBS,
       "'; 'pre-exponential factor not positive in chemical reactions file'", nullptr},
      {"a negative reverse factor", "N2 <=> 2N | 1 0 0 -2 0 0\n", MCG_EQCONST_GIBBS,
       "'; 'reverse pre-exponential factor negative in chemical reactions file'", nullptr},
      {"a factor that is not a number", "N2 <=> 2N | nan 0 0\n", MCG_EQCONST_GIBBS,
       "'missing forward reaction rates in chemical reactions file'", nullptr},
      {"a NUL byte", std::string("N2 <=> 2N | 1 0 0\nO2 <=> 2O |\0 1 0 0\n", 37), MCG_EQCONST_GIBBS,
       "error in input: ''; 'NUL byte in chemical reactions file'", nullptr},
      // The same reaction twice counts its rate twice.
      {"a reaction listed twice", "N2 <=> 2N | 1 0 0\nO2 <=> 2O | 1 0 0\nN2 <=> 2N | 2 0 0\n", MCG_EQCONST_GIBBS,
       "error in input: 'the same reaction as on line 1'; 'reaction listed twice in chemical reactions file'", nullptr},
      {"a reaction listed twice, the other way round", "UNITS cgs\nN2 <=> 2N | 1 0 0\n2N <=> N2 | 1 0 0\n",
       MCG_EQCONST_GIBBS, "'the same reaction as on line 2'; 'reaction listed twice", nullptr},
      {"a reaction with its partner listed twice",
       "N2 + M <=> 2N + M(0*,1N2) | 1 0 0\nN2 + M <=> 2N + M(0*,1N2) | 1 0 0\n", MCG_EQCONST_GIBBS,
       "'the same reaction as on line 1'; 'reaction listed twice", nullptr},
  };
  // All cases run on one mixture, so the table also checks that a read leaves nothing behind: "a
  // long line" expects nr = 1 after many reads before it, refusals included in later rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    const int ok = read(c.text, c.eqconst, &err);
    if (*c.message == '\0') {
      ASSERT_EQ(ok, 1) << err;
      // A file that is accepted must not print anything, not even a warning.
      EXPECT_EQ(err, "");
      if (c.check) c.check(gas);
    } else {
      EXPECT_EQ(ok, 0);
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
}

// A refused line is named by the file and its 1-based line number.
TEST_F(Kinetics, RefusalsNameTheLineOfTheFile)
{
  struct case_t {
    std::string text;
    long line;
  };
  for (const case_t& c : {case_t{"UNITS cgs\nN2 <=> 2N | 1 0 0\nN2 <=> N | 1 0 0\n", 3},
                          case_t{"N2 <=> 2N | 1 0 0\n\nN2 <=> 2N | 1 0 0\n", 2},
                          case_t{"N2 <=> 2N + M(1*,2.5N2 | 1 0 0\n", 1},
                          case_t{"N2 <=> 2N | 1 0 0\nO2 <=> 2O | -1 0 0\n", 2},
                          case_t{"N2 <=> 2N | 1 0 0\nO2 <=> 2O | 1 0 0 -1 0 0\n", 2},
                          case_t{"N2 <=> 2N | 1 0 0\nO2 <=> 2O | 0 0 0\n", 2},
                          case_t{"N2 <=> 2N | 1 0 0\nTB O/3\nO2 <=> 2O | 1 0 0\nN2 <=> 2N | 1 0 0\nTB O/3\n", 4},
                          case_t{std::string("N2 <=> 2N | 1 0 0\n\0\nO2 <=> 2O | 1 0 0\n", 38), 2}}) {
    std::string err;
    EXPECT_EQ(read(c.text, MCG_EQCONST_GIBBS, &err), 0) << c.text;
    EXPECT_NE(err.find("err 0018: bad file format: '" + std::string(gas->react_db) + "':" + std::to_string(c.line) +
                       "\n"),
              std::string::npos)
        << c.text << err;
  }
}

// The laminar kinetics of a mixture needs reactions: a file without any
// (empty, or units alone) is refused where a reaction was looked for.
TEST_F(Kinetics, LaminarKineticsRefusesAFileWithoutReactions)
{
  struct case_t {
    const char* text;
    long line;
  };
  for (const case_t& c : {case_t{"", 1}, case_t{"UNITS cgs kelvin\n", 2}}) {
    // The base class versions are called on purpose, since SetUp of this class would set up its
    // own air mixture first. The member gas is not used after this.
    MixtureTest::TearDown();
    MixtureTest::SetUp();
    const std::string file = write(testing::TempDir() + std::to_string(getpid()) + "_kavex_none.dat", c.text);
    mcg_set_switches(mcg_switches_t{0, 0, nullptr});
    mcg_setup_t o;
    o.id = unique_next_id();
    o.name = "air";
    o.composition = kAir5;
    o.ns = mcg_count_composition(kAir5);
    // With laminar kinetics the reactions are read inside mcg_setup, so a refused file has to make
    // the whole setup return 0.
    o.kinetics = MCG_KINETICS_LAMINAR;
    o.eqconst = MCG_EQCONST_GIBBS;
    // The setup holds a bare pointer into file, which therefore has to live until mcg_setup has
    // returned.
    o.react_db = file.c_str();
    testing::internal::CaptureStderr();
    EXPECT_EQ(mcg_setup(o), 0) << c.text;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("err 0004: error in input: '-react.db'; 'no reaction in chemical reactions file'\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("err 0018: bad file format: '" + file + "':" + std::to_string(c.line) + "\n"),
              std::string::npos)
        << err;
  }
}

// The charge balances as an element: the electron is "E" in the species'
// formulas.
TEST_F(Kinetics, ChargeMustBalance)
{
  // The charged species are not part of kAir5, so the mixture is replaced and gas is fetched anew.
  MixtureTest::TearDown();
  MixtureTest::SetUp();
  gas = make("N2=0.767, O2=0.233, NO=0, N=0, O=0, NO+=0, e=0, ", 0, 0);
  ASSERT_NE(gas, nullptr);
  std::string err;
  EXPECT_EQ(read("N + O <=> NO+ + e | 1 0 0\n", MCG_EQCONST_GIBBS, &err), 1) << err;
  // One N and one O stand on both sides, so the atoms balance; what is wrong is the charge, 0 on
  // the left and +1 on the right.
  EXPECT_EQ(read("N + O <=> NO+ | 1 0 0\n", MCG_EQCONST_GIBBS, &err), 0);
  EXPECT_NE(err.find("'; 'elements or charge do not balance in chemical reactions file'"), std::string::npos) << err;
  // Here the charge is 0 on the left and -2 on the right. The + that ends the name NO+ must also
  // be told from the + between two species.
  EXPECT_EQ(read("NO+ + e <=> NO + e + e | 1 0 0\n", MCG_EQCONST_GIBBS, &err), 0);
  EXPECT_NE(err.find("'; 'elements or charge do not balance in chemical reactions file'"), std::string::npos) << err;
}

TEST_F(Kinetics, FilesThatCannotBeRead)
{
  std::string err;
  set_file("");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mcg_read_reactions(gas), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error in input: 'missing reactions database file'"), std::string::npos) << err;

  // A missing file gives two messages, one from opening it and one that names the option the user
  // has to correct.
  set_file("/nowhere/reactions.dat");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mcg_read_reactions(gas), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'/nowhere/reactions.dat'"), std::string::npos) << err;
  EXPECT_NE(err.find("error in input: '-react.db'; 'unable to open reactions database file'"), std::string::npos);

  // What is there but no file to read is refused at once (message 16), a
  // FIFO never blocking the reader (the alarm ends a test whose reader blocks).
  const std::string fifo = testing::TempDir() + std::to_string(getpid()) + "_kavex_reactions.fifo";
  // A FIFO left by an earlier run with the same process id would make mkfifo fail.
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {fifo, testing::TempDir()}) {
    set_file(path);
    ::alarm(20);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mcg_read_reactions(gas), 0);
    err = testing::internal::GetCapturedStderr();
    ::alarm(0);
    EXPECT_NE(err.find("unable to read file:'" + path + "'"), std::string::npos) << err;
  }
  std::remove(fifo.c_str());
}

// The shipped air set, found under $VONTAR_DATA/hype: 15 dissociations, one
// per collision partner, and two exchanges.
TEST_F(Kinetics, ShippedAirSet)
{
  // A bare file name is enough: the reader finds it in the data directory and puts the full path
  // into react_db, which is compared below.
  set_file("air5.dat");
  gas->eqconst = MCG_EQCONST_GIBBS;
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  EXPECT_EQ(std::string(gas->react_db), std::string(kavex_test::data_dir()) + "/hype/air5.dat");
  ASSERT_EQ(gas->nr, 17u);
  const std::uint32_t molecule[3] = {N2, O2, NO};
  // One row per molecule in the file's cm^3 units: the first column is for the weak collision
  // partners, the second for the strong ones.
  const double A[3][2] = {{7.0e21, 3.0e22}, {2.0e21, 1.0e22}, {5.0e15, 1.1e17}};
  const double Ta[3] = {113200.0, 59500.0, 75500.0};
  const std::uint32_t partners[5] = {N2, O2, NO, N, O};
  for (std::uint32_t m = 0; m < 3; ++m)
    for (std::uint32_t p = 0; p < 5; ++p) {
      SCOPED_TRACE(5 * m + p);
      // The file lists the dissociations by molecule and, within a molecule, by partner in species
      // order. Index 7 = 5 * 1 + 2 is O2 hit by NO, with A = 2.0e21 before conversion.
      const mcg_reaction_t& r = reaction(5 * m + p);
      // For N2 and O2 the three molecules share the first factor. For NO just N2 and O2 do, and NO
      // itself counts with the atoms.
      const bool heavy = m == 2 ? p < 2 : p < 3;
      EXPECT_DOUBLE_EQ(r.A, (heavy ? A[m][0] : A[m][1]) * kCgs);
      EXPECT_EQ(r.Ta, Ta[m]);
      EXPECT_EQ(r.order[molecule[m]], 1.0);
      EXPECT_EQ(r.third_body, mcg_kinetics_third_body);
      EXPECT_EQ(r.rev, mcg_kinetics_Arrhenius_rev_gibbs);
      for (std::uint32_t i = 0; i < gas->ns; ++i) EXPECT_EQ(r.eff[i], i == partners[p] ? 1.0 : 0.0);
      double atoms = 0.0;
      // One molecule falls into two atoms, so the moles grow by exactly one. The partner is held
      // in eff and does not enter this sum.
      for (std::uint32_t i = 0; i < gas->ns; ++i) atoms += r.nu_p[i] - r.nu_r[i];
      EXPECT_EQ(atoms, 1.0);
    }
  EXPECT_DOUBLE_EQ(reaction(15).A, 6.4e17 * kCgs);
  // The sum shows both reactants at order one, with no third body: an exchange takes a single unit
  // factor.
  EXPECT_EQ(reaction(15).order[N2] + reaction(15).order[O], 2.0);
  EXPECT_EQ(reaction(15).third_body, mcg_kinetics_third_body_none);
  EXPECT_DOUBLE_EQ(reaction(16).A, 8.4e12 * kCgs);
  EXPECT_EQ(reaction(16).nu_p[O2], 1.0);
}

// ---- laws ----------------------------------------------------------------------

TEST_F(Kinetics, EffectiveTemperature)
{
  // The expected values follow T_eff = (T + 800 + sqrt((T - 800)^2 + 6400)) / 2, a smooth maximum
  // of T and 800 K. At 800 K the root is 80 and the result 840.
  const struct {
    double T, T_eff;
  } cases[] = {{300.0, 0.5 * (1100.0 + std::sqrt(256400.0))}, {800.0, 840.0}, {3000.0, 0.5 * (3800.0 + std::sqrt(4846400.0))}};
  for (const auto& c : cases) EXPECT_NEAR(mcg_kinetics_T_eff(c.T, nullptr), c.T_eff, 1e-9);
  // Cold gas reacts as if it were at about 803 K, while 3000 K is raised by less than one kelvin.
  EXPECT_NEAR(mcg_kinetics_T_eff(300.0, nullptr), 803.18, 0.005);
  EXPECT_NEAR(mcg_kinetics_T_eff(3000.0, nullptr), 3000.73, 0.005);
  // The slope is (1 + (T - 800) / root) / 2, which is exactly one half at 800 K. The derivative
  // rows need it, because the rates depend on T through T_eff.
  double slope = 0.0;
  mcg_kinetics_T_eff(800.0, &slope);
  EXPECT_EQ(slope, 0.5);
}

// Forward and reverse rates by hand: R_f = A T_eff^b exp(-Ta/T_eff) M c_N2 c_O.
TEST_F(Kinetics, ArrheniusByHand)
{
  // The units are already those of the solver, so the numbers of the file can be used below
  // without a factor.
  ASSERT_EQ(read("UNITS mks kelvin\nN2 + O <=> NO + N + M(2N2) | 3e9 -0.5 20000 4e8 0.3 1000\n", MCG_EQCONST_GIBBS), 1);
  const double rho[5] = {0.3, 0.05, 0.01, 0.002, 0.02};
  std::vector<double> M(5), c(5);
  // M is filled inside the same expression, so both arrays are ready after this loop.
  for (int i = 0; i < 5; ++i) c[i] = rho[i] / (M[i] = gas->species[i].M);
  const double T = 2500.0, Te = mcg_kinetics_T_eff(T, nullptr);
  // M(2N2) gives N2 the weight 2 and leaves the other four at 1. The same sum multiplies the
  // forward and the reverse rate.
  const double third = 2.0 * c[N2] + c[O2] + c[NO] + c[N] + c[O];
  double k_f = 0.0;
  const mcg_reaction_t* r = &reaction(0);
  // The forward law also returns its rate constant through k_f, and the reverse law takes it as an
  // argument, so the forward one is called first. The null pointers ask for no derivative row.
  const double Rf = r->fwd(r, rho, M.data(), c.data(), nullptr, nullptr, T, 0.0, &k_f);
  EXPECT_NEAR(k_f, 3e9 * std::pow(Te, -0.5) * std::exp(-20000.0 / Te), 1e-14 * k_f);
  EXPECT_NEAR(Rf, k_f * third * c[N2] * c[O], 1e-14 * Rf);
  // This reaction has reverse numbers of its own, so the expected rate is built from 4e8, 0.3 and
  // 1000 and does not contain k_f.
  const double Rb = r->rev(r, rho, M.data(), c.data(), nullptr, nullptr, T, k_f, nullptr);
  EXPECT_NEAR(Rb, 4e8 * std::pow(Te, 0.3) * std::exp(-1000.0 / Te) * third * c[NO] * c[N], 1e-14 * Rb);
}

// A state of five-species air with all species present and its conserved set.
struct cell_state_t {
  std::vector<double> U;  // r u, r v, r w, r E, r_i
  double T;
};

cell_state_t air_state(const mcg_t* gas, double T)
{
  const double rho_i[5] = {0.05, 0.01, 0.004, 0.006, 0.012};
  // None of the velocities is zero. The relative steps of the central differences would vanish for
  // a zero momentum and divide by zero.
  const double u[3] = {300.0, -120.0, 45.0};
  double r = 0.0, Y[5];
  for (double x : rho_i) r += x;
  for (int i = 0; i < 5; ++i) Y[i] = rho_i[i] / r;
  const double E = mcg_e(gas, Y, T) + 0.5 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  return {{r * u[0], r * u[1], r * u[2], r * E, rho_i[0], rho_i[1], rho_i[2], rho_i[3], rho_i[4]}, T};
}

// The temperature of a conserved set, through the energy.
double temperature_of(const double* U)
{
  double r = 0.0, Y[5];
  for (int i = 0; i < 5; ++i) r += U[4 + i];
  for (int i = 0; i < 5; ++i) Y[i] = U[4 + i] / r;
  // This undoes air_state: the kinetic energy per mass is taken from r E / r, with the momenta
  // divided by r twice because they enter squared.
  const double e = U[3] / r - 0.5 * (U[0] * U[0] + U[1] * U[1] + U[2] * U[2]) / (r * r);
  return eos_mcg_T_from_e(nullptr, Y, e);
}

void dTdU_of(const mcg_t* gas, const double* U, double T, double* out)
{
  // Density, fractions and velocities are worked out again from U, so a shifted U gets the dTdU
  // that belongs to it.
  double r = 0.0, Y[5];
  for (int i = 0; i < 5; ++i) r += U[4 + i];
  for (int i = 0; i < 5; ++i) Y[i] = U[4 + i] / r;
  eos_mcg_dTdU(gas, Y, out, r, U[0] / r, U[1] / r, U[2] / r, T);
}

// Every law's row against central differences of its rate in U, T through
// the energy: Arrhenius forward and reverse, Gibbs reverse, third bodies,
// fractional orders.
TEST_F(Kinetics, DerivativeRowsAgainstCentralDifferences)
{
  // The four reactions share out the laws: the first has weighted third bodies, the second its own
  // reverse numbers, the third a plain Gibbs reverse and the fourth the order 1.5.
  ASSERT_EQ(read("UNITS cgs kelvin\n"
                 "N2 + M <=> 2N + M(0.5*,3N) | 7e21 -1.6 113200\n"
                 "N2 + O <=> NO + N | 6.4e17 -1.0 38400 1.5e13 0.0 0\n"
                 "NO + O <=> N + O2 | 8.4e12 0.0 19450\n"
                 "O2 <=> 2O | 2e21 -1.5 59500\n"
                 "Order O2/1.5\n",
                 MCG_EQCONST_GIBBS),
            1);
  // 700 K lies below the knee, where the slope of T_eff is about 0.11, so a row that left the
  // slope out would fail there. At 3000 and 6500 K the slope is close to one and would hide it.
  for (double T : {700.0, 3000.0, 6500.0}) {
    const cell_state_t s = air_state(gas, T);
    // The differences get their temperature from this function, so it must first return the T the
    // state was built with.
    ASSERT_NEAR(temperature_of(s.U.data()), T, 1e-6);
    const auto rates = [&](const double* U, bool forward, std::uint32_t k, double* row) {
      // With a row the rate is taken at the exact T. Without one U has been shifted, and T has to
      // follow from its energy so that the difference holds the whole derivative.
      const double Tu = row ? T : temperature_of(U);
      double dTdU[9], M[5], c[5], k_f = 0.0;
      dTdU_of(gas, U, Tu, dTdU);
      for (int i = 0; i < 5; ++i) c[i] = U[4 + i] / (M[i] = gas->species[i].M);
      const mcg_reaction_t* r = &reaction(k);
      // The forward law always runs, for the reverse one needs k_f. It gets the row only when the
      // forward row is wanted; otherwise its entries would mix with those of the reverse law.
      const double Rf = r->fwd(r, U + 4, M, c, dTdU, forward ? row : nullptr, Tu, 0.0, &k_f);
      if (forward) return Rf;
      return r->rev(r, U + 4, M, c, dTdU, row, Tu, k_f, nullptr);
    };
    for (std::uint32_t k = 0; k < gas->nr; ++k)
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::to_string(T) + " K, reaction " + std::to_string(k) + (forward ? " forward" : " reverse"));
        double row[9] = {};
        const double R = rates(s.U.data(), forward, k, row);
        double scale = 0.0;
        std::vector<double> fd(9);
        for (int j = 0; j < 9; ++j) {
          std::vector<double> up = s.U, dn = s.U;
          // The step is relative, as momenta, energy and partial densities differ by orders of
          // magnitude.
          const double h = 1e-5 * std::fabs(s.U[j]);
          up[j] += h;
          dn[j] -= h;
          fd[j] = (rates(up.data(), forward, k, nullptr) - rates(dn.data(), forward, k, nullptr)) / (2.0 * h);
          // A derivative times its variable has the unit of the rate, so the nine columns can be
          // compared and one tolerance, a millionth of the largest, serves them all.
          scale = std::fmax(scale, std::fabs(fd[j] * s.U[j]));
        }
        ASSERT_GT(R, 0.0);
        for (int j = 0; j < 9; ++j) EXPECT_NEAR(row[j] * s.U[j], fd[j] * s.U[j], 1e-6 * scale) << j;
      }
  }
}

// Rows stay finite where a species is absent, and an order of zero is a
// factor of one.
TEST_F(Kinetics, AbsentSpeciesKeepRowsFinite)
{
  ASSERT_EQ(read("UNITS mks kelvin\nN2 + O <=> NO + N | 1e9 0 10000\n", MCG_EQCONST_GIBBS), 1);
  // NO and N, both products of the reaction, are absent. A row entry formed as rate divided by
  // concentration would be 0/0 here.
  const double rho[5] = {0.3, 0.05, 0.0, 0.0, 0.02};
  double M[5], c[5], dTdU[9] = {}, row[9] = {}, k_f = 0.0;
  for (int i = 0; i < 5; ++i) c[i] = rho[i] / (M[i] = gas->species[i].M);
  const mcg_reaction_t* r = &reaction(0);
  const double Rf = r->fwd(r, rho, M, c, dTdU, row, 3000.0, 0.0, &k_f);
  // NO and N have order zero in the forward rate and must enter as c^0 = 1, even at c = 0.
  EXPECT_EQ(Rf, k_f * c[N2] * c[O]);
  double rev_row[9] = {};
  EXPECT_EQ(r->rev(r, rho, M, c, dTdU, rev_row, 3000.0, k_f, nullptr), 0.0);
  // The derivative for NO still contains the concentration of N, which is zero too, so the entry
  // is zero and not merely finite.
  EXPECT_NEAR(rev_row[4 + NO], 0.0, 0.0);
  for (double x : rev_row) EXPECT_TRUE(std::isfinite(x));
  for (double x : row) EXPECT_TRUE(std::isfinite(x));
  // dTdU is all zero here, so the entry holds nothing but the concentration part: d(k_f c_N2 c_O)
  // / d rho_N2 = k_f c_O / M_N2.
  EXPECT_NEAR(row[4 + N2], k_f * c[O] / M[N2], 1e-14 * row[4 + N2]);
}

// A negative partial density enters as a zero concentration: the same rates
// and rows as at zero, all finite.
TEST_F(Kinetics, NegativeDensitiesCountAsZero)
{
  set_file("air5.dat");
  gas->eqconst = MCG_EQCONST_GIBBS;
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  const std::uint32_t nr = gas->nr, n = 4 + gas->ns;
  // These are arbitrary numbers and not the derivatives of a real state. Both calls get the same
  // ones, which is all the comparison needs.
  const double dTdU[9] = {1e-3, -2e-3, 5e-4, 1e-4, 3.0, -1.0, 2.0, 0.5, -0.25};
  const auto rates = [&](double rho_O, std::vector<double>* R, std::vector<double>* D) {
    const double rho[5] = {0.05, 0.01, 0.002, 0.001, rho_O};
    R->assign(2 * nr, 0.0);
    // The first half holds the forward rows, the second the reverse rows, nr rows of n = 9 columns
    // each; R is split in the same way. The product is formed in size_t, not in 32 bits.
    D->assign(2 * std::size_t{nr} * n, 0.0);
    mcg_kinetics_rates(gas, rho, 4000.0, dTdU, R->data(), R->data() + nr, D->data(), D->data() + std::size_t{nr} * n);
  };
  std::vector<double> R0, D0, R1, D1;
  rates(0.0, &R0, &D0);
  rates(-1e-3, &R1, &D1);
  // The comparison is exact: a negative density has to be cut to zero before any arithmetic, not
  // just come out small.
  EXPECT_EQ(R0, R1);
  EXPECT_EQ(D0, D1);
  for (double x : D1) EXPECT_TRUE(std::isfinite(x));
}

// At an equilibrium composition of the equilibrium solver, taken at the
// temperature T whose T_eff is the equilibrium temperature, every reaction
// of the shipped set runs as fast backward as forward.
TEST_F(Kinetics, DetailedBalanceAtEquilibrium)
{
  set_file("air5.dat");
  gas->eqconst = MCG_EQCONST_GIBBS;
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  // Conditions where every species is well above trace amounts: the solver
  // converges trace species only in absolute terms.
  for (const double T_eq : {3500.0, 4500.0}) {
    for (const double p : {1e3, 1e4}) {
      std::vector<double> Y(gas->ns);
      mcg_state_t st{};
      st.Y = Y.data();
      ASSERT_EQ(mcg_equilibrium_pT(gas, &st, p, T_eq), 1);
      for (std::uint32_t i = 0; i < gas->ns; ++i) ASSERT_GT(Y[i], 1e-6) << i << " at " << T_eq << " K, " << p << " Pa";
      // This inverts T_eff. With b = 2 (T_eq - knee), squaring the root gives T - knee = (b^2 -
      // width2) / (2 b), which needs T_eq above the knee. For 3500 K, b = 5400 and T is 3499.41 K.
      const double b = 2.0 * T_eq - 2.0 * MCG_T_EFF_KNEE;
      const double T = MCG_T_EFF_KNEE + (b * b - MCG_T_EFF_WIDTH2) / (2.0 * b);
      ASSERT_NEAR(mcg_kinetics_T_eff(T, nullptr), T_eq, 1e-9 * T_eq);
      // The density is taken at T_eq, where the composition is in equilibrium. The rates then get
      // T, which they turn back into T_eq; using T in both places would shift the balance.
      const double r = p / (st.R * T_eq);
      std::vector<double> rho(gas->ns), Rf(gas->nr), Rb(gas->nr);
      for (std::uint32_t i = 0; i < gas->ns; ++i) rho[i] = r * Y[i];
      mcg_kinetics_rates(gas, rho.data(), T, nullptr, Rf.data(), Rb.data(), nullptr, nullptr);
      for (std::uint32_t k = 0; k < gas->nr; ++k) {
        // A rate of zero would make the ratio below meaningless.
        ASSERT_GT(Rf[k], 0.0);
        EXPECT_NEAR(Rb[k] / Rf[k], 1.0, 1e-4) << "reaction " << k << " at " << T_eq << " K, " << p << " Pa";
      }
    }
  }
}

// A reaction whose moles do not change has K_c = exp(-sum dnu g/RT).
TEST_F(Kinetics, EquilibriumConstantWithoutMoleChange)
{
  ASSERT_EQ(read("N2 + O2 <=> 2NO | 1 0 0\nN2 <=> 2N | 1 0 0\n", MCG_EQCONST_GIBBS), 1);
  const double T = 3000.0, Te = mcg_kinetics_T_eff(T, nullptr);
  std::vector<double> g(gas->ns);
  gas->g_RT(gas, Te, g.data());
  // Two moles become two moles, so no concentration factor appears and K_c equals K_p.
  EXPECT_NEAR(mcg_kinetics_Kc(gas, &reaction(0), T), std::exp(-(2.0 * g[NO] - g[N2] - g[O2])), 1e-12);
  // One mole more is formed than consumed, so K_c carries one factor p0 / (R_u T_eff). The
  // temperature in it is T_eff, as for the g values, and not T.
  const double Kc = std::exp(-(2.0 * g[N] - g[N2])) * MCG_P0_OVER_RU / Te;
  EXPECT_NEAR(mcg_kinetics_Kc(gas, &reaction(1), T), Kc, 1e-12 * Kc);
}

// ---- the reactor of the time split -----------------------------------------------

// Sum over species of Y_i h_i(T).
double enthalpy(const mcg_t* gas, const double* Y, double T)
{
  std::vector<double> h(gas->ns);
  gas->h(gas, T, h.data());
  double sum = 0.0;
  for (std::uint32_t i = 0; i < gas->ns; ++i) sum += Y[i] * h[i];
  return sum;
}

// kmol of each element per kg.
std::vector<double> elements(const mcg_t* gas, const double* Y)
{
  std::vector<double> b(gas->ne, 0.0);
  for (std::uint32_t e = 0; e < gas->ne; ++e)
    for (std::uint32_t i = 0; i < gas->ns; ++i) b[e] += gas->species[i].atoms[e] * Y[i] / gas->species[i].M;
  return b;
}

// Air from N2 and O2 at 5000 K and one atmosphere, integrated until it stops
// changing: the enthalpy and the elements are kept, and the end state is the
// equilibrium of the Gibbs solver at (p T_eff / T, T_eff) of its final T.
TEST_F(Kinetics, ReactorReachesEquilibriumKeepingEnthalpyAndElements)
{
  set_file("air5.dat");
  gas->eqconst = MCG_EQCONST_GIBBS;
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  const double p = 101325.0, T0 = 5000.0;
  const std::vector<double> Y0 = {0.767, 0.233, 0.0, 0.0, 0.0};
  std::vector<double> Y(gas->ns);
  int flag = 0;
  mcg_reactor_stats_t stats{};
  // One second is meant to be long enough for the composition to settle. Y gives the end
  // composition; the end temperature comes back in stats.
  ASSERT_EQ(cantera_mcg_integrate_ode(gas, Y0.data(), Y.data(), T0, p, 1.0, &flag, &stats), 1) << flag;
  const double T = stats.T_end;
  EXPECT_LT(T, T0 - 500.0);  // dissociation takes up heat
  // The reactor works at constant pressure without heat exchange, so the enthalpy of the mixture
  // stays while T falls.
  EXPECT_NEAR(enthalpy(gas, Y.data(), T), enthalpy(gas, Y0.data(), T0), 1e-6 * std::fabs(enthalpy(gas, Y0.data(), T0)));
  const std::vector<double> b0 = elements(gas, Y0.data()), b = elements(gas, Y.data());
  for (std::uint32_t e = 0; e < gas->ne; ++e) EXPECT_NEAR(b[e], b0[e], 1e-9 * b0[e]);
  const double T_eff = mcg_kinetics_T_eff(T, nullptr);
  std::vector<double> Y_eq(gas->ns);
  mcg_state_t st{};
  st.Y = Y_eq.data();
  // The rates vanish where the concentrations are in equilibrium at T_eff. The density p / (R T)
  // must therefore be kept, and at T_eff it belongs to the pressure p T_eff / T.
  ASSERT_EQ(mcg_equilibrium_pT(gas, &st, p * T_eff / T, T_eff), 1);
  for (std::uint32_t i = 0; i < gas->ns; ++i) EXPECT_NEAR(Y[i], Y_eq[i], 1e-5) << gas->species[i].name;
}

// Two species of the same thermodynamics and an irreversible A -> B of
// constant rate: T stays, and Y_A = Y_A0 exp(-k t).
TEST_F(Kinetics, ReactorFollowsAFirstOrderDecay)
{
  std::vector<std::string> lines;
  {
    // Thirteen lines are taken from the shipped file: two of header and the eleven of its first
    // species record.
    std::ifstream in(std::string(kavex_test::data_dir()) + "/hype/thermo.inp");
    std::string line;
    while (std::getline(in, line) && lines.size() < 13) lines.push_back(line);
  }
  // The record is written twice, with the first two characters of the name replaced by "A " and "B
  // ". Both species so have the same molar mass and enthalpy.
  std::string text = lines[0] + "\n" + lines[1] + "\n";
  for (const char* name : {"A ", "B "}) {
    text += name + lines[2].substr(2) + "\n";
    for (std::size_t k = 3; k < 13; ++k) text += lines[k] + "\n";
  }
  const std::string thermo = write(testing::TempDir() + std::to_string(getpid()) + "_kavex_ab_thermo.inp", text);
  // The fixture's mixture is taken down and the library started again, so the new mixture is
  // number 0. The old gas pointer must not be used until mcg_get replaces it.
  mcg_dealloc();
  mcg_specie_dealloc();
  unique_free();
  unique_init();
  mcg_init();
  mcg_specie_init();
  mcg_setup_t o;
  o.id = unique_next_id();
  o.name = "ab";
  o.composition = "A=0.9, B=0.1, ";
  o.ns = 2;
  o.kinetics = MCG_KINETICS_NONE;
  o.thrm_db = thermo.c_str();
  mcg_set_switches(mcg_switches_t{0, 0, nullptr});
  ASSERT_EQ(mcg_setup(o), 1);
  gas = mcg_get(0);
  const double k = 2000.0;
  // The 2000 has to agree with k above. The exponent and activation temperature are zero, so the
  // rate constant does not depend on T, and the reverse factor 0 keeps B from turning back.
  ASSERT_EQ(read("UNITS mks kelvin\nA <=> B | 2000 0 0 0 0 0\n", MCG_EQCONST_GIBBS), 1);
  const double Y0[2] = {0.9, 0.1};
  // The times cover k t = 0.2, 1 and 4, for which Y_A falls from 0.9 to 0.737, 0.331 and 0.0165.
  for (const double t : {1e-4, 5e-4, 2e-3}) {
    double Y[2];
    int flag = 0;
    mcg_reactor_stats_t stats{};
    ASSERT_EQ(cantera_mcg_integrate_ode(gas, Y0, Y, 1500.0, 1e5, t, &flag, &stats), 1);
    EXPECT_NEAR(Y[0], 0.9 * std::exp(-k * t), 1e-7) << t;
    EXPECT_NEAR(Y[0] + Y[1], 1.0, 1e-12);
    // A and B have the same enthalpy, so the reaction sets no heat free and T may move by no more
    // than rounding.
    EXPECT_NEAR(stats.T_end, 1500.0, 1e-9);
  }
}

// The right-hand side refuses a temperature that is not positive or not a
// number as a recoverable failure, and a failed integration is a flag.
TEST_F(Kinetics, ReactorRefusesImpossibleTemperatures)
{
  set_file("air5.dat");
  gas->eqconst = MCG_EQCONST_GIBBS;
  ASSERT_EQ(mcg_read_reactions(gas), 1);
  // The reactor's unknowns are T first and then the five mass fractions, so y has ns + 1 entries.
  double y[6] = {0.0, 0.7, 0.3, 0.0, 0.0, 0.0}, ydot[6];
  for (const double T : {0.0, -5.0, std::nan(""), HUGE_VAL}) {
    y[0] = T;
    EXPECT_EQ(mcg_reactor_eval(gas, 1e5, y, ydot), 1) << T;
  }
  // The same composition at a possible temperature returns 0, which shows that T alone caused the
  // refusals.
  y[0] = 3000.0;
  EXPECT_EQ(mcg_reactor_eval(gas, 1e5, y, ydot), 0);
  const double Y0[5] = {0.7, 0.3, 0, 0, 0};
  // The -1 is a mark: a failed integration must not write to the caller's fractions, so it has to
  // be there afterwards.
  double Y[5] = {-1, -1, -1, -1, -1};
  int flag = 0;
  EXPECT_EQ(cantera_mcg_integrate_ode(gas, Y0, Y, std::nan(""), 1e5, 1e-6, &flag), 0);
  EXPECT_LT(flag, 0);
  EXPECT_EQ(Y[0], -1.0);
}

}  // namespace
