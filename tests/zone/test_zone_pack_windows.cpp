// The pack in windows (zone/zone_pack_windows.h) against the whole-zone
// pack, bit for bit, over 1, 2 and 4 ranks: the mean flow at second order
// (Green-Gauss by nodes with venka.3d) on irregular boxes of tetrahedra,
// prisms, hexahedra and pyramids, two of them mixed (hexahedra beside
// prisms, prisms under tetrahedra), with walls, symmetry, open and inflow
// boundaries, windows from one cell to the whole zone. Each pack starts from
// the values of an earlier state's pack, so an entity the windows skipped
// or ran before its inputs shows; every double of every block of the zone's
// stack is compared. The plan is made only for kernels the system declared
// and serves only the batches it was made from. The pack that takes the
// local time steps in its windows leaves the stack as the whole-zone pack
// followed by the separate time-step pass does, and the time-step pass after
// a pack that did not take them (a changed state's) computes them. The pack
// that takes the own faces' right-hand side in its windows, followed by the
// rest of the right-hand side, leaves the stack as the whole-zone pack and
// the whole right-hand side do; the plan takes every own face once, those
// with a halo cell after the exchange. What a pack kept serves only the
// state it read: after a change the time step and the right-hand side are
// computed anew.
#include <algorithm>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/mf_box_env.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone_tasks.h"
#include "zone/zone_pack_windows.h"
#include "zone/zone_sweep.h"

namespace {

using grid_fixture::mesh_t;
using grid_fixture::point_t;
using mf_box::shape;

// The blocks of a box of nx x ny x nz blocks, each of the shape `pick`
// gives it (a block's cells as make_box splits it; conforming where the
// shapes meet as the callers arrange them).
template <class Pick>
mesh_t mixed_box(int nx, int ny, int nz, std::function<point_t(const point_t&)> map, Pick pick)
{
  const shape kinds[3] = {shape::hexa, shape::prism, shape::tetra};
  const std::uint32_t per_block[3] = {1, 2, 6};
  mesh_t of[3];
  for (int s = 0; s < 3; ++s) of[s] = grid_fixture::make_box(nx, ny, nz, kinds[s], {1.0, 1.0, 1.0}, map);
  mesh_t m;
  m.nodes = of[0].nodes;
  std::uint32_t block = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i, ++block) {
        const int s = static_cast<int>(pick(i, j, k));
        for (std::uint32_t c = 0; c < per_block[s]; ++c) m.cells.push_back(of[s].cells[block * per_block[s] + c]);
      }
  return m;
}

enum class grid_e { tetra, prism, hexa, pyramid, hexa_beside_prism, prism_under_tetra };

// A state with a jump across x = 0.45 (the limiter acts there) and
// smooth variations elsewhere; `second` gives another one.
mf_box::primitive_t jump_state(const double* x, bool second)
{
  mf_box::primitive_t s = mf_box::state_at(x);
  const double shift = second ? 0.37 : 0.0;
  if (x[0] + 0.1 * std::sin(4.0 * x[1] + shift) > 0.45) {
    s.r *= second ? 0.2 : 0.5;
    s.p *= second ? 0.15 : 0.4;
    s.u += second ? -60.0 : 30.0;
  }
  if (second) s.w += 12.0 * std::cos(3.0 * x[0] + 2.0 * x[2]);
  return s;
}

// Every double of every block that differs, the first few reported.
long differing(const std::vector<std::vector<double>>& want, const std::vector<std::vector<double>>& got,
               const char* what)
{
  long differ = 0;
  for (std::size_t b = 0; b < want.size(); ++b)
    for (std::size_t i = 0; i < want[b].size(); ++i)
      if (std::memcmp(&want[b][i], &got[b][i], sizeof(double)) != 0) {
        if (differ < 5) ADD_FAILURE() << what << ": block " << b << " double " << i;
        ++differ;
      }
  return differ;
}

// The doubles that differ, summed over the ranks.
long summed_over_ranks(long differ)
{
  long total = 0;
  MPI_Allreduce(&differ, &total, 1, MPI_LONG, MPI_SUM, MPI_COMM_WORLD);
  return total;
}

