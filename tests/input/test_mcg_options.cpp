// "--multi.component.gas" lines and composition lists: tables of lines
// against the mixture they build or the exact message they report, and the
// summary and help texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bc_param.h"
#include "chemistry/mcg.h"
#include "chemistry/mcg_fixture.h"
#include "core/global.h"
#include "core/list.h"
#include "core/unique.h"
#include "gas/gas_fixture.h"
#include "input/global_parse_composition.h"
#include "input/global_parse_mcg_lines.h"
#include "input/global_parse_system_lines.h"
#include "core/global_settings.h"
#include "support/run_command.h"

namespace {

// The species order here fixes the indices that later tests use: O2 is 0, NO 1, N 2, O 3 and N2 4.
// The values sum to 1, and "-kinetics none" means that no reactions database is needed. Tests add
// further options by appending them after "composition.end".
constexpr const char* kAirLine =
    "--multi.component.gas -name air -kinetics none -composition O2=0.23, NO=0, N=0, O=0, N2=0.77 composition.end";

// Runs single mixture lines through the parser under the global settings of a viscous
// multi-component system. The parser reads those globals as well as the line, so the same line can
// build a different mixture once a test changes them. Tests with several cases call SetUp and
// TearDown by hand between cases, because only one mixture can be declared at a time.
class McgOptions : public kavex_test::MixtureTest {
 protected:
  void SetUp() override
  {
    MixtureTest::SetUp();
    g_scanned_gas = SYSTEM_GAS_MIXTURE;
    g_system_viscous = 1;
    g_cy_cutoff = 1;
    // "-cy.eq" turns this flag on, so it has to start at 0 for a test to see the option take
    // effect.
    g_freestream.cy_eq = 0;
  }
  void TearDown() override
  {
    // The gas type and the viscous flag go back to these values so that tests of other fixtures do
    // not inherit a mixture. Lines left in g_lines are then removed from the head until the list
    // is empty.
    g_scanned_gas = SYSTEM_GAS_PERFECT;
    g_system_viscous = 0;
    while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
    MixtureTest::TearDown();
  }
  // Parses one line; returns what it wrote to the error stream.
  static std::string parse(const std::string& line, int expected)
  {
    testing::internal::CaptureStderr();
    // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that returns a
    // value, and the capture started above has to be ended below even when the result is wrong.
    EXPECT_EQ(global_parse_mcg(line.c_str()), expected) << line;
    return testing::internal::GetCapturedStderr();
  }
};

// The mass fraction stored for a given value when the given values sum to 1: each of the ns
// species is raised by 1e-12 and the result divided by the new sum. With five species, 0 becomes
// about 1e-12, and 0.23 becomes about 0.23 - 1.5e-13. Lists with another sum need the general
// formula used in AcceptedLines.
double raised(double value, int ns) { return (value + 1e-12) / (1.0 + ns * 1e-12); }

TEST_F(McgOptions, AirLineBuildsTheMixture)
{
  ASSERT_EQ(parse(kAirLine, 1), "");
  const mcg_t* gas = mcg_get(0);
  ASSERT_NE(gas, nullptr);
  EXPECT_STREQ(gas->name, "air");
  EXPECT_EQ(gas->ns, 5u);
  EXPECT_STREQ(gas->composition, "O2=0.23, NO=0, N=0, O=0, N2=0.77, ");
  const char* names[] = {"O2", "NO", "N", "O", "N2"};
  const double values[] = {0.23, 0.0, 0.0, 0.0, 0.77};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(gas->species[i].name, names[i]);
    // The tolerance lies far below the 1e-12 raise, so leaving the raise out would fail the test.
    // Near 0.77 neighbouring doubles are about 1.1e-16 apart, so there the stored value has to be
    // the very same double.
    EXPECT_NEAR(gas->species[i].Y, raised(values[i], 5), 1e-16);
    EXPECT_DOUBLE_EQ(gas->species[i].Sc_trb, 1.0);
  }
  EXPECT_EQ(gas->thrm, MCG_THRM_NASA);
  EXPECT_EQ(gas->trns, MCG_TRNS_WILKE);
  EXPECT_EQ(gas->kinetics, MCG_KINETICS_NONE);
  // With the reactions off, the line needs no "-eqconst" and no default is filled in.
  EXPECT_EQ(gas->eqconst, MCG_EQCONST_UNSET);
  EXPECT_DOUBLE_EQ(gas->Sc, 0.7);
  EXPECT_EQ(gas->key, nullptr);
  EXPECT_NE(gas->mu, nullptr);
  // The mixture and its species are entered in one registry of names, told apart by kind, so a
  // species name such as "N2" is taken as soon as the mixture exists.
  const unique_t* entry = unique_find_name("air");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, static_cast<std::uint32_t>(UNIQUE_MCG));
  EXPECT_EQ(unique_find_name("N2")->kind, static_cast<std::uint32_t>(UNIQUE_SPECIES));
}

