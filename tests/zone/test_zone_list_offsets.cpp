// The offsets of the cell-face and node-cell lists of zones read on 1, 2 and
// 4 ranks: on irregular boxes of hexahedra, prisms and pyramids together and
// of tetrahedra, with two and four halo layers and the vertex neighbours of
// the least-squares gradients, every cell (own, halo and ghost) and every
// node finds through them the run its record names; the zone's storage
// counts them; a grid motion leaves them as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movement_fixture.h"
#include "zone/movement_nodes.h"
#include "zone/zone_stack.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::mesh_t;
using grid_fixture::point_t;
using grid_fixture::shape;

namespace {

// The lattice of the unit box pushed off by up to a tenth of a block, its
// sides kept planes.
point_t jitter(const point_t& p, int n)
{
  const double s = std::sin(M_PI * p[0]) * std::sin(M_PI * p[1]) * std::sin(M_PI * p[2]);
  return {p[0] + 0.1 / n * s * std::sin(7.3 * p[1] + 0.3), p[1] + 0.1 / n * s * std::cos(5.1 * p[2] + 0.7 * p[0]),
          p[2] + 0.1 / n * s * std::sin(6.7 * p[0] - 0.4)};
}

// A box of nx * ny * nz blocks: the blocks of every third column (i + 2j) of
// the xy plane cut into two prisms (their triangles meet the blocks above
// and below, their quads the other columns), of the other blocks every
// third one into six pyramids around its centre, the rest hexahedra. Every
// face conforms, and the cell file mixes four, five, six and eight nodes.
mesh_t mixed_box(int nx, int ny, int nz)
{
  const auto kind_of = [](int i, int j, int k) {
    return (i + 2 * j) % 3 == 0 ? shape::prism : (i + j + k) % 3 == 1 ? shape::pyramid : shape::hexa;
  };
  return grid_fixture::make_box(nx, ny, nz, kind_of, {1, 1, 1}, [&](const point_t& p) { return jitter(p, nx); });
}

// Every entity's run through the list's offsets is the one its record
// names; the offsets cover the list.
template <typename T>
void expect_list_agrees(const uns_list_t& list, const uns_array_t<T>& records, std::uint32_t T::*first,
                        std::uint32_t T::*count, const char* what)
{
  ASSERT_NE(list.offset, nullptr) << what;
  for (std::uint32_t e = 0; e < records.nelements; ++e) {
    const uns_run_t run = uns_run_of(list.offset, e);
    EXPECT_EQ(run.first, records.data[e].*first) << what << " " << e;
    EXPECT_EQ(run.count, records.data[e].*count) << what << " " << e;
  }
  EXPECT_EQ(list.offset[0], 0u) << what;
  EXPECT_EQ(list.offset[records.nelements], list.nelements) << what;
}

// The offsets of both lists agree with the records of every cell and node.
// Returns the numbers of halo and ghost cells.
std::pair<std::uint32_t, std::uint32_t> expect_offsets_agree(const zone_t* zone)
{
  const uns_grid_t& g = zone->grid.uns;
  expect_list_agrees(g.cell_face, g.cell, &uns_cell_t::cell_face_first, &uns_cell_t::cell_face_count, "cell");
  expect_list_agrees(g.node_cell, g.node, &uns_node_t::node_cell_first, &uns_node_t::node_cell_count, "node");
  return {g.build.idx_last_neig - g.build.idx_last_own, static_cast<std::uint32_t>(g.cell.nelements) - g.build.idx_last_neig};
}

std::vector<std::uint32_t> offsets_of(const uns_list_t& list, std::uint64_t entities)
{
  return std::vector<std::uint32_t>(list.offset, list.offset + entities + 1);
}

class ListOffsets : public Env {
 protected:
  void TearDown() override
  {
    g_moving_grid = 0;
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    g_least_squares_gradient = 0;
    Env::TearDown();
  }
  std::string dir_ = shared_dir("listoffsets");
};

TEST_F(ListOffsets, AgreeWithTheRecordsOfEveryCellAndNode)
{
  struct case_t {
    const char* name;
    mesh_t mesh;
    bool deep;       // four halo layers and the vertex neighbours
    unsigned kinds;  // bit n: the grid has cells of n nodes
  };
  const int n = 3 * g_world_size;
  const case_t cases[] = {
      {"mixed", mixed_box(n, 3, 3), false, 1u << 5 | 1u << 6 | 1u << 8},
      {"mixed, deep halos", mixed_box(n, 3, 3), true, 1u << 5 | 1u << 6 | 1u << 8},
      {"tetrahedra", grid_fixture::make_box(n, 2, 2, shape::tetra, {1, 1, 1}, [&](const point_t& p) { return jitter(p, n); }),
       false, 1u << 4},
  };
  for (const case_t& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    if (k.deep) g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC, g_least_squares_gradient = 1;
    write_shared(dir_ + "/box", k.mesh, g_world_size);
    ASSERT_EQ(read(dir_ + "/box"), 1);
    long halos = 0, ghosts = 0;
    unsigned kinds = 0;  // bit n: an own cell of n nodes
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const auto [h, g] = expect_offsets_agree(zone);
      halos += h, ghosts += g;
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        kinds |= 1u << zone->grid.uns.cell.data[c].cell_node_count;
    }
    MPI_Allreduce(MPI_IN_PLACE, &kinds, 1, MPI_UNSIGNED, MPI_BOR, MPI_COMM_WORLD);
    EXPECT_EQ(kinds, k.kinds);
    EXPECT_GT(ghosts, 0);
    if (g_world_size > 1) EXPECT_GT(halos, 0) << "the parts borrow cells";
  }
}