class PackWindows : public mf_box::Fixture {
 protected:
  int build_grid(grid_e g, int nx, int ny, int nz)
  {
    const int n = nx * g_world_size;
    const auto map = [=](const point_t& p) { return mf_box::jitter(p, 1.0, n, ny, nz); };
    mesh_t m;
    switch (g) {
      case grid_e::tetra: return build(shape::tetra, nx, ny, nz);
      case grid_e::prism: return build(shape::prism, nx, ny, nz);
      case grid_e::hexa: return build(shape::hexa, nx, ny, nz);
      case grid_e::pyramid: return build(shape::pyramid, nx, ny, nz);
      case grid_e::hexa_beside_prism:
        // Hexahedra and prisms meet on the quadrilaterals of the x faces.
        m = mixed_box(n, ny, nz, map, [&](int i, int, int) { return 2 * i < n ? 0 : 1; });
        break;
      case grid_e::prism_under_tetra:
        // The prisms' triangles under the tetrahedra's share their diagonal.
        m = mixed_box(n, ny, nz, map, [](int, int, int k) { return k == 0 ? 1 : 2; });
        break;
    }
    zone_env::write_shared(dir_ + "/box", m, g_world_size);
    if (!read(dir_ + "/box")) return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }
  // The grid and the conditions' states from the free stream.
  int build_case(grid_e g, int nx, int ny, int nz)
  {
    return build_grid(g, nx, ny, nz) &&
           cluster_worker_run_setup(__FILE__, __LINE__, PARALLEL_SOLVER_FV, cluster_bc_init_states, nullptr);
  }

  // Every cell's conserved state, ghosts too (the pack overwrites theirs).
  void set_state(bool second)
  {
    const double gamma = eos_get(0)->gamma;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const mf_box::primitive_t s = jump_state(g.of(c) + ZONE_CELL_X, second);
        double* x = q.of(c);
        x[0] = s.r, x[1] = s.r * s.u, x[2] = s.r * s.v, x[3] = s.r * s.w;
        x[4] = s.p / (gamma - 1.0) + 0.5 * s.r * (s.u * s.u + s.v * s.v + s.w * s.w);
      }
    }
  }

  static std::vector<std::vector<double>> blocks_of(const zone_t* zone)
  {
    std::vector<std::vector<double>> out;
    for (std::uint32_t b = 0; b < zone->stack.nblocks; ++b) {
      const zone_block_t& k = zone->stack.blocks[b];
      out.emplace_back(k.data, k.data + k.width * k.entities);
    }
    return out;
  }
  static void restore(zone_t* zone, const std::vector<std::vector<double>>& saved)
  {
    for (std::uint32_t b = 0; b < zone->stack.nblocks; ++b)
      std::memcpy(zone->stack.blocks[b].data, saved[b].data(), saved[b].size() * sizeof(double));
  }

  // The pack asked for `wants` (zone_pack_wants_e).
  static success_t pack_wanting(zone_worker_t* w, unsigned wants)
  {
    void* const user = w->user;
    w->user = &wants;
    const success_t ok = zone_PACK(w);
    w->user = user;
    return ok;
  }
  static success_t whole_zone_pack(zone_worker_t* w) { return pack_wanting(w, ZONE_PACK_WHOLE_ZONE); }

  // Whether `serves()` holds while the first batch of `list` is one entity
  // shorter than the plan was made from; the batch is restored afterwards.
  template <class Serves>
  static bool serves_with_a_shorter_batch(zone_batch_list_t& list, const Serves& serves)
  {
    EXPECT_GT(list.count, 0u);
    if (list.count == 0) return false;
    const zone_batch_t kept = list.data[0];
    list.data[0].count -= 1;
    const bool served = serves();
    list.data[0] = kept;
    return served;
  }

  // The stack after the whole-zone pack, whose expansion `pass` then takes,
  // from the zone's current stack, which is restored afterwards with the
  // zone's caches.
  std::vector<std::vector<double>> after_whole_pack(zone_t* zone, zone_task_f pass)
  {
    const std::vector<std::vector<double>> start = blocks_of(zone);
    std::uint64_t caches[ZONE_CACHES];
    std::memcpy(caches, zone->cache_made, sizeof caches);
    zone_worker_t w = worker_on(zone);
    EXPECT_EQ(pack_wanting(&w, ZONE_PACK_WHOLE_ZONE | ZONE_PACK_KEEP_EXPANSION), 1);
    EXPECT_TRUE(zone_cache_current(zone, ZONE_CACHE_EXPANSION));
    EXPECT_EQ(pass(&w), 1);
    const std::vector<std::vector<double>> want = blocks_of(zone);
    restore(zone, start);
    std::memcpy(zone->cache_made, caches, sizeof caches);
    return want;
  }

  // The first state's whole-zone pack, then the second state packed by both
  // forms from there; the number of doubles that differ, over the ranks.
  long compare_packs(std::uint32_t window_cells)
  {
    long differ = 0, served = 0;
    set_state(false);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      EXPECT_EQ(zone_pack_windows_build(&w, window_cells), 1);
      EXPECT_NE(zone->pack_windows, nullptr) << "no plan in zone " << z;
      EXPECT_EQ(whole_zone_pack(&w), 1);
    }
    set_state(true);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::vector<std::vector<double>> start = blocks_of(zone);
      zone_worker_t whole = worker_on(zone);
      EXPECT_EQ(whole_zone_pack(&whole), 1);
      const std::vector<std::vector<double>> want = blocks_of(zone);
      restore(zone, start);
      zone_worker_t windowed = worker_on(zone);
      if (zone_pack_windows_serving(&windowed)) ++served;
      EXPECT_EQ(zone_PACK(&windowed), 1);
      differ += differing(want, blocks_of(zone), ("windowed pack, zone " + std::to_string(z)).c_str());
      EXPECT_NE(start, want) << "the second state changed nothing in zone " << z;
    }
    EXPECT_EQ(served, static_cast<long>(zone_count()));
    return summed_over_ranks(differ);
  }

  void boundaries(const std::array<std::int32_t, 6>& types, double wall_T)
  {
    for (std::uint32_t b = 0; b < 6; ++b) {
      bc_get(b)->type = types[b];
      bc_get(b)->param.T = {wall_T > 0.0 && types[b] == BC_NOSLIP_WALL ? wall_T : 300.0,
                            wall_T > 0.0 && types[b] == BC_NOSLIP_WALL ? 1 : 0};
    }
  }

  int declare_venka() { return declare(2, {"-limiter", "venka.3d", "-inviscid"}); }

  // The plan tests' case: venka.3d, a wall, an outlet, a no-slip wall, a
  // symmetry, an extrapolation and an inlet, on 3 x 3 x 3 blocks of `g`.
  int walled_case(grid_e g)
  {
    if (declare_venka() != 1) return 0;
    boundaries({BC_IMPERMEABLE_WALL, BC_OUTLET, BC_NOSLIP_WALL, BC_SYMMETRY, BC_EXTRAP, BC_INLET}, 0.0);
    return build_case(g, 3, 3, 3);
  }

  // Every case of the table below on a fresh set-up, `differing(window)`
  // (the doubles that differ) zero for every window.
  template <class Differing>
  void for_every_case(std::initializer_list<std::uint32_t> windows, Differing differing);
};

