// Zones of a grid partitioned with its cells ordered for locality, read on
// real ranks: the grid is the one the converter was given, whatever the
// order; every borrowed cell names the right owner; faces come in sweep order
// and the ghost cells follow them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "grid/bin_reorder.h"
#include "grid/str2bin.h"
#include "star_grid.h"
#include "support/run_command.h"
#include "zone_env.h"

using namespace zone_env;

namespace {

// All ranks' values, in rank order.
template <typename T>
std::vector<T> gather_all(const std::vector<T>& mine)
{
  const int bytes = static_cast<int>(mine.size() * sizeof(T));
  std::vector<int> counts(g_world_size), offsets(g_world_size, 0);
  MPI_Allgather(&bytes, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  for (int r = 1; r < g_world_size; ++r) offsets[r] = offsets[r - 1] + counts[r - 1];
  std::vector<T> all((offsets.back() + counts.back()) / sizeof(T));
  MPI_Allgatherv(mine.data(), bytes, MPI_BYTE, all.data(), counts.data(), offsets.data(), MPI_BYTE, MPI_COMM_WORLD);
  return all;
}

// What a zone read says about the grid, by input cell number (the cell's
// number in the converter's output before partitioning).
struct seen_t {
  std::vector<double> volume;                                 // per input cell
  std::vector<std::tuple<std::uint32_t, std::uint32_t>> pairs;  // interior faces, lower input first
  std::vector<std::tuple<std::uint32_t, std::int16_t>> walls;   // boundary faces: input cell, condition
};

class Locality : public Env {
 protected:
  // World rank 0 converts the grid and partitions it over the ranks with the
  // method; every rank learns the input number of each cell from ".cnv".
  std::vector<std::uint32_t> convert(const star_test::grid_t& grid, const std::string& prefix, bin_locality_e method)
  {
    std::vector<std::uint32_t> input_of;
    std::uint32_t n = 0;
    int ok = 1;
    if (g_world_rank == 0) {
      testing::internal::CaptureStdout();
      star_test::write(grid, prefix + "_star");
      ok = str2bin_convert((prefix + "_star").c_str(), prefix.c_str()) &&
           bin_reorder_metis(prefix.c_str(), g_world_size, "", method);
      testing::internal::GetCapturedStdout();
      std::istringstream cnv(kavex_test::read_file(prefix + ".cnv"));
      long k, a, b;
      while (cnv >> k >> a >> b) input_of.push_back(static_cast<std::uint32_t>(b));
      n = static_cast<std::uint32_t>(input_of.size());
    }
    MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
    MPI_Bcast(&n, 1, MPI_UINT32_T, 0, MPI_COMM_WORLD);
    input_of.resize(n);
    MPI_Bcast(input_of.data(), static_cast<int>(n), MPI_UINT32_T, 0, MPI_COMM_WORLD);
    EXPECT_EQ(ok, 1);
    return input_of;
  }

  // Reads the converted grid into zones and collects it by input number;
  // each face is counted once, by the zone that owns its first cell (the
  // zones agree on which cell of a face is first).
  seen_t see(const std::string& prefix, const std::vector<std::uint32_t>& input_of)
  {
    seen_t s;
    s.volume.assign(input_of.size(), 0.0);
    EXPECT_EQ(read(prefix), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      auto input = [&](std::uint32_t c) { return input_of.at(g.cell.data[c].orig); };
      for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) s.volume[input(c)] = zone->stack.cell[ZONE_CELL_VOLUME][c];
      for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
        const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
        if (c0 >= g.build.idx_last_own) continue;
        if (c1 >= g.build.idx_last_neig)
          s.walls.emplace_back(input(c0), g.cell.data[c1].bc_index);
        else
          s.pairs.emplace_back(std::min(input(c0), input(c1)), std::max(input(c0), input(c1)));
      }
    }
    MPI_Allreduce(MPI_IN_PLACE, s.volume.data(), static_cast<int>(s.volume.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    s.pairs = gather_all(s.pairs);
    s.walls = gather_all(s.walls);
    std::sort(s.pairs.begin(), s.pairs.end());
    std::sort(s.walls.begin(), s.walls.end());
    return s;
  }
};

// Every halo cell names {rank, zone, index} of its owner: the own cell found
// there has the same input number. A ghost cell belongs to the owner of its
// face's cell.
void expect_owners_agree(const std::vector<std::uint32_t>& input_of)
{
  struct own_t {
    std::uint32_t rank, zone, index, input;
  };
  std::vector<own_t> mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c)
      mine.push_back({static_cast<std::uint32_t>(g_designated_rank), z, c, input_of[g.cell.data[c].orig]});
  }
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> owner;
  for (const own_t& o : gather_all(mine)) owner[{o.rank, o.zone, o.index}] = o.input;
  ASSERT_EQ(owner.size(), input_of.size());
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = 0; c < g.build.idx_last_neig; ++c) {
      const uns_cell_t& cell = g.cell.data[c];
      const auto found = owner.find({cell.owner_rank, cell.owner_zone, cell.owner_index});
      ASSERT_NE(found, owner.end()) << "zone " << z << " cell " << c;
      EXPECT_EQ(found->second, input_of[cell.orig]) << "zone " << z << " cell " << c;
    }
    for (std::uint32_t f = zone->grid.uns.faces.first_boundary; f < zone->nfaces; ++f) {
      const uns_cell_t& ghost = g.cell.data[zone->stack.face_cell_1[f]];
      const uns_cell_t& inner = g.cell.data[zone->stack.face_cell_0[f]];
      EXPECT_EQ(ghost.owner_rank, inner.owner_rank);
      EXPECT_EQ(ghost.owner_zone, inner.owner_zone);
    }
  }
}