// Lines that must be accepted, with what they set.
TEST_F(McgOptions, AcceptedLines)
{
  const std::string head = "--multi.component.gas -name g -kinetics none ";
  // The cases vary the separators (equals sign, blank, comma, braces, brackets) and leave out
  // values. A name without a value counts as 0, whether it stands first, as in "N2 O2=1", or last,
  // as in "O2=0.5, NO". The stored composition text has one form for them all: "name=value, " with
  // a trailing separator.
  const struct {
    std::string line;
    const char* composition;
    double first_Y;  // of the first species, before the 1e-12 raise
    double sum;      // of the values given
  } cases[] = {
      {head + "-composition N2 O2=1 composition.end", "N2=0, O2=1, ", 0.0, 1.0},
      {head + "-composition N2 0 O2 1 composition.end", "N2=0, O2=1, ", 0.0, 1.0},
      {head + "-composition {N2=0.79,O2=0.21} composition.end", "N2=0.79, O2=0.21, ", 0.79, 1.0},
      {head + "-composition [N2 0.7999995 O2 0.2] composition.end", "N2=0.7999995, O2=0.2, ", 0.7999995,
       0.9999995},
      {head + "-composition N2=0.5, O2=0.5, NO composition.end", "N2=0.5, O2=0.5, NO=0, ", 0.5, 1.0},
  };
  for (const auto& c : cases) {
    // A fresh start for each case, since a second mixture would be refused. This comes on top of
    // the fixture's own SetUp and TearDown, so both have to tolerate being called twice in a row.
    SetUp();
    EXPECT_EQ(parse(c.line, 1), "") << c.line;
    const mcg_t* gas = mcg_get(0);
    ASSERT_NE(gas, nullptr) << c.line;
    EXPECT_STREQ(gas->composition, c.composition) << c.line;
    // The division uses the sum actually given, so a list slightly off 1 is normalised. For
    // 0.7999995 and 0.2 the sum is 0.9999995, short by 5e-7, and the first species becomes about
    // 0.7999999. RefusedLines has a list short by 2e-6, which is no longer accepted.
    EXPECT_NEAR(gas->species[0].Y, (c.first_Y + 1e-12) / (c.sum + gas->ns * 1e-12), 1e-15) << c.line;
    TearDown();
  }
}

TEST_F(McgOptions, MoleFractionsBecomeMassFractions)
{
  ASSERT_EQ(parse("--multi.component.gas -name g -kinetics none -composition molar O2=0.21, NO=0, N=0, O=0, "
                  "N2=0.79 composition.end",
                  1),
            "");
  const mcg_t* gas = mcg_get(0);
  EXPECT_EQ(gas->molar, 1);
  double X[5], M = 0.0;
  for (int i = 0; i < 5; ++i) {
    // The raise by 1e-12 is applied to the mole fractions, before they are weighted with the molar
    // masses. Converting first and raising afterwards would give the trace species other values
    // than the ones expected here.
    X[i] = raised(i == 0 ? 0.21 : i == 4 ? 0.79 : 0.0, 5);
    M += X[i] * gas->species[i].M;
  }
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(gas->species[i].Y, X[i] * gas->species[i].M / M, 1e-15);
  // The same fraction worked out from the two molar masses alone: 6.719748 / (6.719748 +
  // 22.130586), about 0.2329. The wider tolerance covers the 1e-12 raise, which this formula
  // leaves out.
  EXPECT_NEAR(gas->species[0].Y, 0.21 * 31.9988 / (0.21 * 31.9988 + 0.79 * 28.0134), 1e-9);
}