// The grids and boundary conditions the pack is compared on.
struct pack_case_t {
  const char* what;
  grid_e grid;
  std::array<std::int32_t, 6> types;
  double wall_T;  // > 0: the no-slip walls isothermal
};
const pack_case_t kPackCases[] = {
    {"tetrahedra: slip, symmetry, adiabatic and isothermal walls",
     grid_e::tetra,
     {BC_IMPERMEABLE_WALL, BC_SYMMETRY, BC_NOSLIP_WALL, BC_EXTRAP, BC_OUTLET, BC_FIXED},
     450.0},
    {"prisms: inflow, outflow, walls", grid_e::prism,
     {BC_INLET, BC_OUTLET, BC_NOSLIP_WALL, BC_IMPERMEABLE_WALL, BC_SYMMETRY, BC_EXTRAP}, 0.0},
    {"hexahedra: riemann and turkel faces", grid_e::hexa,
     {BC_RIEMANN, BC_TURKEL, BC_SYMMETRY, BC_NOSLIP_WALL, BC_EXTRAP, BC_IMPERMEABLE_WALL}, 0.0},
    {"pyramids: stagnation inlet, walls", grid_e::pyramid,
     {BC_STAGNATION_INLET, BC_RIEMANN_OUTLET, BC_NOSLIP_WALL, BC_SYMMETRY, BC_EXTRAP, BC_EXTRAP}, 600.0},
    {"hexahedra beside prisms", grid_e::hexa_beside_prism,
     {BC_FIXED, BC_OUTLET, BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_SYMMETRY, BC_EXTRAP}, 0.0},
    {"hexahedra between two-dimensional sides", grid_e::hexa,
     {BC_OUTLET, BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_SYMMETRY, BC_2D, BC_2D}, 0.0},
    {"prisms under tetrahedra", grid_e::prism_under_tetra,
     {BC_INOUT, BC_EXTRAP, BC_SYMMETRY, BC_IMPERMEABLE_WALL, BC_NOSLIP_WALL, BC_RIEMANN_INLET}, 350.0},
};

template <class Differing>
void PackWindows::for_every_case(std::initializer_list<std::uint32_t> windows, Differing differing)
{
  for (const pack_case_t& c : kPackCases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(declare_venka(), 1);
    boundaries(c.types, c.wall_T);
    ASSERT_EQ(build_case(c.grid, 3, 3, 3), 1);
    for (std::uint32_t window : windows) {
      SCOPED_TRACE("window of " + std::to_string(window) + " cells");
      EXPECT_EQ(differing(window), 0);
    }
  }
}

TEST_F(PackWindows, EveryOutputEqualsTheWholeZonePack)
{
  for_every_case({1, 7, 64, ZONE_PACK_WINDOW_CELLS, 1u << 30},
                 [&](std::uint32_t window) { return compare_packs(window); });
}

