// Halo exchange on real ranks: after every exchange each halo copy holds
// what its owner holds, checked against a closed-form function of the
// entity's number in the input grid (never against the exchange's own
// bookkeeping); the face-neighbour map leaves halo cells that touch no own
// cell alone; own values and ghost cells are never written; an exchange
// twice in a row changes nothing; zones of one rank serve each other; and a
// map that cannot be built stops every rank with a message.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "../zone/zone_env.h"
#include "solver_support.h"
#include "grid/cluster.h"
#include "grid/str2bin.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "system/cluster_pass.h"
#include "zone/cluster_read.h"
#include "zone/uns_exchange_list.h"
#include "zone/zone_stack.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// Stack slots of the test systems' sets and the packed state.
constexpr std::uint32_t kQa = 454, kNa = 5;      // system a: Q and its Jacobi set
constexpr std::uint32_t kJa = 470;
constexpr std::uint32_t kQb = 480, kNb = 2;      // system b
constexpr std::uint32_t kJb = 490;
const std::vector<std::uint32_t> kPacked = {13, 14, 15, 30, 31};
constexpr std::uint32_t kNodeQ = 20;  // node set of system a
constexpr double kSentinel = -7.5;

// The value an owner holds: a function of the entity's input-grid number
// and the slot, exact in double precision.
double f(std::uint32_t orig, std::uint32_t slot) { return orig * 1000.0 + slot + 0.25; }

class Exchange : public Env {
 protected:
  system_t a{}, b{};
  std::string dir;
  std::vector<std::uint32_t> slots_a, slots_b;

  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("solver_exchange");
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 2;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.designations[1] = EXCHANGE_MAP_FACE_NEIGHBOURS;
    fv.designations[2] = EXCHANGE_MAP_KINDS;
    for (std::uint32_t k = 0; k < kNa; ++k) fv.cell_slots[kQa + k] = fv.cell_slots[kJa + k] = -2;
    for (std::uint32_t k = 0; k < kNb; ++k) fv.cell_slots[kQb + k] = fv.cell_slots[kJb + k] = -2;
    for (std::uint32_t s : kPacked) fv.cell_slots[s] = -2;
    fv.cell_slots[ZONE_CELL_WALL_DISTANCE] = -2;
    for (std::uint32_t k = 0; k < kNa; ++k) fv.node_slots[kNodeQ + k] = -2;
    for (std::uint32_t s : kPacked) fv.node_slots[s] = -2;
    add(&a, "a", kNa, kQa, kJa);
    add(&b, "b", kNb, kQb, kJb);
    a.node_slot = kNodeQ;
    solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    x.count[0] = kPacked.size();
    x.index[0] = static_cast<std::uint32_t*>(std::malloc(kPacked.size() * sizeof(std::uint32_t)));
    std::copy(kPacked.begin(), kPacked.end(), x.index[0]);
    g_wall_distance_method = WALL_DISTANCE_NONE;
  }
  void TearDown() override
  {
    solver_test::release_exchange();
    g_wall_distance_method = WALL_DISTANCE_NONE;
    Env::TearDown();
  }

  static void add(system_t* s, const char* name, std::uint32_t n, std::uint32_t q, std::uint32_t jacobi)
  {
    system_pending_defaults(s);
    s->designation = PARALLEL_SOLVER_FV;
    s->neq = n;
    s->name = name;
    s->sets[SYSTEM_SET_Q] = static_cast<std::int32_t>(q);
    s->sets[SYSTEM_SET_JACOBI] = static_cast<std::int32_t>(jacobi);
    system_pending_add(s);
  }

  // A box in parts_per_rank parts on every rank, read and with its maps.
  int read_box(int parts_per_rank, shape kind = shape::hexa)
  {
    const int nparts = parts_per_rank * g_world_size;
    write_shared(dir + "/box", grid_fixture::make_box(6, 4, 3, kind), nparts);
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, parts_per_rank);
    return read(dir + "/box");
  }

  static std::vector<std::uint32_t> cell_slots_of(const system_t& s, system_set_e set)
  {
    std::vector<std::uint32_t> v;
    for (std::uint32_t k = 0; k < s.neq; ++k) v.push_back(static_cast<std::uint32_t>(s.sets[set]) + k);
    return v;
  }

  // Own cells take f, every other cell (halo and ghost) the sentinel.
  static void fill_cells(const std::vector<std::uint32_t>& slots)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t c = 0; c < zone->ncells; ++c)
        for (std::uint32_t s : slots)
          zone->stack.cell[s][c] = c < g.build.idx_last_own ? f(g.cell.data[c].orig, s) : kSentinel;
    }
  }

  // The halo cells of a zone that share a face with an own cell, from the
  // face table.
  static std::vector<bool> face_neighbours(const zone_t* zone)
  {
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    std::vector<bool> touches(zone->ncells, false);
    for (std::uint32_t fc = 0; fc < zone->nfaces; ++fc) {
      const std::uint32_t c0 = zone->stack.face_cell_0[fc], c1 = zone->stack.face_cell_1[fc];
      if (c0 < own) touches[c1] = true;
      if (c1 < own) touches[c0] = true;
    }
    return touches;
  }

  // Every cell holds what it should after an exchange over map `kind`:
  // own cells f, halo cells of the map f, other cells the sentinel.
  static int count_wrong(const std::vector<std::uint32_t>& slots, std::uint32_t kind)
  {
    int wrong = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      const std::vector<bool> touches = face_neighbours(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const bool halo = c >= g.build.idx_last_own && c < g.build.idx_last_neig;
        const bool served = c < g.build.idx_last_own ||
                            (halo && (kind == EXCHANGE_MAP_CELLS || touches[c]));
        for (std::uint32_t s : slots) {
          const double want = served ? f(g.cell.data[c].orig, s) : kSentinel;
          if (zone->stack.cell[s][c] != want) ++wrong;
        }
      }
    }
    return wrong;
  }

  static int run_pass(zone_task_f exchange, std::uint32_t kind)
  {
    return cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, exchange, solver_exchange_kind(kind));
  }

  static std::uint64_t halo_cells()
  {
    std::uint64_t n = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const uns_grid_t& g = zone_zone(z)->grid.uns;
      n += g.build.idx_last_neig - g.build.idx_last_own;
    }
    return n;
  }
};

