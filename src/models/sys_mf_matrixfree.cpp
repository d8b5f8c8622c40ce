// The matrix-free implicit step of the mean-flow system: face terms of
// interior and boundary faces, the pseudo-time diagonal and the
// right-hand-side companion; the sweep is the system layer's.
#include "models/sys_mf_matrixfree.h"

#include "core/global_settings.h"
#include "flux/jac_mf.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_implicit.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_implicit.h"
#include "system/sys_uns_implicit_matrixfree.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_cell_faces;
using sys_mf_parts::for_face_sides;


// The flux and pressure of a cell's expanded state through n.
struct expanded_flux_t {
  double F[5];
  double p;
};

// For a ghost, F is the flux the companion kernel has already added to R through this face. The
// boundary terms put it back into odg, which the sweep subtracts, so that the two cancel.
expanded_flux_t expanded_flux(zone_worker_t* w, std::uint32_t face, std::uint32_t cell, const double n[3])
{
  expanded_flux_t e;
  jac_mf_conv_physical_flux(w, face, cell, n, e.F);
  e.p = w->pack->cell[ZONE_SLOT_P][cell];
  return e;
}

enum class boundary_e { wall, fixed, extrap };

// The boundary terms of the interior cell `own`, by the header's table.
template <boundary_e Kind>
success_t boundary_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_JACOBI);
  if (!q || !dq) return 0;
  const eos_t* eos = w->eos;
  return for_face_sides(w, first, count, [&](std::uint32_t f, std::uint32_t own, std::uint32_t ghost, const double* n,
                                             double* dig, double* odg) {
    const double* Q0 = q.of(own);
    double Qs[5];
    // The increment is read from the Jacobi set at the time of the call, so the boundary terms
    // follow the sweeps and cannot be computed once per stage as the base flux is.
    for (int k = 0; k < 5; ++k) Qs[k] = Q0[k] + dq.of(own)[k];
    double Fs[5];
    jac_mf_conv_flux_r_ru_rv_rw_re(w, Qs, n, Fs);
    // nu already holds the factor two. No convective radius enters the diagonal here, unlike the
    // lambda of an interior face.
    const double nu = 2.0 * jac_mf_diffusive_spectral_radius(w, own, ghost, n);
    for (int k = 0; k < 5; ++k) dig[k] = nu;
    if constexpr (Kind == boundary_e::extrap) {
      // Nothing cancels the companion's F1 here: the sweep subtracts Fs against it, which leaves
      // F1 - Fs in the row, and neither F0 nor the ghost's state is needed.
      for (int k = 0; k < 5; ++k) odg[k] = Fs[k];
      return 1;
    }
    double F0[5];
    jac_mf_conv_flux_r_ru_rv_rw_re(w, Q0, n, F0);
    const expanded_flux_t g = expanded_flux(w, f, ghost, n);
    // The own cell's half of the flux change is missing from the sweep, because a cell's face
    // areas close and the sum over its faces vanishes. F0 - Fs makes up for it on a boundary face:
    // the mean of the two sides then stays as it was, which is all a fixed face needs.
    for (int k = 0; k < 5; ++k) odg[k] = F0[k] - Fs[k] + g.F[k];
    if constexpr (Kind == boundary_e::wall) {
      const double ps = eos->p_cons(eos, Qs[0], Qs[1], Qs[2], Qs[3], Qs[4], 0.0);
      // The 2 offsets the half weight of the neighbour term. With ps - g.p = 10 and n = (0, 1, 0),
      // odg[2] gains 20, and half of that is the wall's pressure change of 10. Mass and energy get
      // nothing.
      for (int k = 0; k < 3; ++k) odg[1 + k] += 2.0 * (ps - g.p) * n[k];
    }
    return 1;
  });
}

success_t interior_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) {
    return jac_mf_conv_dig_odg_matrixfree(w, own, nb, n, dig, odg);
  });
}

}  // namespace

// The order of the tests matters. Faces that give no row drop out before the moving test, so a
// moving face seen from a halo cell is not refused.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_(zone_worker_t*,
                                                                                     std::uint64_t face,
                                                                                     std::uint64_t own,
                                                                                     std::uint32_t own_type,
                                                                                     std::uint64_t other,
                                                                                     std::uint32_t other_type)
{
  if (own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS))
    return ZONE_KERNEL_NONE;
  if (face & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  // A neighbour with a halo or connector bit counts as interior even when its type is ghost.
  if (other_type != CELL_TYPE_GHOST || (other & (BCF_NEIG | BCF_CONNECTOR))) return interior_faces;
  // A ghost with several of these bits takes the first match: wall, then fixed, then extrap.
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY | BCF_NOSLIP)) return boundary_faces<boundary_e::wall>;
  if (other & BCF_FIXED) return boundary_faces<boundary_e::fixed>;
  if (other & BCF_EXTRAP) return boundary_faces<boundary_e::extrap>;
  return SYS_UNS_UNSUPPORTED;
}

// Adds to R in place, so a second run in one stage would count the base flux twice. The
// neighbours' expanded states, ghosts and halos included, must be filled before. Each cell gathers
// over its own faces and writes its own R alone.
success_t sys_uns_cell_lhs_to_rhs_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  if (!R) return 0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const double damping = w->system->damp_convection;
  for (std::uint32_t i = first; i < first + count; ++i)
    for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
      const double* nf = g.of(f) + ZONE_FACE_NX;
      // The stored normal points out of the face's first cell; from the second it is reversed, so
      // that n leaves cell i on either side.
      const double s = side == 0 ? 1.0 : -1.0;
      const double n[3] = {s * nf[0], s * nf[1], s * nf[2]};
      double F[5];
      jac_mf_conv_physical_flux(w, f, nb, n, F);
      // The sweep has to weight odg by this same factor, or the base flux would not cancel.
      // Damping 1, area 2 and weight 0.5 give c = 0.5.
      const double c = 0.5 * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      for (int k = 0; k < 5; ++k) R.of(i)[k] += c * F[k];
    });
  return 1;
}

namespace {

// Ghost, halo and connector cells have no row to solve here, and a frozen system takes no time
// terms.
zone_kernel_f cell_lhs_dt_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_mf_cell_lhs_dt_matrixfree;
}

zone_kernel_f cell_lhs_dual_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_mf_cell_lhs_dual_matrixfree;
}

zone_kernel_f cell_lhs_to_rhs_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_cell_lhs_to_rhs_matrixfree;
}

}  // namespace

// Must run after sys_mf_install_selectors, which resets the whole selector table and would wipe
// these entries.
void sys_mf_install_matrixfree(system_t* system)
{
  system_selectors_t& s = system->select;
  s.face_pair_conv = sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_;
  s.cell[FPTR_CELL_LHS_DT] = cell_lhs_dt_matrixfree_;
  s.cell[FPTR_CELL_LHS_TO_RHS] = cell_lhs_to_rhs_matrixfree_;
  if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = cell_lhs_dual_matrixfree_;
  sys_uns_install_sweeps(system, sys_uns_matrixfree_sweep, sys_uns_matrixfree_linear_residual);
}