TEST_F(PackWindows, TheSetUpMakesThePlanOfTheDefaultWindows)
{
  ASSERT_EQ(declare_venka(), 1);
  ASSERT_EQ(build_grid(grid_e::prism_under_tetra, 4, 3, 3), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_pack_windows_t* plan = zone_zone(z)->pack_windows;
    ASSERT_NE(plan, nullptr);
    const std::uint32_t expanded = zone_interior_halo_cells(zone_zone(z));
    EXPECT_EQ(plan->windows, (expanded + ZONE_PACK_WINDOW_CELLS - 1) / ZONE_PACK_WINDOW_CELLS);
  }
  EXPECT_EQ(compare_packs(ZONE_PACK_WINDOW_CELLS), 0);
}

// Every entity of every role in exactly one call of the plan, the calls of
// a window in role order.
TEST_F(PackWindows, ThePlanCallsEveryEntityOnceInRoleOrder)
{
  ASSERT_EQ(walled_case(grid_e::hexa_beside_prism), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_EQ(zone_pack_windows_build(&w, 5), 1);
    const zone_pack_windows_t* plan = zone->pack_windows;
    ASSERT_NE(plan, nullptr);
    EXPECT_GT(plan->windows, 1u);
    const std::uint32_t sizes[ZONE_PACK_PHASES] = {zone->ncells, zone->nfaces, zone->nnodes, zone->ncells};
    for (int p = 0; p < ZONE_PACK_PHASES; ++p) {
      std::vector<int> seen(sizes[p], 0), want(sizes[p], 0);
      for (const zone_batch_t& b : plan->systems[0].batches[p])
        for (std::uint32_t e = b.first; e < b.first + b.count; ++e) ++want[e];
      for (const zone_pack_call_t& call : plan->calls)
        if (call.phase == p)
          for (std::uint32_t e = call.first; e < call.first + call.count; ++e) ++seen[e];
      EXPECT_EQ(seen, want) << "role " << p;
    }
    // One expansion per window (the cells' one batch), then the roles in
    // ascending order.
    ASSERT_EQ(plan->systems.size(), 1u);
    ASSERT_EQ(plan->systems[0].batches[ZONE_PACK_EXPAND].size(), 1u);
    std::uint32_t expansions = 0;
    int role = ZONE_PACK_EXPAND;
    for (const zone_pack_call_t& call : plan->calls) {
      if (call.phase == ZONE_PACK_EXPAND) ++expansions, role = ZONE_PACK_EXPAND;
      EXPECT_GE(call.phase, role);
      role = call.phase;
    }
    EXPECT_EQ(expansions, plan->windows);
  }
}