TEST_F(McgOptions, SwitchesAndNumbers)
{
  ASSERT_EQ(parse(std::string(kAirLine) + " -id 77 -key k1 -Sc 0.5 -Sc.trb 2 -cy.eq -cy.cutoff -coupling time.split "
                  "-eqconst gibbs",
                  1),
            "");
  const mcg_t* gas = mcg_get(0);
  EXPECT_EQ(gas->id, 77u);
  EXPECT_STREQ(gas->key, "k1");
  EXPECT_DOUBLE_EQ(gas->Sc, 0.5);
  for (std::uint32_t i = 0; i < gas->ns; ++i) EXPECT_DOUBLE_EQ(gas->species[i].Sc_trb, 2.0);
  EXPECT_EQ(g_freestream.cy_eq, 1);
  EXPECT_EQ(g_cy_cutoff, 1);
  EXPECT_EQ(gas->coupling, MCG_COUPLING_TIME_SPLIT);
  // The second line can be accepted only after the first mixture is gone. The pointer gas belongs
  // to that first mixture, so the checks below fetch the new one with mcg_get(0).
  TearDown();
  SetUp();
  // 0 keeps the defaults, and a warning says so.
  ASSERT_EQ(parse(std::string(kAirLine) + " -Sc 0 -Sc.trb 0", 1),
            "# [***] wrn 0173: mcg - -Sc 0 keeps the default Schmidt number 0.7 \n"
            "# [***] wrn 0173: mcg - -Sc.trb 0 keeps the default Schmidt number 1 \n");
  EXPECT_DOUBLE_EQ(mcg_get(0)->Sc, 0.7);
  EXPECT_DOUBLE_EQ(mcg_get(0)->species[0].Sc_trb, 1.0);
}

TEST_F(McgOptions, InviscidAndEquilibriumSystemsNeedNoTransportOrReactions)
{
  // These two globals overrule the line: an inviscid system drops the transport model and an
  // equilibrium one drops the reactions. Both databases named on the line lie under /nowhere, and
  // the empty error text shows that neither is needed.
  g_system_viscous = 0;
  g_scanned_gas = SYSTEM_GAS_EQUILIBRIUM;
  ASSERT_EQ(parse("--multi.component.gas -name g -trns wilke -trns.db /nowhere -kinetics laminar -react.db /nowhere "
                  "-composition N2=1 composition.end",
                  1),
            "");
  const mcg_t* gas = mcg_get(0);
  EXPECT_EQ(gas->trns, MCG_TRNS_NONE);
  EXPECT_EQ(gas->mu, nullptr);
  EXPECT_EQ(gas->trns_db, nullptr);
  EXPECT_EQ(gas->kinetics, MCG_KINETICS_NONE);
}

