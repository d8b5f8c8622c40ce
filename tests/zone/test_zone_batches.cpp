// Zone storage and kernel batches on real ranks: zone records that stay in
// place while the list grows, batch lists that cover every face once with the
// kernel of its class, a batched sweep that gives bit for bit what a plain
// per-face loop gives on a shuffled grid, a system without kernels that costs
// nothing, and the same sums on every rank count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "rusanov_fixture.h"
#include "core/global_settings.h"
#include "zone/zone_sweep.h"
#include "zone/zone_tasks.h"
#include "zone_env.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// Stack slots of the test system's conserved state and right-hand side.
constexpr std::int32_t kQ = 454;
constexpr std::int32_t kRhs = 459;

// Two kernels of one body, told apart by their address: interior faces and
// faces on a boundary.
success_t interior_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rusanov::kernel(w, first, count);
}
success_t boundary_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rusanov::kernel(w, first, count);
}

zone_kernel_f class_of(const zone_t* zone, std::uint32_t f)
{
  return zone->stack.face_cell_1[f] < zone->grid.uns.build.idx_last_neig ? interior_kernel : boundary_kernel;
}

// One boundary kernel per boundary condition of the fixture's six patches.
template <int Bc>
success_t patch_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return rusanov::kernel(w, first, count);
}
constexpr zone_kernel_f kPatchKernels[6] = {patch_kernel<0>, patch_kernel<1>, patch_kernel<2>,
                                            patch_kernel<3>, patch_kernel<4>, patch_kernel<5>};

// The class of a face: interior, or the boundary condition of its ghost.
zone_kernel_f fine_class_of(const zone_t* zone, std::uint32_t f)
{
  const std::uint32_t ghost = zone->stack.face_cell_1[f];
  if (ghost < zone->grid.uns.build.idx_last_neig) return interior_kernel;
  return kPatchKernels[zone->grid.uns.cell.data[ghost].bc_index];
}

class Batches : public Env {
 protected:
  system_t flow{}, idle{};
  std::string dir;

  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("zone_batches");
  }

  // A five-equation system with its state and right-hand side, and a second
  // system that chose no kernel anywhere.
  void add_systems()
  {
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    for (std::int32_t k = kQ; k < kRhs + 5; ++k) fv.cell_slots[k] = -2;
    for (system_t* s : {&flow, &idle}) {
      system_pending_defaults(s);
      s->designation = PARALLEL_SOLVER_FV;
      s->neq = rusanov::kNeq;
      system_pending_add(s);
    }
    flow.sets[0] = kQ;
    flow.sets[1] = kRhs;
  }

  kernel_array_set_t* set_of(zone_t* zone, const system_t* s) { return zone_kernel_set_of(zone, s); }

  // The kernel choice: every face gets the kernel of its class.
  void choose_face_kernels(zone_t* zone)
  {
    zone_batch_list_t* list = &set_of(zone, &flow)->face[FPTR_FACE_RHS_CONV];
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) ASSERT_EQ(zone_batch_append(list, class_of(zone, f), f), 1);
  }

  static void fill_state(zone_t* zone, const zone_set_view_t& q)
  {
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) rusanov::state_at(g.of(c) + ZONE_CELL_X, q.of(c));
  }

  zone_set_view_t view(zone_t* zone, zone_set_e set) { return zone_set_view_of(zone, set_of(zone, &flow), 5, set); }
};

// Seven zones on every rank, then more appended: every record handed out
// before stays where it was, with its grid and geometry intact.
TEST_F(Batches, ZoneRecordsStayInPlaceWhileTheListGrows)
{
  const int parts = 7;
  write_shared(dir + "/box", grid_fixture::make_box(4 * g_world_size, 4, 4, shape::hexa), g_world_size);
  for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, parts);
  ASSERT_EQ(read(dir + "/box"), 1);
  ASSERT_EQ(zone_count(), static_cast<std::uint32_t>(parts));
  std::vector<const zone_t*> records;
  std::vector<double> volumes;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    records.push_back(zone_zone(z));
    double v = 0.0;
    for (std::uint32_t c = 0; c < zone_interior_cells(zone_zone(z)); ++c) v += zone_zone(z)->stack.cell[ZONE_CELL_VOLUME][c];
    volumes.push_back(v);
  }
  for (int k = 0; k < 40; ++k) ASSERT_NE(zone_new(0, 0, static_cast<std::uint32_t>(g_world_rank)), ZONE_NONE);
  double total = 0.0;
  for (std::uint32_t z = 0; z < records.size(); ++z) {
    EXPECT_EQ(zone_zone(z), records[z]);
    EXPECT_EQ(records[z]->index, z);
    double v = 0.0;
    for (std::uint32_t c = 0; c < zone_interior_cells(records[z]); ++c) v += records[z]->stack.cell[ZONE_CELL_VOLUME][c];
    EXPECT_EQ(v, volumes[z]);
    total += v;
  }
  double all = 0.0;
  MPI_Allreduce(&total, &all, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_NEAR(all, 1.0, 1e-12);  // the unit box, whatever the rank count
}