// Kernels the system did not declare, a batch changed after the plan was
// made, a second system in the pack's designation: the whole-zone pack.
TEST_F(PackWindows, ThePlanServesOnlyWhatItWasMadeFor)
{
  ASSERT_EQ(declare(2, {"-limiter", "mlp.3d", "-inviscid"}), 1);
  ASSERT_EQ(build_grid(grid_e::tetra, 2, 2, 2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) EXPECT_EQ(zone_zone(z)->pack_windows, nullptr) << "mlp.3d";

  TearDown();
  SetUp();
  ASSERT_EQ(declare_venka(), 1);
  ASSERT_EQ(build_grid(grid_e::tetra, 2, 2, 2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_NE(zone_pack_windows_serving(&w), nullptr);
    EXPECT_FALSE(serves_with_a_shorter_batch(w.kernels->node[FPTR_NODE_PACK],
                                             [&] { return zone_pack_windows_serving(&w) != nullptr; }))
        << "a batch one node shorter";
    EXPECT_NE(zone_pack_windows_serving(&w), nullptr);
    zone_worker_t two = w;
    two.nsystems = 2;
    EXPECT_EQ(zone_pack_windows_serving(&two), nullptr) << "two systems";
  }

  TearDown();
  SetUp();
  ASSERT_EQ(declare_venka(), 1);
  ASSERT_EQ(build_grid(grid_e::hexa, 2, 2, 2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_NE(zone->pack_windows, nullptr);
    // One node kernel not chosen for the windows: no plan.
    zone_batch_list_t& nodes = w.kernels->node[FPTR_NODE_PACK];
    ASSERT_GT(nodes.count, 0u);
    nodes.data[nodes.count - 1].windowed = false;
    ASSERT_EQ(zone_pack_windows_build(&w, ZONE_PACK_WINDOW_CELLS), 1);
    EXPECT_EQ(zone->pack_windows, nullptr) << "a kernel not chosen for the windows";
  }

  TearDown();
  SetUp();
  ASSERT_EQ(declare_venka(), 1);
  sys_->select.whole_zone_pack = true;
  ASSERT_EQ(build_grid(grid_e::hexa, 2, 2, 2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) EXPECT_EQ(zone_zone(z)->pack_windows, nullptr) << "whole-zone pack";
}

// Every own cell's time step poisoned, so that a cell the windows left out
// shows.
void poison_timesteps(zone_worker_t& w)
{
  for (std::uint32_t c = 0; c < w.zone->ncells; ++c) w.pack->cell[ZONE_CELL_DT_FACTOR][c] = -1.0;
}

class PackTimestep : public PackWindows {
 protected:
  // The stack after the whole-zone pack and the separate time-step pass,
  // from the zone's current stack, which is restored afterwards with the
  // zone's caches.
  std::vector<std::vector<double>> separate_pass(zone_t* zone) { return after_whole_pack(zone, zone_timestep); }
  static success_t pack_and_timestep(zone_worker_t* w)
  {
    return pack_wanting(w, ZONE_PACK_KEEP_EXPANSION | ZONE_PACK_TAKE_TIMESTEP);
  }
  static bool timestep_packed(const zone_t* zone) { return zone_cache_current(zone, ZONE_CACHE_TIMESTEP); }

  // The time step in the windows against the separate pass, then a changed
  // state packed without it: the pass after it computes the time steps. The
  // number of doubles that differ, over the ranks.
  long compare_timesteps(std::uint32_t window_cells)
  {
    long differ = 0;
    set_state(false);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      EXPECT_EQ(zone_pack_windows_build(&w, window_cells), 1);
      if (!zone->pack_windows) {
        ADD_FAILURE() << "no plan in zone " << z;
        return -1;
      }
      EXPECT_FALSE(zone->pack_windows->timestep_runs.empty());
      poison_timesteps(w);
      const std::vector<std::vector<double>> want = separate_pass(zone);
      EXPECT_EQ(pack_and_timestep(&w), 1);
      EXPECT_TRUE(timestep_packed(zone)) << "zone " << z;
      differ += differing(want, blocks_of(zone), "time step in the windows");
      EXPECT_EQ(zone_timestep(&w), 1);
      EXPECT_FALSE(timestep_packed(zone));
      differ += differing(want, blocks_of(zone), "the pass after it");
      EXPECT_EQ(pack_and_timestep(&w), 1);
      EXPECT_TRUE(timestep_packed(zone));
    }
    set_state(true);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      poison_timesteps(w);
      const std::vector<std::vector<double>> want = separate_pass(zone);
      EXPECT_EQ(zone_PACK(&w), 1);
      EXPECT_FALSE(timestep_packed(zone)) << "a pack without the time step keeps the cache";
      EXPECT_EQ(zone_timestep(&w), 1);
      differ += differing(want, blocks_of(zone), "the pass after a changed state's pack");
      // A state changed after the pack that took them: the pass computes
      // the time steps anew, from a new expansion.
      EXPECT_EQ(pack_and_timestep(&w), 1);
      poison_timesteps(w);
      zone_state_changed(zone);
      EXPECT_FALSE(timestep_packed(zone));
      EXPECT_FALSE(zone_cache_current(zone, ZONE_CACHE_EXPANSION));
      EXPECT_EQ(zone_timestep(&w), 1);
      differ += differing(want, blocks_of(zone), "the pass after a state change");
    }
    return summed_over_ranks(differ);
  }
};

TEST_F(PackTimestep, TheTimeStepInTheWindowsEqualsTheSeparatePass)
{
  for_every_case({1, 7, 64, ZONE_PACK_WINDOW_CELLS}, [&](std::uint32_t window) {
    EXPECT_EQ(sys_->ops[FPTR_SYSTEM_CELL_DT], sys_uns_cell_local_dt_mode0);
    return compare_timesteps(window);
  });
}

// A time-step form that reads more than the cell's expansion (the viscous
// limit) and a moving grid: the pack takes no time step, the pass after it
// does.
TEST_F(PackTimestep, NoTimeStepInTheWindowsForOtherFormsOrAMovingGrid)
{
  ASSERT_EQ(declare_venka(), 1);
  ASSERT_EQ(build_case(grid_e::prism, 3, 3, 3), 1);
  set_state(false);
  const system_op_f inviscid = sys_->ops[FPTR_SYSTEM_CELL_DT];
  for (int refused = 0; refused < 2; ++refused) {
    SCOPED_TRACE(refused == 0 ? "viscous form" : "moving grid");
    if (refused == 0) sys_->ops[FPTR_SYSTEM_CELL_DT] = sys_uns_cell_local_dt_mode1;
    else g_moving_grid = 1;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      ASSERT_NE(zone_pack_windows_serving(&w), nullptr);
      poison_timesteps(w);
      EXPECT_EQ(pack_and_timestep(&w), 1);
      EXPECT_FALSE(timestep_packed(zone));
      for (std::uint32_t c = 0; c < zone_interior_cells(zone); ++c)
        ASSERT_EQ(w.pack->cell[ZONE_CELL_DT_FACTOR][c], -1.0) << "cell " << c;
    }
    sys_->ops[FPTR_SYSTEM_CELL_DT] = inviscid;
    g_moving_grid = 0;
  }
  EXPECT_TRUE(sys_uns_local_dt_windowed(sys_));
  sys_->ops[FPTR_SYSTEM_CELL_DT] = sys_uns_cell_local_dt_unit;
  EXPECT_TRUE(sys_uns_local_dt_windowed(sys_));
  for (system_op_f form : {sys_uns_cell_local_dt_mode1, sys_uns_cell_local_dt_mode2,
                           sys_uns_cell_local_dt_mode0_preconditioned}) {
    sys_->ops[FPTR_SYSTEM_CELL_DT] = form;
    EXPECT_FALSE(sys_uns_local_dt_windowed(sys_));
  }
  sys_->ops[FPTR_SYSTEM_CELL_DT] = inviscid;
}

class PackFaces : public PackWindows {
 protected:
  // The stack after the whole-zone pack and the whole right-hand side, from
  // the zone's current stack, which is restored afterwards.
  std::vector<std::vector<double>> whole_rhs(zone_t* zone) { return after_whole_pack(zone, zone_RHS); }
  static success_t pack_and_faces(zone_worker_t* w)
  {
    return pack_wanting(w, ZONE_PACK_KEEP_EXPANSION | ZONE_PACK_TAKE_FACES);
  }
  static bool faces_packed(const zone_t* zone) { return zone_cache_current(zone, ZONE_CACHE_FACES); }

  // The first state's pack and right-hand side, then the second state's
  // from there: the faces in the windows and the rest after them against
  // the whole-zone passes; then a pack without the faces between: the
  // right-hand side after it takes every face. The number of doubles that
  // differ, over the ranks.
  long compare_rhs(std::uint32_t window_cells)
  {
    long differ = 0;
    set_state(false);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      zone_worker_t w = worker_on(zone);
      EXPECT_EQ(zone_pack_windows_build(&w, window_cells), 1);
      if (!zone_pack_windows_serving_faces(&w)) {
        ADD_FAILURE() << "no plan of the faces in zone " << z;
        return -1;
      }
      EXPECT_EQ(whole_zone_pack(&w), 1);
      EXPECT_EQ(zone_RHS(&w), 1);
    }
    set_state(true);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const std::vector<std::vector<double>> start = blocks_of(zone);
      const std::vector<std::vector<double>> want = whole_rhs(zone);
      EXPECT_NE(start, want) << "the second state changed nothing in zone " << z;
      zone_worker_t w = worker_on(zone);
      EXPECT_EQ(pack_and_faces(&w), 1);
      EXPECT_TRUE(faces_packed(zone)) << "zone " << z;
      EXPECT_EQ(zone_RHS(&w), 1);
      EXPECT_FALSE(faces_packed(zone)) << "the right-hand side keeps the cache";
      differ += differing(want, blocks_of(zone), "faces in the windows");
      // The cache of the faces' pack, the stack from before it (the ghosts'
      // right-hand sides, which nothing reads, are never cleared).
      restore(zone, start);
      EXPECT_EQ(pack_and_faces(&w), 1);
      restore(zone, start);
      EXPECT_EQ(zone_PACK(&w), 1);
      EXPECT_FALSE(faces_packed(zone)) << "a pack without the faces keeps the cache";
      EXPECT_EQ(zone_RHS(&w), 1);
      differ += differing(want, blocks_of(zone), "the right-hand side after a pack without the faces");
    }
    return summed_over_ranks(differ);
  }
};

