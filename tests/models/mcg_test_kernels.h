#pragma once
// Test kernels in place of the multi-component model's own, through the
// system's selectors and operations: each test kernel succeeds and does
// nothing, so that a test sees what it writes into the cells, the ghosts
// among them, and no diffusive flux, Jacobian block or cell term of the
// model. The selection itself is the model's: a role that gets no kernel or
// an unsupported one keeps that. For tests and benchmarks only.
#include <cstddef>
#include <utility>

#include "models/bc_mcg_dispatch.h"
#include "models/sys_mcg_kernels.h"
#include "system/sys_uns_funcs.h"

namespace mcg_env {

inline success_t test_kernel(zone_worker_t*, std::uint32_t, std::uint32_t) { return 1; }
inline success_t test_operation(zone_worker_t*, zone_range_t) { return 1; }
inline success_t test_iteration() { return 1; }

// Whether a kernel is one of the model's table (models/sys_mcg_kernels.h).
inline bool model_kernel(zone_kernel_f k)
{
  const mcg_kernels_t& t = sys_mcg_kernels();
  const auto among = [k](const zone_kernel_f* first, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes / sizeof(zone_kernel_f); ++i)
      if (first[i] == k) return true;
    return false;
  };
  return among(&t.diff[0][0], sizeof t.diff) || among(&t.diff_wall_function[0][0][0][0], sizeof t.diff_wall_function) ||
         among(t.jac_conv_wall, sizeof t.jac_conv_wall) || among(t.jac_conv_dig_odg, sizeof t.jac_conv_dig_odg) ||
         among(t.jac_conv_dig, sizeof t.jac_conv_dig) || among(&t.jac_diff[0][0], sizeof t.jac_diff) ||
         k == t.cell_lhs_dt || k == t.cell_lhs_dual || k == t.cell_rhs_gravity || k == t.cell_lhs_gravity ||
         among(t.cell_rhs_axi, sizeof t.cell_rhs_axi) || among(t.cell_lhs_axi, sizeof t.cell_lhs_axi);
}

// The ghost kernels the mixture's boundary dispatch gives (models/bc_mcg.h).
inline bool ghost_kernel(zone_kernel_f k) { return k != ZONE_KERNEL_NONE && k != SYS_UNS_UNSUPPORTED; }

// The selectors the system had before the test kernels took their place.
inline system_selectors_t& model_selectors()
{
  static system_selectors_t s{};
  return s;
}

inline zone_kernel_f held(zone_kernel_f k) { return model_kernel(k) ? test_kernel : k; }

template <std::size_t Role>
zone_kernel_f held_cell(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  return held(model_selectors().cell[Role](w, flags, type));
}
template <std::size_t Role>
zone_kernel_f held_face(zone_worker_t* w, std::uint64_t flags)
{
  return held(model_selectors().face[Role](w, flags));
}
inline zone_kernel_f held_pair_conv(zone_worker_t* w, std::uint64_t face, std::uint64_t own, std::uint32_t own_type,
                                    std::uint64_t other, std::uint32_t other_type)
{
  return held(model_selectors().face_pair_conv(w, face, own, own_type, other, other_type));
}
inline zone_kernel_f held_pair_diff(zone_worker_t* w, std::uint64_t face, std::uint64_t own, std::uint32_t own_type,
                                    std::uint64_t other, std::uint32_t other_type)
{
  return held(model_selectors().face_pair_diff(w, face, own, own_type, other, other_type));
}
inline zone_kernel_f held_ghosts(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc, int moving)
{
  const zone_kernel_f k = sys_uns_compressible_fluid_mcg_face_boundary_condition_(w, flags, type, bc, moving);
  return ghost_kernel(k) ? test_kernel : k;
}

template <std::size_t... Roles>
void hold_cells(system_selectors_t& s, std::index_sequence<Roles...>)
{
  ((s.cell[Roles] = s.cell[Roles] ? held_cell<Roles> : nullptr), ...);
}
template <std::size_t... Roles>
void hold_faces(system_selectors_t& s, std::index_sequence<Roles...>)
{
  ((s.face[Roles] = s.face[Roles] ? held_face<Roles> : nullptr), ...);
}

// The test kernels in a mixture system's roles of the model's kernels and,
// unless `ghosts` is false, of its ghost kernels; its cell initialisations
// and its iteration hook the test operations. Once the system's selectors
// and operations are installed.
inline void hold_test_kernels(system_t* system, bool ghosts = true)
{
  system_selectors_t& s = system->select;
  model_selectors() = s;
  hold_cells(s, std::make_index_sequence<SYSTEM_CELL_ROLES>{});
  hold_faces(s, std::make_index_sequence<SYSTEM_FACE_ROLES>{});
  if (s.face_pair_conv) s.face_pair_conv = held_pair_conv;
  if (s.face_pair_diff) s.face_pair_diff = held_pair_diff;
  if (ghosts) s.boundary = held_ghosts;
  const mcg_kernels_t& t = sys_mcg_kernels();
  for (system_op_f& op : system->ops)
    for (int u = 0; u < 2; ++u)
      if (op && (op == t.init_freestream[u] || op == t.init_domain[u])) op = test_operation;
  if (system->update_iteration == t.update_bc) system->update_iteration = test_iteration;
}

}  // namespace mcg_env
