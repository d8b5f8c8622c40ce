// The database readers on small files cut from the shipped ones: the fixed
// columns, Fortran exponents, repeated and missing species, every malformed
// field with its message and line, and the embedded copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chemistry/mcg.h"
#include "chemistry/mcg_database.h"
#include "chemistry/mcg_nasa.h"
#include "mcg_fixture.h"

namespace {

using kavex_test::MixtureTest;

// Returns the lines of a file in the shipped hype folder without their line ends. A file that
// cannot be opened gives an empty vector, so the block helpers below then return empty blocks too.
std::vector<std::string> shipped_lines(const char* file)
{
  std::ifstream in(std::string(kavex_test::data_dir()) + "/hype/" + file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The NASA block of a species in the shipped file: its name line, the count
// line and three lines per range.
std::vector<std::string> nasa_block(const std::string& name)
{
  // The name is padded with blanks to 18 columns before the comparison, so "N2" matches only a
  // line with 16 blanks after it and not the line of "N2+".
  const std::vector<std::string> lines = shipped_lines("thermo.inp");
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, 18, (name + std::string(18, ' ')).substr(0, 18)) == 0)
      return {lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(i) + 11};
  // An unknown name gives an empty block. Tests that index into a block check its size first.
  return {};
}

// The transport block of a single species in the shipped file: its name line and the indented
// lines that follow. The padded comparison also passes over interaction lines, where a second name
// starts within the first 18 columns.
std::vector<std::string> transport_block(const std::string& name)
{
  const std::vector<std::string> lines = shipped_lines("transport.dat");
  std::vector<std::string> block;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, 18, (name + std::string(18, ' ')).substr(0, 18)) != 0) continue;
    block.push_back(lines[i]);
    // The block has no line count of its own: it ends at the first line that does not start with a
    // blank. An empty line ends it as well, since its element 0 is the terminating null character.
    for (std::size_t j = i + 1; j < lines.size() && lines[j][0] == ' '; ++j) block.push_back(lines[j]);
    break;
  }
  return block;
}

std::string join(const std::vector<std::vector<std::string>>& blocks)
{
  std::string text;
  for (const auto& block : blocks)
    for (const auto& line : block) text += line + "\n";
  return text;
}

// Runs one database reader at a time on a mixture that has only its composition. A test cuts
// blocks from the shipped files, damages them, joins them to a text and passes that to read_thermo
// or read_transport, which return the reader's result and hand back its messages.
class DatabaseTest : public MixtureTest {
 protected:
  // A mixture of the given species, its databases not yet read.
  mcg_t* mixture(const std::string& composition)
  {
    // The species keep the order of the composition string, which is what lets the tests address
    // them by index: in "N2=0.5, O2=0.5, " species[0] is N2.
    return mcg_ctor(unique_next_id(), "gas", nullptr, mcg_count_composition(composition.c_str()), mcg_print,
                    composition.c_str());
  }

  // Reads a thermo text through a file; the messages written go to err.
  int read_thermo(mcg_t* gas, const std::string& text, std::string* err)
  {
    std::free(gas->thrm_db);  // a path set by an earlier read of the case
    // The path is a malloc copy because the mixture's path is released with free. The file name is
    // the same for each read, so a later text overwrites the earlier one.
    gas->thrm_db = strdup(write("thermo_case.inp", text).c_str());
    testing::internal::CaptureStderr();
    const int ok = mcg_read_NASA_therm(gas);
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }

  // The transport counterpart of read_thermo, with its own path field and file name, so that
  // neither replaces the other's file.
  int read_transport(mcg_t* gas, const std::string& text, std::string* err)
  {
    std::free(gas->trns_db);  // a path set by an earlier read of the case
    gas->trns_db = strdup(write("transport_case.dat", text).c_str());
    testing::internal::CaptureStderr();
    const int ok = mcg_read_transport(gas);
    *err = testing::internal::GetCapturedStderr();
    return ok;
  }
};