TEST_F(PackFaces, TheFacesInTheWindowsGiveTheWholeRightHandSide)
{
  for_every_case({1, 7, 64, ZONE_PACK_WINDOW_CELLS, 1u << 30},
                 [&](std::uint32_t window) { return compare_rhs(window); });
}

// A state written after the pack that took the faces (an update, an
// exchange): the right-hand side takes every face anew, from a new
// expansion, as it does with no cache at all.
TEST_F(PackFaces, AStateChangedAfterThePackTakesEveryFaceAnew)
{
  ASSERT_EQ(walled_case(grid_e::hexa), 1);
  set_state(false);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_worker_t w = worker_on(zone_zone(z));
    ASSERT_NE(zone_pack_windows_serving_faces(&w), nullptr);
    EXPECT_EQ(pack_and_faces(&w), 1);
    EXPECT_TRUE(faces_packed(zone_zone(z)));
  }
  set_state(true);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_state_changed(zone);
    EXPECT_FALSE(faces_packed(zone));
    EXPECT_FALSE(zone_cache_current(zone, ZONE_CACHE_EXPANSION));
    const std::vector<std::vector<double>> start = blocks_of(zone);
    std::uint64_t caches[ZONE_CACHES];
    std::memcpy(caches, zone->cache_made, sizeof caches);
    zone_worker_t w = worker_on(zone);
    for (zone_cache_e cache : {ZONE_CACHE_EXPANSION, ZONE_CACHE_TIMESTEP, ZONE_CACHE_FACES}) zone_cache_drop(zone, cache);
    EXPECT_EQ(zone_RHS(&w), 1);
    const std::vector<std::vector<double>> want = blocks_of(zone);
    restore(zone, start);
    std::memcpy(zone->cache_made, caches, sizeof caches);
    EXPECT_EQ(zone_RHS(&w), 1);
    EXPECT_EQ(differing(want, blocks_of(zone), "the right-hand side of a changed state"), 0);
  }
}

