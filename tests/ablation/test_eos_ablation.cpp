// The property tables of an ablating solid: readers against hand-written
// files (counts, axes, every refusal with its message), lookups exact on
// linear, bilinear and trilinear data and clamped at the ends, and shared
// values that outlive whichever holder is released first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ablation/eos_ablation.h"
#include "support/run_command.h"

namespace {

// Writes small table files into a temporary folder, passes each to one of the readers and checks
// the return value, the record and the text on stderr, then compares lookups with the function
// that generated the rows. Reading always goes through one helper that captures stderr, so the
// stored message belongs to the latest read only and has to be checked before the next. The
// generators use functions that are linear along each axis, which interpolation must reproduce up
// to rounding, and the refusal cases spoil a table in one place so that the line number in the
// message can be predicted.
class TableFiles : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("tables"); }
  void TearDown() override
  {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string write(const std::string& name, const std::string& text)
  {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is complete on disk
    // before a reader opens the path. Writing a name again replaces the earlier file.
    std::ofstream(path) << text;
    return path;
  }
  // A reader on a file; its stderr kept.
  template <class Table>
  int read(int (*reader)(const char*, Table*), const std::string& path, Table* t)
  {
    // Capture ends before any assertion is evaluated, so err_ holds what the reader printed and
    // nothing from the test framework.
    testing::internal::CaptureStderr();
    const int ok = reader(path.c_str(), t);
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  // A file the reader refuses: 0, an empty record, and the message, which
  // follows the file's path.
  template <class Table>
  void expect_refused(int (*reader)(const char*, Table*), const std::string& text, const std::string& message)
  {
    Table t;
    const std::string path = write("refused.dat", text);
    EXPECT_EQ(read(reader, path, &t), 0);
    EXPECT_FALSE(t.loaded());
    // The message is sought directly behind the path, so it must start with the character that
    // follows the name: ':' in the axis messages, a closing quote in the format messages.
    EXPECT_NE(err_.find(path + message), std::string::npos) << err_;
  }
  std::string dir_, err_;
};

// A solid row at T: every column a different linear function of T.
std::string solid_row(double T)
{
  char line[256];
  // At 450 K this gives cp 1450, h 201350 and conductivities 0.55, 1.1 and 1.65, all different, so
  // a lookup in the wrong column shows. %g keeps six significant digits, just enough for 202700 at
  // 900 K.
  std::snprintf(line, sizeof line, "%g %g %g %g %g %g %g %g\n", T, 1000 + T, 2e5 + 3 * T, 0.1 + 1e-3 * T,
                0.2 + 2e-3 * T, 0.3 + 3e-3 * T, 7.0, 8.0);
  return line;
}

TEST_F(TableFiles, SolidLookupsInterpolateAndClampToTheEnds)
{
  // Comment lines, an empty line and leading blanks are mixed in on purpose; only the three rows
  // may be counted.
  const std::string path = write("solid.dat", "/ T cp h kx ky kz\n\n" + solid_row(300) + "  " + solid_row(600) +
                                                  solid_row(900) + "\t/ indented comment\n");
  eos_ablation_t t;
  ASSERT_EQ(read(eos_ablation_read_table_solid, path, &t.virgin_table), 1) << err_;
  EXPECT_EQ(t.virgin_table.n, 3u);
  EXPECT_EQ(t.virgin_table.path, path);
  // Linear data: exact inside, the end rows outside.
  for (double T : {300.0, 450.0, 512.5, 600.0, 899.0})
    EXPECT_NEAR(eos_ablation_virgin_lookup(&t, T), 2e5 + 3 * T, 1e-9) << T;
  // No extrapolation: 200 K reads the row of 300 K, 200900, and 1000 K the row of 900 K, 202700.
  EXPECT_DOUBLE_EQ(eos_ablation_virgin_lookup(&t, 200.0), 2e5 + 900);
  EXPECT_DOUBLE_EQ(eos_ablation_virgin_lookup(&t, 1000.0), 2e5 + 2700);
  double c4 = 0, c5 = 0, c6 = 0, c2 = 0;
  // The digits in the names are file columns counted from 1, and column 2, the heat capacity,
  // comes last in the argument list.
  eos_ablation_virgin_cols(&t, 450.0, &c4, &c5, &c6, &c2);
  EXPECT_NEAR(c4, 0.55, 1e-12);
  EXPECT_NEAR(c5, 1.1, 1e-12);
  EXPECT_NEAR(c6, 1.65, 1e-12);
  EXPECT_NEAR(c2, 1450, 1e-9);
  EXPECT_NEAR(eos_ablation_virgin_col2(&t, 450.0), c2, 1e-12);
  EXPECT_NEAR(eos_ablation_virgin_col4(&t, 450.0), c4, 1e-12);
  EXPECT_NEAR(eos_ablation_virgin_col5(&t, 450.0), c5, 1e-12);
  EXPECT_NEAR(eos_ablation_virgin_col6(&t, 450.0), c6, 1e-12);
  // The _at form takes the bracket already found: index 1 is the upper row, 600 K, of the interval
  // from 300 K that holds 450 K.
  EXPECT_NEAR(eos_ablation_virgin_col6_at(&t, 1, 450.0), c6, 1e-12);
  // The char table is another record: empty, it reads 0.
  EXPECT_EQ(eos_ablation_char_lookup(&t, 450.0), 0.0);
}

TEST_F(TableFiles, EqualNeighboursGiveTheUpperRowOnTheirTemperature)
{
  eos_ablation_t t;
  const std::string path = write("s.dat", solid_row(600) + "600 1 9e9 1 1 1 0 0\n" + solid_row(900));
  ASSERT_EQ(read(eos_ablation_read_table_solid, path, &t.char_table), 1) << err_;
  // An axis value typed twice by mistake looks the same: a warning names the lines.
  EXPECT_EQ(err_, "# [***] wrn 0173: table: " + path +
                      ":2, the temperature 600 K of line 1 again: the properties step there, from those of line 1 to "
                      "those of line 2 \n");
  // The interval from 600 to 600 has no width to divide by, so the value has to come from a row
  // itself, here the upper one with 9e9.
  EXPECT_DOUBLE_EQ(eos_ablation_char_lookup(&t, 600.0), 9e9);
  EXPECT_NEAR(eos_ablation_char_lookup(&t, 750.0), (9e9 + 2e5 + 2700) / 2, 1e-3);
}

// A curve steps where two rows share a temperature: the same zero-width
// interval, the same upper row, on either side the rows' own lines.
TEST_F(TableFiles, CurvesAcceptEqualNeighbours)
{
  eos_ablation_table_1d_t k;
  ASSERT_EQ(read(eos_ablation_read_table_1d, write("k.dat", "/ k(T)\n600 0.5\n600 0.7\n900 1.0\n"), &k), 1) << err_;
  EXPECT_EQ(k.n, 3u);
  EXPECT_NE(err_.find("wrn 0173: table: " + dir_ + "/k.dat:3, the temperature 600 K of line 2 again"), std::string::npos)
      << err_;
  eos_ablation_table_1d_t rising;
  ASSERT_EQ(read(eos_ablation_read_table_1d, write("k2.dat", "600 0.5\n900 1.0\n"), &rising), 1) << err_;
  EXPECT_EQ(err_, "") << "rising temperatures say nothing";
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&k, 600.0), 0.7);
  // Below the axis the first row counts, 0.5, although the step at 600 K itself reads 0.7.
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&k, 500.0), 0.5);
  EXPECT_NEAR(eos_ablation_table_1d_lookup(&k, 750.0), 0.85, 1e-12);
}