std::vector<std::string> with_line(std::vector<std::string> block, std::size_t i, const std::string& line)
{
  block[i] = line;
  return block;
}

// Malformed thermo files: what the message names and the 1-based line.
TEST_F(DatabaseTest, MalformedThermoBlocksNameFieldAndLine)
{
  // Indexes in an 11-line block: 0 is the name, 1 the count line with the molar mass, 2, 5 and 8
  // start a range with its limits, and the two lines after each of these hold its coefficients.
  const std::vector<std::string> n2 = nasa_block("N2");
  ASSERT_EQ(n2.size(), 11u);
  // The range count is the second character of the count line. Three ranges are the most the
  // reader takes, so 4 is refused by its value, not for missing lines.
  std::string count4 = n2[1];
  count4[1] = '4';
  std::string count0 = n2[1];
  count0[1] = '0';
  // The molar mass starts at column 52, counted from 0. Keeping the first 52 characters leaves the
  // range count valid, so the reader gets as far as the mass.
  std::string no_mass = n2[1].substr(0, 52) + "   x";
  // Every mass fraction divides by the molar mass: one not above 0 stopped
  // the run at its first iteration (message 134) instead of here.
  std::string negative_mass = n2[1].substr(0, 52) + "  -28.0134000          0.000";
  std::string zero_mass = n2[1].substr(0, 52) + "    0.0000000          0.000";
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"range count not a number", join({{"X"}, with_line(n2, 1, " x")}),
       "bad file format: 'external thermo.inp - temperature range':3"},
      {"range count 0", join({with_line(n2, 1, count0)}), "'external thermo.inp - temperature range':2"},
      {"range count 4", join({with_line(n2, 1, count4)}),
       "'external thermo.inp - max range number of temperature exceeded':2"},
      {"molar mass", join({with_line(n2, 1, no_mass)}), "'external thermo.inp - w / h_f298':2"},
      {"negative molar mass", join({with_line(n2, 1, negative_mass)}),
       "'external thermo.inp - molecular weight (not above 0)':2"},
      {"zero molar mass", join({with_line(n2, 1, zero_mass)}), "'external thermo.inp - molecular weight (not above 0)':2"},
      {"range limits", join({with_line(n2, 5, "    abc")}), "'external thermo.inp - Tlo / Thi':6"},
      {"enthalpy of 298.15 K", join({with_line(n2, 2, n2[2].substr(0, 60))}), "'external thermo.inp - h298_h0':3"},
      {"coefficients", join({with_line(n2, 7, " 1.0D+00 2.0D+00")}), "'external thermo.inp - therm polynomial':8"},
      {"b1, b2", join({with_line(n2, 10, n2[10].substr(0, 48))}), "'external thermo.inp - therm polynomial':11"},
      {"no range at all", join({{n2[0], n2[1]}}), "'external thermo.inp - temperature range':2"},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh registries. The framework has already called SetUp once and
    // calls TearDown again after the loop, so both have to bear a second call in a row.
    SetUp();
    mcg_t* gas = mixture("N2=1, ");
    ASSERT_NE(gas, nullptr) << c.what;
    std::string err;
    EXPECT_EQ(read_thermo(gas, c.text, &err), 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    TearDown();
  }
}