// Each exchange of cell values, its slots, and the map it runs over.
struct cell_case {
  const char* name;
  zone_task_f exchange;
  std::uint32_t kind;
};

TEST_F(Exchange, HaloCellsTakeTheOwnersValuesInEveryExchange)
{
  for (int parts : {1, 2}) {
    TearDown();
    SetUp();
    ASSERT_EQ(read_box(parts), 1);
    ASSERT_EQ(solver_send_sync(), 1);
    // Every rank sees as many receives as it has halo cells; together the
    // ranks send what they receive.
    const solver_exchange_stats_t cells = solver_exchange_stats(EXCHANGE_MAP_CELLS);
    EXPECT_EQ(cells.received, halo_cells());
    std::uint64_t totals[2] = {cells.received, cells.sent};
    MPI_Allreduce(MPI_IN_PLACE, totals, 2, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    EXPECT_EQ(totals[0], totals[1]);
    if (g_world_size > 1) { EXPECT_GT(totals[0], 0u); }
    EXPECT_LE(cells.neighbours, static_cast<std::uint32_t>(g_world_size - 1));

    std::vector<std::uint32_t> q = cell_slots_of(a, SYSTEM_SET_Q), jacobi = cell_slots_of(a, SYSTEM_SET_JACOBI);
    for (std::uint32_t s : cell_slots_of(b, SYSTEM_SET_Q)) q.push_back(s);
    for (std::uint32_t s : cell_slots_of(b, SYSTEM_SET_JACOBI)) jacobi.push_back(s);
    const struct {
      cell_case c;
      std::vector<std::uint32_t> slots;
    } cases[] = {
        {{"q", solver_exchange_q, EXCHANGE_MAP_CELLS}, q},
        {{"q over face neighbours", solver_exchange_q, EXCHANGE_MAP_FACE_NEIGHBOURS}, q},
        {{"dq jacobi", solver_exchange_dq_jacobi, EXCHANGE_MAP_FACE_NEIGHBOURS}, jacobi},
        {{"dq jacobi over all halos", solver_exchange_dq_jacobi, EXCHANGE_MAP_CELLS}, jacobi},
        {{"packed", solver_exchange_packed, EXCHANGE_MAP_CELLS}, kPacked},
    };
    for (const auto& t : cases) {
      fill_cells(t.slots);
      ASSERT_EQ(run_pass(t.c.exchange, t.c.kind), 1) << t.c.name;
      EXPECT_EQ(count_wrong(t.slots, t.c.kind), 0) << t.c.name << ", parts per rank " << parts;
      // Idempotent: a second exchange leaves every value as it is.
      ASSERT_EQ(solver_exchange_run(t.c.exchange, t.c.kind), 1) << t.c.name;
      EXPECT_EQ(count_wrong(t.slots, t.c.kind), 0) << t.c.name << " twice";
    }
  }
}

// Packed slots out of order, with gaps, side by side in the stack's rows or
// not, and a slot no zone has (read as 0, never written) between them: each
// present slot of every halo cell takes its owner's value.
TEST_F(Exchange, PackedSlotsInAnyOrderAroundAnAbsentSlot)
{
  const std::vector<std::uint32_t> present = {31, 13, 14, 15, 30, kQa + 1, kQa + 2, kQa, kQb, kQb + 1};
  std::vector<std::uint32_t> sent = present;
  sent.insert(sent.begin() + 3, ZONE_CELL_PACK_SLOTS + 2);
  for (int parts : {1, 2}) {
    SCOPED_TRACE("parts per rank " + std::to_string(parts));
    TearDown();
    SetUp();
    solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    std::free(x.index[0]);
    x.count[0] = sent.size();
    x.index[0] = static_cast<std::uint32_t*>(std::malloc(sent.size() * sizeof(std::uint32_t)));
    std::copy(sent.begin(), sent.end(), x.index[0]);
    ASSERT_EQ(read_box(parts), 1);
    ASSERT_EQ(solver_send_sync(), 1);
    fill_cells(present);
    ASSERT_EQ(run_pass(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);
    EXPECT_EQ(count_wrong(present, EXCHANGE_MAP_CELLS), 0);
  }
}

// The exchange of Q sends the Q sets only: the other sets of the systems
// keep their halo values.
TEST_F(Exchange, AnExchangeWritesItsOwnSlotsOnly)
{
  ASSERT_EQ(read_box(1, shape::prism), 1);
  ASSERT_EQ(solver_send_sync(), 1);
  std::vector<std::uint32_t> others = cell_slots_of(a, SYSTEM_SET_JACOBI);
  for (std::uint32_t s : kPacked) others.push_back(s);
  fill_cells(others);
  fill_cells(cell_slots_of(a, SYSTEM_SET_Q));
  ASSERT_EQ(run_pass(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
  EXPECT_EQ(count_wrong(cell_slots_of(a, SYSTEM_SET_Q), EXCHANGE_MAP_CELLS), 0);
  int untouched = 0, halos = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = g.build.idx_last_own; c < g.build.idx_last_neig; ++c, ++halos)
      untouched += std::all_of(others.begin(), others.end(),
                               [&](std::uint32_t s) { return zone->stack.cell[s][c] == kSentinel; });
  }
  EXPECT_EQ(untouched, halos);
}

// Volume always; the wall distance only with a wall-distance method.
TEST_F(Exchange, GeometrySendsTheWallDistanceOnlyWithAMethod)
{
  ASSERT_EQ(read_box(2, shape::tetra), 1);
  ASSERT_EQ(solver_send_sync(), 1);
  const std::vector<std::uint32_t> volume = {ZONE_CELL_VOLUME}, wall = {ZONE_CELL_WALL_DISTANCE};
  fill_cells(volume);
  fill_cells(wall);
  ASSERT_EQ(run_pass(solver_exchange_geometry, EXCHANGE_MAP_CELLS), 1);
  EXPECT_EQ(count_wrong(volume, EXCHANGE_MAP_CELLS), 0);
  // Still the sentinel in every halo: nothing was sent.
  int sent = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t c = zone->grid.uns.build.idx_last_own; c < zone->grid.uns.build.idx_last_neig; ++c)
      sent += zone->stack.cell[ZONE_CELL_WALL_DISTANCE][c] != kSentinel;
  }
  EXPECT_EQ(sent, 0);
  g_wall_distance_method = WALL_DISTANCE_EXACT;
  ASSERT_EQ(run_pass(solver_exchange_geometry, EXCHANGE_MAP_CELLS), 1);
  EXPECT_EQ(count_wrong(wall, EXCHANGE_MAP_CELLS), 0);
}