TEST_F(TableFiles, BadFilesFailWithTheirMessageAndLeaveTheTableEmpty)
{
  struct case_t {
    std::string text;
    const char* message;
  };
  const case_t cases[] = {
      {"300 1 2 3 4 5 6 7\n600 1 2 3 4 5 6\n", "bad file format: '%s':2"},        // short row
      {"300 1 2 3 4 5 6 7\n600 1 2 x 4 5 6 7\n", "bad file format: '%s':2"},      // not a number
      {"/ c\n300 1 2 3 4 5 6 7\n600 1 2 3e 4 5 6 7\n", "bad file format: '%s':3"},  // cut number
      {"300 1 2 3 4 5 6 inf\n", "bad file format: '%s':1"},                        // not finite
      {"300 1 2 3 4 5 6 nan\n", "bad file format: '%s':1"},
      {"/ nothing\n\n", "bad file format: '%s':0"},                                // no rows
      {"600 1 2 3 4 5 6 7\n300 1 2 3 4 5 6 7\n", "table: %s:2, must be in ascending order"},
      {"/ c\n" + solid_row(300) + solid_row(600) + solid_row(600) + solid_row(500),
       "table: %s:5, must be in ascending order"},  // falling after equal neighbours
      {"300 1 2 3 4 5 6 7\n600 -1 2 3 4 5 6 7\n", "bad file format: '%s':2"},    // negative cp
      {"300 1 2 3 4 5 6 7\n600 1 2 3 4 -5 6 7\n", "bad file format: '%s':2"},    // negative ky
      {"0 1 2 3 4 5 6 7\n600 1 2 3 4 5 6 7\n", "bad file format: '%s':1"},      // 0 K
      {"300 1 2 3 4 5 6 7\n600 0 2 3 4 5 6 7\n", "bad file format: '%s':2"},    // no heat capacity
      {"300 1 2 3 4 5 6 7\n600 1 2 0 0 0 6 7\n", "bad file format: '%s':2"},    // no conductivity at all
      {"300 1 2 0x10 4 5 6 7\n", "bad file format: '%s':1"},                     // a hexadecimal number
  };
  for (const case_t& c : cases) {
    const std::string path = write("bad.dat", c.text);
    eos_ablation_table_solid_t t;
    EXPECT_EQ(read(eos_ablation_read_table_solid, path, &t), 0) << c.text;
    EXPECT_FALSE(t.loaded());
    EXPECT_EQ(t.n, 0u);
    char expected[512];
    // The case's message serves as the format string, so it must hold exactly one %s, which the
    // path fills.
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_NE(err_.find(expected), std::string::npos) << err_;
  }
  // This record is reused by all the refusals below; the check at the end shows that none of them
  // left anything in it.
  eos_ablation_table_1d_t curve;
  EXPECT_EQ(read(eos_ablation_read_table_1d, dir_ + "/none.dat", &curve), 0);
  EXPECT_NE(err_.find("unable to open file:'" + dir_ + "/none.dat'"), std::string::npos) << err_;
  EXPECT_EQ(read(eos_ablation_read_table_1d, write("c.dat", "1 2\n0 3\n"), &curve), 0);
  EXPECT_NE(err_.find("c.dat:2, must be in ascending order"), std::string::npos) << err_;
  EXPECT_EQ(read(eos_ablation_read_table_1d, write("k.dat", "300 0.5\n300 0.6\n200 0.8\n"), &curve), 0);
  EXPECT_NE(err_.find("k.dat:3, must be in ascending order"), std::string::npos) << err_;
  EXPECT_EQ(read(eos_ablation_read_table_1d, write("k.dat", "300 0.5\n1000 -0.8\n"), &curve), 0);
  EXPECT_NE(err_.find("k.dat':2"), std::string::npos) << err_;
  // A conductivity or heat capacity of 0: a slab only heated ended below its start.
  EXPECT_EQ(read(eos_ablation_read_table_1d, write("k0.dat", "300 0\n1000 0\n"), &curve), 0);
  EXPECT_NE(err_.find("k0.dat':1"), std::string::npos) << err_;
  EXPECT_EQ(read(eos_ablation_read_table_1d, write("k1.dat", "300 0.5\n1000 0\n"), &curve), 0);
  EXPECT_NE(err_.find("k1.dat':2"), std::string::npos) << err_;
  EXPECT_FALSE(curve.loaded());
}

