// Plots written by whole runs, as users open them and as they are left when
// a write fails:
// - CGNS plots of boxes of every cell kind, on 1 and 2 ranks: every zone
//   file passes cgnscheck, its first section holds the cells (elements
//   1 .. C), and ParaView (pvbatch, where installed) shows C volume cells and
//   nothing else for each zone file, the grid's cells over all of them;
// - a full disk (a file-size limit, and where this user may mount one a
//   small tmpfs filled up), on 1, 2 and 4 ranks: every rank stops with
//   status 1 and a message, never a signal, and the previous plot stays as
//   it was;
// - a plot that fails on one rank only (its temporary name taken by a
//   folder): no rank's file replaces the previous one;
// - a viscous flow plotted on 1, 2 and 4 ranks: every zone file gives every
//   node the value of the one-part run, where parts meet too;
// - sequential plots: each file carries its time and counter, at which
//   ParaView (where installed) animates the series.
#include <gtest/gtest.h>
#include <cgnslib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "box_case.h"
#include "star_grid.h"
#include "support/run_command.h"
#include "support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using star_test::shape_e;

const char* const kFieldItems = "-plot field r p velocity";

struct zone_file_t {
  std::string path;
  cgsize_t cells = 0;
};

// The zone files "<dir>/<stem>z<part>.cgns" of a plot.
std::vector<std::string> zone_files(const std::string& dir, const std::string& stem, int ranks)
{
  std::vector<std::string> files;
  for (int p = 0; p < ranks; ++p) files.push_back(dir + "/" + stem + "z" + std::to_string(p) + ".cgns");
  return files;
}

// Reads the file's zone size and checks that its first sections are the
// cell sections over elements 1 .. C, the face sections after them.
zone_file_t read_zone(const std::string& path)
{
  zone_file_t z{path, 0};
  int fn = 0;
  EXPECT_EQ(cg_open(path.c_str(), CG_MODE_READ, &fn), CG_OK) << path;
  if (testing::Test::HasFailure()) return z;
  char name[64];
  cgsize_t size[3];
  EXPECT_EQ(cg_zone_read(fn, 1, 1, name, size), CG_OK);
  z.cells = size[1];
  int nsections = 0;
  EXPECT_EQ(cg_nsections(fn, 1, 1, &nsections), CG_OK);
  cgsize_t next = 1;
  for (int s = 1; s <= nsections; ++s) {
    CGNS_ENUMT(ElementType_t) type;
    cgsize_t first = 0, last = 0;
    int nbndry = 0, parent = 0;
    EXPECT_EQ(cg_section_read(fn, 1, 1, s, name, &type, &first, &last, &nbndry, &parent), CG_OK);
    const bool face = type == CGNS_ENUMV(TRI_3) || type == CGNS_ENUMV(QUAD_4);
    EXPECT_EQ(first, next) << path << " " << name;
    EXPECT_EQ(face, first > z.cells) << path << " " << name << " " << first << ".." << last;
    next = last + 1;
  }
  EXPECT_GT(next - 1, z.cells) << path << ": no boundary sections";
  cg_close(fn);
  return z;
}

void expect_cgnscheck_clean(const std::string& path)
{
  const auto check = kavex_test::run_command({"cgnscheck", path}, fs::path(path).parent_path().string(), 60);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("checking complete"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("ERROR"), std::string::npos) << check.out;
}

// pvbatch's counts per file: path -> (volume, other).
std::map<std::string, std::pair<long, long>> paraview_counts(const std::vector<std::string>& files,
                                                             const std::string& dir)
{
  std::vector<std::string> argv{"pvbatch", KAVEX_SOURCE_DIR "/tests/output/count_volume_cells.py"};
  argv.insert(argv.end(), files.begin(), files.end());
  const auto r = kavex_test::run_command(argv, dir, 300);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, std::pair<long, long>> counts;
  std::istringstream lines(r.out);
  std::string path, volume_word, other_word;
  long volume = 0, other = 0;
  while (lines >> path >> volume_word >> volume >> other_word >> other)
    if (volume_word == "volume" && other_word == "other") counts[path] = {volume, other};
  return counts;
}