TEST_F(Batches, AppendMergesRunsAndSkipsTheNoOp)
{
  zone_batch_list_t list{};
  for (std::uint32_t e : {0u, 1u, 2u}) ASSERT_EQ(zone_batch_append(&list, interior_kernel, e), 1);
  ASSERT_EQ(zone_batch_append(&list, ZONE_KERNEL_NONE, 3), 1);
  ASSERT_EQ(zone_batch_append(&list, interior_kernel, 4), 1);  // not adjacent: a batch of its own
  ASSERT_EQ(zone_batch_fill(&list, boundary_kernel, 5, 10), 1);
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(list.data[0].count, 3u);
  EXPECT_EQ(list.data[1].first, 4u);
  EXPECT_EQ(list.data[2].count, 10u);
  EXPECT_EQ(zone_batch_entities(&list), 14u);
  const struct {
    std::uint32_t entity;
    zone_kernel_f kernel;
  } lookups[] = {{0, interior_kernel}, {2, interior_kernel}, {3, ZONE_KERNEL_NONE}, {4, interior_kernel},
                 {5, boundary_kernel}, {14, boundary_kernel}, {15, ZONE_KERNEL_NONE}};
  for (const auto& l : lookups) EXPECT_EQ(zone_batch_kernel_of(&list, l.entity), l.kernel) << l.entity;
  zone_batch_release(&list);
  EXPECT_EQ(list.data, nullptr);
}

// The state and the right-hand side of a system are blocks of five doubles
// per cell; the geometry of a cell and of a face are blocks too.
TEST_F(Batches, VariableSetsAreCellBlocks)
{
  add_systems();
  write_shared(dir + "/box", grid_fixture::make_box(3, 3, 3, shape::prism), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  zone_t* zone = zone_zone(0);
  const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
  ASSERT_TRUE(q);
  ASSERT_TRUE(rhs);
  EXPECT_EQ(q.n, 5u);
  for (std::uint32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(&zone->stack.cell[kQ + k][7], q.of(7) + k);
    EXPECT_EQ(&zone->stack.cell[kRhs + k][7], rhs.of(7) + k);
  }
  const zone_block_t* block = zone_block_of(zone, zone->stack.cell[kQ]);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->width, 5u);
  EXPECT_EQ(block->entities, zone->ncells);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->data) % 64, 0u);
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  EXPECT_EQ(fg.width, ZONE_FACE_GEOMETRY_SLOTS);
  EXPECT_EQ(&zone->stack.face[ZONE_FACE_AREA][3], fg.of(3) + ZONE_FACE_AREA);
  EXPECT_EQ(&zone->stack.face[ZONE_FACE_NX][3] + 3, fg.of(3) + ZONE_FACE_AREA);
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  EXPECT_EQ(&zone->stack.cell[ZONE_CELL_VOLUME][5], cg.of(5) + ZONE_CELL_VOLUME);
  // The idle system has no sets.
  EXPECT_FALSE(zone_set_view_of(zone, set_of(zone, &idle), 5, ZONE_SET_Q));
  EXPECT_LT(zone_bytes_per_cell(zone), 2048.0);
}

// Every face lies in exactly one batch, and its batch runs the kernel of its
// class; the idle system has no batch at all.
TEST_F(Batches, BatchesCoverEveryFaceOnceWithItsClass)
{
  add_systems();
  write_shared(dir + "/box", grid_fixture::make_box(4, 3, 3, shape::tetra), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    choose_face_kernels(zone);
    const zone_batch_list_t& list = set_of(zone, &flow)->face[FPTR_FACE_RHS_CONV];
    std::vector<int> seen(zone->nfaces, 0);
    for (std::uint32_t b = 0; b < list.count; ++b)
      for (std::uint32_t f = list.data[b].first; f < list.data[b].first + list.data[b].count; ++f) {
        ASSERT_LT(f, zone->nfaces);
        ++seen[f];
        EXPECT_EQ(list.data[b].kernel, class_of(zone, f)) << f;
      }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(zone->nfaces));
    for (std::uint32_t b = 1; b < list.count; ++b)
      EXPECT_NE(list.data[b].kernel, list.data[b - 1].kernel) << "adjacent batches of one kernel stay apart";
    for (const auto& roles : {set_of(zone, &idle)->face, set_of(zone, &idle)->cell})
      EXPECT_EQ(roles[0].count, 0u);
  }
}