bool lists_face(const uns_list_t& list, std::uint32_t first, std::uint32_t count, std::uint32_t what)
{
  return std::find(list.data + first, list.data + first + count, what) != list.data + first + count;
}

// The sweep order of one zone and every list that names faces or ghosts.
void expect_sweep_order(const zone_t* zone)
{
  const uns_grid_t& g = zone->grid.uns;
  const zone_pack_record_t& s = zone->stack;
  const std::uint32_t nf = zone->nfaces, neig = g.build.idx_last_neig, fb = g.faces.first_boundary;
  ASSERT_LE(fb, nf);
  ASSERT_EQ(g.faces.nbc, bc_count());
  // Interior faces first: those between two own cells, then those with a
  // halo cell, each part by the lower cell and then the other.
  const std::uint32_t own = g.build.idx_last_own;
  for (std::uint32_t f = 0; f < fb; ++f) {
    ASSERT_LT(s.face_cell_1[f], neig);
    ASSERT_LT(s.face_cell_0[f], neig);
    if (f == 0) continue;
    const auto key = [&](std::uint32_t k) {
      const std::uint32_t lower = std::min(s.face_cell_0[k], s.face_cell_1[k]);
      const std::uint32_t upper = std::max(s.face_cell_0[k], s.face_cell_1[k]);
      return std::tuple(upper >= own, lower, upper);
    };
    EXPECT_LE(key(f - 1), key(f)) << f;
  }
  // Then the boundary faces, condition by condition, each by its own cell;
  // the ghost of the k-th boundary face is the k-th ghost cell.
  std::uint32_t next = fb;
  for (std::uint32_t b = 0; b < g.faces.nbc; ++b) {
    const uns_face_range_t r = g.faces.bc[b];
    EXPECT_EQ(r.first, next) << "condition " << b;
    next = r.first + r.count;
    for (std::uint32_t f = r.first; f < r.first + r.count; ++f) {
      ASSERT_EQ(s.face_cell_1[f], neig + (f - fb));
      EXPECT_EQ(g.cell.data[s.face_cell_1[f]].bc_index, static_cast<std::int16_t>(b));
      if (f > r.first) {
        EXPECT_LE(s.face_cell_0[f - 1], s.face_cell_0[f]);
      }
    }
  }
  EXPECT_EQ(next, nf);
  EXPECT_EQ(g.cell.nelements - neig, nf - fb);  // one ghost per boundary face
  // Each face of the file once.
  std::set<std::uint32_t> orig(s.face_orig, s.face_orig + nf);
  EXPECT_EQ(orig.size(), nf);
  // Cell-face and node-face lists name the faces by their new numbers.
  ASSERT_EQ(g.cell_face.nelements, 2ull * nf);
  for (std::uint32_t f = 0; f < nf; ++f) {
    for (std::uint32_t c : {s.face_cell_0[f], s.face_cell_1[f]}) {
      const uns_cell_t& cell = g.cell.data[c];
      EXPECT_TRUE(lists_face(g.cell_face, cell.cell_face_first, cell.cell_face_count, f)) << "face " << f;
    }
    for (std::uint32_t k = 0; k < zone_face_node_count(s, f); ++k) {
      const uns_node_t& node = g.node.data[g.face_node.data[zone_face_node_first(s, f) + k]];
      EXPECT_TRUE(lists_face(g.node_face, node.node_face_first, node.node_face_count, f)) << "face " << f;
    }
  }
  // The cell-node list follows the cells, and the nodes of a ghost list it
  // under its new number.
  std::uint64_t position = 0;
  for (std::uint64_t c = 0; c < g.cell.nelements; ++c) {
    const uns_cell_t& cell = g.cell.data[c];
    EXPECT_EQ(cell.cell_node_first, position);
    position += cell.cell_node_count;
    if (c < neig) continue;
    for (std::uint32_t k = 0; k < cell.cell_node_count; ++k) {
      const uns_node_t& node = g.node.data[g.cell_node.data[cell.cell_node_first + k]];
      EXPECT_TRUE(lists_face(g.node_cell, node.node_cell_first, node.node_cell_count, static_cast<std::uint32_t>(c)));
    }
  }
  EXPECT_EQ(position, g.cell_node.nelements);
}

}  // namespace