// Gas rows of 4 temperatures by 3 pressures of a bilinear f(T, p).
double gas_f(double T, double p) { return 10 + 2 * T + 3e-5 * p + 1e-7 * T * p; }
std::string gas_rows(int pressures)
{
  std::string text;
  for (int j = 0; j < pressures; ++j)
    for (double T : {300.0, 500.0, 800.0, 1200.0}) {
      // The pressures 1e4, 2e4 and 5e4 are unevenly spaced, so a lookup that assumed a constant
      // spacing would miss the exact values.
      const double p = 1e4 * (1 + j * j);
      char line[256];
      // 17 significant digits bring each double back unchanged, so the tight tolerances test the
      // lookup and not the printing.
      std::snprintf(line, sizeof line, "%.17g %.17g 0 %.17g %.17g %.17g\n", p, T, gas_f(T, p), 2 * gas_f(T, p),
                    1 + 0.001 * T);
      text += line;
    }
  return text;
}

TEST_F(TableFiles, GasTableIsReadAsBlocksAndLookedUpBilinearly)
{
  eos_ablation_t t;
  ASSERT_EQ(read(eos_ablation_read_table_gas, write("gas.dat", gas_rows(3)), &t.gas_table), 1) << err_;
  // The inner axis is the one that varies fastest in the file, the temperature; the outer one is
  // the pressure.
  EXPECT_EQ(t.gas_table.n_inner, 4u);
  EXPECT_EQ(t.gas_table.n_outer, 3u);
  for (double T : {300.0, 420.0, 650.0, 1200.0})
    for (double p : {1e4, 1.5e4, 3e4, 5e4}) {
      EXPECT_NEAR(eos_ablation_gas_lookup(&t, T, p), gas_f(T, p), 1e-9 * gas_f(T, p)) << T << " " << p;
      // The ratio is taken of the two interpolated columns; interpolating the ratios of the rows
      // would give another number between the nodes.
      EXPECT_NEAR(eos_ablation_gas_ratio(&t, T, p),
                  eos_ablation_gas_col5(&t, T, p) / eos_ablation_gas_col6(&t, T, p), 1e-12);
    }
  // Clamped on both axes.
  EXPECT_NEAR(eos_ablation_gas_lookup(&t, 100.0, 1e6), gas_f(300, 5e4), 1e-9);
  EXPECT_NEAR(eos_ablation_gas_col5_at(&t, 1, 1, 300.0, 1e4), 2 * gas_f(300, 1e4), 1e-9);

  eos_ablation_table_gas_t bad;
  // A thirteenth row opens a fourth block of four temperatures and leaves it unfinished; the whole
  // table is refused, not just the odd row.
  EXPECT_EQ(read(eos_ablation_read_table_gas, write("gas13.dat", gas_rows(3) + "9e4 300 0 1 1 1\n"), &bad), 0);
  EXPECT_NE(err_.find("gas13.dat':12"), std::string::npos) << err_;
  EXPECT_FALSE(bad.loaded());
}

