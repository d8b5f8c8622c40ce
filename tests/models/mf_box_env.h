#pragma once
// A mean-flow system on an irregular box over the real ranks, for the
// bit-for-bit tests of its node and cell kernels: the lattice points pushed
// off the regular box (its six sides stay plane), every cell, ghosts too,
// given a state of its own from its centroid and expanded. The boundary of
// patch b (0 xmin .. 5 zmax) is what the test sets before `build`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "grid/movement.h"
#include "models/bc_mf_dispatch.h"
#include "mf_env.h"
#include "models/sys_mf.h"
#include "models/sys_mf_kernels.h"
#include "system/sys_uns_setup.h"
#include "zone/movement_nodes.h"
#include "zone/zone_env.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"
#include "zone/zone_worker.h"

namespace mf_box {

using grid_fixture::point_t;
using grid_fixture::shape;

// The bits of a double, for comparisons that tell -0 from 0.
inline std::uint64_t bits(double x)
{
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Up to a tenth of a block off the lattice of nx x ny x nz blocks of the
// box [0, lx] x [0, 1] x [0, 1]; nothing on the box's sides.
inline point_t jitter(const point_t& p, double lx, int nx, int ny, int nz)
{
  const double sx = std::sin(M_PI * p[0] / lx), sy = std::sin(M_PI * p[1]), sz = std::sin(M_PI * p[2]);
  return {p[0] + 0.1 * lx / nx * sy * sz * std::sin(7.3 * p[0] + 2.1 * p[1] + 0.3),
          p[1] + 0.1 / ny * sx * sz * std::cos(5.1 * p[1] - 3.7 * p[2] + 0.7 * p[0]),
          p[2] + 0.1 / nz * sx * sy * std::sin(6.7 * p[2] + 1.9 * p[0] - 0.4)};
}

struct primitive_t {
  double r, u, v, w, p;
};

// A state that differs from cell to cell.
inline primitive_t state_at(const double* x)
{
  return {1.2 + 0.3 * std::sin(3.1 * x[0] + 1.3 * x[1]) + 0.1 * x[2],
          80.0 * std::cos(2.3 * x[1] - x[2]) + 15.0 * x[0],
          -20.0 + 35.0 * std::sin(1.7 * x[2] + 0.4 * x[0]),
          10.0 * std::cos(2.9 * x[0] * x[1]) - 5.0,
          1.0e5 * (1.0 + 0.2 * std::sin(2.0 * x[0] - 1.1 * x[2]) + 0.05 * x[1])};
}

class Fixture : public zone_env::Env {
 protected:
  void SetUp() override
  {
    Env::SetUp();
    ASSERT_EQ(mf_env::start_air(), 1);
    saved_order_ = g_spatial_order;
    dir_ = zone_env::shared_dir("mfbox");
  }
  void TearDown() override
  {
    g_spatial_order = saved_order_;
    g_moving_grid = 0;
    g_eos_index = -1;
    Env::TearDown();
    mf_env::stop_air();
  }

  // The inviscid system at `order` (its gradient from node values at second
  // order); every boundary open until the test says otherwise.
  int declare(int order, const std::vector<std::string>& options = {"-inviscid"})
  {
    g_spatial_order = order;
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_uns_compressible_fluid_mf_ctor,
                       "--system -type ideal.gas.mf.inviscid", options);
    if (!sys_) return 0;
    bc_mf_install_dispatch(sys_);
    for (std::uint32_t b = 0; b < bc_count(); ++b) bc_get(b)->type = BC_EXTRAP;
    return 1;
  }

  // The box of nx blocks per rank along x, read (moving by `motion` when
  // given) and its kernels chosen.
  int build(shape kind, int nx, int ny, int nz, movement_t* motion = nullptr)
  {
    const int n = nx * g_world_size;
    const double lx = 1.0;
    const auto map = [=](const point_t& p) { return jitter(p, lx, n, ny, nz); };
    zone_env::write_shared(dir_ + "/box", grid_fixture::make_box(n, ny, nz, kind, {lx, 1.0, 1.0}, map), g_world_size);
    if (!(motion ? read_moving(dir_ + "/box", motion) : read(dir_ + "/box"))) return 0;
    return ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_initialize_flags_and_funcs, nullptr);
  }

  zone_worker_t worker_on(zone_t* zone) const
  {
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = sys_;
    w.kernels = zone_kernel_set_of(zone, sys_);
    return w;
  }

  zone_set_view_t view(zone_t* zone, zone_set_e s) const
  {
    return zone_set_view_of(zone, zone_kernel_set_of(zone, sys_), 5, s);
  }

  // Every cell's conserved state from its centroid, then expanded.
  void fill()
  {
    const eos_t* eos = eos_get(0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t q = view(zone, ZONE_SET_Q);
      const zone_cell_geometry_t g = zone_cell_geometry(zone);
      for (std::uint32_t c = 0; c < zone->ncells; ++c) {
        const primitive_t s = state_at(g.of(c) + ZONE_CELL_X);
        double* x = q.of(c);
        x[0] = s.r, x[1] = s.r * s.u, x[2] = s.r * s.v, x[3] = s.r * s.w;
        x[4] = s.p / (eos->gamma - 1.0) + 0.5 * s.r * (s.u * s.u + s.v * s.v + s.w * s.w);
      }
      zone_worker_t w = worker_on(zone);
      ASSERT_EQ(sys_mf_expand_cells(&w, 0, zone->ncells), 1);
    }
  }

  system_t* sys_ = nullptr;
  std::string dir_;
  int saved_order_ = 1;
};

}  // namespace mf_box
