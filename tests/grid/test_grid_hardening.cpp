// Grid input a converter used to take in silence: renumbered STAR-CD
// vertices, CGNS coordinates that are no numbers, more parts than cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "cgns_grid.h"
#include "grid/bin_reorder.h"
#include "grid/cgns2bin.h"
#include "grid/str2bin.h"
#include "grid_files.h"
#include "star_grid.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using star_test::shape_e;

namespace {

class GridHardening : public testing::Test {
 protected:
  void SetUp() override { dir_ = kavex_test::make_temp_dir("hardening"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& n) const { return dir_ + "/" + n; }

  template <typename F>
  int quiet(F&& f)
  {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int ok = f();
    testing::internal::GetCapturedStdout();
    err_ = testing::internal::GetCapturedStderr();
    return ok;
  }
  std::string dir_, err_;
};

// The volume of a converted grid of hexahedra, each cut into six
// tetrahedra along its diagonal from node 0 to node 6: an independent sum
// over the coordinates the cell records point at.
double hexa_volume(const grid_test::grid_bin_t& g)
{
  auto node = [&](std::uint32_t k) { return std::array<double, 3>{g.vrt[3 * k], g.vrt[3 * k + 1], g.vrt[3 * k + 2]}; };
  auto tet = [](const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 3>& c,
                const std::array<double, 3>& d) {
    double u[3], v[3], w[3];
    for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], v[i] = c[i] - a[i], w[i] = d[i] - a[i];
    return std::fabs(u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                     u[2] * (v[0] * w[1] - v[1] * w[0])) / 6.0;
  };
  static const int kTets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6}, {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  double volume = 0.0;
  for (const auto& c : g.cel)
    for (const auto& t : kTets) volume += tet(node(c.v[t[0]]), node(c.v[t[1]]), node(c.v[t[2]]), node(c.v[t[3]]));
  return volume;
}

}  // namespace

// Exported grids number their vertices with gaps and out of order: the
// cells name vertices by number, so the grid must be the same as the one
// numbered 1..N in order.
TEST_F(GridHardening, RenumberedVerticesGiveTheSameGrid)
{
  const auto box = star_test::box(3, 2, 2, shape_e::hexa, {2.0, 1.0, 0.5});
  star_test::write(box, path("ordered"));
  ASSERT_EQ(quiet([&] { return str2bin_convert(path("ordered").c_str(), path("o1").c_str()); }), 1) << err_;

  // Vertex k gets number 10 k + 7, and the lines are written backwards.
  auto renumber = [](long k) { return 10 * k + 7; };
  {
    std::FILE* f = std::fopen(path("renumbered.vrt").c_str(), "w");
    for (std::size_t k = box.vertices.size(); k-- > 0;)
      std::fprintf(f, "%15ld%16.9e%16.9e%16.9e\n", renumber(static_cast<long>(k) + 1), box.vertices[k][0],
                   box.vertices[k][1], box.vertices[k][2]);
    std::fclose(f);
    f = std::fopen(path("renumbered.cel").c_str(), "w");
    for (std::size_t k = 0; k < box.cells.size(); ++k) {
      std::fprintf(f, "%9ld      ", static_cast<long>(k + 1));
      for (long v : box.cells[k]) std::fprintf(f, "%9ld", renumber(v));
      std::fprintf(f, "%9ld\n", box.tables[k]);
    }
    std::fclose(f);
    f = std::fopen(path("renumbered.bnd").c_str(), "w");
    for (std::size_t k = 0; k < box.boundaries.size(); ++k) {
      const auto& b = box.boundaries[k];
      std::fprintf(f, "%9ld %9ld %9ld %9ld %9ld %4d %4d %s\n", static_cast<long>(k + 1), renumber(b.vertex[0]),
                   renumber(b.vertex[1]), renumber(b.vertex[2]), renumber(b.vertex[3]), 1, 0, b.name.c_str());
    }
    std::fclose(f);
  }
  ASSERT_EQ(quiet([&] { return str2bin_convert(path("renumbered").c_str(), path("o2").c_str()); }), 1) << err_;

  const auto a = grid_test::load(path("o1")), b = grid_test::load(path("o2"));
  EXPECT_NEAR(hexa_volume(a), 1.0, 1e-12);
  EXPECT_NEAR(hexa_volume(b), 1.0, 1e-12);
  // Cell by cell the same corners, whatever their vertex indices.
  ASSERT_EQ(a.cel.size(), b.cel.size());
  for (std::size_t c = 0; c < a.cel.size(); ++c)
    for (int k = 0; k < 8; ++k)
      for (int d = 0; d < 3; ++d) EXPECT_EQ(a.vrt[3 * a.cel[c].v[k] + d], b.vrt[3 * b.cel[c].v[k] + d]) << c;
  EXPECT_EQ(a.fac.size(), b.fac.size());
  EXPECT_EQ(a.nam, b.nam);
}

TEST_F(GridHardening, CgnsCoordinatesThatAreNoNumbersAreRefused)
{
  const struct {
    const char* what;
    double value;
    const char* node;  // the node named in the message
  } cases[] = {
      {"not a number", std::numeric_limits<double>::quiet_NaN(), "CoordinateY"},
      {"infinite", std::numeric_limits<double>::infinity(), "CoordinateY"},
      {"minus infinite", -std::numeric_limits<double>::infinity(), "CoordinateY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The corner at the origin gets the value as its y.
    const auto grid = star_test::box(2, 1, 1, shape_e::hexa, {1, 1, 1}, [&](std::array<double, 3> p) {
      if (p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0) p[1] = c.value;
      return p;
    });
    cgns_test::write({grid}, path("c.cgns"));
    for (int all = 0; all < 2; ++all) {
      const int ok = quiet([&] {
        return all ? cgns2bin_convert(path("c").c_str(), path("o").c_str(), nullptr, nullptr)
                   : cgns2bin_convert_block_zone(path("c").c_str(), path("o").c_str(), nullptr, nullptr);
      });
      EXPECT_EQ(ok, 0);
      EXPECT_NE(err_.find("err 0044: CGNS error: " + path("c.cgns") + " coordinate is not a finite number: zone 'Zone1', node "),
                std::string::npos)
          << err_;
      EXPECT_NE(err_.find(std::string(", ") + c.node + "\n"), std::string::npos) << err_;
    }
  }
}

// Partitioning 8 cells into 20 parts leaves parts empty: allowed, with one
// warning that gives the counts.
TEST_F(GridHardening, MorePartsThanCellsIsWarnedOnce)
{
  star_test::write(star_test::box(2, 2, 2, shape_e::hexa), path("g"));
  ASSERT_EQ(quiet([&] { return str2bin_convert(path("g").c_str(), path("o").c_str()); }), 1) << err_;
  ASSERT_EQ(quiet([&] { return bin_reorder_metis(path("o").c_str(), 20, ""); }), 1) << err_;
  EXPECT_EQ(kavex_test::count_occurrences(err_, "wrn 0173: 8 cells for 20 parts: 12 parts at least stay empty"), 1)
      << err_;
  EXPECT_EQ(kavex_test::count_occurrences(err_, " 0173: "), 1) << err_;
  ASSERT_EQ(quiet([&] { return bin_reorder_metis(path("o").c_str(), 8, ""); }), 1) << err_;
  EXPECT_EQ(err_.find("0173"), std::string::npos) << err_;
}
