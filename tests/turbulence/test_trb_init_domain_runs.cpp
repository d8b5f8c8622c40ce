// The k-omega pair's initial field from "--init" states through whole runs
// of the program on 1, 2 and 4 ranks: a box of 8 x 2 x 1 hexahedra of air
// (inlet, outlet, symmetry sides) with the SST pair frozen, so that the
// saved field is the initial one. A start puts one state of its own
// turbulence (intensity and eddy-viscosity ratio) in the front half and one
// without turbulence words in the rear quarter, which takes the free
// stream's intensity and ratio with its own speed. A continuation from that
// save applies two further states: one giving only an intensity (its speed
// and temperature those of the loaded cells, its ratio the free stream's)
// and one giving only a speed, which keeps the loaded k and omega. Each
// cell's k and omega against k = 1.5 (I U)^2, omega = rho k / (r mu) with
// Sutherland's law of air, computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "box_case.h"
#include "support/run_command.h"
#include "support/saved_set.h"

namespace {

namespace fs = std::filesystem;

constexpr double kR = 287.22, kP = 1e5;

// Sutherland's law of air: 1.458e-6 T^1.5 / (T + 110.3) [Pa s].
double sutherland(double T) { return 1.458e-6 * T * std::sqrt(T) / (T + 110.3); }

// The state a cell of the given speed, temperature, intensity and ratio
// starts from (at the pressure kP).
struct expected_t {
  double u, T, intensity, ratio;
  double rho() const { return kP / (kR * T); }
  double k() const { return 1.5 * (intensity * u) * (intensity * u); }
  double omega() const { return rho() * k() / (ratio * sutherland(T)); }
};

constexpr expected_t kStream{50.0, 300.0, 0.02, 10.0};

std::string input(const std::string& states, const std::string& solve_words)
{
  return "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
         "--bc -name xmin -type inlet\n--bc -name xmax -type outlet\n"
         "--bc -name ymin -type symmetry\n--bc -name ymax -type symmetry\n"
         "--bc -name zmin -type symmetry\n--bc -name zmax -type symmetry\n" +
         states +
         "--domain -name front -init ahead -type box x.max 0.5\n"
         "--domain -name rear -init behind -type box x.min 0.75\n"
         "--solve -eos air -p 1e5 -T 300 -u 50 -v 0 -w 0 -trb.intensity 0.02 -trb.mt 10 "
         "-time.march implicit.pgs -iterations 1 -save 100000 " +
         solve_words +
         "\n--system -name flow -type ideal.gas.mf.sst -freeze\n"
         "--system -name trb -type turbulent.kw.sst -freeze\n"
         "--uns -name box -prefix box\n";
}

class InitialTurbulence : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("trb-init-domains"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }

  // Every saved cell against the state of its region, told by the cell's
  // speed: `regions` maps a speed to the state and the number of cells.
  void expect_field(const std::string& folder, const std::map<double, std::pair<expected_t, int>>& regions)
  {
    const int ranks = GetParam();
    const auto flow = kavex_test::saved_set_values(dir_ + "/" + folder, "box-flow", ranks, 5);
    const auto trb = kavex_test::saved_set_values(dir_ + "/" + folder, "box-trb", ranks, 2);
    ASSERT_EQ(flow.size(), 16u);
    ASSERT_EQ(trb.size(), 16u);
    std::map<double, int> counted;
    for (const auto& [cell, q] : flow) {
      const double rho = q[0], u = q[1] / rho;
      const auto region = regions.find(std::round(u));
      ASSERT_NE(region, regions.end()) << "cell " << cell << " u " << u;
      const expected_t& e = region->second.first;
      ++counted[region->first];
      const std::vector<double>& t = trb.at(cell);
      EXPECT_NEAR(rho, e.rho(), 1e-12 * e.rho()) << "cell " << cell;
      EXPECT_NEAR(t[0] / rho, e.k(), 1e-10 * e.k()) << "cell " << cell;
      EXPECT_NEAR(t[1] / rho, e.omega(), 1e-10 * e.omega()) << "cell " << cell;
    }
    for (const auto& [u, region] : regions) EXPECT_EQ(counted[u], region.second) << "cells at u = " << u;
  }

  std::string dir_;
};

TEST_P(InitialTurbulence, StatesGiveTheirTurbulenceOnAStartAndOverALoadedField)
{
  const int ranks = GetParam();
  ASSERT_NO_FATAL_FAILURE(box_case::prepare_grid(dir_, star_test::shape_e::hexa, ranks, 8, 2, 1));
  fs::create_directories(dir_ + "/start");
  const auto start = box_case::run(ranks, dir_,
                                   input("--init -name ahead -u 80 -v 0 -w 0 -T 320 -trb.intensity 0.05 -trb.mt 30\n"
                                         "--init -name behind -u 60 -T 310\n",
                                         "-save.path start/"));
  ASSERT_EQ(start.status, 0) << start.out << start.err;
  const expected_t ahead{80.0, 320.0, 0.05, 30.0}, behind{60.0, 310.0, kStream.intensity, kStream.ratio};
  {
    SCOPED_TRACE("start");
    expect_field("start", {{80.0, {ahead, 8}}, {60.0, {behind, 4}}, {50.0, {kStream, 4}}});
  }

  fs::create_directories(dir_ + "/next");
  const auto next = box_case::run(
      ranks, dir_,
      input("--init -name ahead -trb.intensity 0.08\n--init -name behind -u 70\n", "-load.path start/ -save.path next/"));
  ASSERT_EQ(next.status, 0) << next.out << next.err;
  // The front keeps its loaded speed and temperature and takes the new
  // intensity with the free stream's ratio; the rear moves faster and keeps
  // its loaded turbulence (that of its speed 60 at the start).
  const expected_t more{80.0, 320.0, 0.08, kStream.ratio};
  SCOPED_TRACE("continued");
  expect_field("next", {{80.0, {more, 8}}, {70.0, {behind, 4}}, {50.0, {kStream, 4}}});
}

INSTANTIATE_TEST_SUITE_P(Ranks, InitialTurbulence, testing::Values(1, 2, 4));

}  // namespace