TEST_F(Exchange, GlobalPetscIndices)
{
  ASSERT_EQ(read_box(2), 1);
  ASSERT_EQ(solver_send_sync(), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t c = 0; c < g.cell.nelements; ++c)
      g.cell.data[c].petsc_global = c < g.build.idx_last_own ? 3 * g.cell.data[c].orig + 1 : 0xFFFFFFFFu;
  }
  ASSERT_EQ(run_pass(solver_exchange_petsc_idx_global, EXCHANGE_MAP_CELLS), 1);
  int wrong = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t c = 0; c < g.build.idx_last_neig; ++c)
      wrong += g.cell.data[c].petsc_global != 3 * g.cell.data[c].orig + 1;
  }
  EXPECT_EQ(wrong, 0);
}

// The lists of a zone: grouped by owner rank in rank order, increasing local
// index within a rank, every halo cell once with its owner's rank.
TEST_F(Exchange, ZoneListsAreGroupedByOwnerRank)
{
  ASSERT_EQ(read_box(2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    ASSERT_EQ(uns_exchange_list_cells(zone, EXCHANGE_MAP_CELLS), 1);
    const zone_exchange_t& x = zone->exchange[EXCHANGE_MAP_CELLS];
    const uns_grid_t& g = zone->grid.uns;
    ASSERT_EQ(x.ranks.count, static_cast<std::uint64_t>(g_world_size));
    std::uint32_t expected_first = 0;
    for (int r = 0; r < g_world_size; ++r) {
      const zone_exchange_rank_t& e = uns_exchange_rank(x, static_cast<std::uint32_t>(r));
      EXPECT_EQ(e.first, expected_first);
      std::uint32_t owned_by_r = 0;
      for (std::uint32_t c = g.build.idx_last_own; c < g.build.idx_last_neig; ++c)
        owned_by_r += g.cell.data[c].owner_rank == static_cast<std::uint32_t>(r);
      EXPECT_EQ(e.count, owned_by_r);
      for (std::uint32_t i = e.first; i < e.first + e.count; ++i) {
        const std::uint32_t c = x.lists[ZONE_EXCHANGE_LOCAL].data[i];
        EXPECT_EQ(g.cell.data[c].owner_rank, static_cast<std::uint32_t>(r));
        if (i > e.first) { EXPECT_GT(c, x.lists[ZONE_EXCHANGE_LOCAL].data[i - 1]); }
      }
      expected_first += e.count;
    }
    EXPECT_EQ(expected_first, g.build.idx_last_neig - g.build.idx_last_own);
  }
}

// Two clusters, each spread over the ranks: the pass runs the exchange for
// each cluster, and every zone of both is served.
TEST_F(Exchange, ZonesOfSeveralClusters)
{
  write_shared(dir + "/first", grid_fixture::make_box(4, 3, 3, shape::hexa), g_world_size);
  write_shared(dir + "/second", grid_fixture::make_box(3, 5, 2, shape::tetra), g_world_size);
  const transform_t t = identity();
  int ok = 1;
  ok = ok && cluster_add(1, "first", (dir + "/first").c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr,
                         nullptr, PARALLEL_SOLVER_FV) != nullptr;
  ok = ok && cluster_add(2, "second", (dir + "/second").c_str(), nullptr, CLUSTER_UNSTRUCTURED, &t, nullptr, nullptr,
                         nullptr, PARALLEL_SOLVER_FV) != nullptr;
  ASSERT_EQ(mpi_and_reduce(PARALLEL_ALL, ok), 1);
  ASSERT_EQ(parallel_run_world_mstr_first(cluster_read, nullptr), 1);
  ASSERT_EQ(parallel_run_world_all(cluster_split, nullptr), 1);
  ASSERT_EQ(parallel_run_world_all(cluster_read_parts, nullptr), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(g_designation, zone_alloc_stack, nullptr), 1);
  ASSERT_GE(zone_count(), 2u);
  ASSERT_EQ(solver_send_sync(), 1);
  const std::vector<std::uint32_t> q = cell_slots_of(a, SYSTEM_SET_Q);
  fill_cells(q);
  ASSERT_EQ(run_pass(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
  EXPECT_EQ(count_wrong(q, EXCHANGE_MAP_CELLS), 0);
}

TEST_F(Exchange, AMapNotBuiltFailsOnEveryRank)
{
  ASSERT_EQ(read_box(1), 1);
  g_solver.solver[PARALLEL_SOLVER_FV].ndesignations = 1;  // cells only
  ASSERT_EQ(solver_send_sync(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_pass(solver_exchange_dq_jacobi, EXCHANGE_MAP_FACE_NEIGHBOURS), 0);
  EXPECT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_NODES), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bug"), std::string::npos);
}

// ---- nodes ---------------------------------------------------------------------------------

class NodeExchange : public Exchange {
 protected:
  system_t solid{};

  // A finite-element system: the zones then read what node ownership needs.
  void add_solid_system()
  {
    system_pending_defaults(&solid);
    solid.designation = PARALLEL_SOLVER_FE;
    solid.neq = 1;
    solid.name = "solid";
    system_pending_add(&solid);
  }
  // Gives every node an owner: the zone of the lowest-numbered part among
  // the parts whose own cells use the node, found from the whole grid, and
  // the owner's local number of it, gathered from every rank.
  void own_nodes(const grid_fixture::mesh_t& mesh)
  {
    const cluster_t* cluster = cluster_cluster(0);
    auto part_record = [&](std::uint64_t k) {
      return static_cast<const cluster_part_t*>(global_array_at(&cluster->parts, k));
    };
    // Parts are named by their first cell: the cluster lists them in its own order.
    std::map<std::uint32_t, const cluster_part_t*> part_at_start;
    for (std::uint64_t k = 0; k < cluster->parts.count; ++k) part_at_start[part_record(k)->first] = part_record(k);
    std::vector<std::uint32_t> owner_first(mesh.nodes.size(), 0xFFFFFFFFu);
    for (std::uint32_t c = 0; c < mesh.cells.size(); ++c) {
      const std::uint32_t first = part_record(cluster_part_of_cell(cluster, c))->first;
      for (std::uint32_t n : mesh.cells[c]) owner_first[n] = std::min(owner_first[n], first);
    }
    auto owns = [&](const zone_t* zone, std::uint32_t orig) {
      return part_record(zone->part)->first == owner_first[orig];
    };
    // (orig, local) of the nodes each rank owns.
    std::vector<std::uint32_t> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t n = 0; n < g.node.nelements; ++n)
        if (owns(zone, g.node.data[n].orig)) {
          mine.push_back(g.node.data[n].orig);
          mine.push_back(n);
        }
    }
    const std::vector<std::uint32_t> all = solver_test::gather_all(mine);
    std::map<std::uint32_t, std::uint32_t> local_of;
    for (std::size_t i = 0; i < all.size(); i += 2) local_of[all[i]] = all[i + 1];
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
        uns_node_t& node = g.node.data[n];
        const cluster_part_t* p = part_at_start.at(owner_first[node.orig]);
        node.owner_rank = static_cast<std::uint32_t>(p->rank);
        node.owner_zone = static_cast<std::uint32_t>(p->zone);
        node.owner_index = local_of.at(node.orig);
        if (owns(zone, node.orig))
          node.flags |= UNS_NODE_OWNED;
        else
          node.flags &= static_cast<std::uint8_t>(~UNS_NODE_OWNED);
      }
    }
  }

  // The node counts the finite-element read needs beside the grid.
  static void write_counts(const std::string& prefix, const grid_fixture::written_t& w)
  {
    int ok = 1;
    if (g_world_rank == 0) ok = str2bin_write_counts(prefix.c_str(), w.nnodes, w.ncells, w.nbnd);
    MPI_Bcast(&ok, 1, MPI_INT, 0, MPI_COMM_WORLD);
    ASSERT_EQ(ok, 1);
  }

  static void fill_nodes(const std::vector<std::uint32_t>& slots)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t n = 0; n < g.node.nelements; ++n)
        for (std::uint32_t s : slots)
          zone->stack.node[s][n] = (g.node.data[n].flags & UNS_NODE_OWNED) ? f(g.node.data[n].orig, s) : kSentinel;
    }
  }
  static int count_wrong_nodes(const std::vector<std::uint32_t>& slots)
  {
    int wrong = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t n = 0; n < g.node.nelements; ++n)
        for (std::uint32_t s : slots) wrong += zone->stack.node[s][n] != f(g.node.data[n].orig, s);
    }
    return wrong;
  }
};

