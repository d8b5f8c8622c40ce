// The motion-state columns of a moving cluster's monitor log through the
// program itself, on one and two ranks: a box translating by a prescribed
// velocity law, and one rolling by a cosine rate law and falling by a
// constant acceleration, whose mass and inertia come from its motion
// history when the run continues from a restart. Every row is checked
// against the closed form of its law at the step's time; the header rows
// name the items, sorted by their codes, and the cluster. The "time" items
// of the run and of its system show the physical time of every step, in
// dual time and in time-accurate runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace {

constexpr double kDt = 1e-3;

// A log file: its title and owner rows and its value rows.
struct log_file_t {
  std::vector<std::string> titles, owners;
  std::vector<std::vector<double>> rows;
};

std::vector<std::string> words(const std::string& line)
{
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The header is a dash row, the titles, the owners and a dash row, each
// line starting with '#'; it comes again at the first iteration of every
// physical step, so before every row of an explicit time-accurate run.
log_file_t read_log(const std::string& path)
{
  log_file_t log;
  std::ifstream in(path);
  std::vector<std::string> header;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('#', 0) == 0) {
      header.push_back(line.substr(1));
      continue;
    }
    std::vector<double> row;
    for (const std::string& w : words(line)) row.push_back(std::stod(w));
    log.rows.push_back(row);
  }
  EXPECT_EQ(header.size() % 4, 0u) << path;
  if (header.size() >= 4) {
    log.titles = words(header[1]);
    log.owners = words(header[2]);
  }
  return log;
}

class MotionLog : public testing::TestWithParam<int> {
 protected:
  void SetUp() override
  {
    dir_ = kavex_test::make_temp_dir("motion-log");
    star_test::grid_t grid = star_test::box(4, 2, 2, star_test::shape_e::hexa, {1.0, 0.25, 0.25});
    star_test::write(grid, dir_ + "/box");
    const auto converted =
        kavex_test::run_kavex(ranks(), {"--star2metis", "box", std::to_string(ranks()), "box"}, dir_);
    ASSERT_EQ(converted.status, 0) << converted.err;
  }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ignored);
  }
  int ranks() const { return GetParam(); }

  // A gas at rest in the box, `steps` physical steps of kDt; the cluster
  // line's motion and log items, the solve line's extra words.
  kavex_test::command_result_t run(int steps, const std::string& motion, const std::string& solve = "")
  {
    return run_marching("-time.march implicit.pgs -iterations 2 -dual.time " + std::to_string(steps) + " " +
                            std::to_string(kDt) + " " + solve,
                        motion);
  }

  // The same box under the solve line's march, its flow system with the
  // extra words.
  kavex_test::command_result_t run_marching(const std::string& march, const std::string& motion,
                                            const std::string& system = "")
  {
    std::ofstream input(dir_ + "/case.inp");
    input << "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n";
    for (const char* b : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"})
      input << "--bc -name " << b << " -type extrap\n";
    input << "--log -name motion -per step\n"
          << "--solve -eos air -p 1e4 -T 300 -u 0 -v 0 -w 0 " << march << "\n"
          << "--system -name flow -type ideal.gas.mf.inviscid " << system << "\n"
          << "--uns -name box -prefix box " << motion << "\n";
    input.close();
    std::filesystem::remove(dir_ + "/motion.log");
    return kavex_test::run_kavex(ranks(), {"--f", "case.inp"}, dir_);
  }

  std::string dir_;
};

// Column k of every row against f(t), t the row's step time after `t0`.
void expect_column(const log_file_t& log, std::size_t k, double t0, double (*f)(double), double tolerance,
                   const char* what)
{
  SCOPED_TRACE(what);
  for (std::size_t i = 0; i < log.rows.size(); ++i) {
    ASSERT_LT(k, log.rows[i].size());
    const double t = t0 + static_cast<double>(i + 1) * kDt;
    EXPECT_NEAR(log.rows[i][k], f(t), tolerance) << "row " << i;
  }
}