// Lines that must fail, with the exact text of their message.
TEST_F(McgOptions, RefusedLines)
{
  const std::string head = "--multi.component.gas -name g -kinetics none ";
  const std::string air = " -composition N2=0.77 O2=0.23 composition.end";
  // S0 to S100 make 101 species, one over the limit. The names are made up, yet the expected
  // message is about their number, so the count is checked before any name is looked up in the
  // thermal database.
  std::string many = "--multi.component.gas -name g -kinetics none -composition S0=1";
  for (int i = 1; i <= 100; ++i) many += " S" + std::to_string(i) + "=0";
  many += " composition.end";
  const std::string long_path(4096, 'p');
  // The message is searched for as a part of the error text. Those that begin with a closing quote
  // and a semicolon follow directly after the echoed input line, which keeps the table short and
  // still pins the end of the message.
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"--multi.component.gas -kinetics none" + air, "error in input: '--multi.component.gas'; 'missing name'"},
      {head, "error in input: '--multi.component.gas'; 'missing composition info'"},
      {head + "-key", "'; 'missing name'"},
      {head + air + " -trns cantera.mix", "error in input: 'cantera.mix'; 'mcg - unknown trns type'"},
      {head + air + " -coupling weird", "error in input: 'weird'; 'mcg - unknown kinetics type'"},
      {head + air + " -eqconst park90", "error in input: 'park90'; 'mcg - unknown eqconst type'"},
      {head + air + " -thrm", "'; 'mcg - missing thrm option'"},
      {head + air + " -thrm cantera", "unimplemented: this build has no Cantera"},
      {head + air + " -trns cantera", "unimplemented: this build has no Cantera"},
      {head + air + " -trns cantera.multi -trns wilke", "unimplemented: this build has no Cantera"},
      {head + air + " -kinetics cantera -cantera.db x.yaml", "unimplemented: this build has no Cantera"},
      {head + "-composition N2=1.2 O2=-0.2 composition.end",
       "'; 'N2'; mcg - invalid mass fraction - should be between 0 and 1"},
      {head + "-composition composition.end", "'; 'mcg - mass fraction does not sum to 1'"},
      {head + "-composition N2=0.77 O2=0.229998 composition.end", "'; 'mcg - mass fraction does not sum to 1'"},
      {head + "-composition N2 0.7x O2 0.3 composition.end", "'; '0.7x'; not a number"},
      {head + air + air, "'; 'mcg - only one composition block can be given'"},
      {head + "-composition N2=0.5 N2=0.5 composition.end", "duplicate name: 'N2'"},
      {head + "-composition N2=0.5 O2=0.5", "'; 'mcg - No composition info'"},
      {head + "-composition molar", "error in input: '" + head + "-composition molar'"},
      {head + "-composition", "error in input: '" + head + "-composition'"},
      {head + air + " -Sc abc", "'; 'abc'; not a number"},
      {head + air + " -Sc -0.7", "'; '-0.7'; mcg - a Schmidt number is not negative"},
      {head + air + " -Sc.trb -1", "'; '-1'; mcg - a Schmidt number is not negative"},
      {head + air + " -id 1x", "'; '1x'; not a number"},
      {head + air + " -foo", "'; '-foo'; mcg - unknown input"},
      {head + "-composition N2=0.5 O2=0.5 composition.end,NO", "'; 'NO'; garbage after the end of the input ?"},
      {many, "Number of species (101) exceeded the maximum number of species that the solver supports (100)"},
      {head + air + " -trns none", "'; 'mcg - '-trns none' leaves the viscous system without transport properties'"},
      {"--multi.component.gas -name g" + air, "error in input: 'missing reactions database file'"},
      {"--multi.component.gas -name g -react.db air5.dat -composition N2=0.77 O2=0.23 NO=0 N=0 O=0 composition.end",
       "error in input: 'missing eqconst'"},
      {head + air + " -thrm.db " + long_path, "'; 'mcg - path longer than 4095 characters'"},
      {head + air + " -thrm.db /nowhere/thermo.inp", "unable to open file:'/nowhere/thermo.inp'"},
      {head + "-composition N2=0.5 Xe=0.5 composition.end",
       "error in input: 'Xe'; 'specie was not found in thermal database'"},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string err = parse(c.line, 0);
    EXPECT_NE(err.find(c.message), std::string::npos) << c.line << "\n" << err;
    TearDown();
  }
}

TEST_F(McgOptions, IdsAreCheckedBeforeTheNames)
{
  // Ids are shared between kinds: 40 is held by a boundary condition here, and that is enough to
  // refuse a mixture with a free name.
  unique_add(40, 0, UNIQUE_BC, "wall");
  const std::string err = parse(std::string(kAirLine) + " -id 40", 0);
  EXPECT_NE(err.find("'40'; already been used"), std::string::npos) << err;
}