// The same grid converted twice, its parts kept in order and ordered for
// locality: the zones hold the same cells with the same volumes, the same
// face neighbours and the same boundary faces, by input cell number.
TEST_F(Locality, OrderingKeepsTheGrid)
{
  for (star_test::shape_e shape : {star_test::shape_e::hexa, star_test::shape_e::tetra}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const star_test::grid_t grid = star_test::shuffle_cells(star_test::box(7, 5, 4, shape, {2.0, 1.5, 1.0}), 3);
    const std::string dir = shared_dir("locality");
    seen_t seen[2];
    const bin_locality_e methods[2] = {BIN_LOCALITY_KEEP, BIN_LOCALITY_DEFAULT};
    for (int m = 0; m < 2; ++m) {
      TearDown();
      SetUp();
      const std::string prefix = dir + "/g" + std::to_string(m);
      const std::vector<std::uint32_t> input_of = convert(grid, prefix, methods[m]);
      ASSERT_EQ(input_of.size(), grid.cells.size());
      seen[m] = see(prefix, input_of);
      expect_owners_agree(input_of);
      for (std::uint32_t z = 0; z < zone_count(); ++z) expect_sweep_order(zone_zone(z));
    }
    ASSERT_EQ(seen[0].volume.size(), seen[1].volume.size());
    for (std::size_t c = 0; c < seen[0].volume.size(); ++c) {
      EXPECT_GT(seen[0].volume[c], 0.0);
      EXPECT_NEAR(seen[1].volume[c], seen[0].volume[c], 1e-15) << "input cell " << c;
    }
    EXPECT_EQ(seen[1].pairs, seen[0].pairs);
    EXPECT_EQ(seen[1].walls, seen[0].walls);
    EXPECT_EQ(seen[1].walls.size(), grid.boundaries.size());
  }
}

// The sweep order holds with four halo layers and with the vertex
// neighbours of the least-squares gradients, which name ghost cells too.
TEST_F(Locality, SweepOrderWithDeepHalosAndVertexNeighbours)
{
  const std::string dir = shared_dir("locality_deep");
  g_time_march = TIME_MARCH_IMPLICIT_SP_PETSC;
  g_least_squares_gradient = 1;
  const std::vector<std::uint32_t> input_of =
      convert(star_test::shuffle_cells(star_test::box(6, 6, 3, star_test::shape_e::prism), 5), dir + "/g", BIN_LOCALITY_DEFAULT);
  ASSERT_EQ(read(dir + "/g"), 1);
  expect_owners_agree(input_of);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    expect_sweep_order(zone);
    // A vertex neighbour shares a node with the cell.
    for (std::uint64_t c = g.build.idx_last_neig; c < g.cell.nelements; ++c) {
      const uns_cell_t& ghost = g.cell.data[c];
      ASSERT_GT(ghost.cell_cell_count, 0u);
      for (std::uint32_t k = 0; k < ghost.cell_cell_count; ++k) {
        const uns_cell_t& other = g.cell.data[g.cell_cell.data[ghost.cell_cell_first + k]];
        const auto* a = g.cell_node.data + ghost.cell_node_first;
        const auto* b = g.cell_node.data + other.cell_node_first;
        EXPECT_TRUE(std::find_first_of(a, a + ghost.cell_node_count, b, b + other.cell_node_count) !=
                    a + ghost.cell_node_count);
      }
    }
  }
  g_time_march = TIME_MARCH_EXPLICIT_EULER;
  g_least_squares_gradient = 0;
}
