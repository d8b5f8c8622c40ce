// The example case cases/ablation-slab: its grid from kavex_gridgen, its own
// input on 1, 2 and 4 ranks, the profile it writes against the
// semi-infinite solid's erfc solution, the same profile on every rank count.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_command.h"

namespace {

double exact(double x)
{
  const double q = 1e5, k = 0.5, a = 0.5 / 1.6e6, t = 20.0, s = 2 * std::sqrt(a * t);
  return 300 + 2 * q / k * std::sqrt(a * t / 3.14159265358979323846) * std::exp(-x * x / (s * s)) -
         q * x / k * std::erfc(x / s);
}

// x and Ts of the profile rows.
std::vector<std::pair<double, double>> profile(const std::string& path)
{
  std::vector<std::pair<double, double>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    double v[6];
    for (double& x : v) s >> x;
    rows.emplace_back(v[0], v[4]);
  }
  return rows;
}

TEST(AblationCase, SlabUnderAHeatFluxFollowsTheSemiInfiniteSolid)
{
  const std::string root = kavex_test::make_temp_dir("ablation-slab");
  std::vector<std::pair<double, double>> first;
  for (int np : {1, 2, 4}) {
    SCOPED_TRACE(np);
    const std::string dir = root + "/np" + std::to_string(np);
    std::filesystem::create_directories(dir);
    const auto grid = kavex_test::run_command({KAVEX_GRIDGEN, "column", "50", "0.05", "0.001", "slab"}, dir, 60);
    ASSERT_EQ(grid.status, 0) << grid.err;
    const auto r = kavex_test::run_command({KAVEX_MPIEXEC, "--oversubscribe", "-n", std::to_string(np), KAVEX_EXECUTABLE,
                                            "--def", "grid", "slab", "--f", KAVEX_SOURCE_DIR "/cases/ablation-slab/slab.inp"},
                                           dir, 240);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = profile(dir + "/slab-profile.tbl");
    ASSERT_EQ(rows.size(), 51u);
    double worst = 0.0;
    for (const auto& [x, T] : rows) worst = std::max(worst, std::fabs(T - exact(x)));
    EXPECT_LT(worst, 0.01 * (exact(0) - 300)) << worst;
    EXPECT_NEAR(rows.front().second, exact(0), 0.006 * (exact(0) - 300));
    EXPECT_TRUE(std::filesystem::exists(dir + "/slab-slab-z0.cgns"));
    if (first.empty()) first = rows;
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_NEAR(rows[k].second, first[k].second, 1e-8) << k;
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(root, ignored);
}

}  // namespace
