// The distributed read on real ranks: every rank reads its parts of the same
// converted grid; the union of the own cells is the grid, every halo cell is
// numbered by the rank and zone that own it, and every ghost cell by the
// owner of the cell behind its boundary face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cgns_grid.h"
#include "grid/bin_reorder.h"
#include "grid/cgns2bin.h"
#include "grid/str2bin.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

double sum_over_ranks(double x)
{
  MPI_Allreduce(MPI_IN_PLACE, &x, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  return x;
}

long sum_over_ranks(long x)
{
  MPI_Allreduce(MPI_IN_PLACE, &x, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
  return x;
}

// Interior lattice points move a little; the box's sides stay planes.
grid_fixture::point_t wobble(const grid_fixture::point_t& p, const grid_fixture::point_t& length)
{
  grid_fixture::point_t q = p;
  auto inside = [&](int a) { return p[a] > 1e-12 && p[a] < length[a] - 1e-12; };
  for (int a = 0; a < 3; ++a)
    if (inside(a)) q[a] += 0.03 * length[a] * std::sin(7.0 * p[0] + 3.0 * p[1] + 5.0 * p[2] + a);
  return q;
}

class Read : public Env {};

// Every cell a zone borrows is found, under the index it was numbered with,
// among the own cells of the zone and rank that it names.
void check_owners(std::uint32_t ncells)
{
  std::vector<int> owner(3 * static_cast<std::size_t>(ncells), -1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) {
      const std::uint32_t orig = g.cell.data[c].orig;
      EXPECT_EQ(owner[3 * orig], -1) << "cell " << orig << " owned twice";
      owner[3 * orig] = g_designated_rank;
      owner[3 * orig + 1] = static_cast<int>(z);
      owner[3 * orig + 2] = static_cast<int>(c);
    }
  }
  MPI_Allreduce(MPI_IN_PLACE, owner.data(), static_cast<int>(owner.size()), MPI_INT, MPI_MAX, MPI_COMM_WORLD);

  long halo = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    halo += g.build.idx_last_neig - g.build.idx_last_own;
    for (std::uint32_t c = 0; c < g.build.idx_last_neig; ++c) {
      const uns_cell_t& cell = g.cell.data[c];
      ASSERT_LT(cell.orig, ncells);
      EXPECT_EQ(static_cast<int>(cell.owner_rank), owner[3 * cell.orig]);
      EXPECT_EQ(static_cast<int>(cell.owner_zone), owner[3 * cell.orig + 1]);
      EXPECT_EQ(static_cast<int>(cell.owner_index), owner[3 * cell.orig + 2]);
    }
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t ghost = zone->stack.face_cell_1[f];
      if (ghost < g.build.idx_last_neig) continue;
      const uns_cell_t& inner = g.cell.data[zone->stack.face_cell_0[f]];
      EXPECT_EQ(g.cell.data[ghost].owner_rank, inner.owner_rank);
      EXPECT_EQ(g.cell.data[ghost].owner_zone, inner.owner_zone);
      EXPECT_EQ(g.cell.data[ghost].owner_index, 0xFFFFFFFFu);
      EXPECT_GE(g.cell.data[ghost].orig, ncells);
      EXPECT_GE(g.cell.data[ghost].bc_index, 0);
    }
    // Each ghost cell has exactly one face, and sits second in it.
    for (std::uint32_t c = g.build.idx_last_neig; c < g.cell.nelements; ++c) EXPECT_EQ(g.cell.data[c].cell_face_count, 1u);
  }
  if (g_world_size > 1) {
    EXPECT_GT(halo, 0);
  }
}

TEST_F(Read, OwnCellsCoverTheGridAndVolumesSumToTheBox)
{
  const grid_fixture::point_t length = {2.0, 1.5, 1.0};
  for (shape kind : {shape::hexa, shape::prism, shape::tetra, shape::pyramid}) {
    TearDown();
    SetUp();
    const std::string dir = shared_dir("zone_read");
    const auto mesh =
        grid_fixture::make_box(6, 5, 4, kind, length, [&](const grid_fixture::point_t& p) { return wobble(p, length); });
    const auto w = write_shared(dir + "/box", mesh, g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);

    long own = 0;
    double volume = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      own += zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) volume += zone->stack.cell[ZONE_CELL_VOLUME][c];
    }
    EXPECT_EQ(sum_over_ranks(own), static_cast<long>(w.ncells));
    EXPECT_NEAR(sum_over_ranks(volume), length[0] * length[1] * length[2], 1e-12);
    EXPECT_EQ(cluster_cluster(0)->ncells, w.ncells);
    EXPECT_EQ(cluster_cluster(0)->nghosts, w.nbnd);
  }
}

