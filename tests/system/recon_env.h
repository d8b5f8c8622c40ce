#pragma once
// The reconstruction tests' fixture on real ranks: a fresh start with a new
// grid per case, the slots of recon_fixture.h, analytic fields and calls of
// the gradient table over the own cells of every zone.
#include <gtest/gtest.h>

#include <string>

#include "recon_fixture.h"
#include "zone_env.h"

namespace recon {

inline bool touches_boundary(const zone_t* zone, std::uint32_t c)
{
  const uns_cell_t& cell = zone->grid.uns.cell.data[c];
  for (std::uint32_t i = 0; i < cell.cell_face_count; ++i) {
    const std::uint32_t f = zone->grid.uns.cell_face.data[cell.cell_face_first + i];
    if (zone->stack.face_cell_1[f] >= zone->grid.uns.build.idx_last_neig) return true;
  }
  return false;
}

class ReconEnv : public zone_env::Env {
 protected:
  system_t sys{};
  std::string dir;
  int grids = 0;

  void SetUp() override
  {
    Env::SetUp();
    claim_slots();
    system_pending_defaults(&sys);
    sys.designation = PARALLEL_SOLVER_FV;
    if (dir.empty()) dir = zone_env::shared_dir("recon");
  }
  void TearDown() override
  {
    sys_uns_gradient_least_square_release();
    sys_uns_limiter_release();
    Env::TearDown();
  }

  // A fresh start with a new grid of this mesh, partitioned over the ranks.
  void load(const grid_fixture::mesh_t& mesh, bool least_squares = true)
  {
    if (grids++ > 0) {
      const system_t kept = sys;
      TearDown();
      SetUp();
      sys = kept;
    }
    g_least_squares_gradient = least_squares ? 1 : 0;
    const std::string prefix = dir + "/grid" + std::to_string(grids);
    zone_env::write_shared(prefix, mesh, g_world_size);
    ASSERT_EQ(read(prefix), 1);
  }

  // Runs a gradient method on the own cells of every zone, after its set-up.
  void run(std::int32_t method)
  {
    sys.cell_gradient = method;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_of(zone_zone(z), &sys);
      ASSERT_EQ(sys_uns_gradient_least_square_setup(&w), 1);
      ASSERT_EQ(g_gradient_table[method](&w, own_cells(zone_zone(z)), gradient_list()), 1);
    }
  }

  // Runs a limiter kernel on the own cells of every zone.
  void limit(limiter_kernel_f kernel)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker_of(zone_zone(z), &sys);
      ASSERT_EQ(kernel(&w, own_cells(zone_zone(z)), limiter_list(sys)), 1);
    }
  }

  void fill(const field_f& f)
  {
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      fill_cells(zone_zone(z), f);
      fill_nodes(zone_zone(z), f);
    }
  }
};

}  // namespace recon