// Every own cell's time step in one run, each run right after a call that
// packs (gradients and limiters) all of its cells, whose faces that call
// has just read: the time step then reads its faces from the cache.
TEST_F(PackTimestep, EachCellsTimeStepFollowsTheCallThatPacksIt)
{
  ASSERT_EQ(walled_case(grid_e::prism_under_tetra), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_EQ(zone_pack_windows_build(&w, 5), 1);
    const zone_pack_windows_t* plan = zone->pack_windows;
    ASSERT_NE(plan, nullptr);
    ASSERT_FALSE(plan->timestep_runs.empty());
    std::vector<int> seen(zone_interior_cells(zone), 0);
    std::uint32_t previous_call = 0;
    for (const zone_run_t& r : plan->timestep_runs) {
      ASSERT_GE(r.before_call, 1u);
      ASSERT_LE(r.before_call, plan->calls.size());
      EXPECT_GE(r.before_call, previous_call) << "the runs out of the calls' order";
      previous_call = r.before_call;
      const zone_pack_call_t& packing = plan->calls[r.before_call - 1];
      EXPECT_EQ(packing.phase, ZONE_PACK_CELLS);
      EXPECT_GE(r.first, packing.first);
      EXPECT_LE(r.first + r.count, packing.first + packing.count);
      for (std::uint32_t c = r.first; c < r.first + r.count; ++c) {
        ASSERT_LT(c, seen.size()) << "a time step of a cell not own";
        ++seen[c];
      }
    }
    for (std::uint32_t c = 0; c < seen.size(); ++c) EXPECT_EQ(seen[c], 1) << "cell " << c;
  }
}

// Every own face in one run, the halo pairs in none; the runs of the
// windows in face order and in the order of their calls; from the first
// face with a halo cell on, every face after the exchange: the faces with a
// halo cell come last among the interior ones, so the windows take every
// face between two own cells, and those after the exchange are two runs.
TEST_F(PackFaces, ThePlanTakesEveryOwnFaceOnceInFaceOrder)
{
  ASSERT_EQ(walled_case(grid_e::prism_under_tetra), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_EQ(zone_pack_windows_build(&w, 5), 1);
    const zone_pack_windows_t* plan = zone_pack_windows_serving_faces(&w);
    ASSERT_NE(plan, nullptr);
    const uns_grid_t& g = zone->grid.uns;
    const auto halo = [&](std::uint32_t c) { return c >= g.build.idx_last_own && c < g.build.idx_last_neig; };
    const std::uint32_t halo_pairs_from = g.faces.first_boundary - g.faces.halo_pairs;
    std::vector<int> seen(zone->nfaces, 0), after(zone->nfaces, 0);
    std::uint32_t previous_end = 0, previous_call = 0;
    for (const zone_run_t& r : plan->face_runs) {
      EXPECT_GE(r.first, previous_end) << "a run of the windows before an earlier one";
      EXPECT_GE(r.before_call, previous_call);
      EXPECT_LE(r.before_call, plan->calls.size());
      previous_end = r.first + r.count, previous_call = r.before_call;
      for (std::uint32_t f = r.first; f < r.first + r.count; ++f) ++seen[f];
    }
    previous_end = 0;
    for (const zone_run_t& r : plan->faces_after) {
      EXPECT_GE(r.first, previous_end);
      previous_end = r.first + r.count;
      for (std::uint32_t f = r.first; f < r.first + r.count; ++f) ++seen[f], after[f] = 1;
    }
    bool waiting = false;
    std::uint32_t own_pairs = 0, own_pairs_in_windows = 0;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const bool pair = f >= halo_pairs_from && f < g.faces.first_boundary;
      EXPECT_EQ(seen[f], pair ? 0 : 1) << "face " << f;
      if (pair) continue;
      const std::uint32_t a = zone->stack.face_cell_0[f], b = zone->stack.face_cell_1[f];
      waiting = waiting || halo(a) || halo(b);
      EXPECT_EQ(after[f], waiting ? 1 : 0) << "face " << f;
      if (f < g.faces.first_boundary && !halo(a) && !halo(b)) ++own_pairs, own_pairs_in_windows += !after[f];
    }
    EXPECT_EQ(own_pairs_in_windows, own_pairs);
    if (g_world_size == 1) EXPECT_TRUE(plan->faces_after.empty());
    else EXPECT_EQ(plan->faces_after.size(), g.faces.halo_pairs > 0 ? 2u : 1u);
  }
}