// Faces come in sweep order (interior first, then each boundary condition's
// faces together), so a choice by class gives one batch per class: the
// interior batch, then one per boundary condition the zone touches, each
// exactly the condition's face range.
TEST_F(Batches, OneBatchPerFaceClass)
{
  add_systems();
  write_shared(dir + "/box", grid_fixture::make_box(4, 4, 3, shape::prism), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_batch_list_t* list = &set_of(zone, &flow)->face[FPTR_FACE_RHS_CONV];
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) ASSERT_EQ(zone_batch_append(list, fine_class_of(zone, f), f), 1);
    const uns_face_classes_t& classes = zone->grid.uns.faces;
    std::vector<zone_batch_t> expected;
    if (classes.first_boundary > 0) expected.push_back({interior_kernel, 0, classes.first_boundary});
    for (std::uint32_t b = 0; b < classes.nbc; ++b)
      if (classes.bc[b].count > 0) expected.push_back({kPatchKernels[b], classes.bc[b].first, classes.bc[b].count});
    ASSERT_EQ(list->count, expected.size());
    for (std::uint32_t b = 0; b < list->count; ++b) {
      EXPECT_EQ(list->data[b].kernel, expected[b].kernel) << b;
      EXPECT_EQ(list->data[b].first, expected[b].first) << b;
      EXPECT_EQ(list->data[b].count, expected[b].count) << b;
    }
  }
}

// On a grid whose cells come in random order, the sweep through the batches
// gives bit for bit the right-hand side of a plain loop over the faces, and
// the idle system's storage is never touched.
TEST_F(Batches, BatchedSweepEqualsAPlainFaceLoopOnAShuffledGrid)
{
  add_systems();
  auto mesh = grid_fixture::make_box(5, 4, 3, shape::prism);
  std::mt19937 random(42);
  std::shuffle(mesh.cells.begin(), mesh.cells.end(), random);
  write_shared(dir + "/shuffled", mesh, g_world_size);
  ASSERT_EQ(read(dir + "/shuffled"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    choose_face_kernels(zone);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
    fill_state(zone, q);
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    ASSERT_EQ(zone_sweep_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV}), 1);
    std::vector<double> batched(rhs.data, rhs.data + 5 * zone->ncells);
    std::fill(rhs.data, rhs.data + 5 * zone->ncells, 0.0);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      rusanov::face(q.of(a), q.of(b), zone_face_geometry(zone).of(f), rhs.of(a), rhs.of(b));
    }
    for (std::uint32_t i = 0; i < 5 * zone->ncells; ++i) ASSERT_EQ(batched[i], rhs.data[i]) << i;
  }
}

// The faces an own cell reads: batches are clipped, and a system operation
// gets ranges, that leave out exactly the interior faces between two halo
// cells (found here by a plain look at every face; a halo cell's boundary
// faces stay), each other face once;
// the right-hand side is bit for bit the plain loop's over those faces.
std::vector<std::uint32_t> g_visited;
success_t record_faces(zone_worker_t*, zone_range_t r)
{
  for (std::uint32_t i = 0; i < r.count; ++i) g_visited.push_back(r.first + i * static_cast<std::uint32_t>(r.stride));
  return 1;
}

