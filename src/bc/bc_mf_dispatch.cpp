/*
 * Connects a mean-flow system to its boundary kernels: the selector turns a face's condition,
 * temperature flag and motion into a kernel, and the install function hooks it in.
 */
#include "bc/bc_mf_dispatch.h"

#include "bc/bc_mf.h"
#include "bc/bc_mf_matrixfree.h"
#include "models/sys_mf_matrixfree.h"
#include "core/bc_list.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_boundary_condition_(zone_worker_t*, std::uint64_t flags,
                                                                            std::uint32_t type, int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior face: no ghost to fill
  // The negative test comes first because the cast would turn -1 into a huge index.
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  return bc_mf_faces_kernel(bc_get(static_cast<std::uint32_t>(bc))->type, (flags & BCF_T_GIVEN) != 0, moving != 0);
}

void bc_mf_install_dispatch(system_t* system)
{
  // The face-pair selector is swapped only if it is the model's matrix-free one, so any other
  // choice survives and a second call changes nothing.
  system->select.boundary = sys_uns_compressible_fluid_mean_flow_face_boundary_condition_;
  // The matrix-free far-field faces need the ghost functions of this layer.
  if (system->select.face_pair_conv == sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_)
    system->select.face_pair_conv = bc_mf_face_lhs_conv_dig_odg_matrixfree_;
}
