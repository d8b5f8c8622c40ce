/*
 * Builds the 5 by 5 Jacobian blocks that the implicit time march needs for the equilibrium gas:
 * convective and diffusive blocks per face side, and the axisymmetric source per cell. Selectors
 * choose a kernel from the flags and types of the owner and the cell across the face. Face kernels
 * run through for_face_sides, which hands them the owner, the neighbour, the normal and two
 * blocks, dig for the owner and odg for the neighbour. sys_eqb_install_implicit first installs the
 * operations of the chosen march, then these selectors.
 */
#include "models/sys_eqb_implicit.h"

#include "core/global_settings.h"
#include "flux/jac_eqb.h"
#include "flux/jac_real_gas.h"
#include "flux/flx_trb_face.h"
#include "models/sys_eqb_positivity.h"
#include "models/sys_flow_viscous_sides.h"
#include "models/sys_mf.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_implicit.h"
#include "models/sys_mf_petsc.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"

namespace {

using sys_mf_parts::for_face_sides;

// ---- convective blocks -----------------------------------------------------------

template <bool WithNeighbour>
success_t steger_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // The owner's state enters through the +1 split and the neighbour's through the -1 split, both
  // along the same normal n. Without a neighbour, odg is left untouched and the far state counts
  // as fixed during the solve.
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double* odg) {
                          jac_eqb_conv_steger_split(+1, w, own, dig, n[0], n[1], n[2]);
                          if constexpr (WithNeighbour) jac_eqb_conv_steger_split(-1, w, nb, odg, n[0], n[1], n[2]);
                          return 1;
                        });
}

// The neighbour is passed in to evaluate the wall flux's derivative, but the result goes to the
// owner's block alone; odg is not written.
success_t wall_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double*) { return jac_eqb_conv_wall_dig_r_ru_rv_rw_re(w, own, nb, n, dig); });
}

// ---- diffusive blocks --------------------------------------------------------------

using flow_viscous::method_e;

template <method_e Method, bool WithNeighbour>
success_t laminar_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t f, std::uint32_t A, std::uint32_t B, const double* n,
                                             double* dig, double* odg) {
    const flow_viscous::face_side_t s = flow_viscous::face_side<Method>(w, f, A, B, n);
    // Dividing the normal by s.d_n turns a difference of cell values into a derivative along the
    // normal: n = (1, 0, 0) with d_n = 0.01 gives N = (100, 0, 0). The diagonal and off-diagonal
    // calls share G and N, so both blocks describe the same discrete gradient.
    const double N[3] = {n[0] / s.d_n, n[1] / s.d_n, n[2] / s.d_n};
    jac_eqb_diff_dig_laminar(w, A, B, s.G[0], s.G[1], s.G[2], N[0], N[1], N[2], n, dig);
    if constexpr (WithNeighbour) jac_eqb_diff_odg_laminar(w, A, B, s.G[0], s.G[1], s.G[2], N[0], N[1], N[2], n, odg);
    return 1;
  });
}

// The k-omega rows: the face's eddy viscosity, turbulent conductivity and
// k as the diffusive flux takes them (flux/flx_trb_face.h).
template <method_e Method, bool Sst, bool WithNeighbour>
success_t kw_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // The view is taken once for the batch, and missing turbulence fields fail it before any block
  // is written.
  const trb_kw_face_view_t kw = trb_kw_face_view_t::of(w, Sst);
  if (!kw.complete()) return 0;
  return for_face_sides(w, first, count, [w, &kw](std::uint32_t f, std::uint32_t A, std::uint32_t B, const double* n,
                                                  double* dig, double* odg) {
    const flow_viscous::face_side_t s = flow_viscous::face_side<Method>(w, f, A, B, n);
    const double N[3] = {n[0] / s.d_n, n[1] / s.d_n, n[2] / s.d_n};
    const trb_kw_face_t t = kw.of_face(A, B, f);
    jac_eqb_diff_dig_trb(w, A, B, f, s.G[0], s.G[1], s.G[2], N[0], N[1], N[2], t.mu_t, t.k_t, t.k, n, dig);
    if constexpr (WithNeighbour)
      jac_eqb_diff_odg_trb(w, A, B, f, s.G[0], s.G[1], s.G[2], N[0], N[1], N[2], t.mu_t, t.k_t, t.k, n, odg);
    return 1;
  });
}

