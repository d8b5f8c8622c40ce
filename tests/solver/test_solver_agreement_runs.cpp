// The one agreement per explicit iteration through whole runs of the
// program on 1, 2 and 4 ranks: a box of 8 x 1 x 8 hexahedra (open sides)
// of gas at rest with a hot spot in its top layer, second order,
// explicit.rk3 (the cases of test_solver_agreement, there on the ranks'
// own parts). The time-accurate run goes non-physical at its last step:
// every rank ends with status 1, message 134 once, and no restart saved.
// The steady run with CFL cuts left halves its CFL once and runs on to
// its last iteration, with status 0 and its restart saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "box_case.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;

class AgreementRuns : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("agreement-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

std::string input(const std::string& hot, const std::string& march, const std::string& system_words)
{
  std::string text = "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
  for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})
    text += std::string("--bc -name ") + side + " -type extrap\n";
  text += "--init -name hot " + hot + " -u 0 -v 0 -w 0\n"
          "--domain -name spot -init hot -type box x.min 0.375 x.max 0.625 z.min 0.875\n";
  text += "--solve -eos air -p 1e5 -T 300 -u 0 -v 0 -w 0 -spatial.order 2 -time.march explicit.rk3 " + march +
          " -save 100000 -save.path saves/\n";
  return text + "--system -name flow -type ideal.gas.mf.inviscid -limiter venka.3d " + system_words +
         "\n--uns -name box -prefix box\n";
}

TEST_P(AgreementRuns, OneStageGoingNonPhysicalEndsTheRunAlike)
{
  const int ranks = GetParam();
  box_case::prepare_grid(dir_, star_test::shape_e::hexa, ranks, 8, 1, 8);
  const struct {
    const char* what;
    const char* hot;
    const char* march;
    const char* system;
    int status;
    const char* message;
  } kRuns[] = {
      {"time-accurate", "-p 3e6 -T 9000", "-time.accurate.explicit 8 6e-5", "", 1,
       "err 0134: non physical values encountered, flow-field restored to previous available solution"},
      {"steady with cuts", "-p 1e6 -T 3000", "-iterations 6 -time.step.reduction 3", "-time.step 1.2 0 cfl.linear 1.2", 0,
       "attempting cfl reduction for system: flow; cfl=   0.600"},
  };
  for (const auto& k : kRuns) {
    SCOPED_TRACE(k.what);
    fs::remove_all(dir_ + "/saves");
    fs::create_directories(dir_ + "/saves");
    const auto r = box_case::run(ranks, dir_, input(k.hot, k.march, k.system));
    EXPECT_EQ(r.status, k.status) << r.out << r.err;
    EXPECT_EQ(kavex_test::count_occurrences(r.out, k.message), 1) << r.out;
    EXPECT_EQ(fs::exists(dir_ + "/saves/restart"), k.status == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranks, AgreementRuns, testing::Values(1, 2, 4));

}  // namespace