TEST_F(TableFiles, GasTableWithOneTemperatureIsConstantInTemperature)
{
  eos_ablation_t t;
  const std::string text = "1e4 300 0 5 1 1\n2e4 300 0 7 1 1\n4e4 300 0 11 1 1\n";
  ASSERT_EQ(read(eos_ablation_read_table_gas, write("g1.dat", text), &t.gas_table), 1) << err_;
  // A single temperature leaves no interval on the inner axis, so only the pressure is
  // interpolated: halfway between 5 and 7 is 6 at 1.5e4, whatever the temperature.
  EXPECT_EQ(t.gas_table.n_inner, 1u);
  EXPECT_EQ(t.gas_table.n_outer, 3u);
  EXPECT_DOUBLE_EQ(eos_ablation_gas_lookup(&t, 2000.0, 1.5e4), 6.0);
  EXPECT_DOUBLE_EQ(eos_ablation_gas_lookup(&t, 10.0, 3e4), 9.0);
  EXPECT_DOUBLE_EQ(eos_ablation_gas_lookup(&t, 10.0, 1e6), 11.0);
}

// Gas rows at the given (p, T) points, in that order; the last row's
// density replaced when asked.
std::string gas_points(const std::vector<std::pair<double, double>>& points, double last_density = 1.0)
{
  std::string text;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const auto [p, T] = points[k];
    char line[256];
    // The last column is the density; only the final row takes last_density, so a bad value there
    // is reported on the last line.
    std::snprintf(line, sizeof line, "%.17g %.17g 0 %.17g 1e-5 %.17g\n", p, T, gas_f(T, p),
                  k + 1 == points.size() ? last_density : 1.0);
    text += line;
  }
  return text;
}

// The points of a grid, T fastest.
std::vector<std::pair<double, double>> grid_points(const std::vector<double>& ps, const std::vector<double>& Ts)
{
  std::vector<std::pair<double, double>> points;
  for (double p : ps)
    for (double T : Ts) points.emplace_back(p, T);
  return points;
}

