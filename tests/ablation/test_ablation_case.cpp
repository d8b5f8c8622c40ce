// The example cases of the solid, each with its grid from kavex_gridgen and
// its own input on 1, 2 and 4 ranks, the same profile on every rank count:
// - cases/ablation-slab: the profile against the semi-infinite solid's erfc
//   solution;
// - cases/ablation-recession: the char consumption at the receding face
//   against the bundled B' table, the grid behind it uniform again, the
//   charred face and the virgin back.
// Each writes into a folder of its own and leaves the working folder with
// its inputs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/run_command.h"

namespace {

double exact(double x)
{
  const double q = 1e5, k = 0.5, a = 0.5 / 1.6e6, t = 20.0, s = 2 * std::sqrt(a * t);
  return 300 + 2 * q / k * std::sqrt(a * t / 3.14159265358979323846) * std::exp(-x * x / (s * s)) -
         q * x / k * std::erfc(x / s);
}

// Every value of the rows of a table ('#' and '/' begin comments).
std::vector<std::vector<double>> rows_of(const std::string& path)
{
  std::vector<std::vector<double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '/') continue;
    std::istringstream s(line);
    std::vector<double> v;
    for (double x; s >> x;) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

// x and Ts of the profile rows.
std::vector<std::pair<double, double>> profile(const std::string& path)
{
  std::vector<std::pair<double, double>> rows;
  for (const auto& v : rows_of(path))
    if (v.size() >= 5) rows.emplace_back(v[0], v[4]);
  return rows;
}

// Runs an example case in dir on np ranks: its grid, then kavex on its input.
kavex_test::command_result_t run_case(const std::string& dir, int np, const std::vector<std::string>& grid,
                                      const std::string& grid_name, const std::string& input)
{
  std::vector<std::string> gridgen = {KAVEX_GRIDGEN};
  gridgen.insert(gridgen.end(), grid.begin(), grid.end());
  const auto g = kavex_test::run_command(gridgen, dir, 60);
  if (g.status != 0) return g;
  return kavex_test::run_command({KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(np), KAVEX_EXECUTABLE, "--def",
                                  "grid", grid_name, "--f", input},
                                 dir, 240);
}

// What a case's run left in the working folder beside its inputs (the grid's
// three files, the tables copied there) and the conversion's notes on the
// grid ("<grid>#..."), and what it did not write into its own folder out of
// the restart header, the monitor log, global.log and a run file.
std::vector<std::string> misplaced_outputs(const std::string& dir, const std::string& grid, const std::string& out,
                                           const std::set<std::string>& tables)
{
  std::vector<std::string> misplaced;
  for (const std::string& name : kavex_test::list_dir(dir)) {
    const bool grid_file = name == grid + ".vrt" || name == grid + ".cel" || name == grid + ".bnd";
    if (!grid_file && name != out && !tables.count(name) && name.rfind(grid + "#", 0) != 0) misplaced.push_back(name);
  }
  const std::vector<std::string> written = kavex_test::list_dir(dir + "/" + out);
  for (const char* name : {"restart.fe", "monitor.log", "global.log"})
    if (std::find(written.begin(), written.end(), name) == written.end()) misplaced.push_back(out + "/" + name + " missing");
  if (std::none_of(written.begin(), written.end(), [](const std::string& n) { return n.ends_with(".stdout"); }))
    misplaced.push_back(out + "/<date>~<time>.stdout missing");
  return misplaced;
}

TEST(AblationCase, SlabUnderAHeatFluxFollowsTheSemiInfiniteSolid)
{
  const std::string root = kavex_test::make_temp_dir("ablation-slab");
  std::vector<std::pair<double, double>> first;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const std::string dir = root + "/np" + std::to_string(np), out = dir + "/ablation-slab-out";
    std::filesystem::create_directories(out);
    const auto r = run_case(dir, np, {"column", "50", "0.05", "0.001", "slab"}, "slab",
                            KAVEX_SOURCE_DIR "/cases/ablation-slab/slab.inp");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(misplaced_outputs(dir, "slab", "ablation-slab-out", {}), std::vector<std::string>{});
    const auto rows = profile(out + "/slab-profile.tbl");
    ASSERT_EQ(rows.size(), 51u);
    double worst = 0.0;
    for (const auto& [x, T] : rows) worst = std::max(worst, std::fabs(T - exact(x)));
    EXPECT_LT(worst, 0.01 * (exact(0) - 300)) << worst;
    EXPECT_NEAR(rows.front().second, exact(0), 0.006 * (exact(0) - 300));
    EXPECT_TRUE(std::filesystem::exists(out + "/slab-z0.cgns"));
    if (first.empty()) first = rows;
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_NEAR(rows[k].second, first[k].second, 1e-8) << k;
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
}

// Column `value` of a bundled table at T on column `at`, linearly between
// its rows; only the rows before `at` first falls (the first block of the
// B' and gas tables, which are alike in their other variables).
double table_at(const std::string& path, std::size_t at, std::size_t value, double T)
{
  std::vector<std::pair<double, double>> curve;
  for (const auto& v : rows_of(path)) {
    if (v.size() <= std::max(at, value)) return NAN;
    if (!curve.empty() && v[at] <= curve.back().first) break;
    curve.emplace_back(v[at], v[value]);
  }
  if (curve.size() < 2 || T < curve.front().first || T > curve.back().first) return NAN;
  std::size_t k = 1;
  while (curve[k].first < T) ++k;
  const auto [T0, B0] = curve[k - 1];
  const auto [T1, B1] = curve[k];
  return B0 + (B1 - B0) * (T - T0) / (T1 - T0);
}

TEST(AblationCase, RecedingPyrolysingColumnConsumesCharAsItsBprimeTableSays)
{
  constexpr double kL = 0.01, kCh = 0.1, kTime = 10.0, kVirgin = 1260.0, kChar = 770.0;
  constexpr int kCells = 50;
  enum { X = 0, TS = 4, RT = 6, RS = 7, RS1 = 8, RS2 = 9, RS3 = 10, MC = 11, HBAR = 12, PG = 13, MGX = 14, HG = 15, COLUMNS };
  const std::string root = kavex_test::make_temp_dir("ablation-recession"), source = KAVEX_SOURCE_DIR "/cases/ablation-recession";
  std::vector<std::vector<double>> first;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const std::string dir = root + "/np" + std::to_string(np), out = dir + "/ablation-recession-out";
    std::filesystem::create_directories(out);
    const std::set<std::string> tables = {"virgin.tbl", "char.tbl", "gas.tbl", "bprime.tbl"};
    for (const std::string& table : tables) std::filesystem::copy_file(source + "/" + table, dir + "/" + table);
    const auto r = run_case(dir, np, {"column", std::to_string(kCells), "0.01", "0.001", "column"}, "column",
                            source + "/recession.inp");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(misplaced_outputs(dir, "column", "ablation-recession-out", tables), std::vector<std::string>{});
    const auto rows = rows_of(out + "/column-profile.tbl");
    ASSERT_EQ(rows.size(), kCells + 1u);
    for (const auto& v : rows) ASSERT_EQ(v.size(), static_cast<std::size_t>(COLUMNS));
    const auto& face = rows.front();
    const auto& back = rows.back();
    // The face consumes char at C_H B'c(T_w).
    ASSERT_GT(face[TS], 1500.0);
    EXPECT_NEAR(face[MC], kCh * table_at(dir + "/bprime.tbl", 0, 3, face[TS]), 1e-9);
    // It receded, by less than the fastest consumption over the char density
    // allows; the grid behind it is uniform again, the back in place.
    const double receded = face[X];
    EXPECT_GT(receded, 0.05 * kL / kCells);
    EXPECT_LT(receded, kCh * 0.2 * kTime / kChar);
    EXPECT_NEAR(back[X], kL, 1e-12);
    for (int k = 0; k <= kCells; ++k) EXPECT_NEAR(rows[k][X], receded + k * (kL - receded) / kCells, 1e-5 * receded) << k;
    // Charred at the face, virgin and cold at the back.
    EXPECT_NEAR(face[RT], kChar, 0.005 * kChar);
    EXPECT_NEAR(back[RT], kVirgin, 1e-9 * kVirgin);
    EXPECT_NEAR(back[TS], 300.0, 0.1);
    // The resin decomposes and comes first, the fibre keeps its density.
    EXPECT_NEAR(back[RS1], 1200.0, 1e-9);
    EXPECT_NEAR(face[RS1], 600.0, 2.0);
    EXPECT_NEAR(back[RS], 0.5 * 1200 + 0.5 * 1600, 1e-9);
    for (const auto& v : rows) {
      EXPECT_EQ(v[RS2], 1600.0);
      EXPECT_EQ(v[RS3], 0.0);
      EXPECT_NEAR(v[RS], 0.5 * (v[RS1] + v[RS2]), 1e-9 * v[RS]);
    }
    // The enthalpies of decomposition and of the gas at the face's temperature.
    const double hv = table_at(dir + "/virgin.tbl", 0, 2, face[TS]), hc = table_at(dir + "/char.tbl", 0, 2, face[TS]);
    EXPECT_NEAR(face[HBAR], (kVirgin * hv - kChar * hc) / (kVirgin - kChar), 1e-6 * std::fabs(hv));
    EXPECT_NEAR(face[HG], table_at(dir + "/gas.tbl", 1, 3, face[TS]), 1e-6 * face[HG]);
    // The gas leaves through the face: its pressure rises inward.
    EXPECT_NEAR(face[PG], 1e5, 1e-6);
    for (int k = 1; k < kCells / 4; ++k) {
      EXPECT_GT(rows[k][PG], rows[k - 1][PG]) << k;
      EXPECT_LT(rows[k][MGX], 0.0) << k;
    }
    EXPECT_TRUE(std::filesystem::exists(out + "/column-z0.cgns"));
    if (first.empty()) first = rows;
    for (std::size_t k = 0; k < rows.size(); ++k)
      for (int c = 0; c < COLUMNS; ++c)
        EXPECT_NEAR(rows[k][c], first[k][c], 1e-6 * (std::fabs(first[k][c]) + (c == MGX ? 1e-3 : 1e-9))) << k << " " << c;
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
}

}  // namespace