// Every cell of the clearing group cleared once and no other, each before
// the first face run of the windows that adds to it (a face added before the
// clearing would be lost); a changed group takes the faces out of the windows.
TEST_F(PackFaces, EachRightHandSideIsClearedOnceBeforeItsFirstFace)
{
  ASSERT_EQ(walled_case(grid_e::prism_under_tetra), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_EQ(zone_pack_windows_build(&w, 5), 1);
    const zone_pack_windows_t* plan = zone_pack_windows_serving_faces(&w);
    ASSERT_NE(plan, nullptr);
    ASSERT_GT(zone->cell_groups.count, 0u);
    auto* group = static_cast<global_array_t*>(zone->cell_groups.data);
    std::vector<int> in_group(zone->ncells, 0), cleared(zone->ncells, 0);
    std::vector<std::uint32_t> cleared_at(zone->ncells, 0);
    for (std::uint64_t r = 0; r < group->count; ++r) {
      const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
      for (std::uint32_t k = 0; k < run->count; ++k) in_group[run->first + k * run->stride] = 1;
    }
    std::uint32_t previous_call = 0;
    for (const zone_run_t& r : plan->rhs_clear_runs) {
      EXPECT_GE(r.before_call, previous_call) << "the clearing out of the calls' order";
      previous_call = r.before_call;
      for (std::uint32_t c = r.first; c < r.first + r.count; ++c) ++cleared[c], cleared_at[c] = r.before_call;
    }
    for (std::uint32_t c = 0; c < zone->ncells; ++c) EXPECT_EQ(cleared[c], in_group[c]) << "cell " << c;
    const std::uint32_t* c0 = zone->stack.face_cell_0;
    const std::uint32_t* c1 = zone->stack.face_cell_1;
    for (const zone_run_t& r : plan->face_runs)
      for (std::uint32_t f = r.first; f < r.first + r.count; ++f)
        for (const std::uint32_t c : {c0[f], c1[f]})
          if (in_group[c]) EXPECT_LE(cleared_at[c], r.before_call) << "face " << f << ", cell " << c;
    // One run of the group shorter than the plan was made from.
    auto* first = static_cast<zone_cell_range_t*>(global_array_at(group, 0));
    ASSERT_GT(first->count, 0u);
    --first->count;
    EXPECT_EQ(zone_pack_windows_serving_faces(&w), nullptr) << "a changed group";
    EXPECT_NE(zone_pack_windows_serving(&w), nullptr) << "the pack itself still in the windows";
    ++first->count;
    EXPECT_EQ(zone_pack_windows_serving_faces(&w), plan);
  }
}

// No declaration, a convective batch changed after the plan was made, a
// diffusive kernel: the pack takes no faces and the right-hand side all.
TEST_F(PackFaces, ThePlanTakesTheFacesOnlyWhereDeclared)
{
  ASSERT_EQ(declare_venka(), 1);
  sys_->select.rhs_windowed = nullptr;
  ASSERT_EQ(build_case(grid_e::hexa, 2, 2, 2), 1);
  set_state(false);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_NE(zone_pack_windows_serving(&w), nullptr);
    EXPECT_EQ(zone_pack_windows_serving_faces(&w), nullptr) << "no declaration";
    const std::vector<std::vector<double>> want = whole_rhs(zone);
    EXPECT_EQ(pack_and_faces(&w), 1);
    EXPECT_FALSE(faces_packed(zone));
    EXPECT_EQ(zone_RHS(&w), 1);
    EXPECT_EQ(differing(want, blocks_of(zone), "without the declaration"), 0);
  }

  TearDown();
  SetUp();
  ASSERT_EQ(declare_venka(), 1);
  ASSERT_EQ(build_case(grid_e::hexa, 2, 2, 2), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w = worker_on(zone);
    ASSERT_NE(zone_pack_windows_serving_faces(&w), nullptr);
    zone_batch_list_t& conv = w.kernels->face[FPTR_FACE_RHS_CONV];
    bool pack_served = false;
    EXPECT_FALSE(serves_with_a_shorter_batch(conv, [&] {
      pack_served = zone_pack_windows_serving(&w) != nullptr;
      return zone_pack_windows_serving_faces(&w) != nullptr;
    })) << "a batch one face shorter";
    EXPECT_TRUE(pack_served) << "the pack's own batches are unchanged";
    zone_batch_list_t& diff = w.kernels->face[FPTR_FACE_RHS_DIFF];
    const zone_batch_list_t no_diff = diff;
    zone_batch_t one = conv.data[0];
    diff.data = &one;
    diff.count = 1;
    EXPECT_EQ(zone_pack_windows_serving_faces(&w), nullptr) << "a diffusive kernel";
    diff = no_diff;
    EXPECT_NE(zone_pack_windows_serving_faces(&w), nullptr);
  }
}

}  // namespace
