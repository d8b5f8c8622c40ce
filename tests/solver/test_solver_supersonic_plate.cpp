// A laminar Mach 2 plate at second order with the default limiter
// (venka.3d, K = 5) through the program itself, on 1, 2 and 4 ranks: air
// (a perfect gas, Sutherland's viscosity) at 300 K, Re = 1e6 per metre, an
// adiabatic plate behind a slip run-up, point-implicit sweeps, CFL 1 to
// 1000. Each run must converge eight decades; the skin friction over the
// middle of the plate must be the reference-temperature Blasius value
// within 1 % on this coarse grid (0.24 %), and the rank counts give one wall within
// 1e-6.
//
// The limiter acts at the leading edge, where the flow turns from the slip
// run-up to the no-slip plate within a cell: its value there is a
// non-differentiable function of the state that the implicit operator does
// not see, and a march that takes it afresh at every iteration swapped two
// states every other iteration, the residual stalling 0.8 decades down on
// this grid (1.2 on the grid of 96 x 72 cells); "-limiter none" converged.
// The steady implicit marches now lag the limiter values (system/sys_uns_limiter.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

constexpr double kGamma = 1.4, kR = 287.22, kMach = 2.0, kT = 300.0, kReynolds = 1e6, kPrandtl = 0.72;

double sutherland(double t) { return 1.458e-6 * t * std::sqrt(t) / (t + 110.4); }

const double kSound = std::sqrt(kGamma * kR * kT);
const double kU = kMach * kSound;
const double kRho = kReynolds * sutherland(kT) / kU;
const double kP = kRho * kR * kT;

// Blasius's 0.664 / sqrt(Re_x) at Eckert's reference temperature
// T* / T = 0.5 + 0.039 M^2 + 0.5 T_w / T, the adiabatic wall at the recovery
// temperature (recovery factor sqrt(Pr)), by C* = rho* mu* / (rho mu).
double reference_temperature_blasius(double re_x)
{
  const double T_w = kT * (1.0 + std::sqrt(kPrandtl) * 0.5 * (kGamma - 1.0) * kMach * kMach);
  const double T_star = kT * (0.5 + 0.039 * kMach * kMach + 0.5 * T_w / kT);
  const double C_star = (kT / T_star) * sutherland(T_star) / sutherland(kT);
  return 0.664 * std::sqrt(C_star) / std::sqrt(re_x);
}

std::string input(const std::string& grid)
{
  char solve[256];
  std::snprintf(solve, sizeof solve, "--solve -eos air -p %.10g -T %.10g -Mach %.10g\n", kP, kT, kMach);
  return std::string("--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
                     "--bc -name inflow -type fixed\n"
                     "--bc -name outflow -type extrap\n"
                     "--bc -name top -type extrap\n"
                     "--bc -name plate -type noslip.wall\n"
                     "--bc -name runup -type symmetry\n"
                     "--bc -name side -type 2d\n"
                     "--log -name stdout -per iter\n"
                     "--table -name walls -prefix out/plate-wall -bc plate -interval 100000\n") +
         solve +
         "        -time.march implicit.pgs -sweeps 6 -spatial.order 2 -iterations 4000\n"
         "        -time.step.reduction 20 -save 100000 -save.path out/\n"
         "--system -name flow -type ideal.gas.mf.viscous\n"
         "         -time.step 1 50 cfl.linear 1000 -iteration.convergence -8\n"
         "         -log stdout residual -table walls Twx\n"
         "--uns -name mach2 -prefix " +
         grid + "\n";
}

// The wall table: the wall shear's x component at each wall node (x, y).
struct node_t {
  double x, y, tau;
};

std::vector<node_t> read_wall(const std::string& path)
{
  std::vector<node_t> wall;
  std::FILE* f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return wall;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    double x, y, z, tau;
    if (std::sscanf(line, "%lf %lf %lf %lf", &x, &y, &z, &tau) == 4 && z == 0.0) wall.push_back({x, y, tau});
  }
  std::fclose(f);
  return wall;
}

class SupersonicPlate : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("mach2plate"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }

  std::vector<node_t> run(int ranks)
  {
    const std::string dir = dir_ + "/np" + std::to_string(ranks);
    std::filesystem::create_directories(dir + "/out");
    // 8 + 48 columns, 36 rows from 2e-5 m at the wall (half the cells of
    // the 16 + 96 by 72 grid each way), one cell of 2e-5 m thick.
    star_test::write(star_test::plate({8, 48, 36, 0.05, 0.5, 0.2, 1e-3, 2e-5, 2e-5}), dir + "/plate");
    const auto converted =
        kavex_test::run_kavex(ranks, {"--star2metis", "plate", std::to_string(ranks), "plate"}, dir);
    EXPECT_EQ(converted.status, 0) << converted.err;
    const std::string path = dir + "/case.inp";
    std::FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::fputs(input("plate").c_str(), f);
    std::fclose(f);
    const auto r = kavex_test::run_kavex(ranks, {"--f", path}, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("convergence criterion met"), std::string::npos) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    return read_wall(dir + "/out/plate-wall.tbl");
  }

  std::string dir_;
};

TEST_F(SupersonicPlate, ConvergesEightDecadesWithTheDefaultLimiterOnAnyRankCount)
{
  std::map<int, std::vector<node_t>> walls;
  const double q = 0.5 * kRho * kU * kU;
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::vector<node_t> wall = run(ranks);
    ASSERT_FALSE(wall.empty());
    double worst = 0.0;
    int seen = 0;
    for (const node_t& n : wall) {
      if (n.x < 0.15 || n.x > 0.4) continue;
      const double re_x = kReynolds * n.x;
      worst = std::fmax(worst, std::fabs(std::fabs(n.tau) / q / reference_temperature_blasius(re_x) - 1.0));
      ++seen;
    }
    std::printf("[ measured ] %d ranks: Cf over x in [0.15, 0.4] within %.2f %% of the reference-temperature "
                "Blasius value (%d nodes)\n",
                ranks, 100.0 * worst, seen);
    std::fflush(stdout);
    EXPECT_GT(seen, 10);
    EXPECT_LE(worst, 0.01);
    walls[ranks] = wall;
  }
  for (int ranks : {2, 4}) {
    ASSERT_EQ(walls[ranks].size(), walls[1].size());
    double worst = 0.0;
    for (std::size_t i = 0; i < walls[1].size(); ++i)
      for (const node_t& n : walls[ranks])
        if (n.x == walls[1][i].x && n.y == walls[1][i].y)
          worst = std::fmax(worst, std::fabs(n.tau - walls[1][i].tau) / (std::fabs(walls[1][i].tau) + 1e-3 * q));
    EXPECT_LE(worst, 1e-6) << ranks << " ranks";
  }
}

}  // namespace