// Damaged databases: a block cut in the middle of a coefficient line (at the
// end of the file or inside it), a number cut in its exponent, ranges that
// fall or leave a gap. Each is refused naming the field and the line.
TEST_F(DatabaseTest, CutBlocksAndBrokenRangesNameFieldAndLine)
{
  const std::vector<std::string> n2 = nasa_block("N2"), o2 = nasa_block("O2");
  ASSERT_EQ(n2.size(), 11u);
  std::vector<std::string> cut_at_end = o2;
  cut_at_end.resize(10);
  cut_at_end[9] = cut_at_end[9].substr(0, 19);  // " 4.975294300D+08-2.8"
  std::vector<std::string> ended_at_line = o2;
  // Nine lines end with the limits of the third range, so its coefficients are missing altogether.
  // The message gives the last line present, 11 + 9 = 20.
  ended_at_line.resize(9);
  std::string cut_exponent = n2[3];
  cut_exponent.resize(cut_exponent.size() - 3);  // "1.384646189D-"
  // The replacements of the limits are 22 characters wide, like the two columns they overwrite, so
  // the rest of the line stays in its place and only the temperatures are wrong.
  std::string falling = n2[2];
  falling.replace(0, 22, "   1000.000    200.000");
  // The first range ends at 1000 K; a second one from 2000 K leaves the temperatures between them
  // without a polynomial.
  std::string gap = n2[5];
  gap.replace(0, 22, "   2000.000   6000.000");
  // The second range ends at 6000 K, so a third from 5000 K would cover the last 1000 K twice.
  std::string overlap = n2[8];
  overlap.replace(0, 22, "   5000.000  20000.000");
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"cut in a number at the end", join({n2, cut_at_end}), "'external thermo.inp - therm polynomial':21"},
      {"ended at a line end", join({n2, ended_at_line}), "'external thermo.inp - therm polynomial':20"},
      {"coefficient line cut inside", join({with_line(n2, 6, n2[6].substr(0, 19))}),
       "'external thermo.inp - therm polynomial':7"},
      {"exponent cut", join({with_line(n2, 3, cut_exponent)}), "'external thermo.inp - therm polynomial':4"},
      {"range falling", join({with_line(n2, 2, falling)}), "'external thermo.inp - Tlo / Thi':3"},
      {"gap between ranges", join({with_line(n2, 5, gap)}), "'external thermo.inp - Tlo / Thi':6"},
      {"ranges overlapping", join({with_line(n2, 8, overlap)}), "'external thermo.inp - Tlo / Thi':9"},
  };
  for (const auto& c : cases) {
    SetUp();
    mcg_t* gas = mixture("N2=0.8, O2=0.2, ");
    ASSERT_NE(gas, nullptr) << c.what;
    std::string err;
    EXPECT_EQ(read_thermo(gas, c.text, &err), 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    TearDown();
  }
  // The whole blocks read.
  mcg_t* gas = mixture("N2=0.8, O2=0.2, ");
  std::string err;
  // The same two blocks undamaged are accepted, so the refusals above come from the damage alone.
  EXPECT_EQ(read_thermo(gas, join({n2, o2}), &err), 1) << err;
}

// A species with data for two ranges still fills all three records: the third repeats the second,
// limits included.
TEST_F(DatabaseTest, TwoRangesGiveAThirdEqualToTheSecond)
{
  std::vector<std::string> n2 = nasa_block("N2");
  // The count and the length have to change together: the name line, the count line and two ranges
  // of three lines make 8.
  n2[1][1] = '2';
  n2.resize(8);
  mcg_t* gas = mixture("N2=1, ");
  std::string err;
  ASSERT_EQ(read_thermo(gas, join({n2}), &err), 1) << err;
  const mcg_specie_t& s = gas->species[0];
  EXPECT_EQ(std::memcmp(&s.thrm_range[2], &s.thrm_range[1], sizeof(mcg_range_t)), 0);
  // These values show that the second range was really read, so the equality above is not that of
  // two blank records.
  EXPECT_DOUBLE_EQ(s.thrm_range[1].T_hi, 6000.0);
  EXPECT_DOUBLE_EQ(s.thrm_range[1].c[0], 5.877124060e+05);
}

