#pragma once
// A small flow case run by the program itself under mpiexec: a box of
// STAR-CD cells of one shape (boundaries named xmin ... zmax), converted for
// the rank count, and an input text written beside it. For the tests of what
// a run leaves on disk (plots, restarts) when things go wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "star_grid.h"
#include "support/run_command.h"

namespace box_case {

inline void write_text(const std::string& path, const std::string& text)
{
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  ASSERT_EQ(std::fclose(f), 0);
}

// The box grid "box" (nx x ny x nz boxes of the shape over the unit cube)
// written into dir and converted there for ranks parts.
inline void prepare_grid(const std::string& dir, star_test::shape_e shape, int ranks, int nx = 4, int ny = 2,
                         int nz = 2)
{
  std::filesystem::create_directories(dir);
  star_test::write(star_test::box(nx, ny, nz, shape), dir + "/box");
  const auto converted = kavex_test::run_kavex(ranks, {"--star2metis", "box", std::to_string(ranks), "box"}, dir);
  ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
}

// A gas at rest at pressure p (every side a symmetry plane), two explicit
// steps, the given extra lines after it; more words for the "--solve" and
// the "--system" lines (the items of plots and tables).
inline std::string input(double p, const std::string& extra, const std::string& solve_words = "",
                         const std::string& system_words = "")
{
  return "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
         "--bc -name xmin -type symmetry\n--bc -name xmax -type symmetry\n"
         "--bc -name ymin -type symmetry\n--bc -name ymax -type symmetry\n"
         "--bc -name zmin -type symmetry\n--bc -name zmax -type symmetry\n"
         "--solve -eos air -p " +
         std::to_string(p) +
         " -T 300 -u 0 -v 0 -w 0 -time.march explicit.euler -time.accurate.explicit 2 1e-6 -save 100000 " +
         solve_words + "\n--system -name flow -type ideal.gas.mf.inviscid " + system_words +
         "\n--uns -name box -prefix box\n" + extra;
}

// The input written into dir as "case.inp" and run there; prefix, when not
// empty, comes before the program (a wrapper such as prlimit), mpi_options
// after "mpiexec".
inline kavex_test::command_result_t run(int ranks, const std::string& dir, const std::string& text,
                                        const std::vector<std::string>& prefix = {},
                                        const std::vector<std::string>& mpi_options = {}, int timeout_seconds = 120)
{
  write_text(dir + "/case.inp", text);
  std::vector<std::string> argv{KAVEX_MPIEXEC, "--oversubscribe"};
  argv.insert(argv.end(), mpi_options.begin(), mpi_options.end());
  argv.insert(argv.end(), {"-n", std::to_string(ranks)});
  argv.insert(argv.end(), prefix.begin(), prefix.end());
  argv.insert(argv.end(), {KAVEX_EXECUTABLE, "--f", "case.inp"});
  return kavex_test::run_command(argv, dir, timeout_seconds);
}

// 1 when program is an executable on the PATH.
inline bool installed(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace box_case