// The kernel of a viscous model (laminar, k-omega TNT or SST) and method.
template <method_e Method>
zone_kernel_f viscous_kernel(int viscous_model, bool ghost)
{
  // The last template argument is the inverse of ghost, so a ghost neighbour gets no off-diagonal
  // block. The default case means laminar only because the face selector has already refused
  // models other than laminar and the two k-omega ones.
  switch (viscous_model) {
    case MF_KW_TNT: return ghost ? kw_faces<Method, false, false> : kw_faces<Method, false, true>;
    case MF_KW_SST: return ghost ? kw_faces<Method, true, false> : kw_faces<Method, true, true>;
    default: return ghost ? laminar_faces<Method, false> : laminar_faces<Method, true>;
  }
}

// Rows of ghost, halo and connector cells are not assembled here; 2d and
// axis sides carry no flux.
bool no_row(std::uint64_t own, std::uint32_t own_type, std::uint64_t other)
{
  // The test looks at the owner for ghost, halo and connector cells, but at the other side for the
  // 2d and axis flag. The same face can therefore give a row for one of its cells and none for the
  // other.
  return own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS);
}

// ---- axisymmetric row ----------------------------------------------------------------

template <void (*Row)(zone_worker_t*, std::uint32_t, double*)>
success_t axi_rows(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t radius = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  double* out = w->out_cell;
  if (!out || !radius) return 0;
  for (std::uint32_t c = first; c < first + count; ++c) {
    // Blocks are numbered from the start of the batch, not of the zone: cell first + 2 starts at
    // entry 50.
    double* A = out + 25 * static_cast<std::size_t>(c - first);
    Row(w, c, A);
    // Entries 15 to 19 are the fourth group of five, the equation for rw, and only they are
    // scaled; the other twenty stay as Row left them. A radius of 0.5 gives a factor of -2. The
    // radius must not be zero, as it is a divisor.
    const double x = -1.0 / radius[c];
    for (int k = 15; k < 20; ++k) A[k] *= x;
  }
  return 1;
}

}  // namespace

success_t sys_uns_eqb_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_rows<jac_eqb_axi_sorc_inviscid>(w, first, count);
}

success_t sys_uns_eqb_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_rows<jac_eqb_axi_sorc_laminar>(w, first, count);
}

success_t sys_uns_eqb_cell_lhs_axi_sorc_trb(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return axi_rows<jac_eqb_axi_sorc_trb>(w, first, count);
}

