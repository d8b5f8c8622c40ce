// Wall distance on real ranks: every method against a brute-force search
// over every wall face (bit for bit, so the same on any rank count), exact
// never above quick, the height above a plane wall, a grid without a wall,
// the quadrilateral distance of the hi-order method; and the key files,
// loaded from a set saved by another number of ranks through the cluster's
// numbering file, and refused together when one rank cannot use them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/global.h"
#include "numerics/axis.h"
#include "system/sys_uns_cnv.h"
#include "system/sys_uns_wall_distance.h"
#include "system/sys_uns_wall_keys.h"
#include "system_env.h"

using namespace system_env;
using grid_fixture::shape;

namespace {

constexpr std::uint32_t kWallPatch = 2;  // ymin

TEST(WallFace, DistancesToOneFace)
{
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {3, 1, 0}, d[3] = {1, 1, 0};
  const double p[3] = {4, -1, 0};
  EXPECT_NEAR(sys_uns_wall_face_distance2(p, a, b, c, d, false, WALL_DISTANCE_EXACT_HIORDER, DBL_MAX), 4.5, 1e-10);
  for (wall_distance_e m : {WALL_DISTANCE_EXACT, WALL_DISTANCE_EXACT_COARSE})
    EXPECT_NEAR(sys_uns_wall_face_distance2(p, a, b, c, d, false, m, DBL_MAX), 4.5, 1e-12) << m;
  const double above[3] = {1.5, 0.5, 2.0};
  for (wall_distance_e m : {WALL_DISTANCE_EXACT_HIORDER, WALL_DISTANCE_EXACT, WALL_DISTANCE_EXACT_COARSE})
    EXPECT_NEAR(sys_uns_wall_face_distance2(above, a, b, c, d, false, m, DBL_MAX), 4.0, 1e-10) << m;
  // In the plane of a triangle and inside it; beyond a corner; degenerate.
  const double inside[3] = {1.5, 0.25, 0};
  EXPECT_EQ(sys_uns_wall_face_distance2(inside, a, b, c, c, true, WALL_DISTANCE_EXACT, DBL_MAX), 0.0);
  const double corner[3] = {-1, -1, 0};
  EXPECT_NEAR(sys_uns_wall_face_distance2(corner, a, b, c, c, true, WALL_DISTANCE_EXACT, DBL_MAX), 2.0, 1e-14);
  EXPECT_EQ(sys_uns_wall_face_distance2(corner, a, b, a, a, true, WALL_DISTANCE_EXACT, 7.0), 7.0);
  // Never raised.
  EXPECT_EQ(sys_uns_wall_face_distance2(corner, a, b, c, d, false, WALL_DISTANCE_EXACT, 0.5), 0.5);
}

// The wall of a box whose ymin side is bent: y + 0.15 sin(3x) (1 - y).
grid_fixture::point_t bend(const grid_fixture::point_t& p)
{
  return {p[0], p[1] + 0.15 * std::sin(3.0 * p[0]) * (1.0 - p[1]) + 0.05 * p[2] * p[0], p[2]};
}

class WallDistance : public SystemEnv {
 protected:
  void SetUp() override
  {
    SystemEnv::SetUp();
    g_solver.solver[PARALLEL_SOLVER_FV].cell_slots[ZONE_CELL_WALL_DISTANCE] = -2;
    for (int a = 0; a < 3; ++a) g_axis_active.axis[a] = 1;
    bc_get(kWallPatch)->wall_distance = 1;
    g_wall_distance_bins[0] = g_wall_distance_bins[1] = g_wall_distance_bins[2] = 3;
    g_wall_distance_bins[3] = g_wall_distance_bins[4] = g_wall_distance_bins[5] = 4;
    saved_path = g_run.save_path;
    g_run.save_path = const_cast<char*>(dir.c_str());
  }
  void TearDown() override
  {
    g_run.save_path = saved_path;
    g_wall_distance_method = WALL_DISTANCE_NONE;
    SystemEnv::TearDown();
  }
  char* saved_path = nullptr;