// The velocity law (10, 2, -1) from the origin of motion (0.5, 0, 0.125):
// constant velocity, no acceleration, the displacement and the origin
// growing by dt times the velocity per step. The items, given out of order,
// are printed by code.
TEST_P(MotionLog, VelocityLawColumnsFollowTheLaw)
{
  const auto r = run(4, "-dof.velocity.motion 10 2 -1 -dof.origin.of.motion 0.5 0 0.125 "
                        "-log motion dof.mass dof.origin.of.motion dof.all.translational dof.p");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const log_file_t log = read_log(dir_ + "/motion.log");
  const std::vector<std::string> titles = {"p",  "u",  "v",  "w",   "udot", "vdot", "wdot",
                                           "dx", "dy", "dz", "o.x", "o.y",  "o.z",  "mass"};
  EXPECT_EQ(log.titles, titles);
  EXPECT_EQ(log.owners, std::vector<std::string>(titles.size(), "box"));
  ASSERT_EQ(log.rows.size(), 4u);
  const double tight = 1e-13;
  expect_column(log, 0, 0.0, [](double) { return 0.0; }, 0.0, "p");
  expect_column(log, 1, 0.0, [](double) { return 10.0; }, 0.0, "u");
  expect_column(log, 2, 0.0, [](double) { return 2.0; }, 0.0, "v");
  expect_column(log, 3, 0.0, [](double) { return -1.0; }, 0.0, "w");
  for (std::size_t k : {4u, 5u, 6u}) expect_column(log, k, 0.0, [](double) { return 0.0; }, 0.0, "acceleration");
  expect_column(log, 7, 0.0, [](double t) { return 10.0 * t; }, tight, "dx");
  expect_column(log, 8, 0.0, [](double t) { return 2.0 * t; }, tight, "dy");
  expect_column(log, 9, 0.0, [](double t) { return -1.0 * t; }, tight, "dz");
  expect_column(log, 10, 0.0, [](double t) { return 0.5 + 10.0 * t; }, tight, "o.x");
  expect_column(log, 11, 0.0, [](double t) { return 2.0 * t; }, tight, "o.y");
  expect_column(log, 12, 0.0, [](double t) { return 0.125 - t; }, tight, "o.z");
  expect_column(log, 13, 0.0, [](double) { return 0.0; }, 0.0, "mass");
}

// The roll law 2 + 1 cos(50 t + 0.3) rad/s and the acceleration (0, 0, -9.81).
double roll_rate(double t) { return 2.0 + std::cos(50.0 * t + 0.3); }
double roll_acceleration(double t) { return -50.0 * std::sin(50.0 * t + 0.3); }
double roll_angle(double t) { return 2.0 * t + std::sin(50.0 * t + 0.3) / 50.0; }
double fall_velocity(double t) { return -9.81 * t; }
double fall_distance(double t) { return -0.5 * 9.81 * t * t; }

// The motion history's mass and inertia items, written into all five states
// of the binary file: name length, name, state count, then per state 37
// doubles, the mass the 23rd.
void give_mass_and_inertia(const std::string& path, const double values[7])
{
  std::string data = kavex_test::read_file(path);
  std::int32_t length = 0;
  ASSERT_GE(data.size(), sizeof length);
  std::memcpy(&length, data.data(), sizeof length);
  const std::size_t states = sizeof length + static_cast<std::size_t>(length) + sizeof(std::int32_t);
  ASSERT_EQ(data.size(), states + 5 * 37 * sizeof(double));
  for (int s = 0; s < 5; ++s)
    std::memcpy(data.data() + states + (37 * s + 22) * sizeof(double), values, 7 * sizeof(double));
  std::ofstream(path, std::ios::binary) << data;
}

