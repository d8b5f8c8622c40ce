#include "models/bc_mf_dispatch.h"

#include <initializer_list>

#include "models/bc_mf.h"
#include "models/bc_mf_matrixfree.h"
#include "models/sys_mf_matrixfree.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "models/sys_mf_freestream.h"
#include "models/sys_mf_kernels.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_stack.h"

// The fixed-grid kernels of the ghost table (bc_mf_faces_kernel_fixed) take
// the pack's windows; the moving forms stay out of them.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                            std::uint32_t type, int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior face: no ghost to fill
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  const zone_kernel_f k =
      bc_mf_faces_kernel(bc_get(static_cast<std::uint32_t>(bc))->type, (flags & BCF_T_GIVEN) != 0, moving != 0);
  return bc_mf_faces_kernel_fixed(k) ? zone_choose_windowed(w, k) : k;
}

success_t bc_mf_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int)
{
  const eos_t* eos = w->eos;
  if (!eos || !param || !first) return 0;
  double state[MF_STATE_SIZE] = {};
  if (!sys_uns_compressible_fluid_mean_flow_init_freestream(w->system, eos, param, state, 0)) return 0;
  const double r = state[MF_STATE_R], p = state[MF_STATE_P], T = state[MF_STATE_T];
  const double u = state[MF_STATE_U], v = state[MF_STATE_V], wv = state[MF_STATE_W];
  const double E = eos->e(eos, r, p, T, u * u + v * v + wv * wv, 0.0);
  const bc_mf_state_t s{r, p, T, u, v, wv, E, eos->h_rpe(eos, r, p, E), state[MF_STATE_C]};
  for (double* record : {first, second}) {
    if (!record) continue;
    const double packed[5] = {r, r * u, r * v, r * wv, r * E};
    for (int k = 0; k < 5; ++k) record[ZONE_SLOT_R + k] = packed[k];
    record[ZONE_SLOT_P] = s.p, record[ZONE_SLOT_T] = s.T;
    record[ZONE_SLOT_U] = s.u, record[ZONE_SLOT_V] = s.v, record[ZONE_SLOT_W] = s.w;
    record[ZONE_SLOT_E] = s.E, record[ZONE_SLOT_H] = s.H, record[ZONE_SLOT_C] = s.c;
  }
  return 1;
}

namespace {

// How the ghost of an outlet, inlet or in-out face moves with its cell (a
// fixed face; the other kinds and moving faces keep their ghosts fixed in
// the implicit operator).
bool ghost_response(zone_worker_t* w, std::uint32_t face, std::uint32_t own, std::uint32_t ghost, const double n[3],
                    double* B)
{
  const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const auto* face_words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const std::uint64_t kind = words[ghost].flags & (BCF_OUTLET | BCF_INLET | BCF_INOUT);
  if (!kind || (face_words[face] & FACE_FLAG_MOVING)) return false;
  const std::int16_t condition = w->zone->grid.uns.cell.data[ghost].bc_index;
  const double* record =
      condition >= 0 ? bc_mf_cluster_record(w->cluster, static_cast<std::uint32_t>(condition)) : nullptr;
  if (!record) return false;
  const bc_mf_state_t e = bc_mf_state_of_record(record);
  const zone_field_t* f = w->pack->cell;
  const bc_mf_state_t i{f[ZONE_SLOT_R][own], f[ZONE_SLOT_P][own], f[ZONE_SLOT_T][own],
                        f[ZONE_SLOT_U][own], f[ZONE_SLOT_V][own], f[ZONE_SLOT_W][own],
                        f[ZONE_SLOT_E][own], f[ZONE_SLOT_H][own], f[ZONE_SLOT_C][own]};
  const bc_mf_env_t env{w->eos, g_freestream.c, nullptr};
  if (kind & BCF_INOUT) return bc_mf_inout_response(env, n, i, &e, B);
  if (kind & BCF_OUTLET) return bc_mf_outlet_response(env, n, i, &e, B);
  return bc_mf_inlet_response(env, n, i, &e, B);
}

}  // namespace

void bc_mf_install_dispatch(system_t* system)
{
  system->select.boundary = sys_uns_compressible_fluid_mean_flow_face_boundary_condition_;
  system->init_state = bc_mf_state_record;
  // The matrix-free far-field faces need the ghost functions of this layer.
  if (system->select.face_pair_conv == sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_)
    system->select.face_pair_conv = bc_mf_face_lhs_conv_dig_odg_matrixfree_;
  // The blocks of the conserved variables (not the Rossow ones, which map
  // primitive increments, nor the matrix-free terms) take the far-field
  // ghosts along.
  if (g_convection_jacobian == CONVECTION_JACOBIAN_HLLC_ROE || g_convection_jacobian == CONVECTION_JACOBIAN_HLLC_DAVIS ||
      g_convection_jacobian == CONVECTION_JACOBIAN_VANLEER)
    system->select.ghost_response = ghost_response;
}