TEST_F(Batches, OwnFaceSweepsLeaveOutOnlyFacesBetweenTwoHaloCells)
{
  add_systems();
  flow.ops[FPTR_SYSTEM_FACE_RHS] = record_faces;
  write_shared(dir + "/box", grid_fixture::make_box(5, 4, 4, shape::tetra), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  long pairs = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const std::uint32_t own = zone_interior_cells(zone), ghosts = zone->grid.uns.build.idx_last_neig;
    auto halo = [&](std::uint32_t c) { return c >= own && c < ghosts; };
    auto halo_pair = [&](std::uint32_t f) { return halo(zone->stack.face_cell_0[f]) && halo(zone->stack.face_cell_1[f]); };
    const uns_face_classes_t& classes = zone->grid.uns.faces;
    std::vector<std::uint32_t> expected;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      if (!halo_pair(f)) expected.push_back(f);
      // They are the last interior faces.
      EXPECT_EQ(halo_pair(f), f < classes.first_boundary && f >= classes.first_boundary - classes.halo_pairs) << f;
    }
    pairs += classes.halo_pairs;

    choose_face_kernels(zone);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
    fill_state(zone, q);
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    EXPECT_EQ(zone_sweep_own_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV}), 1);
    std::vector<double> clipped(rhs.data, rhs.data + 5 * zone->ncells);
    std::fill(rhs.data, rhs.data + 5 * zone->ncells, 0.0);
    for (std::uint32_t f : expected) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      rusanov::face(q.of(a), q.of(b), zone_face_geometry(zone).of(f), rhs.of(a), rhs.of(b));
    }
    // No early return on a failure: every rank must reach the sum below.
    std::uint32_t differ = 0;
    for (std::uint32_t i = 0; i < 5 * zone->ncells; ++i) differ += clipped[i] != rhs.data[i];
    EXPECT_EQ(differ, 0u);

    g_visited.clear();
    EXPECT_EQ(zone_sweep_own_faces(__FILE__, __LINE__, &w, {FPTR_SYSTEM_FACE_RHS}), 1);
    EXPECT_EQ(g_visited, expected);

    // The residual of a stage reads those faces whatever the march.
    const time_march_e saved = g_time_march;
    for (const time_march_e march : {TIME_MARCH_EXPLICIT_RK3, TIME_MARCH_IMPLICIT_PGS, TIME_MARCH_IMPLICIT_PETSC}) {
      g_time_march = march;
      g_visited.clear();
      EXPECT_EQ(zone_RHS(&w), 1) << march;
      EXPECT_EQ(g_visited, expected) << march;
    }
    g_time_march = saved;
  }
  long all = 0;
  MPI_Allreduce(&pairs, &all, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
  if (g_world_size > 1) EXPECT_GT(all, 0) << "the test's parts have faces between two halo cells";
}

// A uniform state: the fluxes of a closed cell cancel, so every own cell's
// right-hand side vanishes. A smooth state: the interior fluxes cancel in
// pairs, so the sum over all own cells equals minus the fluxes through the
// boundary faces, computed face by face; and the sums agree on every rank
// count (the test runs on 1, 2 and 4) with the values of one rank.
TEST_F(Batches, SumsAgreeOnEveryRankCount)
{
  add_systems();
  write_shared(dir + "/box", grid_fixture::make_box(6, 5, 4, shape::hexa, {1.0, 0.8, 0.7}), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  double sums[5] = {0.0, 0.0, 0.0, 0.0, 0.0}, largest_uniform = 0.0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    choose_face_kernels(zone);
    const zone_set_view_t q = view(zone, ZONE_SET_Q), rhs = view(zone, ZONE_SET_RHS);
    zone_worker_t w;
    const double x0[3] = {0.3, 0.2, 0.1};
    for (std::uint32_t c = 0; c < zone->ncells; ++c) rusanov::state_at(x0, q.of(c));
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    ASSERT_EQ(zone_sweep_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV}), 1);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
      for (std::uint32_t k = 0; k < 5; ++k) largest_uniform = std::max(largest_uniform, std::fabs(rhs.of(c)[k]));
    std::fill(rhs.data, rhs.data + 5 * zone->ncells, 0.0);
    fill_state(zone, q);
    ASSERT_EQ(zone_sweep_face_kernels(__FILE__, __LINE__, &w, {FPTR_FACE_RHS_CONV}), 1);
    for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c) {
      sums[0] += rhs.of(c)[0];
      sums[1] += rhs.of(c)[4];
      for (std::uint32_t k = 0; k < 5; ++k) sums[2] += rhs.of(c)[k] * rhs.of(c)[k];
    }
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      // Boundary faces of own cells only: a halo cell's belong to its owner.
      if (b < zone->grid.uns.build.idx_last_neig || a >= zone_interior_cells(zone)) continue;
      double r0[5] = {0, 0, 0, 0, 0}, r1[5] = {0, 0, 0, 0, 0};
      rusanov::face(q.of(a), q.of(b), zone_face_geometry(zone).of(f), r0, r1);
      sums[3] += r0[0];
      sums[4] += r0[4];
    }
  }
  EXPECT_LT(largest_uniform, 1e-14);
  double all[5];
  MPI_Allreduce(sums, all, 5, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_NEAR(all[0], all[3], 1e-13);
  EXPECT_NEAR(all[1], all[4], 1e-13);
  const double one_rank[3] = {-0.065896891450750117, -0.081071955572714266, 0.00015187663710786387};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(all[k], one_rank[k], 1e-13 * (1.0 + std::fabs(one_rank[k]))) << k;
}

}  // namespace