// The same block is read once with E and once with D exponents into the same species, and the
// stored ranges have to agree to the last bit.
TEST_F(DatabaseTest, FortranAndCExponentsReadAlike)
{
  std::vector<std::string> with_e = nasa_block("O2");
  // The replacement starts at the first range, so the name and count lines stay as shipped.
  for (std::size_t i = 2; i < with_e.size(); ++i)
    for (char& c : with_e[i])
      if (c == 'D') c = 'E';
  mcg_t* gas = mixture("O2=1, ");
  std::string err;
  ASSERT_EQ(read_thermo(gas, join({with_e}), &err), 1) << err;
  // The second read overwrites the species' ranges, so those of the first are copied out before
  // it.
  std::vector<mcg_range_t> e_ranges(gas->species[0].thrm_range, gas->species[0].thrm_range + 3);
  ASSERT_EQ(read_thermo(gas, join({nasa_block("O2")}), &err), 1) << err;
  EXPECT_EQ(std::memcmp(e_ranges.data(), gas->species[0].thrm_range, 3 * sizeof(mcg_range_t)), 0);
  EXPECT_DOUBLE_EQ(gas->species[0].thrm_range[0].c[0], -3.425563420e+04);
  EXPECT_DOUBLE_EQ(gas->species[0].thrm_range[0].c[9], 1.849699470e+01);
}

// The first block of a species counts; a later one neither replaces it nor
// counts towards the species read.
TEST_F(DatabaseTest, ASpeciesGivenTwiceKeepsItsFirstBlock)
{
  // The repeated block differs in its molar mass, 99 instead of 28.0134, which shows which of the
  // two was kept. It stands before O2 on purpose: if it counted as a species read, the reader
  // would have its two species before it reached O2.
  std::vector<std::string> n2_again = nasa_block("N2");
  n2_again[1].replace(52, 13, "   99.0000000");
  mcg_t* gas = mixture("N2=0.5, O2=0.5, ");
  std::string err;
  ASSERT_EQ(read_thermo(gas, join({nasa_block("N2"), n2_again, nasa_block("O2")}), &err), 1) << err;
  EXPECT_DOUBLE_EQ(gas->species[0].M, 28.0134);
  EXPECT_DOUBLE_EQ(gas->species[1].M, 31.9988);
}

// The file holds as many blocks as the mixture has species, but NO is not one of them and does not
// make up for O2.
TEST_F(DatabaseTest, AMissingSpeciesIsNamed)
{
  mcg_t* gas = mixture("N2=0.5, O2=0.5, ");
  std::string err;
  EXPECT_EQ(read_thermo(gas, join({nasa_block("N2"), nasa_block("NO")}), &err), 0);
  EXPECT_NE(err.find("error in input: 'O2'; 'specie was not found in thermal database'"), std::string::npos) << err;
}

// Names are compared on their first 17 characters: a longer name matches a
// line that agrees on them; a line with a second name from column 17 does not.
TEST_F(DatabaseTest, NamesAreMatchedOnSeventeenCharacters)
{
  const std::string long_name = "ABCDEFGHIJKLMNOPQRST";
  std::vector<std::string> block = nasa_block("N2");
  block[0] = "ABCDEFGHIJKLMNOPQ Long name, comment" + std::string(250, '.');
  std::vector<std::string> pair = nasa_block("O2");
  // The second name starts at the 17th character, the last one compared, where the blank-padded
  // "O2" has a blank. With no other O2 block in the text, the read fails.
  pair[0] = "O2              N2  interaction line";
  mcg_t* gas = mixture(long_name + "=1, ");
  std::string err;
  ASSERT_EQ(read_thermo(gas, join({block}), &err), 1) << err;
  EXPECT_DOUBLE_EQ(gas->species[0].M, 28.0134);
  TearDown();
  SetUp();
  gas = mixture("O2=1, ");
  EXPECT_EQ(read_thermo(gas, join({pair}), &err), 0);
}

