// The packed state of the mean-flow system across ranks: the system's own
// constructor lists its packed slots (least-squares gradients and the
// Venkatakrishnan limiter at second order); after the Q exchange every rank
// packs its own cells, and after the packed exchange every halo copy holds,
// bit for bit, what the owning rank computed for that cell.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <map>
#include <vector>

#include "../zone/zone_env.h"
#include "core/bc_list.h"
#include "gas/eos_ideal_gas.h"
#include "gas/molecular.h"
#include "models/bc_mf_dispatch.h"
#include "solver_support.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "solver/solver_exchange.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_setup.h"
#include "zone/zone_stack.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// Fixture for a second-order mean-flow run with one exchange map. The globals it sets outlive a
// test, so TearDown has to put them back.
class PackedMeanFlow : public Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    molecular_init();
    eos_init();
    // Set before the test constructs the system, whose packed slot list depends on the order.
    g_spatial_order = 2;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    // Only the all-halo map is requested; both exchanges below run over it.
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
  }
  // The exchange lists go before the environment they were built on, and the gas tables last,
  // mirroring SetUp.
  void TearDown() override
  {
    solver_test::release_exchange();
    g_spatial_order = 1;
    Env::TearDown();
    eos_dealloc();
    molecular_dealloc();
  }

  // Copies the solver's slot list, so it is meaningful only once the system's constructor has
  // filled it. The braces select the iterator-range constructor, because pointers cannot form a
  // list of integers.
  static std::vector<std::uint32_t> packed_slots()
  {
    const solver_exchange_t& x = g_solver.exchange[PARALLEL_SOLVER_FV];
    return {x.index[0], x.index[0] + x.count[0]};
  }
};

// A smooth state of the cell centre.
void state_at(const double* x, double* q)
{
  // The sine terms keep density within 0.96 to 1.44 and pressure within 0.9e5 to 1.1e5, so both
  // stay positive anywhere in the box.
  const double r = 1.2 * (1.0 + 0.2 * std::sin(3.0 * x[0] + x[2])), u = 80.0 + 20.0 * std::cos(2.0 * x[1]);
  const double p = 1e5 * (1.0 + 0.1 * std::sin(x[2] - x[0]));
  q[0] = r, q[1] = r * u, q[2] = 0.3 * r * x[2], q[3] = -0.2 * r;
  // Total energy is pressure over 0.4 plus kinetic energy. At the origin r = 1.2, u = 100 and p =
  // 1e5, which gives 250000 + 6000.024.
  q[4] = p / 0.4 + 0.5 * (q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) / r;
}

TEST_F(PackedMeanFlow, HalosHoldTheOwnersPackedState)
{
  ASSERT_EQ(eos_ideal_gas_parse(unique_next_id(), "air", -1, "--equation.of.state"), 1);
  g_eos_index = 0;
  bc_free();
  bc_init();
  for (const char* p : grid_fixture::kPatches) bc_pending_add(p, BC_EXTRAP);
  const std::vector<std::string> args = {"-cell.gradient", "least.square.1", "-limiter", "venka.3d", "-inviscid"};
  system_t* sys = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                              "--system -type ideal.gas.mf.inviscid", args);
  ASSERT_NE(sys, nullptr);
  bc_mf_install_dispatch(sys);
  const std::vector<std::uint32_t> packed = packed_slots();
  ASSERT_GE(packed.size(), 5u);  // gradients and limiter

  const std::string dir = shared_dir("exchange_mf");
  write_shared(dir + "/box", grid_fixture::make_box(6, 5, 4, shape::tetra), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr), 1);
  ASSERT_EQ(solver_send_sync(), 1);

  // Own cells get the state; the halos learn it from their owners.
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const zone_set_view_t q = zone_set_view_of(zone, zone_kernel_set_of(zone, sys), 5, ZONE_SET_Q);
    const zone_cell_geometry_t g = zone_cell_geometry(zone);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) state_at(g.of(c) + ZONE_CELL_X, q.of(c));
  }
  // Must precede the packing loop: own cells beside a part boundary need their halo neighbours' Q
  // for gradients and limiter.
  ASSERT_EQ(solver_exchange_run(solver_exchange_q, EXCHANGE_MAP_CELLS), 1);
  // Every rank packs its own cells only; the halo entries start as garbage.
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    zone_worker_t w{};
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = sys;
    w.kernels = zone_kernel_set_of(zone, sys);
    w.eos = eos_get(0);
    // Cells are ordered own [0, own), halo [own, halo_end), ghost [halo_end, ncells); the calls
    // below take a first cell and a count.
    const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
    ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
    ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
    ASSERT_EQ(sys_uns_limiter_setup(&w), 1);
    ASSERT_EQ(sys_mf_pack_cells_ghost(&w, halo_end, zone->ncells - halo_end), 1);
    ASSERT_EQ(sys_mf_pack_cells_inviscid(&w, 0, own), 1);
    // Filled after packing, so a match later can come only from the exchange and not from
    // something computed locally.
    for (std::uint32_t c = own; c < halo_end; ++c)
      for (std::uint32_t s : packed) zone->stack.cell[s][c] = -1e300;
  }
  ASSERT_EQ(solver_exchange_run(solver_exchange_packed, EXCHANGE_MAP_CELLS), 1);

  // The owners' packed values, by input-grid cell, as raw bits.
  std::vector<std::uint32_t> mine;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c) {
      mine.push_back(zone->grid.uns.cell.data[c].orig);
      for (std::uint32_t s : packed) {
        // The gather carries 32-bit words, so each double travels as two of them, copied without
        // conversion.
        std::uint32_t bits[2];
        const double v = zone->stack.cell[s][c];
        std::memcpy(bits, &v, sizeof v);
        mine.insert(mine.end(), {bits[0], bits[1]});
      }
    }
  }
  const std::vector<std::uint32_t> all = solver_test::gather_all(mine);
  // One record is the cell number followed by two words per slot: with 5 slots, 11 words, so
  // records start at 0, 11, 22.
  const std::size_t record = 1 + 2 * packed.size();
  std::map<std::uint32_t, std::size_t> at;
  for (std::size_t i = 0; i < all.size(); i += record) at[all[i]] = i;
  int wrong = 0, halos = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t c = g.build.idx_last_own; c < g.build.idx_last_neig; ++c, ++halos) {
      // Throws, and so fails the test, if no rank reported the cell as its own.
      const std::size_t i = at.at(g.cell.data[c].orig);
      for (std::size_t k = 0; k < packed.size(); ++k) {
        double owner;
        // Skips the cell number: slot k = 2 starts at word i + 5.
        std::memcpy(&owner, &all[i + 1 + 2 * k], sizeof owner);
        // Comparing bytes tells 0.0 from -0.0 and lets identical NaNs match, which != on doubles
        // would not.
        wrong += std::memcmp(&owner, &zone->stack.cell[packed[k]][c], sizeof owner) != 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // A single rank reads the grid as one part, so halos are demanded only with more ranks; this
  // keeps the zero count above from passing on an empty loop.
  if (g_world_size > 1) { EXPECT_GT(halos, 0); }
}

}  // namespace