zone_kernel_f sys_uns_compressible_fluid_eqb_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                   std::uint64_t own, std::uint32_t own_type,
                                                                   std::uint64_t other, std::uint32_t other_type)
{
  // The no-row test precedes the refusals, so a side that needs no row is skipped even on a moving
  // face instead of being reported as unsupported.
  if (no_row(own, own_type, other)) return ZONE_KERNEL_NONE;
  if (face & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  // The setting tested is the Jacobian's, not the flux's, so a run may combine another convective
  // flux with these split blocks.
  if (g_convection_jacobian != CONVECTION_JACOBIAN_STEGER) return SYS_UNS_UNSUPPORTED;
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return wall_faces;
  // With code 0 the face falls through to the split blocks below. A no-slip ghost without an
  // outlet, inlet or in-out flag then gets the owner's block alone.
  if (other & BCF_NOSLIP) {
    switch (w->system->model.flow.wall_convection_diagonal) {
      case 0: break;  // "normal": the owner's split block
      case 2: return wall_faces;
      default: return SYS_UNS_UNSUPPORTED;
    }
  }
  // The ghosts of outlets, inlets and in-out faces move with their cells:
  // the operator takes them along through their blocks (the boundary
  // dispatch's ghost response); other ghosts stay fixed.
  const bool moves = (other & (BCF_OUTLET | BCF_INLET | BCF_INOUT)) != 0;
  // An interior neighbour always gets its off-diagonal block; a ghost gets one only when it moves
  // with its cell.
  return other_type == CELL_TYPE_GHOST && !moves ? steger_faces<false> : steger_faces<true>;
}

zone_kernel_f sys_uns_compressible_fluid_eqb_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                   std::uint64_t own, std::uint32_t own_type,
                                                                   std::uint64_t other, std::uint32_t other_type)
{
  const system_t* s = w->system;
  // Frozen and inviscid systems have no diffusive block at all, which is a valid empty choice and
  // not a refusal.
  if (s->frozen || s->viscous_model == MF_INVISCID || no_row(own, own_type, other)) return ZONE_KERNEL_NONE;
  const int model = s->viscous_model;
  if (model != MF_LAMINAR && model != MF_KW_TNT && model != MF_KW_SST) return SYS_UNS_UNSUPPORTED;
  const bool ghost = other_type == CELL_TYPE_GHOST;
  const bool skewed = (face & FACE_FLAG_SKEWED) != 0;
  const bool boundary = (face & FACE_FLAG_BOUNDARY) != 0;
  // Thin layer serves three cases: skewed faces under any method, code 2 everywhere, and code 0 on
  // boundary faces. Code 1 keeps the diamond form on a boundary face unless the face is skewed.
  if (skewed || s->face_gradient == 2 || (s->face_gradient == 0 && boundary))
    return viscous_kernel<method_e::thin_layer>(model, ghost);
  if (s->face_gradient == 0) return viscous_kernel<method_e::hasselbacher>(model, ghost);
  return viscous_kernel<method_e::diamond>(model, ghost);
}

zone_kernel_f sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                               std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR))) return ZONE_KERNEL_NONE;
  switch (w->system->viscous_model) {
    case MF_INVISCID: return sys_uns_eqb_cell_lhs_axi_sorc_inviscid;
    case MF_LAMINAR: return sys_uns_eqb_cell_lhs_axi_sorc_laminar;
    // Any model other than inviscid and laminar takes the turbulent source, so a new viscous model
    // would land here without a warning.
    default: return sys_uns_eqb_cell_lhs_axi_sorc_trb;
  }
}

namespace {

void install_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  s.face_pair_conv = sys_uns_compressible_fluid_eqb_face_lhs_conv_dig_odg_;
  // A null entry leaves an inviscid system without a diffusive pair selector, so this must run
  // after the viscous model is settled.
  s.face_pair_diff = system->viscous_model != MF_INVISCID ? sys_uns_compressible_fluid_eqb_face_lhs_diff_dig_odg_ : nullptr;
  if (g_axisymmetric) s.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_;
}

// The single pass's positivity of the equilibrium gas, by the momentum a
// two-dimensional block leaves out (0: none).
constexpr system_op_f kSinglePassPositivity[4] = {
    sys_uns_compressible_fluid_eqb_positivity_petsc, sys_uns_compressible_fluid_eqb_positivity_petsc_2d_yz,
    sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xz, sys_uns_compressible_fluid_eqb_positivity_petsc_2d_xy};

}  // namespace

void sys_eqb_install_implicit(system_t* system)
{
  // The single pass is tested first, so a march that satisfied both tests would still take its own
  // branch.
  if (system_time_march_is_petsc_single_pass(g_time_march)) {
    sys_mf_install_petsc_single_pass(system);
    // This is assigned after the shared installer so that the equilibrium gas's own check is the
    // one that remains. The index is the momentum component dropped by a two-dimensional block: 0
    // keeps all three, and 1 picks the yz variant.
    system->ops[FPTR_SYSTEM_CELL_POSITIVITY] = kSinglePassPositivity[sys_mf_implicit_dropped_momentum()];
  } else if (system_time_march_is_petsc(g_time_march)) {
    sys_mf_install_petsc(system);
  } else {
    sys_mf_install_implicit(system);
  }
  install_selectors(system);
}