TEST_F(NodeExchange, EveryNodeTakesItsOwnersValues)
{
  for (int parts : {1, 2}) {
    TearDown();
    SetUp();
    g_solver.solver[PARALLEL_SOLVER_FV].ndesignations = 3;
    g_solver.solver[PARALLEL_SOLVER_FV].designations[2] = EXCHANGE_MAP_NODES;
    const grid_fixture::mesh_t mesh = grid_fixture::make_box(6, 4, 3, shape::pyramid);
    const int nparts = parts * g_world_size;
    write_shared(dir + "/nodes", mesh, nparts);
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, parts);
    ASSERT_EQ(read(dir + "/nodes"), 1);
    own_nodes(mesh);
    ASSERT_EQ(solver_send_sync(), 1);

    const std::vector<std::uint32_t> q = {kNodeQ, kNodeQ + 1, kNodeQ + 2, kNodeQ + 3, kNodeQ + 4};
    fill_nodes(q);
    ASSERT_EQ(run_pass(solver_exchange_node_q, EXCHANGE_MAP_NODES), 1);
    EXPECT_EQ(count_wrong_nodes(q), 0) << "parts per rank " << parts;
    fill_nodes(kPacked);
    ASSERT_EQ(run_pass(solver_exchange_node_packed, EXCHANGE_MAP_NODES), 1);
    EXPECT_EQ(count_wrong_nodes(kPacked), 0);
    ASSERT_EQ(solver_send_node_pack(EXCHANGE_MAP_NODES, kPacked[0]), 1);
    EXPECT_EQ(count_wrong_nodes(kPacked), 0);
  }
}