  // The box written and read on every rank.
  void read_box(shape kind, int nx, bool bent)
  {
    zone_env::write_shared(dir + "/box",
                           grid_fixture::make_box(nx, 4, 3, kind, {2.0, 1.0, 1.0}, bent ? bend : nullptr),
                           g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
  }

  // Brute force: every wall face of the written grid, in file order.
  std::vector<double> brute_force(const zone_t* zone, wall_distance_e method)
  {
    std::ifstream bnd(dir + "/box.bnd+32", std::ios::binary);
    std::vector<std::array<double, 3>> xyz;
    {
      std::ifstream in(dir + "/box.vrt+32", std::ios::binary);
      double x[3];
      while (in.read(reinterpret_cast<char*>(x), 24)) xyz.push_back({x[0], x[1], x[2]});
    }
    std::vector<std::array<std::uint32_t, 5>> faces;
    std::uint32_t r[5];
    while (bnd.read(reinterpret_cast<char*>(r), 20))
      if (r[4] == kWallPatch) faces.push_back({r[0], r[1], r[2], r[3], r[4]});
    std::vector<double> out;
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c) {
      const double* p = zone_cell_geometry(zone).of(c) + ZONE_CELL_X;
      double best = DBL_MAX;
      for (const auto& f : faces) {
        const bool tri = f[2] == f[3];
        if (method == WALL_DISTANCE_QUICK) {
          double g[3] = {0, 0, 0};
          for (int k = 0; k < (tri ? 3 : 4); ++k)
            for (int i = 0; i < 3; ++i) g[i] += xyz[f[k]][i];
          double s = 0;
          for (int i = 0; i < 3; ++i) {
            g[i] *= tri ? 0.3333333333333333 : 0.25;
            s += (p[i] - g[i]) * (p[i] - g[i]);
          }
          best = std::min(best, s);
        } else {
          best = sys_uns_wall_face_distance2(p, xyz[f[0]].data(), xyz[f[1]].data(), xyz[f[2]].data(), xyz[f[3]].data(),
                                             tri, method, best);
        }
      }
      out.push_back(std::sqrt(best));
    }
    return out;
  }
  static zone_field_t distance(const zone_t* zone) { return zone->stack.cell[ZONE_CELL_WALL_DISTANCE]; }
};

class Methods : public WallDistance, public testing::WithParamInterface<shape> {};

TEST_P(Methods, MatchBruteForceAndExactIsBelowQuick)
{
  read_box(GetParam(), 3 * g_world_size, true);
  cluster_t* cluster = cluster_cluster(0);
  std::vector<std::vector<double>> quick;
  for (wall_distance_e m : {WALL_DISTANCE_QUICK, WALL_DISTANCE_EXACT_HIORDER, WALL_DISTANCE_EXACT, WALL_DISTANCE_EXACT_COARSE}) {
    g_wall_distance_method = m;
    testing::internal::CaptureStdout();
    ASSERT_EQ(sys_uns_exact_wall_distance(cluster), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("done quick wall distance for: box:1"), std::string::npos) << out;
    EXPECT_EQ(out.find("done wall distance for") != std::string::npos, m != WALL_DISTANCE_QUICK) << out;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const std::vector<double> want = brute_force(zone, m);
      if (m == WALL_DISTANCE_QUICK) quick.push_back(want);
      for (std::uint32_t c = 0; c < want.size(); ++c) {
        EXPECT_EQ(distance(zone)[c], want[c]) << "method " << m << " cell " << c;
        EXPECT_LE(distance(zone)[c], quick[z][c]);
      }
      for (std::uint32_t f = 0; f < zone->nfaces; ++f)
        if (zone->stack.face_cell_1[f] >= zone->grid.uns.build.idx_last_neig)
          EXPECT_EQ(distance(zone)[zone->stack.face_cell_1[f]], distance(zone)[zone->stack.face_cell_0[f]]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Methods, testing::Values(shape::hexa, shape::prism, shape::tetra));

TEST_F(WallDistance, PlaneWallGivesTheHeightAndNoWallGivesTheLargest)
{
  read_box(shape::hexa, 2 * g_world_size, false);
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  const zone_t* zone = zone_zone(0);
  for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_neig; ++c)
    EXPECT_NEAR(distance(zone)[c], zone_cell_geometry(zone).of(c)[ZONE_CELL_Y], 1e-14);
  bc_get(kWallPatch)->wall_distance = 0;
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) EXPECT_EQ(distance(zone)[c], 1.3407807929942596e154);
}

// A damaged boundary file: a patch beyond the name file, a vertex beyond the
// vertex file. Every rank fails with the message.
TEST_F(WallDistance, DamagedBoundaryFilesAreRefused)
{
  read_box(shape::hexa, 2 * g_world_size, false);
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  const std::string bnd = dir + "/box.bnd+32";
  struct damage_case {
    int field;
    std::uint32_t value;
    const char* message;
  };
  for (const damage_case& c : {damage_case{4, 6, "bad file format: '"}, damage_case{1, 100000, "out of range vertex"}}) {
    MPI_Barrier(MPI_COMM_WORLD);
    std::string saved;
    if (g_world_rank == 0) {
      std::ifstream in(bnd, std::ios::binary);
      saved.assign(std::istreambuf_iterator<char>(in), {});
      std::string damaged = saved;
      std::memcpy(&damaged[20 * 3 + 4 * c.field], &c.value, 4);
      std::ofstream(bnd, std::ios::binary) << damaged;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("box.bnd+32"), std::string::npos) << err;
    MPI_Barrier(MPI_COMM_WORLD);
    if (g_world_rank == 0) std::ofstream(bnd, std::ios::binary) << saved;
  }
}

class Keys : public WallDistance {
 protected:
  std::uint32_t cells = 0;
  std::vector<std::uint32_t> input_of;  // input number of each converted cell