TEST_F(TableFiles, GasAxesRiseStrictlyOnOneRectangularGrid)
{
  auto last_block = [](std::vector<std::pair<double, double>> points, double T) {
    // Counts back three rows, so the grid must have three temperatures per block. With 310 in
    // place of 300 the last block still rises by itself; only the comparison with the first block
    // can reveal it.
    points[points.size() - 3].second = T;
    return points;
  };
  auto block_pressure = [](std::vector<std::pair<double, double>> points, std::size_t row, double p) {
    points[row].first = p;
    return points;
  };
  const auto good = grid_points({1e3, 1e5, 1e7}, {300, 500, 1000});
  struct case_t {
    const char* name;
    std::string text;
    std::string message;  // with the file's name in front
  };
  const case_t cases[] = {
      {"T falling in every block", gas_points(grid_points({1e3, 1e5, 1e7}, {1000, 500, 300})),
       ":2, must be in ascending order"},
      {"last block at other temperatures", gas_points(last_block(good, 310)), ":7, must be in ascending order"},
      {"a temperature repeated", gas_points(grid_points({1e3, 1e5}, {300, 300, 500})),
       ":2, must be in ascending order"},
      {"a pressure repeated", gas_points(grid_points({1e3, 1e3, 1e7}, {300, 500, 1000})),
       ":4, must be in ascending order"},
      {"pressures falling", gas_points(grid_points({1e7, 1e5, 1e3}, {300, 500, 1000})),
       ":4, must be in ascending order"},
      {"a pressure changing inside its block", gas_points(block_pressure(good, 4, 2e5)),
       ":5, must be in ascending order"},
      {"a density of zero", gas_points(good, 0.0), "':9"},
      {"a negative pressure", gas_points(grid_points({-1e3, 1e5}, {300, 500})), "':1"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(eos_ablation_read_table_gas, c.text, c.message);
  }
  // The unspoiled grid has to be accepted, otherwise the refusals above could come from something
  // the cases have in common. The helpers change copies, so it is still intact.
  eos_ablation_table_gas_t t;
  ASSERT_EQ(read(eos_ablation_read_table_gas, write("gas.dat", gas_points(good)), &t), 1) << err_;
  EXPECT_EQ(t.n_inner, 3u);
  EXPECT_EQ(t.n_outer, 3u);
}

// B' rows of 3 temperatures x 2 blowing rates x 2 pressures of a trilinear f.
double b_f(double T, double B, double p) { return 1 + 1e-3 * T + 0.5 * B + 1e-6 * p + 1e-4 * T * B + 1e-9 * T * B * p; }
std::string b_rows(bool drop_last)
{
  std::string text = "/ T B'g p B'c hw\n";
  int rows = 0;
  for (double p : {1e4, 1e5})
    for (double B : {0.0, 0.4})
      for (double T : {1000.0, 2000.0, 3500.0}) {
        // The break leaves the innermost loop only, which is enough because the twelfth row is the
        // last; rows are counted only when one is to be dropped.
        if (drop_last && ++rows == 12) break;
        char line[256];
        // The last column is the negative of the fourth, so confusing the two shows in the sign.
        // It also shows that a wall enthalpy below zero is accepted.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g\n", T, B, p, b_f(T, B, p), -b_f(T, B, p));
        text += line;
      }
  return text;
}

TEST_F(TableFiles, BTableDimensionsAndTrilinearLookup)
{
  eos_ablation_t t;
  ASSERT_EQ(read(bc_ablation_energy_eq_read_table_B, write("b.dat", b_rows(false)), &t.B_table), 1) << err_;
  // Three axis lengths are recovered from a flat list of 12 rows: 3 temperatures inside 2 blowing
  // rates inside 2 pressures.
  EXPECT_EQ(t.B_table.n_T, 3u);
  EXPECT_EQ(t.B_table.n_B, 2u);
  EXPECT_EQ(t.B_table.n_p, 2u);
  for (double T : {1000.0, 1500.0, 3100.0})
    for (double B : {0.0, 0.13, 0.4})
      for (double p : {1e4, 4e4, 1e5}) {
        EXPECT_NEAR(eos_ablation_B_col4(&t, T, B, p), b_f(T, B, p), 1e-12 * std::fabs(b_f(T, B, p)));
        EXPECT_NEAR(eos_ablation_B_col5(&t, T, B, p), -b_f(T, B, p), 1e-12 * std::fabs(b_f(T, B, p)));
      }
  // Beyond the largest blowing rate: the value there.
  EXPECT_NEAR(eos_ablation_B_col4(&t, 1500.0, 2.0, 4e4), b_f(1500, 0.4, 4e4), 1e-12);

  bc_ablation_energy_eq_table_B_t bad;
  // Eleven rows cannot fill blocks of three temperatures, so the reader must refuse the table
  // instead of keeping the complete part.
  EXPECT_EQ(read(bc_ablation_energy_eq_read_table_B, write("b11.dat", b_rows(true)), &bad), 0);
  EXPECT_NE(err_.find("b11.dat':"), std::string::npos) << err_;
  EXPECT_FALSE(bad.loaded());

  bc_ablation_energy_eq_table_B_t line;
  ASSERT_EQ(read(bc_ablation_energy_eq_read_table_B, write("b1.dat", "1000 0 1e5 0.1 1\n2000 0 1e5 0.3 2\n"), &line), 1);
  EXPECT_EQ(line.n_T, 2u);
  EXPECT_EQ(line.n_B, 1u);
  EXPECT_EQ(line.n_p, 1u);
  eos_ablation_t u;
  u.B_table = line;
  // With one blowing rate and one pressure these arguments have no effect, even far from the rows;
  // the temperature alone gives (0.1 + 0.3) / 2 = 0.2.
  EXPECT_NEAR(eos_ablation_B_col4(&u, 1500, 5.0, 1.0), 0.2, 1e-15);
}

// B' rows at (T, B'g, p) points, T fastest, of a B'c column given per row.
std::string b_points(const std::vector<double>& Ts, const std::vector<double>& Bs, const std::vector<double>& ps,
                     const std::function<void(double*, std::size_t)>& change = nullptr)
{
  std::string text;
  std::size_t row = 0;
  for (double p : ps)
    for (double B : Bs)
      for (double T : Ts) {
        double v[5] = {T, B, p, b_f(T, B, p), -b_f(T, B, p)};
        // The hook alters one row after its values are set and before it is printed. Rows start at
        // 0 and no header is written, so row n stands on line n + 1.
        if (change) change(v, row);
        char line[256];
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g %.17g %.17g\n", v[0], v[1], v[2], v[3], v[4]);
        text += line;
        ++row;
      }
  return text;
}

TEST_F(TableFiles, BAxesRiseStrictlyOnOneRectangularGrid)
{
  const std::vector<double> Ts = {300, 1200, 4000}, Bs = {0, 1, 10}, ps = {1e4, 1e6};
  struct case_t {
    const char* name;
    std::string text;
    std::string message;
  };
  const case_t cases[] = {
      {"T_w falling in every block", b_points({4000, 1200, 300}, Bs, ps), ":2, must be in ascending order"},
      {"other T_w in the last block",
       b_points(Ts, Bs, ps, [](double* v, std::size_t row) { if (row == 15) v[0] = 310; }),
       ":16, must be in ascending order"},
      {"B'g repeated", b_points(Ts, {0, 0, 10}, ps), ":4, must be in ascending order"},
      {"B'g changing inside a block",
       b_points(Ts, Bs, ps, [](double* v, std::size_t row) { if (row == 4) v[1] = 2; }),
       ":5, must be in ascending order"},
      {"pressures falling", b_points(Ts, Bs, {1e6, 1e4}), ":10, must be in ascending order"},
      {"a negative B'c", b_points(Ts, Bs, ps, [](double* v, std::size_t row) { if (row == 7) v[3] = -0.1; }), "':8"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused(bc_ablation_energy_eq_read_table_B, c.text, c.message);
  }
  bc_ablation_energy_eq_table_B_t t;
  ASSERT_EQ(read(bc_ablation_energy_eq_read_table_B, write("b.dat", b_points(Ts, Bs, ps)), &t), 1) << err_;
  EXPECT_EQ(t.n_T, 3u);
  EXPECT_EQ(t.n_B, 3u);
  EXPECT_EQ(t.n_p, 2u);
}

TEST_F(TableFiles, CurvesOfOneOrMorePoints)
{
  eos_ablation_table_1d_t one, two;
  ASSERT_EQ(read(eos_ablation_read_table_1d, write("one.dat", "400 2.5\n"), &one), 1) << err_;
  // One point has no interval to interpolate on, so the curve is constant for every argument,
  // however large.
  for (double x : {-1e30, 0.0, 400.0, 1e30}) EXPECT_EQ(eos_ablation_table_1d_lookup(&one, x), 2.5);
  // Text after the two numbers of a curve row is ignored, as are leading blanks. At 400 K the
  // value is 1 + 2 * 100 / 400 = 1.5.
  ASSERT_EQ(read(eos_ablation_read_table_1d, write("two.dat", "   300 1\n700 3 extra words\n"), &two), 1) << err_;
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&two, 400.0), 1.5);
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&two, 0.0), 1.0);
  eos_ablation_table_1d_t flat;
  // The ends are the limits of a float. Their distance, about 6.8e38, would overflow in single
  // precision but fits a double, so 0.7 comes back exactly.
  eos_ablation_table_1d_constant(&flat, -3.4028234663852886e+38, 3.4028234663852886e+38, 0.7);
  for (double T : {0.0, 300.0, 3000.0}) EXPECT_EQ(eos_ablation_table_1d_lookup(&flat, T), 0.7);
}