TEST_F(Read, HaloAndGhostCellsAreNumberedByTheirOwners)
{
  const std::string dir = shared_dir("zone_owners");
  const auto w = write_shared(dir + "/box", grid_fixture::make_box(5, 4, 3, shape::tetra), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);

  check_owners(w.ncells);
}

// The nodes of a zone are numbered in the order its cells first reach them
// (own cells, halo cells, ghost cells), so a node sweep walks the cells in
// their order; every node keeps its coordinates and its lists, whatever the
// order of the node file.
TEST_F(Read, NodesFollowTheCellOrder)
{
  const grid_fixture::point_t length = {2.0, 1.5, 1.0};
  for (shape kind : {shape::hexa, shape::tetra}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TearDown();
    SetUp();
    const std::string dir = shared_dir("zone_node_order");
    auto mesh = grid_fixture::make_box(5, 4, 3, kind, length, [&](const grid_fixture::point_t& p) { return wobble(p, length); });
    // Node file reversed: the file order and the cell order disagree.
    const std::uint32_t nn = static_cast<std::uint32_t>(mesh.nodes.size());
    std::reverse(mesh.nodes.begin(), mesh.nodes.end());
    for (auto& cell : mesh.cells)
      for (auto& n : cell) n = nn - 1 - n;
    write_shared(dir + "/box", mesh, g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      std::uint32_t next = 0;
      for (std::uint32_t c = 0; c < g.cell.nelements; ++c)
        for (std::uint32_t k = 0; k < g.cell.data[c].cell_node_count; ++k) {
          const std::uint32_t n = g.cell_node.data[g.cell.data[c].cell_node_first + k];
          ASSERT_LE(n, next) << "cell " << c << " reaches node " << n << " before node " << next;
          if (n == next) ++next;
        }
      EXPECT_EQ(next, zone->nnodes);
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        const uns_node_t& node = g.node.data[n];
        ASSERT_LT(node.orig, nn);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(zone_node_xyz(zone, n)[a], mesh.nodes[node.orig][a]);
        for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
          const uns_cell_t& cell = g.cell.data[g.node_cell.data[node.node_cell_first + k]];
          const std::uint32_t* first = g.cell_node.data + cell.cell_node_first;
          EXPECT_NE(std::find(first, first + cell.cell_node_count, n), first + cell.cell_node_count);
        }
      }
      // Every face's nodes are nodes of its first cell.
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        const uns_cell_t& cell = g.cell.data[zone->stack.face_cell_0[f]];
        const std::uint32_t* first = g.cell_node.data + cell.cell_node_first;
        for (std::uint32_t k = 0; k < zone_face_node_count(zone->stack, f); ++k)
          EXPECT_NE(std::find(first, first + cell.cell_node_count, zone->face_node_list[zone_face_node_first(zone->stack, f) + k]),
                    first + cell.cell_node_count);
      }
    }
  }
}

// The grid of one part on one rank is the whole grid: no halo, one ghost per
// boundary face, every face of the file.
TEST_F(Read, OnePartHoldsTheWholeGrid)
{
  if (g_world_size != 1) GTEST_SKIP() << "one rank";
  const std::string dir = shared_dir("zone_whole");
  const auto w = write_shared(dir + "/box", grid_fixture::make_box(3, 3, 2, shape::prism), 1);
  ASSERT_EQ(read(dir + "/box"), 1);
  ASSERT_EQ(zone_count(), 1u);
  const zone_t* zone = zone_zone(0);
  EXPECT_EQ(zone->grid.uns.build.idx_last_own, w.ncells);
  EXPECT_EQ(zone->grid.uns.build.idx_last_neig, w.ncells);
  EXPECT_EQ(zone->ncells, w.ncells + w.nbnd);
  EXPECT_EQ(zone->nfaces, w.nfaces);
  EXPECT_EQ(zone->nnodes, w.nnodes);
  for (std::uint32_t c = w.ncells; c < zone->ncells; ++c) EXPECT_EQ(zone->grid.uns.cell.data[c].owner_zone, 0u);
}