  // The box with a numbering file: the input order is the converted order
  // reversed in blocks of three.
  void read_keyed()
  {
    read_box(shape::prism, 2 * g_world_size, true);
    cluster_t* cluster = cluster_cluster(0);
    cluster->key = strdup((dir + "/key-").c_str());
    cells = cluster->ncells;
    std::vector<std::uint32_t> position(cells);
    input_of.assign(cells, 0);
    for (std::uint32_t k = 0; k < cells; ++k) {
      const std::uint32_t block = k / 3 * 3, span = std::min<std::uint32_t>(3, cells - block);
      position[k] = block + (span - 1 - (k - block));
    }
    for (std::uint32_t k = 0; k < cells; ++k) input_of[position[k]] = k;
    if (g_world_rank == 0) {
      std::FILE* f = std::fopen(sys_uns_key_cnv_path(cluster).c_str(), "w");
      for (std::uint32_t k = 0; k < cells; ++k) std::fprintf(f, "%10u %10u %10u\n", k, position[k], input_of[k]);
      std::fclose(f);
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }

  // A set as three ranks would have saved it: value(input number) per cell.
  void write_three_part_set(double (*value)(std::uint32_t), std::uint32_t leave_out = UINT32_MAX)
  {
    if (g_world_rank == 0) {
      cluster_t* cluster = cluster_cluster(0);
      std::FILE* h = std::fopen(sys_uns_wall_key_name(cluster, 0).c_str(), "wb");
      const std::uint32_t head[9] = {32, 1, 3, 0, 0, 0, 0, 0, 0};
      std::fwrite(head, 4, 9, h);
      std::fclose(h);
      for (std::uint32_t k = 1; k <= 3; ++k) {
        std::FILE* f = std::fopen(sys_uns_wall_key_name(cluster, k).c_str(), "wb");
        for (std::uint32_t m = k - 1; m < cells; m += 3) {
          if (m == leave_out) continue;
          const double d = value(m);
          std::fwrite(&m, 4, 1, f);
          std::fwrite(&d, 8, 1, f);
        }
        std::fclose(f);
      }
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
  static double planted(std::uint32_t m) { return 1000.0 + m; }
};

// Saved by three ranks, loaded here: every own cell gets the value of its
// input number, through the numbering file, and nothing is computed.
TEST_F(Keys, ASetSavedOnThreeRanksLoadsOnAnyCount)
{
  read_keyed();
  write_three_part_set(planted);
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  testing::internal::CaptureStdout();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (g_world_rank == 0) EXPECT_NE(out.find("key '" + dir + "/key-box-wall.distance' loaded"), std::string::npos) << out;
  EXPECT_EQ(out.find("done quick wall distance"), std::string::npos);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
      EXPECT_EQ(distance(zone)[c], planted(input_of[zone->grid.uns.cell.data[c].orig])) << c;
  }
}

// A cell missing from the set (so one rank cannot load): every rank
// computes, and the computed set is saved and then loads.
TEST_F(Keys, ACutSetMakesEveryRankComputeAndSave)
{
  read_keyed();
  write_three_part_set(planted, cells / 2);
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("done wall distance for"), std::string::npos);
  if (g_world_rank == 0) EXPECT_NE(out.find("saved"), std::string::npos) << out;
  std::vector<double> computed;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_zone(z)->grid.uns.build.idx_last_own; ++c) {
      EXPECT_LT(distance(zone_zone(z))[c], 1000.0);
      computed.push_back(distance(zone_zone(z))[c]);
    }
  // The saved set lists this run's ranks and loads back bit for bit.
  std::ifstream header(sys_uns_wall_key_name(cluster_cluster(0), 0), std::ios::binary);
  std::uint32_t head[3] = {0, 0, 0};
  header.read(reinterpret_cast<char*>(head), 12);
  EXPECT_EQ(head[0], 32u);
  EXPECT_EQ(head[2], static_cast<std::uint32_t>(g_world_size));
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_zone(z)->ncells; ++c) distance(zone_zone(z))[c] = -1.0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("done quick"), std::string::npos);
  std::size_t i = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z)
    for (std::uint32_t c = 0; c < zone_zone(z)->grid.uns.build.idx_last_own; ++c)
      EXPECT_EQ(distance(zone_zone(z))[c], computed[i++]);
}