// The storage counts the offsets: one four-byte entry per cell and per
// node, and one more per list.
TEST_F(ListOffsets, TheZoneStorageCountsThem)
{
  write_shared(dir_ + "/box", mixed_box(2 * g_world_size, 2, 2), g_world_size);
  ASSERT_EQ(read(dir_ + "/box"), 1);
  zone_t* zone = zone_zone(0);
  uns_grid_t& g = zone->grid.uns;
  const double with = zone_bytes_per_cell(zone);
  std::uint32_t* kept[2] = {g.cell_face.offset, g.node_cell.offset};
  g.cell_face.offset = g.node_cell.offset = nullptr;
  const double without = zone_bytes_per_cell(zone);
  g.cell_face.offset = kept[0], g.node_cell.offset = kept[1];
  EXPECT_NEAR(with - without, 4.0 * (g.cell.nelements + 1 + g.node.nelements + 1) / zone->ncells, 1e-9);
}

TEST_F(ListOffsets, AGridMotionLeavesThemAsTheyAre)
{
  movement_t motion;
  fresh_movement(&motion);
  movement_law_t* yaw = add_record(&motion.laws, MOVEMENT_LAW_YAW_RATE, 0.0, 1e9);
  yaw->start.omega[2] = yaw->end.omega[2] = 0.8;
  g_moving_grid = 1;
  write_shared(dir_ + "/box", mixed_box(2 * g_world_size, 2, 2), g_world_size);
  ASSERT_EQ(read_moving(dir_ + "/box", &motion), 1);
  const uns_grid_t& g = zone_zone(0)->grid.uns;
  const std::vector<std::uint32_t> faces = offsets_of(g.cell_face, g.cell.nelements);
  const std::vector<std::uint32_t> cells = offsets_of(g.node_cell, g.node.nelements);
  g_solver.report.dualtime = 0.5;
  movement_push_state(0.5);
  ASSERT_EQ(movement_advance(), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, movement_update_nodes, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_geom, geom_flags(ZONE_GEOM_MOTION)), 1);
  EXPECT_EQ(offsets_of(g.cell_face, g.cell.nelements), faces);
  EXPECT_EQ(offsets_of(g.node_cell, g.node.nelements), cells);
  expect_offsets_agree(zone_zone(0));
  movement_free(&motion);
}

}  // namespace