TEST_F(Read, BoundingBoxAndCellCountDoNotDependOnTheRanks)
{
  const std::string dir = shared_dir("zone_span");
  write_shared(dir + "/box", grid_fixture::make_box(4, 3, 5, shape::hexa, {4.0, 3.0, 5.0}), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  zone_span_reset();
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_geom_span, nullptr), 1);
  MPI_Allreduce(MPI_IN_PLACE, g_zone_span.min, 3, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
  MPI_Allreduce(MPI_IN_PLACE, g_zone_span.max, 3, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
  // The box of the cell centroids: half a cell in from every side.
  for (int a = 0; a < 3; ++a) {
    EXPECT_DOUBLE_EQ(g_zone_span.min[a], 0.5);
    EXPECT_DOUBLE_EQ(g_zone_span.max[a], (a == 0 ? 4.0 : a == 1 ? 3.0 : 5.0) - 0.5);
  }
}

// Prisms written in the distinct-nodes-first layout find their face
// neighbours through their own face table: the halo is the same as with the
// other layout.
TEST_F(Read, PrismsOfEitherLayoutGiveTheSameZones)
{
  long halo[2] = {0, 0};
  double volume[2] = {0, 0};
  for (int layout = 0; layout < 2; ++layout) {
    TearDown();
    SetUp();
    const std::string dir = shared_dir("zone_cgns");
    auto mesh = grid_fixture::make_box(4, 4, 3, shape::prism);
    if (layout == 1) grid_fixture::to_cgns_prisms(&mesh);
    write_shared(dir + "/box", mesh, g_world_size);
    ASSERT_EQ(read(dir + "/box"), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const uns_grid_t& g = zone_zone(z)->grid.uns;
      halo[layout] += g.build.idx_last_neig - g.build.idx_last_own;
      for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) volume[layout] += zone_zone(z)->stack.cell[ZONE_CELL_VOLUME][c];
    }
  }
  EXPECT_EQ(halo[0], halo[1]);
  EXPECT_NEAR(sum_over_ranks(volume[1]), 1.0, 1e-12);
}

// The bundled example grid through the real converter and METIS, then read
// on every rank: the grid road from STAR-CD files to zones.
TEST_F(Read, ConvertedAndPartitionedStarGrid)
{
  const std::string dir = shared_dir("zone_star");
  int converted = 1;
  if (g_world_rank == 0) {
    testing::internal::CaptureStdout();
    converted = str2bin_convert(KAVEX_SOURCE_DIR "/cases/box/box", (dir + "/box").c_str()) &&
                bin_reorder_metis((dir + "/box").c_str(), g_world_size, "--star2metis box 1 box");
    testing::internal::GetCapturedStdout();
  }
  ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, converted));
  ASSERT_EQ(read(dir + "/box"), 1);
  double volume = 0.0;
  long own = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    own += zone->grid.uns.build.idx_last_own;
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) volume += zone->stack.cell[ZONE_CELL_VOLUME][c];
  }
  EXPECT_EQ(sum_over_ranks(own), 64);
  check_owners(64);
  EXPECT_NEAR(sum_over_ranks(volume), 1.0, 1e-13);
}

}  // namespace

// CGNS grids of every cell shape through the CGNS converter and METIS, then
// read on every rank: the cells fill the box once, whatever their layout.
TEST_F(Read, ConvertedAndPartitionedCgnsGrids)
{
  const star_test::shape_e shapes[] = {star_test::shape_e::hexa, star_test::shape_e::prism,
                                       star_test::shape_e::pyramid, star_test::shape_e::tetra};
  for (star_test::shape_e s : shapes) {
    SCOPED_TRACE(static_cast<int>(s));
    TearDown();
    SetUp();
    const std::string dir = shared_dir("zone_cgns_grid");
    const star_test::grid_t grid = star_test::box(3, 2, 2, s, {3.0, 2.0, 0.5});
    int converted = 1;
    if (g_world_rank == 0) {
      testing::internal::CaptureStdout();
      cgns_test::write({grid}, dir + "/g.cgns");
      converted = cgns2bin_convert_block_zone((dir + "/g").c_str(), (dir + "/box").c_str(), nullptr, nullptr) &&
                  bin_reorder_metis((dir + "/box").c_str(), g_world_size, "--cgns2metis g 1 box");
      testing::internal::GetCapturedStdout();
    }
    ASSERT_TRUE(mpi_and_reduce(PARALLEL_ALL, converted));
    ASSERT_EQ(read(dir + "/box"), 1);
    double volume = 0.0;
    long own = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      own += zone->grid.uns.build.idx_last_own;
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        volume += zone->stack.cell[ZONE_CELL_VOLUME][c];
    }
    const auto ncells = static_cast<std::uint32_t>(grid.cells.size());
    EXPECT_EQ(sum_over_ranks(own), static_cast<long>(ncells));
    check_owners(ncells);
    EXPECT_NEAR(sum_over_ranks(volume), 3.0, 1e-12);
  }
}