// A reader on a FIFO must refuse it without opening it for reading: an
// open that waits for a writer blocks every rank. A writer thread stands by
// so that such an open returns (and the test fails instead of hanging); it is
// released at the end whatever the reader did.
template <class Table>
int read_fifo(int (*reader)(const char*, Table*), const std::string& path, Table* t,
              std::string* err)
{
  // The result -1 differs from the 0 the callers expect, so a FIFO that could not be made fails
  // the test instead of passing as a refusal.
  if (::mkfifo(path.c_str(), 0600) != 0) return -1;
  std::thread writer([&path] {
    // Opening a FIFO for writing blocks until some reader opens it, which is why this runs in a
    // thread of its own.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  testing::internal::CaptureStderr();
  const int ok = reader(path.c_str(), t);
  *err = testing::internal::GetCapturedStderr();
  // A non-blocking open for reading returns at once and lets the writer's open complete. It must
  // come before join(), which would otherwise wait forever, and stay open until after it, in case
  // the writer has not yet reached its own open.
  const int release = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (release >= 0) ::close(release);
  return ok;
}

TEST_F(TableFiles, AFifoOrAFolderInPlaceOfATableIsMessage16)
{
  std::string err;
  eos_ablation_table_solid_t solid;
  EXPECT_EQ(read_fifo(eos_ablation_read_table_solid, dir_ + "/virgin.tbl", &solid, &err), 0);
  EXPECT_NE(err.find("unable to read file:'" + dir_ + "/virgin.tbl'"), std::string::npos) << err;
  eos_ablation_table_gas_t gas;
  EXPECT_EQ(read_fifo(eos_ablation_read_table_gas, dir_ + "/gas.tbl", &gas, &err), 0);
  EXPECT_NE(err.find("unable to read file:'" + dir_ + "/gas.tbl'"), std::string::npos) << err;
  bc_ablation_energy_eq_table_B_t B;
  EXPECT_EQ(read_fifo(bc_ablation_energy_eq_read_table_B, dir_ + "/bprime.tbl", &B, &err), 0);
  EXPECT_NE(err.find("unable to read file:'" + dir_ + "/bprime.tbl'"), std::string::npos) << err;
  eos_ablation_table_1d_t curve;
  EXPECT_EQ(read_fifo(eos_ablation_read_table_1d, dir_ + "/k.tbl", &curve, &err), 0);
  EXPECT_NE(err.find("unable to read file:'" + dir_ + "/k.tbl'"), std::string::npos) << err;
  EXPECT_FALSE(solid.loaded() || gas.loaded() || B.loaded() || curve.loaded());
  // A folder takes a different path from a FIFO, since nothing blocks on it, but must end in the
  // same message.
  std::filesystem::create_directory(dir_ + "/folder");
  EXPECT_EQ(read(eos_ablation_read_table_1d, dir_ + "/folder", &curve), 0);
  EXPECT_NE(err_.find("unable to read file:'" + dir_ + "/folder'"), std::string::npos) << err_;
}

TEST(TableBracket, BracketsOnEveryAxisLength)
{
  const double a[] = {1, 2, 4, 8};
  // The result is the index of the upper end of the interval, from 1 to n - 1 even for values off
  // the axis; 0 occurs only for an axis of one entry, so callers can otherwise read index - 1.
  EXPECT_EQ(eos_ablation_bracket(a, 1, 1, 5.0), 0u);
  EXPECT_EQ(eos_ablation_bracket(a, 2, 1, 0.0), 1u);
  EXPECT_EQ(eos_ablation_bracket(a, 2, 1, 9.0), 1u);
  EXPECT_EQ(eos_ablation_bracket(a, 4, 1, 0.0), 1u);
  // A value on a node belongs to the interval that ends there: 2.0 gives 1, and 2.5 gives 2.
  EXPECT_EQ(eos_ablation_bracket(a, 4, 1, 2.0), 1u);
  EXPECT_EQ(eos_ablation_bracket(a, 4, 1, 2.5), 2u);
  EXPECT_EQ(eos_ablation_bracket(a, 4, 1, 5.0), 3u);
  EXPECT_EQ(eos_ablation_bracket(a, 4, 1, 100.0), 3u);
  EXPECT_EQ(eos_ablation_bracket(a, 2, 2, 3.0), 1u);  // strided: 1, 4
  EXPECT_DOUBLE_EQ(eos_ablation_interp_1d(2, a, a, 3.0), 3.0);
  // The generic forms on a 2 x 2 x 2 grid of f = x + 10 y + 100 z.
  const double x[] = {0, 1, 0, 1, 0, 1, 0, 1}, y[] = {0, 0, 1, 1, 0, 0, 1, 1}, z[] = {0, 0, 0, 0, 1, 1, 1, 1};
  double f[8];
  // The points are stored with x fastest, then y, then z. Different weights per axis make swapped
  // axes visible: 0.25 + 10 * 0.5 + 100 * 0.75 = 80.25.
  for (int k = 0; k < 8; ++k) f[k] = x[k] + 10 * y[k] + 100 * z[k];
  EXPECT_DOUBLE_EQ(eos_ablation_interp_3d(1, 1, 1, 2, 2, 0.25, 0.5, 0.75, x, y, z, f), 0.25 + 5 + 75);
  // The two-dimensional form reads the first four points only, the plane z = 0, hence no term in
  // z.
  EXPECT_DOUBLE_EQ(eos_ablation_interp_2d(1, 1, 2, x, y, 0.25, 0.5, f), 0.25 + 5);
}

TEST_F(TableFiles, ACopyKeepsTheValuesAfterItsSourceIsReleased)
{
  eos_ablation_t source, copy;
  ASSERT_EQ(read(eos_ablation_read_table_1d, write("k.dat", "300 1\n700 3\n"), &source.kappa_table), 1);
  // Both records now hold the same values; releasing the source must empty only the source, and
  // the copy still reads 2 at 500 K.
  copy = source;
  eos_ablation_destroy_table_1d(&source.kappa_table);
  EXPECT_FALSE(source.kappa_table.loaded());
  ASSERT_TRUE(copy.kappa_table.loaded());
  EXPECT_DOUBLE_EQ(eos_ablation_table_1d_lookup(&copy.kappa_table, 500.0), 2.0);
  eos_ablation_destroy_table_1d(&copy.kappa_table);
  eos_ablation_destroy_table_1d(&copy.kappa_table);  // a second release frees nothing
  EXPECT_FALSE(copy.kappa_table.loaded());

  // An installed default stays valid in the copy until the defaults are freed.
  ASSERT_EQ(read(bc_ablation_energy_eq_read_table_B, write("b.dat", b_rows(false)), &bc_ablation_energy_eq_default_B), 1);
  copy.B_table = bc_ablation_energy_eq_default_B;
  // Clears the process-wide default, which would otherwise remain for later tests. The copy taken
  // just before still reads 1 + 1 + 0.01 = 2.01.
  eos_ablation_free_defaults();
  EXPECT_FALSE(bc_ablation_energy_eq_default_B.loaded());
  EXPECT_NEAR(eos_ablation_B_col4(&copy, 1000, 0, 1e4), b_f(1000, 0, 1e4), 1e-12);
}

}  // namespace
