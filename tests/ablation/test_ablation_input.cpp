// The solid's input through the whole program: every refusal stops every
// rank with its message and status 1 (the march, a second energy system, a
// cluster without material, walls without the data they need, wall files
// that are missing or broken, the energy system's words); the wall files of
// "-Ts.from.file", "-qs.from.file" and "-robin.from.file" give the node
// values of their nearest points (a uniform file equals the value form);
// "--petsc" reaches the solver through the system's prefix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "solid_runs.h"

using namespace solid_test;
using star_test::shape_e;

namespace {

class SolidInput : public SolidRuns {
 protected:
  star_test::grid_t grid_ = star_test::box(3, 2, 1, shape_e::hexa, {0.03, 0.02, 0.01});
};

TEST_F(SolidInput, RefusalsStopEveryRankWithTheirMessage)
{
  struct refusal {
    const char* name;
    case_t c;
    const char* message;
    bool on_two = false;
  };
  auto with = [](auto edit) {
    case_t c;
    c.walls = {{"xmin", "-Ts 400"}};
    edit(c);
    return c;
  };
  const refusal cases[] = {
      {"explicit", with([](case_t& c) { c.march = "explicit.euler"; }),
       "err 0003: error in input: 'energy.eq system requires petsc'", true},
      {"sweeps", with([](case_t& c) { c.march = "implicit.pgs"; }),
       "err 0003: error in input: 'energy.eq system requires petsc'"},
      {"single-pass", with([](case_t& c) { c.march = "implicit.sp.petsc"; }),
       "err 0003: error in input: 'energy.eq system cannot run the single-pass march implicit.sp.petsc'"},
      {"runge-kutta", with([](case_t& c) { c.march = "implicit.rk3.R.petsc"; }),
       "err 0003: error in input: 'energy.eq system requires the march implicit.petsc'"},
      {"second", with([](case_t& c) { c.extra = "--system -name again -type ablation.energy.eq\n"; }),
       "err 0003: error in input: 'there must be a single ablation.energy.eq system'"},
      {"no-material", with([](case_t& c) { c.extra = "--uns -name other -prefix.starcd grid -finite.elements\n"; }),
       "'finite-element cluster 'other' needs a -material for the solid systems'", true},
      {"no-conductivity", with([](case_t& c) { c.material = "-rcp 1e6"; }), "err 0003: error in input: 'missing conductivity value'"},
      {"no-capacity", with([](case_t& c) { c.material = "-kappa 1", c.solve = "-unsteady 2 0.1"; }),
       "err 0003: error in input: 'missing heat capacity value'"},
      {"no-B-table", with([](case_t& c) { c.walls["xmax"] = "-conv 0.05 -Hr 1e6"; }),
       "missing B table for ablation simulation (boundary condition 'xmax')", true},
      {"no-pressure", with([](case_t& c) { c.material += " -Btable b2.dat", c.walls["xmax"] = "-conv 0.05 -Hr 1e6"; }),
       "needs a gas pressure"},
      {"no-density", with([](case_t& c) { c.material += " -Btable b.dat -char char.dat", c.walls["xmax"] = "-conv 0.05"; }),
       "the recession of a wall needs the density of the solid"},
      {"no-char", with([](case_t& c) { c.material += " -Btable b.dat -rs 1500 -cp.table cp.dat", c.walls["xmax"] = "-conv 1"; }),
       "the surface balance of a receding wall needs the char table of the material (-char)"},
      {"missing-wall-file", with([](case_t& c) { c.walls["xmax"] = "-qs.from.file nowhere.dat"; }),
       "err 0014: unable to open file:'nowhere.dat'"},
      {"short-wall-line", with([](case_t& c) { c.walls["xmax"] = "-qs.from.file short.dat"; }),
       "err 0018: bad file format: 'short.dat':2", true},
      {"kappa-at-the-end", with([](case_t& c) { c.system = "-kappa"; }), "'missing conductivity'"},
      {"kappa-zero", with([](case_t& c) { c.system = "-kappa 0"; }), "'-kappa'; value must be positive"},
      {"steady-lumped", with([](case_t& c) { c.system = "-lumped.heat"; }),
       "'-lumped.heat'; lumped heat assumption can only be use in unsteady simulation"},
      {"unknown-token", with([](case_t& c) { c.system = "-colour red"; }), "'-colour'; unknown token"},
      {"unknown-item", with([](case_t& c) { c.system = "-plot p Ts heat", c.extra = "--plot -name p -prefix p- -cgns\n"; }),
       "'heat'; unknown plot"},
      {"unknown-log", with([](case_t& c) { c.system = "-log l cfl", c.extra = "--log -name l -screen\n"; }), "'cfl'; unknown log"},
      {"adaptive", with([](case_t& c) { c.system = "-relax.adaptive 1 0.5 0"; }),
       "'adaptive relax e_t should be a positive integer (orders of magnitude)'"},
      {"unreadable-B", with([](case_t& c) { c.system = "-Btable none.dat"; }), "'none.dat'; unable to open wall properties file"},
      {"emissivity", with([](case_t& c) { c.walls["xmax"] = "-rad.eq 1.5"; }), "'emissivity values should between 0-1'"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.name);
    const std::string dir = folder(r.name, grid_);
    std::ofstream(dir + "/b.dat") << "200 0 1e5 0 2e5\n5000 0 1e5 0 5e6\n";
    std::ofstream(dir + "/b2.dat") << "200 0 1e4 0 2e5\n5000 0 1e4 0 5e6\n200 0 1e5 0 2e5\n5000 0 1e5 0 5e6\n";
    std::ofstream(dir + "/char.dat") << "200 1000 2e5 1 1 1 0 0\n5000 1500 9e6 1 1 1 0 0\n";
    std::ofstream(dir + "/cp.dat") << "200 1000\n5000 1000\n";
    std::ofstream(dir + "/short.dat") << "# x y z T q\n0.03 0 0 300\n";
    // One rank; a few on two ranks too, where every rank must stop.
    for (int np : {0, 2}) {
      if (np == 2 && !r.on_two) continue;
      const run_t run = run_in(np, dir, input_of(r.c));
      EXPECT_EQ(run.status, 1) << np << " ranks\n" << run.out;
      EXPECT_NE(run.err.find(r.message), std::string::npos) << np << " ranks\n" << run.err;
    }
  }
}

TEST_F(SolidInput, ASolidWithoutAMaterialIsRefused)
{
  case_t c;
  c.walls = {{"xmin", "-Ts 400"}};
  std::string text = input_of(c);
  text.replace(text.find(" -material cork"), 15, "");
  const run_t r = run_in(2, folder("no-material", grid_), text);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the solid systems need a finite-element cluster with a material"), std::string::npos) << r.err;
}

// The nodes of the xmin face (x = 0) get their nearest file point's values.
TEST_F(SolidInput, WallFilesGiveEveryNodeItsNearestPoint)
{
  const std::string dir = folder("files", grid_);
  // Points just off the face's nodes, each with T = 300 + 1e4 y; a farther
  // point with another value never wins; two equal points, the first wins.
  std::ofstream file(dir + "/wall.dat");
  file << "# x y z T q\n";
  for (const auto& p : grid_.vertices)
    if (p[0] == 0.0) file << -1e-5 << "\t" << p[1] << " " << p[2] << " " << 300 + 1e4 * p[1] << " 2e4\n";
  file << "-0.5 0 0 1e6 1e6\n";
  file.close();
  std::ofstream(dir + "/uniform.dat") << "0 0 0 350 2e4\n0 0.02 0.01 350 2e4\n";

  case_t c;
  c.walls = {{"xmin", "-Ts.from.file wall.dat"}, {"xmax", "-Ts 300"}};
  const run_t fixed = run_in(2, dir, input_of(c));
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  for (const auto& [n, T] : fixed.T)
    if (grid_.vertices.at(n)[0] == 0.0) EXPECT_NEAR(T, 300 + 1e4 * grid_.vertices.at(n)[1], 1e-9) << n;

  // Many scattered points: each node takes the nearest, the earlier of
  // equally near ones, as a search of every point finds it.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> u(-0.01, 0.03);
  std::vector<std::array<double, 4>> points;
  for (int k = 0; k < 600; ++k) points.push_back({u(random) * 0.2, u(random), u(random), 300 + k});
  points.push_back(points[17]);  // a later twin of row 17 never wins
  points.back()[3] = 1e4;
  std::ofstream scattered(dir + "/scattered.dat");
  scattered.precision(17);
  for (const auto& p : points) scattered << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << " 0\n";
  scattered.close();
  c.walls["xmin"] = "-Ts.from.file scattered.dat";
  const run_t many = run_in(2, dir, input_of(c));
  ASSERT_EQ(many.status, 0) << many.err;
  for (const auto& [n, T] : many.T) {
    const auto& v = grid_.vertices.at(n);
    if (v[0] != 0.0) continue;
    double best = INFINITY, want = 0.0;
    for (const auto& p : points) {
      const double d = (p[0] - v[0]) * (p[0] - v[0]) + (p[1] - v[1]) * (p[1] - v[1]) + (p[2] - v[2]) * (p[2] - v[2]);
      if (d < best) best = d, want = p[3];
    }
    EXPECT_EQ(T, want) << n;
  }

  // A uniform file is the value form.
  const std::pair<std::string, std::string> pairs[] = {{"-qs.from.file uniform.dat", "-qs 2e4"},
                                                       {"-robin.from.file 20 uniform.dat", "-robin 20 27000"}};
  for (const auto& [from_file, value] : pairs) {
    SCOPED_TRACE(from_file);
    c.walls["xmin"] = from_file;
    const run_t a = run_in(1, dir, input_of(c));
    c.walls["xmin"] = value;
    const run_t b = run_in(1, dir, input_of(c));
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_LT(max_difference(a.T, b.T), 1e-9);
    double hottest = 0.0;
    for (const auto& [n, T] : a.T) hottest = std::max(hottest, T);
    EXPECT_GT(hottest, 350.0);
  }
}

// A steady solid whose only hold on its temperature is a wall of a
// negligible emissivity: its matrix is singular to rounding (a direct solve
// met a zero pivot). And a heated solid with no hold at all whose steps are
// so long that its heat capacity is lost against its conduction: 5 steps of
// 1e300 s ended with status 0 at 3.6e16 K where its heat gave 6e300 K. Both
// stop before the solve with the system's name, status 1; steps of 1e12 s
// still run (a heated slab of 50 elements kept its heat to 6e-5 with them).
TEST_F(SolidInput, AMatrixThatHoldsNoLevelStopsTheRun)
{
  case_t weak;
  weak.walls = {{"xmin", "-qs 1e4"}, {"xmax", "-qs -1e4"}, {"ymin", "-rad.eq 1e-300"}};
  weak.extra = "--petsc -sys_ablation_energy_eq_ksp_type preonly -sys_ablation_energy_eq_pc_type lu\n";
  case_t heated;
  heated.walls = {{"xmin", "-qs 1e4"}};
  const struct {
    const char* name;
    case_t c;
    const char* steps;
    const char* message;  // null: runs
  } cases[] = {
      {"weak", weak, "", "its walls give fluxes or hold its level too weakly (-Ts, -robin, -rad.eq, -conv; -Pg for a gas)"},
      {"long", heated, "-unsteady 2 1e300", "and its steps (-unsteady, 1e+300 s) are so long that its heat capacity is "
                                            "lost against its conduction"},
      {"longest run", heated, "-unsteady 2 1e12", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    case_t c = k.c;
    c.solve += std::string(" ") + k.steps;
    const run_t r = run_in(0, folder(k.name, grid_), input_of(c));
    if (!k.message) {
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("err 0173: the matrix of system 'solid' answers a constant with "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.out << r.err;
  }
}

// A linear solve that breaks down (here Richardson's iteration with a step
// a thousand times too long, which diverges) stops the run at once with the
// system's name and PETSc's reason, status 1.
TEST_F(SolidInput, ABrokenDownLinearSolveStopsTheRun)
{
  case_t c;
  c.walls = {{"xmin", "-Ts 400"}, {"xmax", "-qs 1e4"}};
  c.extra = "--petsc -sys_ablation_energy_eq_ksp_type richardson -sys_ablation_energy_eq_ksp_richardson_scale 1e3 "
            "-sys_ablation_energy_eq_pc_type jacobi\n";
  const run_t r = run_in(0, folder("breakdown", grid_), input_of(c));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("err 0173: the linear solve of system 'solid' diverged (PETSc reason"), std::string::npos)
      << r.out << r.err;
}

// "stop" in the control file ends a steady run after the iteration that
// reads it, with the final save.
TEST_F(SolidInput, TheControlFileStopsASteadyRun)
{
  case_t c;
  c.walls = {{"xmin", "-Ts 400"}, {"xmax", "-Ts 300"}};
  c.solve = "-iterations 500";
  c.system = "-iteration.convergence -100";
  const std::string dir = folder("control", grid_);
  std::ofstream(dir + "/kavex.ins") << "stop\n";
  const run_t r = run_in(2, dir, input_of(c));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("received stop instruction"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("save: 1 iteration"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir + "/kavex.ins"));
}

TEST_F(SolidInput, PetscOptionsReachTheSystemThroughItsPrefix)
{
  case_t c;
  c.walls = {{"xmin", "-Ts 400"}, {"xmax", "-Ts 300"}};
  c.system = "-log l petsc.iters";
  c.extra = "--log -name l -screen\n";
  const std::string dir = folder("petsc", grid_);
  const run_t plain = run_in(1, dir, input_of(c));
  ASSERT_EQ(plain.status, 0) << plain.err;
  c.extra += "--petsc -sys_ablation_energy_eq_ksp_type richardson -sys_ablation_energy_eq_ksp_max_it 1\n";
  const run_t one = run_in(1, dir, input_of(c));
  ASSERT_EQ(one.status, 0) << one.err;
  // Every row of the log shows the Krylov count of the iteration.
  auto counts = [](const std::string& out) {
    std::vector<int> n;
    std::istringstream s(out);
    std::string line;
    while (std::getline(s, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      int k = -1;
      if (words >> k) n.push_back(k);
    }
    return n;
  };
  const std::vector<int> restricted = counts(one.out), free = counts(plain.out);
  ASSERT_FALSE(restricted.empty()) << one.out;
  for (int k : restricted) EXPECT_EQ(k, 1);
  ASSERT_FALSE(free.empty());
  EXPECT_GT(free.front(), 1);
}

}  // namespace