// The species of mixture 0 are the species registry: a second line must not
// add to it.
TEST_F(McgOptions, ASecondMixtureIsRefused)
{
  // Pushed first, yet expected to be the one refused: the list is read from the line pushed last,
  // so kAirLine builds the mixture and "second" is met after it.
  g_lines = list_push(g_lines, strdup("--multi.component.gas -name second -kinetics none -composition N2=1 "
                                      "composition.end"));
  g_lines = list_push(g_lines, strdup(kAirLine));
  testing::internal::CaptureStderr();
  EXPECT_EQ(global_parse_mcg_lines(nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("error in input: 'second'; 'mcg - only one gas mixture can be declared'"), std::string::npos)
      << err;
  // The refused line must not have touched the registries: still the five species of air, and its
  // name is not taken.
  EXPECT_EQ(mcg_count(), 1u);
  EXPECT_EQ(mcg_specie_count(), 5u);
  EXPECT_EQ(unique_find_name("second"), nullptr);
}

// ---- composition lists of "--bc" and "--init" ----------------------------------------

class CompositionLists : public McgOptions {
 protected:
  // Reads the list of `line` after its "-composition"; err gets the messages.
  int read(const std::string& line, bc_param_t* param, std::string* err, std::string* after = nullptr)
  {
    // Puts the reader where the option parsers hand it over, with "-composition" as the last word
    // taken. The list parser goes on from there with the same reader. If the line has no such
    // word, the loop ends with the reader at the end of the line.
    option_reader_t words(line.c_str());
    while (const char* w = words.next())
      if (std::string(w) == "-composition") break;
    testing::internal::CaptureStderr();
    const int ok = global_parse_composition(line.c_str(), words, param);
    *err = testing::internal::GetCapturedStderr();
    // The next word shows how far the list parser read. It has to take "composition.end" itself,
    // or the caller would meet that word as an unknown option.
    if (after) {
      const char* next = words.next();
      *after = next ? next : "";
    }
    return ok;
  }
};

TEST_F(CompositionLists, ListsFillTheParameterBlock)
{
  // The names in a list are looked up in this mixture, so it has to exist before the first list is
  // read.
  ASSERT_EQ(parse(kAirLine, 1), "");  // O2, NO, N, O, N2
  const struct {
    const char* list;
    double O2, N2, NO;  // before the raise by 1e-12
    bool molar;
  } cases[] = {
      {"N2 0.77 O2 0.23", 0.23, 0.77, 0.0, false},
      {"N2=0.77,O2=0.23", 0.23, 0.77, 0.0, false},
      {"N2 0 O2 1", 1.0, 0.0, 0.0, false},
      {"N2 1", 0.0, 1.0, 0.0, false},
      {"NO 0.5 N2 0.5", 0.0, 0.5, 0.5, false},
      {"molar N2 0.79 O2 0.21", 0.21, 0.79, 0.0, true},
  };
  for (const auto& c : cases) {
    bc_param_t param{};
    param.Y[3] = 0.9;  // a list starts from zeros
    std::string err, after;
    ASSERT_EQ(read(std::string("--bc -composition ") + c.list + " composition.end -next", &param, &err, &after), 1)
        << c.list << err;
    EXPECT_EQ(after, "-next");
    EXPECT_EQ(param.species_given, 1);
    const mcg_t* gas = mcg_get(0);
    // Whatever order the list uses, the parameter block follows the order of the mixture. Species
    // that the list leaves out count as 0 and are raised like the others.
    double X[5] = {raised(c.O2, 5), raised(c.NO, 5), raised(0, 5), raised(0, 5), raised(c.N2, 5)};
    if (c.molar) {
      // The mean molar mass has to be taken from the untouched mole fractions, before the loop
      // below overwrites X with mass fractions.
      const double M = mcg_molar_mass_from_X(gas, X);
      for (int i = 0; i < 5; ++i) X[i] = X[i] * gas->species[i].M / M;
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(param.Y[i], X[i], 1e-15) << c.list << " " << i;
  }
}

TEST_F(CompositionLists, RefusedLists)
{
  ASSERT_EQ(parse(kAirLine, 1), "");
  // Lists that break more than one rule show which check comes first. "N2 -0.2 O2 1.2" sums to 1
  // but is refused for its range, and "N2 1.5" gets the range message, not the one about the sum.
  // A bare "composition.end" is a complete list with the sum 0, while an empty list is one without
  // an end. Names are case-sensitive, so "n2" is unknown.
  const struct {
    const char* list;
    const char* message;
  } cases[] = {
      {"N2 0.5 composition.end", "'; 'mcg - mass fraction does not sum to 1'"},
      {"composition.end", "'; 'mcg - mass fraction does not sum to 1'"},
      {"N2 1.5 composition.end", "'; 'N2'; mcg - invalid mass fraction - should be between 0 and 1"},
      {"N2 -0.2 O2 1.2 composition.end", "'; 'N2'; mcg - invalid mass fraction - should be between 0 and 1"},
      {"N2 0.79 O2 0.21", "'; 'mcg - No composition info'"},
      {"", "'; 'mcg - No composition info'"},
      {"n2 1 composition.end", "'; 'mcg - specie was not was not found in composition list'; n2"},
      {"N2 0.5 N2 0.5 composition.end", "'; 'N2'; mcg - specie is given twice in composition list"},
      {"N2 half O2 0.5 composition.end", "'; 'half'; not a number"},
  };
  for (const auto& c : cases) {
    bc_param_t param{};
    std::string err;
    EXPECT_EQ(read(std::string("--bc -composition ") + c.list, &param, &err), 0) << c.list;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.list << "\n" << err;
    // The flag stays 0 after a failure, so a block filled from a refused list is not taken for a
    // given composition.
    EXPECT_EQ(param.species_given, 0);
  }
}

TEST_F(CompositionLists, ListsNeedTheMixture)
{
  bc_param_t param{};
  std::string err;
  EXPECT_EQ(read("--init -composition N2 1 composition.end", &param, &err), 0);
  EXPECT_NE(err.find("'missing mcg information, please add '--multi.component.gas' section'"), std::string::npos);
}

// ---- summary and help ------------------------------------------------------------------

TEST_F(McgOptions, Summary)
{
  // The transport path is given on the line and the thermo path is not, so the summary also shows
  // the default thermo file under the data directory.
  ASSERT_EQ(parse(std::string(kAirLine) + " -trns.db " + kavex_test::data_dir() + "/hype/transport.dat", 1), "");
  const std::string text = printed(mcg_print);
  const std::string data = kavex_test::data_dir();
  const std::string expected_lines = "# species: O2 NO N O N2 ;\n"
                                     "# \t\tnumber of species: 5;\n"
                                     "# thrm: nasa;\n"
                                     "# \t\tthrm file: " +
                                     data + "/hype/thermo.inp;\n" +
                                     "# trns: wilke;\n"
                                     "# \t\ttrns file: " +
                                     data + "/hype/transport.dat;\n" +
                                     "# kinetics: none;\n"
                                     "# cy.cutoff: yes;\n";
  // Needed before the substr below: with a shorter text the unsigned subtraction would wrap and
  // substr would throw. The ASSERT ends the test with a readable failure instead.
  ASSERT_GE(text.size(), expected_lines.size());
  EXPECT_NE(text.find("Multi-Component Gas"), std::string::npos) << text;
  // Compares the end of the output only, so the heading above it may change as long as it still
  // contains the title checked before.
  EXPECT_EQ(text.substr(text.size() - expected_lines.size()), expected_lines) << text;
  // Only a multi-component system prints it.
  mcg_set_switches(mcg_switches_t{1, 1, nullptr});
  EXPECT_EQ(printed(mcg_print), "");
}

TEST(McgHelp, Verbatim)
{
  // The help is compared as a whole, so a change to any option text, tab or line break has to be
  // made here too.
  const std::string expected =
      "-name $name\n"
      "\tSets the name of the mcg object.\n"
      "-composition $composition composition.end\n"
      "\tSets the composition mass fractions.\n"
      "\tExample:\n"
      "\t-composition O2=0.23, NO=0, N=0, O=0, N2=0.77 composition.end\n"
      "-composition molar $composition composition.end\n"
      "\tSets the composition molar fractions.\n"
      "\tExample:\n"
      "\t-composition molar O2=0.21, NO=0, N=0, O=0, N2=0.79 composition.end\n"
      "-cy.eq\n"
      "\tequilibrate mcg composition based on initial conditions (for applicable systems)\n"
      "-thrm.db $thrm.db\n"
      "\tSets the path to thermo database: /path/thermo.inp\n"
      "-trns.db $trns.db\n"
      "\tSets the path to transport database: /path/transport.dat\n"
      "-react.db $react.db\n"
      "\tSets the path to reactions database: /path/reactions.dat\n"
      "-cantera.db $cantera.db\n"
      "\tSets the path to cantera file: /path/cantera_file.yaml\n"
      "-thrm $thrm\n"
      "\tSelects the method of calculating the thermodynamic properties, option are:\n"
      "\t\t nasa - Use the NASA database to calculate thermodynamic properties (Default).\n"
      "\t\t cantera - Use the cantera file to calculate thermodynamic properties.\n"
      "-trns $trns\n"
      "\tSelects the method of calculating the transport properties, option are:\n"
      "\t\t wilke - Use Wilke's mixture rule to calculate the transport properties, and a constant Schmidt number "
      "for mass diffusivity (Default).\n"
      "\t\t cantera - Use the Cantera mixture-averaged model to calculate the transport properties.\n"
      "\t\t cantera.multi - Use the Cantera multi-component model to calculate the transport properties.\n"
      "-kinetics $kin\n"
      "\tSelects the method of calculating the reaction rates, option are:\n"
      "\t\t none - Disable chemical reactions\n"
      "\t\t laminar - Use laminar model for chmeical reactions (Default).\n"
      "\t\t cantera - Use Cantera to calculate the chemical reactions based on the reaction set in the Cantera "
      "file.\n"
      "-coupling $coupling\n"
      "\tSelects how the reactions meet the flow, option are:\n"
      "\t\t full - The production rates in the residual of every iteration (Default).\n"
      "\t\t time.split - Each cell's reactions integrated on their own, over each physical step in dual time and "
      "over the cell's residence time in a steady run, their mean rate fed to the flow. A steady answer then "
      "depends on the CFL number (the splitting error: 1.2 % low in temperature behind a reacting shock at CFL 50, "
      "right at CFL 5): check it at a smaller CFL number, or converge with full. Not with the explicit "
      "time-accurate marches.\n"
      "-eqconst $eqconst\n"
      "\tSelects the method of calculating the reverse reaction rates, option are:\n"
      "\t\tarrhenius - directly evaluate reverse reaction rates based on coefficients supplied with the -react.db "
      "option. If the reaction file contains the reverse rates, the code will automatically use them and override "
      "any other option.\n"
      "\t\tgibbs - calculate equilibrium constants for each reaction with Gibbs' free energy (default when no "
      "reverse rates are available).\n"
      "-Sc #Sc\n"
      "\tSets Schmidt number (Default is 0.7).\n"
      "\t0 keeps the default (with a warning); a negative number is refused.\n"
      "-Sc.trb #Sc\n"
      "\tSets turbulent Schmidt number (Default is 1).\n"
      "\t0 keeps the default (with a warning); a negative number is refused.\n"
      "-cy.cutoff\n"
      "\tEmploy a cutoff to the mass fractions so that they are between 0 and 1\n";
  EXPECT_EQ(printed(mcg_help), expected);
}

}  // namespace

namespace {

// Starts the solver itself on several ranks, where the tests above call the parser inside the test
// process. A new directory serves as the working place of the runs and is removed with all its
// contents afterwards.
class McgRuns : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("mcg-options"); }
  void TearDown() override
  {
    // With an error code passed in, remove_all reports a failure there instead of throwing, so a
    // file that cannot be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

// Refusals at set-up stop every rank with status 1 (the master parses first
// and the others stop with it).
TEST_F(McgRuns, RefusedMixturesStopEveryRank)
{
  setenv("VONTAR_DATA", kavex_test::data_dir(), 1);
  const std::vector<std::string> air = {"--multi.component.gas", "-name",  "air", "-kinetics", "none",
                                        "-composition",          "N2=0.77", "O2=0.23", "composition.end"};
  // The extra words go after a complete line for air, which tells the cases apart by their last
  // option. In the third case "-kinetics laminar" follows the "-kinetics none" of the shared
  // words, and the error about the reactions file shows that the later word wins.
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } cases[] = {
      {{"-thrm", "cantera"}, "err 0012: unimplemented: this build has no Cantera\n"},
      {{"-thrm.db", "/nowhere"}, "err 0003: error in input: 'unable to open thermo database file'\n"},
      {{"-kinetics", "laminar", "-react.db", "/nowhere/air5.dat"},
       "err 0004: error in input: '-react.db'; 'unable to open reactions database file'\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = air;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const kavex_test::command_result_t r = kavex_test::run_kavex(2, args, dir_);
    EXPECT_EQ(r.status, 1) << c.message;
    // The message has to appear exactly once, with the prefix of rank 0: the other rank stops
    // without repeating it.
    EXPECT_EQ(kavex_test::count_occurrences(r.err, std::string("[000] ") + c.message), 1) << r.err;
  }
}

}  // namespace