TEST_F(DatabaseTest, UnopenedDatabasesAreReported)
{
  mcg_t* gas = mixture("N2=1, ");
  // With no path set in the mixture, the reader falls back on the default below VONTAR_DATA.
  // Without the variable the message shows the path unexpanded.
  unsetenv("VONTAR_DATA");
  testing::internal::CaptureStderr();
  EXPECT_EQ(mcg_read_NASA_therm(gas), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to open file:'$VONTAR_DATA/hype/thermo.inp'"), std::string::npos) << err;
  EXPECT_NE(err.find("error in input: 'unable to open thermo database file'"), std::string::npos) << err;

  gas->thrm_db = strdup(".");  // a folder is no database: not a regular file to read
  testing::internal::CaptureStderr();
  EXPECT_EQ(mcg_read_NASA_therm(gas), 0);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unable to read file:'.'"), std::string::npos) << err;

  // This file exists but is empty, and the reader reports it with the same message as a file it
  // cannot open.
  EXPECT_EQ(read_transport(gas, "", &err), 0);
  EXPECT_NE(err.find("unable to open file:'transport_case.dat'"), std::string::npos) << err;
}

// Unlike mixture(), make() runs the whole set-up, which reads both databases. The paths it leaves
// in the mixture have the variable already replaced by its value.
TEST_F(DatabaseTest, DefaultPathsAreStoredInTheMixture)
{
  mcg_t* gas = make(kavex_test::kAir5);
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(std::string(gas->thrm_db), std::string(kavex_test::data_dir()) + "/hype/thermo.inp");
  EXPECT_EQ(std::string(gas->trns_db), std::string(kavex_test::data_dir()) + "/hype/transport.dat");
}

// Everything the readers fill, as bytes.
std::string records(const mcg_t* gas)
{
  std::string bytes;
  for (std::uint32_t i = 0; i < gas->ns; ++i) {
    const mcg_specie_t& s = gas->species[i];
    bytes.append(reinterpret_cast<const char*>(&s.M), sizeof s.M);
    // Three doubles are taken from hf298 on and nine ranges from thrm_range on, so this relies on
    // the order of the fields in mcg_specie_t. Moving or inserting a field there changes what is
    // compared.
    bytes.append(reinterpret_cast<const char*>(&s.hf298), 3 * sizeof(double));
    bytes.append(reinterpret_cast<const char*>(s.thrm_range), 9 * sizeof(mcg_range_t));
    bytes.append(reinterpret_cast<const char*>(s.atoms), gas->ne * sizeof(std::int32_t));
  }
  bytes.append(reinterpret_cast<const char*>(gas->elements), gas->ne * sizeof(mcg_element_t));
  return bytes;
}

TEST_F(DatabaseTest, EmbeddedDatabasesEqualTheFiles)
{
  mcg_t* gas = mixture("N2=0.2, O2=0.2, NO=0.2, N=0.2, O=0.2, ");
  ASSERT_EQ(mcg_read_NASA_therm(gas), 1);
  ASSERT_EQ(mcg_read_transport(gas), 1);
  // The embedded readers write into the same mixture, so the records from the files are saved as
  // bytes before they run.
  const std::string from_files = records(gas);
  ASSERT_EQ(mcg_read_NASA_therm_internal(gas), 1);
  ASSERT_EQ(mcg_read_transport_internal(gas), 1);
  EXPECT_EQ(records(gas), from_files);
  TearDown();
  SetUp();
  // Ions have no transport data, so only the thermo readers are compared for them.
  const char* ions = "N2+=0.2, O2+=0.2, NO+=0.1, N+=0.1, O+=0.1, e=0.3, ";
  gas = mixture(ions);
  ASSERT_EQ(mcg_read_NASA_therm(gas), 1);
  const std::string ions_from_file = records(gas);
  ASSERT_EQ(mcg_read_NASA_therm_internal(gas), 1);
  EXPECT_EQ(records(gas), ions_from_file);
  // Nitrogen, oxygen and the electron.
  EXPECT_EQ(gas->ne, 3u);
}

// ---- transport -------------------------------------------------------------------

TEST_F(DatabaseTest, TransportBlocksAndTheirCopies)
{
  // The interaction line starts with N2 and comes before N2's own block. Its coefficients 1 2 3 4
  // must not end up in N2, which the values checked at the end would show.
  const std::string pair_line = "N2              O2                V2C2  an interaction line";
  // The file's order, O, N2, O2, differs from the mixture's, O2, N2, O, so blocks have to be
  // matched by name and not by position.
  const std::string text = join({transport_block("O"), {pair_line, " V  300.0 1000.0 1 2 3 4"},
                                 transport_block("N2"), transport_block("O2")});
  mcg_t* gas = mixture("O2=0.3, N2=0.3, O=0.4, ");
  std::string err;
  ASSERT_EQ(read_transport(gas, text, &err), 1) << err;
  const mcg_specie_t& o = gas->species[2];
  EXPECT_EQ(std::memcmp(&o.mu_range[2], &o.mu_range[1], sizeof(mcg_range_t)), 0);
  EXPECT_EQ(std::memcmp(&o.ka_range[2], &o.ka_range[1], sizeof(mcg_range_t)), 0);
  // The first range of O starts at 1000 K: a species need not have data at low temperatures.
  EXPECT_DOUBLE_EQ(o.mu_range[0].T_lo, 1000.0);
  EXPECT_DOUBLE_EQ(o.mu_range[1].c[0], 0.87669586);
  const mcg_specie_t& n2 = gas->species[1];
  EXPECT_DOUBLE_EQ(n2.mu_range[0].c[1], -31.779652);
  EXPECT_DOUBLE_EQ(n2.ka_range[2].c[3], -14.517761);
}

TEST_F(DatabaseTest, MalformedTransportBlocks)
{
  const std::vector<std::string> n2 = transport_block("N2");
  // The name line, three viscosity lines (V) and three conductivity lines (C).
  ASSERT_EQ(n2.size(), 7u);
  std::vector<std::string> four_v = n2;
  four_v.insert(four_v.begin() + 4, " V15000.0    20000.0     0.88503551E+00 0.90902171E+03-0.73129061E+06-0.53503838E+00");
  std::string falling = n2[1];
  falling.replace(0, 20, " V 1000.0      200.0");
  std::string gap = n2[5];
  gap.replace(0, 20, " C 2000.0     5000.0");
  // A faulty line is reported by its own number, but a property that is missing altogether by the
  // number of the species' name line, here 1.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"short viscosity line", join({with_line(n2, 2, " V 1000.0 5000.0 0.87 561.5")}),
       "bad file format: 'external transport file - vis polynomial':3"},
      {"bad conductivity", join({with_line(n2, 4, " C  200.0 1000.0 0.85 x 1 2")}),
       "'external transport file - cond polynomial':5"},
      {"no conductivity", join({{n2[0], n2[1], n2[2]}}), "'external transport file - cond polynomial':1"},
      {"no viscosity", join({{"N2", n2[4]}}), "'external transport file - vis polynomial':1"},
      {"four viscosity ranges", join({four_v}), "'external transport file - vis polynomial':5"},
      {"viscosity range falling", join({with_line(n2, 1, falling)}), "'external transport file - vis polynomial':2"},
      {"gap between conductivity ranges", join({with_line(n2, 5, gap)}),
       "'external transport file - cond polynomial':6"},
      {"a number cut", join({with_line(n2, 3, n2[3] + "7x")}), "'external transport file - vis polynomial':4"},
      {"missing species", join({transport_block("O2")}),
       "error in input: 'N2'; 'specie was not found in transport database'"},
  };
  for (const auto& c : cases) {
    SetUp();
    mcg_t* gas = mixture("N2=1, ");
    std::string err;
    EXPECT_EQ(read_transport(gas, c.text, &err), 0) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
    TearDown();
  }
}

TEST_F(DatabaseTest, ATransportSpeciesGivenTwiceKeepsItsFirstBlock)
{
  std::vector<std::string> again = transport_block("N2");
  // A well-formed line with other numbers: if the second block replaced the first, c[0] would be
  // 0.1 instead of 0.62526577.
  again[1] = " V  200.0     1000.0     0.1 0.2 0.3 0.4";
  mcg_t* gas = mixture("N2=0.5, O2=0.5, ");
  std::string err;
  ASSERT_EQ(read_transport(gas, join({transport_block("N2"), again, transport_block("O2")}), &err), 1) << err;
  EXPECT_DOUBLE_EQ(gas->species[0].mu_range[0].c[0], 0.62526577);
}

}  // namespace
