/*
 * Turns the per-face Jacobian routines of the mixture into batch kernels. One template picks the
 * routine from the block kind and the grid motion, and a macro stamps out the fixed-grid and
 * moving-grid entry points that instantiate it. The face loop supplies owner, neighbour, normal
 * and both output blocks for each face, so orientation and block addresses are settled before a
 * routine is called.
 */
#include "models/sys_mcg_jac.h"

#include "core/system_list.h"
#include "flux/jac_mcg.h"
#include "models/sys_mf_face_sides.h"

namespace {

enum class conv_e { wall, steger, steger_dig };

template <conv_e Kind, bool Moving>
success_t conv_blocks(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // Both output arrays are required for every kind, including wall and steger_dig, which write
  // only the owner block; a missing one fails the batch before a face is visited.
  if (!w->out_cell_0 || !w->out_cell_1 || !w->system) return 0;
  const std::size_t n = w->system->neq;
  // The stride n * n counts doubles per block: with n = 9 the third face of the batch starts 162
  // doubles into each array.
  return sys_mf_parts::for_face_sides_strided(
      w, first, count, n * n,
      [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* normal, double* dig, double* odg) {
        // Kind and motion are template parameters, so no face pays for the choice; the moving
        // routines also take the face index f.
        if constexpr (Kind == conv_e::wall) {
          if constexpr (Moving)
            jac_mcg_conv_wall_dig_dof(w, own, nb, f, normal, dig);
          else
            jac_mcg_conv_wall_dig(w, own, nb, normal, dig);
        } else if constexpr (Kind == conv_e::steger) {
          if constexpr (Moving)
            jac_mcg_conv_dig_odg_steger_dof(w, own, nb, f, normal, dig, odg);
          else
            jac_mcg_conv_dig_odg_steger(w, own, nb, normal, dig, odg);
        } else {
          if constexpr (Moving)
            jac_mcg_conv_dig_steger_dof(w, own, nb, f, normal, dig);
          else
            jac_mcg_conv_dig_steger(w, own, nb, normal, dig);
        }
        return 1;
      });
}

}  // namespace

#define SYS_MCG_DEFINE_JAC(name, kind)                                                              \
  success_t sys_uns_jac_mcg_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)     \
  {                                                                                                 \
    return conv_blocks<kind, false>(w, first, count);                                               \
  }                                                                                                 \
  success_t sys_uns_dof_jac_mcg_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                 \
    return conv_blocks<kind, true>(w, first, count);                                                \
  }

SYS_MCG_DEFINE_JAC(conv_wall, conv_e::wall)
SYS_MCG_DEFINE_JAC(conv_steger, conv_e::steger)
SYS_MCG_DEFINE_JAC(conv_steger_dig, conv_e::steger_dig)
#undef SYS_MCG_DEFINE_JAC