// Node ownership decided by the solver: every node has one owned copy, on
// the lowest rank with an own cell at the node (first zone of that rank),
// every copy names it, and the node exchange then serves every copy. The
// finite-element rows are numbered once over the owned copies and the copies
// carry their owner's row.
TEST_F(NodeExchange, OwnersDecidedByTheSolver)
{
  add_solid_system();
  g_solver.solver[PARALLEL_SOLVER_FV].ndesignations = 3;
  g_solver.solver[PARALLEL_SOLVER_FV].designations[2] = EXCHANGE_MAP_NODES;
  const grid_fixture::mesh_t mesh = grid_fixture::make_box(5, 3, 4, shape::prism);
  write_counts(dir + "/solid", write_shared(dir + "/solid", mesh, 2 * g_world_size));
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, 2);
  ASSERT_EQ(read(dir + "/solid"), 1);
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  ASSERT_EQ(solver_finite_elements_petsc_sync(), 1);
  g_time_march = TIME_MARCH_EXPLICIT_EULER;

  // The expected owner of every node: the least (rank, zone) among the parts
  // whose cells use it.
  const cluster_t* cluster = cluster_cluster(0);
  std::vector<std::pair<std::int32_t, std::int32_t>> expected(mesh.nodes.size(), {INT32_MAX, INT32_MAX});
  for (std::uint32_t c = 0; c < mesh.cells.size(); ++c) {
    const auto* part = static_cast<const cluster_part_t*>(global_array_at(&cluster->parts, cluster_part_of_cell(cluster, c)));
    for (std::uint32_t n : mesh.cells[c]) expected[n] = std::min(expected[n], {part->rank, part->zone});
  }
  int wrong = 0;
  std::uint64_t owned = 0;
  std::vector<std::uint32_t> rows;  // (orig, row) of owned copies
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n) {
      const uns_node_t& node = g.node.data[n];
      wrong += static_cast<std::int32_t>(node.owner_rank) != expected[node.orig].first ||
               static_cast<std::int32_t>(node.owner_zone) != expected[node.orig].second;
      const bool mine = expected[node.orig] == std::make_pair(g_world_rank, static_cast<std::int32_t>(z)) &&
                        node.owner_index == n;
      wrong += mine != ((node.flags & UNS_NODE_OWNED) != 0);
      if (node.flags & UNS_NODE_OWNED) {
        ++owned;
        rows.push_back(node.orig);
        rows.push_back(static_cast<std::uint32_t>(node.fe_global_row));
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  MPI_Allreduce(MPI_IN_PLACE, &owned, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_EQ(owned, mesh.nodes.size());
  EXPECT_EQ(g_solver.solver[PARALLEL_SOLVER_FE].petsc.N, mesh.nodes.size());

  // Rows: a permutation of 0 .. N - 1 over the owned copies; the copies
  // carry the owner's.
  const std::vector<std::uint32_t> all = solver_test::gather_all(rows);
  std::vector<std::uint32_t> row_of(mesh.nodes.size(), 0xFFFFFFFFu);
  std::vector<int> seen(mesh.nodes.size(), 0);
  for (std::size_t i = 0; i < all.size(); i += 2) {
    row_of[all[i]] = all[i + 1];
    if (all[i + 1] < seen.size()) ++seen[all[i + 1]];
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int s) { return s == 1; }));
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const uns_grid_t& g = zone_zone(z)->grid.uns;
    for (std::uint32_t n = 0; n < g.node.nelements; ++n)
      wrong += static_cast<std::uint32_t>(g.node.data[n].fe_global_row) != row_of[g.node.data[n].orig];
  }
  EXPECT_EQ(wrong, 0);

  ASSERT_EQ(solver_send_sync(), 1);
  const std::vector<std::uint32_t> q = {kNodeQ, kNodeQ + 1, kNodeQ + 2, kNodeQ + 3, kNodeQ + 4};
  fill_nodes(q);
  ASSERT_EQ(run_pass(solver_exchange_node_q, EXCHANGE_MAP_NODES), 1);
  EXPECT_EQ(count_wrong_nodes(q), 0);
}

