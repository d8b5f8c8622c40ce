/*
 * Chooses the kernel that fills the ghost cell of a boundary face, from the condition's type and
 * whether the face moves. The install function puts this choice, the initial state and the
 * mass-flow set-up into a system's hooks.
 */
#include "bc/bc_mcg_dispatch.h"

#include "core/bc_list.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mf_cell.h"
#include "system/sys_uns_funcs.h"

zone_kernel_f sys_uns_compressible_fluid_mcg_face_boundary_condition_(zone_worker_t*, std::uint64_t, std::uint32_t type,
                                                                      int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior or halo face: no ghost to fill
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  const mcg_boundary_e family = sys_mcg_boundary_family(bc_get(static_cast<std::uint32_t>(bc))->type);
  // MCG_BC_KINDS is returned for a type without a family, so it must be turned away before it can
  // index the kernel table.
  if (family == MCG_BC_KINDS) return SYS_UNS_UNSUPPORTED;
  const zone_kernel_f k = g_mcg_kernels.boundary[family][moving ? MCG_MOVING : MCG_FIXED];
  // A null table entry is reported as unsupported, so the caller never receives a null kernel from
  // here.
  return k ? k : SYS_UNS_UNSUPPORTED;
}

void bc_mcg_install_dispatch(system_t* system)
{
  system->select.boundary = sys_uns_compressible_fluid_mcg_face_boundary_condition_;
  system->init_state = sys_uns_compressible_fluid_mcg_init_freestream;
  // An outlet with a target mass flow needs faces (message 3 otherwise).
  system->cluster_setup = sys_uns_cluster_setup_massflow;
}