// A header of two reals per record: warning 70, and the distance computed.
TEST_F(Keys, ABadHeaderIsWarnedAndComputed)
{
  read_keyed();
  write_three_part_set(planted);
  if (g_world_rank == 0) {
    std::fstream h(sys_uns_wall_key_name(cluster_cluster(0), 0), std::ios::binary | std::ios::in | std::ios::out);
    const std::uint32_t two = 2;
    h.seekp(4);
    h.write(reinterpret_cast<const char*>(&two), 4);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  g_wall_distance_method = WALL_DISTANCE_QUICK;
  testing::internal::CaptureStderr();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster_cluster(0)), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad key file format"), std::string::npos) << err;
  EXPECT_NE(err.find("unable to load key file: '"), std::string::npos) << err;
  EXPECT_LT(distance(zone_zone(0))[0], 1000.0);
}

// The key files are written under temporary names created new and renamed
// into place: a link planted under the temporary name of the header or of a
// rank's part stops the save on every rank (message 14 naming the link on
// the rank that writes it) and leaves the link and its target as they were;
// a link under a key file's own name is replaced by the file.
TEST_F(Keys, ALinkWhereAKeyFileGoesIsNeverWrittenThrough)
{
  namespace fs = std::filesystem;
  read_keyed();
  cluster_t* cluster = cluster_cluster(0);
  const std::string precious = dir + "/precious", text = "results of last night's run\n";
  const struct {
    const char* what;
    long part;       // 0 the header, k the part of rank k - 1
    bool temporary;  // planted under the temporary name, else the file's own
  } cases[] = {
      {"the header's temporary", 0, true},
      {"the first part's temporary", 1, true},
      {"the last part's temporary", g_world_size, true},
      {"the header's own name", 0, false},
      {"the last part's own name", g_world_size, false},
  };
  g_wall_distance_method = WALL_DISTANCE_QUICK;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string named = sys_uns_wall_key_name(cluster, c.part);
    const std::string link = c.temporary ? cnv_temporary_name(named) : named;
    if (g_world_rank == 0) {
      for (long k = 0; k <= g_world_size; ++k) {
        fs::remove(sys_uns_wall_key_name(cluster, k));
        fs::remove(cnv_temporary_name(sys_uns_wall_key_name(cluster, k)));
      }
      std::ofstream(precious) << text;
      fs::create_symlink(precious, link);
    }
    MPI_Barrier(MPI_COMM_WORLD);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int computed = sys_uns_exact_wall_distance(cluster);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    MPI_Barrier(MPI_COMM_WORLD);
    EXPECT_EQ(computed, c.temporary ? 0 : 1) << err;
    if (g_world_rank == 0) {
      std::ifstream kept(precious);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), text) << "written through the link";
      EXPECT_EQ(fs::is_symlink(link), c.temporary);
      EXPECT_EQ(fs::exists(sys_uns_wall_key_name(cluster, 0)), !c.temporary) << "the header is in place";
    }
    const long writer = c.part == 0 ? 0 : c.part - 1;
    if (c.temporary && g_world_rank == writer) {
      EXPECT_NE(err.find("err 0014: unable to open file:'" + link + "'"), std::string::npos) << err;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    if (g_world_rank == 0 && fs::is_symlink(link)) fs::remove(link);
  }
  // The set saved where the last link stood loads back.
  MPI_Barrier(MPI_COMM_WORLD);
  testing::internal::CaptureStdout();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (g_world_rank == 0) {
    EXPECT_NE(out.find("key '" + dir + "/key-box-wall.distance' loaded"), std::string::npos) << out;
  }
}

// Keys without the grid's numbering file: the load names the missing file
// on every rank, the distance is computed and no set is written.
TEST_F(Keys, AMissingNumberingFileIsNamedAndNothingIsSaved)
{
  read_keyed();
  cluster_t* cluster = cluster_cluster(0);
  std::free(cluster->key);
  cluster->key = strdup((dir + "/unnumbered-").c_str());
  const std::string cnv = sys_uns_key_cnv_path(cluster);
  MPI_Barrier(MPI_COMM_WORLD);
  if (g_world_rank == 0) std::remove(cnv.c_str());
  MPI_Barrier(MPI_COMM_WORLD);
  g_wall_distance_method = WALL_DISTANCE_QUICK;
  testing::internal::CaptureStderr();
  ASSERT_EQ(sys_uns_exact_wall_distance(cluster), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string named = "unable to open file:'" + cnv + "'";
  EXPECT_NE(err.find(named), std::string::npos) << err;
  EXPECT_EQ(err.find(named), err.rfind(named)) << "named once: " << err;
  EXPECT_LT(distance(zone_zone(0))[0], 1000.0);
  EXPECT_FALSE(std::ifstream(sys_uns_wall_key_name(cluster, 0)).good());
}

}  // namespace