// A vertex no cell uses has no owner: message 2 with the grid and the
// vertex, and a failure on every rank.
TEST_F(NodeExchange, AVertexWithoutCellsHasNoOwner)
{
  add_solid_system();
  grid_fixture::mesh_t mesh = grid_fixture::make_box(3, 2, 2, shape::hexa);
  mesh.nodes.push_back({0.5, 0.5, 0.5});
  write_counts(dir + "/stray", write_shared(dir + "/stray", mesh, g_world_size));
  ASSERT_EQ(read(dir + "/stray"), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(solver_finite_elements_node_owners(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  if (g_world_rank == 0) {
    const std::string expected = "owernership not determinded for " + dir + "/stray:" +
                                 std::to_string(mesh.nodes.size() - 1) + " vertex";
    EXPECT_NE(err.find(expected), std::string::npos) << err;
  }
}

// Nodes whose owner was never determined cannot be exchanged: message 2 and
// a failed build on every rank.
TEST_F(NodeExchange, NodesWithoutOwnerAreRefused)
{
  g_solver.solver[PARALLEL_SOLVER_FV].ndesignations = 3;
  g_solver.solver[PARALLEL_SOLVER_FV].designations[2] = EXCHANGE_MAP_NODES;
  ASSERT_EQ(read_box(1), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(solver_send_sync(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("MPI error: solver_send_sync"), std::string::npos);
  if (zone_count() > 0) { EXPECT_NE(err.find("owernership not determinded for box:"), std::string::npos); }
}

}  // namespace
