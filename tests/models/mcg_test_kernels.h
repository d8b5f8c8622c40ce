#pragma once
// Test kernels in every entry of the multi-component kernel table: each
// succeeds and does nothing, so the constructor accepts the system while the
// fluxes are not built (the ghost states are the boundary kernels' own). For tests and benchmarks only.
#include <cstddef>

#include "models/bc_mcg_dispatch.h"
#include "models/sys_mcg_kernels.h"
#include "system/sys_uns_funcs.h"

namespace mcg_env {

inline success_t test_kernel(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }
inline success_t test_operation(zone_worker_t*, zone_range_t) { return 1; }
inline success_t test_iteration() { return 1; }

// Every entry of the kernel table: the test kernel.
inline void fill_test_kernels()
{
  mcg_kernels_t& k = g_mcg_kernels;
  auto each = [](zone_kernel_f* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) first[i] = test_kernel;
  };
  each(&k.diff[0][0], sizeof k.diff / sizeof(zone_kernel_f));
  each(&k.diff_wall_function[0][0][0][0], sizeof k.diff_wall_function / sizeof(zone_kernel_f));
  each(k.jac_conv_wall, 2);
  each(k.jac_conv_dig_odg, 2);
  each(k.jac_conv_dig, 2);
  each(&k.jac_diff[0][0], sizeof k.jac_diff / sizeof(zone_kernel_f));
  k.cell_lhs_dt = k.cell_lhs_dual = k.cell_rhs_gravity = k.cell_lhs_gravity = test_kernel;
  each(k.cell_rhs_axi, MCG_AXI_MODELS);
  each(k.cell_lhs_axi, MCG_AXI_MODELS);
  for (int u = 0; u < 2; ++u) k.init_freestream[u] = k.init_domain[u] = test_operation;
  k.update_bc = test_iteration;
}

// The boundary role of a system whose ghost cells keep what a test writes
// into them: the real choice of the mixture's boundary dispatch, the test
// kernel in place of every ghost kernel it gives.
inline zone_kernel_f held_ghosts(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc, int moving)
{
  const zone_kernel_f k = sys_uns_compressible_fluid_mcg_face_boundary_condition_(w, flags, type, bc, moving);
  return k == ZONE_KERNEL_NONE || k == SYS_UNS_UNSUPPORTED ? k : test_kernel;
}

}  // namespace mcg_env
