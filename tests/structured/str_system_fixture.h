#pragma once
// The structured mean-flow system on a zone of grid kind 1: air as the gas,
// the run settings of a first-order HLLC case, boundary conditions by name,
// the system declared through system_ctor, the zone built and set up (flags
// and kernel choice), the cluster's free stream and boundary states; and the
// stages the tests drive (expansion, ghosts, residual, time steps, sweeps).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../models/mf_env.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/march.h"
#include "input/settings_snapshot.h"
#include "solver/system.h"
#include "str_zone_fixture.h"
#include "structured/sys_str.h"
#include "structured/sys_str_kernels.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_explicit.h"
#include "system/system_update.h"
#include "zone_env.h"

namespace str_system {

struct primitive_t {
  double r, u, v, w, p;
};

inline void conserved(const eos_t* eos, const primitive_t& s, double* q)
{
  q[0] = s.r;
  q[1] = s.r * s.u;
  q[2] = s.r * s.v;
  q[3] = s.r * s.w;
  q[4] = s.p / (eos->gamma - 1.0) + 0.5 * s.r * (s.u * s.u + s.v * s.v + s.w * s.w);
}

class Env : public zone_env::Env {
 protected:
  void SetUp() override
  {
    kavex_test::settings_at_start().restore();
    zone_env::Env::SetUp();
    bc_list_clear();
    ASSERT_EQ(mf_env::start_air(), 1);
    g_spatial_order = 1;
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    g_convection_flux = CONVECTION_FLUX_HLLC_ROE;
    g_convection_jacobian = CONVECTION_JACOBIAN_HLLC_ROE;
    g_precondition = 0;
    g_dual_time = 0;
    g_freestream.p = {1.0e5, 1};
    g_freestream.T = {300.0, 1};
    g_freestream.u = {0.0, 0};
    g_freestream.v = {0.0, 0};
    g_freestream.w = {0.0, 0};
  }
  void TearDown() override
  {
    zone_env::Env::TearDown();
    mf_env::stop_air();
    kavex_test::settings_at_start().restore();
  }

  std::int32_t add_bc(const char* name, std::int32_t type)
  {
    EXPECT_EQ(bc_pending_add(name, type), 1);
    return static_cast<std::int32_t>(bc_count()) - 1;
  }

  system_t* declare()
  {
    sys_ = system_ctor(unique_next_id(), "flow", PARALLEL_SOLVER_FV, sys_str_compressible_fluid_mf_ctor,
                       "--system -type structured", {});
    return sys_;
  }

  // The zone, its worker bound to the system, the cluster's states and the
  // zone's flags and kernels; 1 when every step succeeded.
  int build(int ni, int nj, int nk, const str_fixture::point_f& at, const std::int32_t sides[6])
  {
    zone_ = str_fixture::structured_zone();
    if (!zone_ || !str_fixture::fill(zone_, ni, nj, nk, at, sides)) return 0;
    zone_worker_prepare(&w_, zone_, PARALLEL_SOLVER_FV, nullptr);
    if (!cluster_initialize_freestream(&w_) || !cluster_bc_init_states(&w_)) return 0;
    bind();
    return sys_str_zone_setup(&w_);
  }

  void bind()
  {
    w_.system = sys_;
    w_.kernels = zone_kernel_set_of(zone_, sys_);
    w_.stage = &stage_;
  }

  str_grid_t& grid() { return *zone_->str; }
  std::uint32_t interior() { return str_grid_interior_cells(zone_->str); }
  zone_set_view_t view(zone_set_e s) { return zone_set_view(&w_, s); }

  // Q of every interior cell from its centre.
  template <class Field>
  void fill(const Field& field)
  {
    const zone_set_view_t q = view(ZONE_SET_Q);
    for (std::uint32_t c = 0; c < interior(); ++c) {
      const str_cell_t& cell = grid().cells[c];
      conserved(w_.eos, field(cell.x, cell.y, cell.z), q.of(c));
    }
  }

  // R of the current state: expansion, ghosts, faces, cells.
  int residual()
  {
    const zone_range_t all{0, zone_->ncells, 1};
    int ok = sys_str_cell_expand_all(&w_) && sys_str_face_boundary(&w_);
    ok = sys_->ops[FPTR_SYSTEM_CELL_INIT_RHS](&w_, all) && ok;
    ok = sys_->ops[FPTR_SYSTEM_FACE_RHS](&w_, all) && ok;
    return sys_->ops[FPTR_SYSTEM_CELL_RHS](&w_, {0, interior(), 1}) && ok;
  }

  int time_steps() { return sys_->ops[FPTR_SYSTEM_CELL_DT](&w_, {0, zone_->ncells, 1}); }

  system_t* sys_ = nullptr;
  zone_t* zone_ = nullptr;
  zone_worker_t w_{};
  march_stage_t stage_{1.0, 0.0, 1.0, 1.0};  // a plain update: Q += relax dQ
};

}  // namespace str_system