// Four steps, saved; then three more from the restart, whose motion history
// carries a mass and an inertia tensor. The rates, angles, velocities and
// displacements follow the laws' closed forms in both runs, the origin and
// the centre of gravity move with the body, and the second run logs the
// mass and inertia it was given.
TEST_P(MotionLog, RatesAnglesAndGivenInertiaContinueThroughARestart)
{
  const std::string motion =
      "-dof.angular.roll.rate.motion rad 2 cos 1 50 0.3 -dof.acceleration.motion 0 0 -9.81 "
      "-dof.origin.of.motion 0.5 0.125 0.125 -dof.center.of.gravity 0.25 0 0.5 "
      "-log motion dof.all.angular dof.all.translational dof.all.force";
  std::filesystem::create_directories(dir_ + "/first");
  std::filesystem::create_directories(dir_ + "/second");
  const auto first = run(4, motion, "-save.path first/");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const double given[7] = {12.5, 1.0, 0.1, 0.2, 2.0, 0.3, 3.0};
  give_mass_and_inertia(dir_ + "/first/box-grid_movement", given);
  const log_file_t before = read_log(dir_ + "/motion.log");
  const auto second = run(3, motion, "-save.path second/ -load.path first/");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  const log_file_t after = read_log(dir_ + "/motion.log");

  const std::vector<std::string> titles = {"p",   "q",   "r",    "pdot", "qdot", "rdot", "phi", "theta",
                                           "psi", "u",   "v",    "w",    "udot", "vdot", "wdot", "dx",
                                           "dy",  "dz",  "o.x",  "o.y",  "o.z",  "cg.x", "cg.y", "cg.z",
                                           "mass", "Ixx", "Ixy", "Ixz",  "Iyy",  "Iyz",  "Izz"};
  EXPECT_EQ(after.titles, titles);
  EXPECT_EQ(after.owners, std::vector<std::string>(titles.size(), "box"));
  ASSERT_EQ(before.rows.size(), 4u);
  ASSERT_EQ(after.rows.size(), 3u);
  struct run_t {
    const log_file_t* log;
    double t0;
    const char* name;
  };
  for (const run_t& run : {run_t{&before, 0.0, "first run"}, run_t{&after, 4 * kDt, "continued run"}}) {
    SCOPED_TRACE(run.name);
    const log_file_t& log = *run.log;
    const auto zero = [](double) { return 0.0; };
    expect_column(log, 0, run.t0, roll_rate, 1e-13, "p");
    expect_column(log, 3, run.t0, roll_acceleration, 1e-11, "pdot");
    expect_column(log, 6, run.t0, roll_angle, 1e-15, "phi");
    for (std::size_t k : {1u, 2u, 4u, 5u, 7u, 8u, 9u, 10u, 12u, 13u, 15u, 16u})
      expect_column(log, k, run.t0, zero, 1e-14, titles[k].c_str());
    expect_column(log, 11, run.t0, fall_velocity, 1e-14, "w");
    expect_column(log, 14, run.t0, [](double) { return -9.81; }, 0.0, "wdot");
    expect_column(log, 17, run.t0, fall_distance, 1e-15, "dz");
    expect_column(log, 18, run.t0, [](double) { return 0.5; }, 0.0, "o.x");
    expect_column(log, 19, run.t0, [](double) { return 0.125; }, 0.0, "o.y");
    expect_column(log, 20, run.t0, [](double t) { return 0.125 + fall_distance(t); }, 1e-15, "o.z");
    expect_column(log, 21, run.t0, [](double) { return 0.25; }, 0.0, "cg.x");
    expect_column(log, 22, run.t0, zero, 0.0, "cg.y");
    expect_column(log, 23, run.t0, [](double t) { return 0.5 + fall_distance(t); }, 1e-15, "cg.z");
  }
  for (std::size_t k = 0; k < 7; ++k) {
    for (const auto& row : before.rows) EXPECT_EQ(row[24 + k], 0.0) << titles[24 + k];
    for (const auto& row : after.rows) EXPECT_EQ(row[24 + k], given[k]) << titles[24 + k];
  }
}

// The run's "time" and the flow system's: the physical time at the end of
// each step, in dual time and under an explicit time-accurate march (the
// system's column stayed 0 in both).
TEST_P(MotionLog, TheRunAndItsSystemLogThePhysicalTime)
{
  const std::string dt = std::to_string(kDt);
  for (const std::string march : {"-time.march implicit.pgs -iterations 2 -dual.time 3 " + dt,
                                  "-time.march explicit.rk3 -time.accurate.explicit 3 " + dt}) {
    SCOPED_TRACE(march);
    const auto r = run_marching(march + " -log motion time", "", "-log motion time");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const log_file_t log = read_log(dir_ + "/motion.log");
    EXPECT_EQ(log.titles, (std::vector<std::string>{"time", "time"}));
    EXPECT_EQ(log.owners, std::vector<std::string>{"flow"}) << "the run's column has no owner";
    ASSERT_EQ(log.rows.size(), 3u);
    for (std::size_t k : {0u, 1u}) expect_column(log, k, 0.0, [](double t) { return t; }, 1e-15, "time");
  }
}

INSTANTIATE_TEST_SUITE_P(ranks, MotionLog, testing::Values(1, 2));

}  // namespace