class PlotRuns : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("plot-runs"); }
  void TearDown() override
  {
    std::error_code ignored;
    if (!HasFailure()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_P(PlotRuns, EveryCellKindLoadsAsAVolume)
{
  const int ranks = GetParam();
  const struct {
    shape_e shape;
    const char* name;
  } shapes[] = {{shape_e::hexa, "hexa"}, {shape_e::tetra, "tetra"}, {shape_e::prism, "prism"},
                {shape_e::pyramid, "pyramid"}};
  std::vector<zone_file_t> zones;
  std::map<std::string, std::size_t> grid_cells;  // per case folder
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    const std::string dir = dir_ + "/" + s.name;
    box_case::prepare_grid(dir, s.shape, ranks);
    const auto r = box_case::run(ranks, dir, box_case::input(1e5, "--plot -name field -prefix ./plot- -cgns\n", "", kFieldItems));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    grid_cells[dir] = star_test::box(4, 2, 2, s.shape).cells.size();
    std::size_t cells = 0;
    for (const std::string& file : zone_files(dir, "plot-box-", ranks)) {
      expect_cgnscheck_clean(file);
      zones.push_back(read_zone(file));
      cells += static_cast<std::size_t>(zones.back().cells);
    }
    EXPECT_EQ(cells, grid_cells[dir]);
  }
  if (!box_case::installed("pvbatch"))
    GTEST_SKIP() << "pvbatch (Debian's paraview and python3-paraview) is not installed: the files were not opened "
                    "in ParaView";
  std::vector<std::string> files;
  for (const zone_file_t& z : zones) files.push_back(z.path);
  const auto counts = paraview_counts(files, dir_);
  for (const zone_file_t& z : zones) {
    ASSERT_EQ(counts.count(z.path), 1u) << z.path;
    EXPECT_EQ(counts.at(z.path).first, z.cells) << z.path;
    EXPECT_EQ(counts.at(z.path).second, 0) << z.path;
  }
}

// The bytes of every file of a folder whose name starts with stem.
std::map<std::string, std::string> files_of(const std::string& dir, const std::string& stem)
{
  std::map<std::string, std::string> files;
  for (const std::string& name : kavex_test::list_dir(dir))
    if (name.rfind(stem, 0) == 0) files[name] = kavex_test::read_file(dir + "/" + name);
  return files;
}

const char* const kPlotLine = "--plot -name field -prefix disk/plot- -cgns\n";

class FullDiskRuns : public PlotRuns {};

// A file-size limit below a zone file's size: the write fails with EFBIG
// (the ranks' shared-memory transport would fail too, so they talk over TCP).
TEST_P(FullDiskRuns, FileSizeLimitStopsEveryRankWithAMessage)
{
  const int ranks = GetParam();
  box_case::prepare_grid(dir_, shape_e::tetra, ranks);
  fs::create_directories(dir_ + "/disk");
  const auto r = box_case::run(ranks, dir_, box_case::input(1e5, kPlotLine, "", kFieldItems), {"prlimit", "--fsize=30000"},
                               {"--mca", "btl", "self,tcp"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("err 0044: CGNS error: disk/plot-box-z"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("signal"), std::string::npos) << r.err;
  EXPECT_TRUE(files_of(dir_ + "/disk", "plot-").empty());
}

using kavex_test::small_disk_t;

TEST_P(FullDiskRuns, FullDiskKeepsThePreviousPlot)
{
  const int ranks = GetParam();
  box_case::prepare_grid(dir_, shape_e::tetra, ranks);
  const small_disk_t disk(dir_ + "/disk", "size=2m");
  if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here (needs root): the file-size limit test stands in";
  const auto first = box_case::run(ranks, dir_, box_case::input(1e5, kPlotLine, "", kFieldItems));
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const auto previous = files_of(disk.path, "plot-");
  ASSERT_EQ(previous.size(), static_cast<std::size_t>(ranks) + 1);  // zone files and layout
  disk.fill(16384);
  const auto second = box_case::run(ranks, dir_, box_case::input(2e5, kPlotLine, "", kFieldItems));
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("err 0044: CGNS error: disk/plot-box-z"), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find("signal"), std::string::npos) << second.err;
  EXPECT_TRUE(files_of(disk.path, "plot-") == previous) << "the previous plot was changed";
}

// Rank 1 cannot write its zone file: rank 0's is not renamed over the
// previous one either, in any format.
TEST(PlotRunsOnTwoRanks, FailureOnOneRankKeepsEveryPreviousFile)
{
  const std::string root = kavex_test::make_temp_dir("plot-one-rank");
  const struct {
    const char* format;
    const char* blocked;  // rank 1's file
  } formats[] = {{"-cgns", "plot-box-z1.cgns"}, {"-fvuns", "plot-box-sol-z1.fvuns"}, {"-vessa", "plot-box-sol-z1.vessa"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const std::string dir = root + "/" + (f.format + 1);
    box_case::prepare_grid(dir, shape_e::hexa, 2);
    const std::string plot = std::string("--plot -name field -prefix ./plot- ") + f.format + "\n";
    const auto first = box_case::run(2, dir, box_case::input(1e5, plot, "", kFieldItems));
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const auto previous = files_of(dir, "plot-");
    ASSERT_EQ(previous.count(f.blocked), 1u) << f.blocked;
    fs::create_directory(dir + "/" + f.blocked + ".tmp");
    const auto second = box_case::run(2, dir, box_case::input(2e5, plot, "", kFieldItems));
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    fs::remove(dir + "/" + std::string(f.blocked) + ".tmp");
    EXPECT_TRUE(files_of(dir, "plot-") == previous) << "a file of the failed plot replaced a previous one";
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// ---- node values where parts meet ----

// Every field of a zone file by node, the node keyed by its coordinates.
using node_key_t = std::array<double, 3>;
std::map<node_key_t, std::map<std::string, double>> node_fields(const std::string& path)
{
  std::map<node_key_t, std::map<std::string, double>> nodes;
  int fn = 0;
  EXPECT_EQ(cg_open(path.c_str(), CG_MODE_READ, &fn), CG_OK) << path;
  if (testing::Test::HasFailure()) return nodes;
  char name[64];
  cgsize_t size[3];
  EXPECT_EQ(cg_zone_read(fn, 1, 1, name, size), CG_OK);
  const cgsize_t n = size[0];
  cgsize_t first = 1, last = n;
  std::vector<double> x[3];
  const char* axes[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
  for (int a = 0; a < 3; ++a) {
    x[a].resize(static_cast<std::size_t>(n));
    EXPECT_EQ(cg_coord_read(fn, 1, 1, axes[a], CGNS_ENUMV(RealDouble), &first, &last, x[a].data()), CG_OK);
  }
  int nfields = 0;
  EXPECT_EQ(cg_nfields(fn, 1, 1, 1, &nfields), CG_OK);
  std::vector<double> values(static_cast<std::size_t>(n));
  for (int f = 1; f <= nfields; ++f) {
    CGNS_ENUMT(DataType_t) type;
    char field[64];
    EXPECT_EQ(cg_field_info(fn, 1, 1, 1, f, &type, field), CG_OK);
    EXPECT_EQ(cg_field_read(fn, 1, 1, 1, field, CGNS_ENUMV(RealDouble), &first, &last, values.data()), CG_OK);
    for (cgsize_t k = 0; k < n; ++k) nodes[{x[0][k], x[1][k], x[2][k]}][field] = values[k];
  }
  cg_close(fn);
  return nodes;
}

// A viscous flow over an isothermal no-slip wall (ymin) on tetrahedra, a
// few steps from a uniform stream: every zone file of every partition gives
// each of its nodes, those it holds only through its halo cells included,
// the value the one-part run's file gives, the wall quantities too.
TEST(PlotRunsOnRanks, PartitionBordersGiveEveryNodeTheWholeGridsValue)
{
  const std::string root = kavex_test::make_temp_dir("plot-borders");
  const std::string input =
      "--equation.of.state -name air -type eos.ideal.gas -R 287.22 -gamma 1.4\n"
      "--bc -name xmin -type inlet\n--bc -name xmax -type outlet\n--bc -name ymin -type noslip.wall -T 400\n"
      "--bc -name ymax -type symmetry\n--bc -name zmin -type symmetry\n--bc -name zmax -type symmetry\n"
      "--solve -eos air -p 1e5 -T 300 -Mach 0.15 -time.march explicit.euler -time.accurate.explicit 3 1e-6 "
      "-save 100000\n"
      "--system -name flow -type ideal.gas.mf.viscous -plot field r p T velocity mach Cp Cf Twx qflux\n"
      "--uns -name box -prefix box\n--plot -name field -prefix ./plot- -cgns\n";
  std::map<node_key_t, std::map<std::string, double>> whole;
  for (int ranks : {1, 2, 4}) {
    SCOPED_TRACE(ranks);
    const std::string dir = root + "/on" + std::to_string(ranks);
    box_case::prepare_grid(dir, shape_e::tetra, ranks, 6, 3, 2);
    const auto r = box_case::run(ranks, dir, input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::size_t compared = 0, wall = 0;
    for (const std::string& file : zone_files(dir, "plot-box-", ranks)) {
      const auto nodes = node_fields(file);
      ASSERT_FALSE(nodes.empty()) << file;
      if (ranks == 1) {
        whole = nodes;
        continue;
      }
      for (const auto& [at, fields] : nodes) {
        ASSERT_EQ(whole.count(at), 1u) << file;
        for (const auto& [field, value] : fields) {
          const double want = whole.at(at).at(field);
          EXPECT_NEAR(value, want, 1e-9 * std::max(1.0, std::fabs(want)))
              << file << " " << field << " at (" << at[0] << ", " << at[1] << ", " << at[2] << ")";
          ++compared;
        }
        wall += at[1] == 0.0;
      }
    }
    if (ranks == 1) {
      for (const auto& [at, fields] : whole) {
        ASSERT_EQ(fields.count("Cf@flow"), 1u);
        if (at[1] == 0.0) EXPECT_GT(fields.at("Cf@flow"), 0.0) << at[0] << " " << at[2];
      }
      continue;
    }
    EXPECT_GT(compared, 0u);
    EXPECT_GT(wall, 0u);
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) fs::remove_all(root, ignored);
}

// ---- the moments of sequential plots ----

struct moment_t {
  double time = -1.0;
  int counter = -1;
  CGNS_ENUMT(SimulationType_t) simulation = CGNS_ENUMV(SimulationTypeNull);
};

moment_t moment_of(const std::string& path)
{
  moment_t m;
  int fn = 0;
  EXPECT_EQ(cg_open(path.c_str(), CG_MODE_READ, &fn), CG_OK) << path;
  if (testing::Test::HasFailure()) return m;
  char name[64];
  int nsteps = 0;
  EXPECT_EQ(cg_simulation_type_read(fn, 1, &m.simulation), CG_OK);
  EXPECT_EQ(cg_biter_read(fn, 1, name, &nsteps), CG_OK) << path;
  EXPECT_EQ(nsteps, 1);
  EXPECT_EQ(cg_goto(fn, 1, "BaseIterativeData_t", 1, "end"), CG_OK);
  EXPECT_EQ(cg_array_read_as(1, CGNS_ENUMV(RealDouble), &m.time), CG_OK);
  EXPECT_EQ(cg_array_read_as(2, CGNS_ENUMV(Integer), &m.counter), CG_OK);
  cg_close(fn);
  return m;
}

// A sequential plot of every step (of every iteration): each file carries
// its physical time (its iteration) and counter, and ParaView animates the
// files of a time-accurate run at their times.
TEST(PlotRunsOnRanks, SequentialMomentsAreTheFilesTimes)
{
  const std::string dir = kavex_test::make_temp_dir("plot-moments");
  box_case::prepare_grid(dir, shape_e::hexa, 2);
  const std::string plot = "--plot -name field -prefix ./seq- -cgns -sequential -interval 1\n";
  const auto unsteady = box_case::run(2, dir, box_case::input(1e5, plot, "", kFieldItems));
  ASSERT_EQ(unsteady.status, 0) << unsteady.out << unsteady.err;
  std::vector<std::string> series;
  for (int step = 1; step <= 2; ++step)
    for (int part = 0; part < 2; ++part) {
      const std::string file = dir + "/seq-box-z" + std::to_string(part) + ".t" + std::to_string(step) + ".cgns";
      const moment_t m = moment_of(file);
      EXPECT_DOUBLE_EQ(m.time, step * 1e-6) << file;
      EXPECT_EQ(m.counter, step) << file;
      EXPECT_EQ(m.simulation, CGNS_ENUMV(TimeAccurate)) << file;
      if (part == 0) series.push_back(file);
    }
  // A steady run: its iterations.
  std::string steady = box_case::input(1e5, "--plot -name field -prefix ./steady- -cgns -sequential -interval 1\n", "",
                                       kFieldItems);
  const std::string march = "-time.accurate.explicit 2 1e-6";
  steady.replace(steady.find(march), march.size(), "-iterations 2");
  const auto iterations = box_case::run(2, dir, steady);
  ASSERT_EQ(iterations.status, 0) << iterations.out << iterations.err;
  for (int iteration = 1; iteration <= 2; ++iteration) {
    const moment_t m = moment_of(dir + "/steady-box-z1.t" + std::to_string(iteration) + ".cgns");
    EXPECT_EQ(m.time, iteration);
    EXPECT_EQ(m.counter, iteration);
    EXPECT_EQ(m.simulation, CGNS_ENUMV(NonTimeAccurate));
  }
  if (box_case::installed("pvbatch")) {
    std::vector<std::string> argv{"pvbatch", KAVEX_SOURCE_DIR "/tests/output/series_times.py"};
    argv.insert(argv.end(), series.begin(), series.end());
    const auto r = kavex_test::run_command(argv, dir, 300);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("times 1e-06 2e-06"), std::string::npos) << r.out;
  }
  std::error_code ignored;
  if (!testing::Test::HasFailure()) fs::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(Ranks, PlotRuns, testing::Values(1, 2));
INSTANTIATE_TEST_SUITE_P(Ranks, FullDiskRuns, testing::Values(1, 2, 4));

}  // namespace
