// The diffusive Jacobian face kernels of the mean-flow system and their
// selector.
#include "models/sys_mf_viscous_jacobian.h"

#include "models/sys_flow_viscous_sides.h"

#include <cmath>

#include "core/global_settings.h"
#include "flux/flx_trb_face.h"
#include "flux/jac_mf.h"
#include "models/sys_mf.h"
#include "models/sys_mf_face_sides.h"
#include "numerics/axis.h"
#include "numerics/geom_face_gradient.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_face_sides;

using flow_viscous::face_side;
using flow_viscous::face_side_t;
using flow_viscous::method_e;
// The model is a template axis beside the gradient method and the scheme, so each of the 27
// combinations is a kernel of its own and the face loop never branches on them.
enum class model_e { laminar, kw, dnu };
// The scheme decides what a block is built from: conservative blocks take the face weights s.W,
// while rossow and pelto take the normal distance term s.d_n and the temperature gradient instead.
enum class scheme_e { conservative, rossow, pelto };

// The owner (Dig) and neighbour (Odg) blocks of one model and scheme.
// kw: the k-omega face values of the conservative blocks (the flow's own
// turbulent flux takes the same), found once per face side.
template <model_e Model, scheme_e Scheme>
void blocks(zone_worker_t* w, std::uint32_t f, std::uint32_t A, std::uint32_t B, const double n[3],
            const face_side_t& s, const trb_kw_face_view_t& kw, double* dig, double* odg)
{
  // The rows of G are ordered u, v, w, T. The temperature row is read only by the two low-Mach
  // schemes.
  const double* gu = s.G[0];
  const double* gv = s.G[1];
  const double* gw = s.G[2];
  const double* gT = s.G[3];
  if constexpr (Scheme == scheme_e::conservative) {
    if constexpr (Model == model_e::laminar) {
      jac_mf_diff_dig_laminar(w, A, B, gu, gv, gw, s.W, n, dig);
      jac_mf_diff_odg_laminar(w, A, B, gu, gv, gw, s.W, n, odg);
    } else if constexpr (Model == model_e::kw) {
      // One evaluation feeds both calls, so Dig and Odg are linearised with identical mu_t, k_t
      // and k.
      const trb_kw_face_t t = kw.of_face(A, B, f);
      jac_mf_diff_dig_trb(w, A, B, f, gu, gv, gw, s.W, t.mu_t, t.k_t, t.k, n, dig);
      jac_mf_diff_odg_trb(w, A, B, f, gu, gv, gw, s.W, t.mu_t, t.k_t, t.k, n, odg);
    } else {
      jac_mf_diff_dig_trb_dnu(w, A, B, f, gu, gv, gw, s.W, n, dig);
      jac_mf_diff_odg_trb_dnu(w, A, B, f, gu, gv, gw, s.W, n, odg);
    }
  } else {
    const std::uint64_t word = static_cast<const std::uint64_t*>(w->zone->face_flags.data)[f];
    // The flag is 0 on a no-slip face and 1 elsewhere. Only the owner block takes it; the
    // neighbour block has no such argument.
    const int work = (word & BCF_NOSLIP) ? 0 : 1;
    constexpr bool pelto = Scheme == scheme_e::pelto;
    if constexpr (Model == model_e::laminar) {
      if constexpr (pelto) {
        jac_mf_diff_dig_laminar_rossow_lowmach_pelto(w, A, B, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_laminar_rossow_lowmach_pelto(w, A, B, gu, gv, gw, s.d_n, gT, n, odg);
      } else {
        jac_mf_diff_dig_laminar_rossow_lowmach(w, A, B, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_laminar_rossow_lowmach(w, A, B, gu, gv, gw, s.d_n, gT, n, odg);
      }
    } else if constexpr (Model == model_e::kw) {
      if constexpr (pelto) {
        jac_mf_diff_dig_trb_kw_rossow_lowmach_pelto(w, A, B, f, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_trb_kw_rossow_lowmach_pelto(w, A, B, f, gu, gv, gw, s.d_n, gT, n, odg);
      } else {
        jac_mf_diff_dig_trb_kw_rossow_lowmach(w, A, B, f, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_trb_kw_rossow_lowmach(w, A, B, f, gu, gv, gw, s.d_n, gT, n, odg);
      }
    } else {
      if constexpr (pelto) {
        jac_mf_diff_dig_trb_dnu_rossow_lowmach_pelto(w, A, B, f, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_trb_dnu_rossow_lowmach_pelto(w, A, B, f, gu, gv, gw, s.d_n, gT, n, odg);
      } else {
        jac_mf_diff_dig_trb_dnu_rossow_lowmach(w, A, B, f, gu, gv, gw, s.d_n, gT, n, work, dig);
        jac_mf_diff_odg_trb_dnu_rossow_lowmach(w, A, B, f, gu, gv, gw, s.d_n, gT, n, odg);
      }
    }
  }
}

// Runs one fixed combination over a range of faces: for_face_sides hands over each side with its
// cells, normal and two target blocks, face_side evaluates the gradients there, and blocks fills
// both targets from that one evaluation.
template <method_e Method, model_e Model, scheme_e Scheme>
success_t diffusive_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const trb_kw_face_view_t kw = trb_kw_face_view_t::of(w, w->system && w->system->viscous_model == MF_KW_SST);
  // Only the conservative k-omega blocks read this view, so an incomplete one fails the operation
  // here, before a block is written. The other combinations run without it.
  if (Model == model_e::kw && Scheme == scheme_e::conservative && !kw.complete()) return 0;
  return for_face_sides(w, first, count, [w, &kw](std::uint32_t f, std::uint32_t A, std::uint32_t B, const double* n,
                                                  double* dig, double* odg) {
    const face_side_t s = face_side<Method>(w, f, A, B, n);
    blocks<Model, Scheme>(w, f, A, B, n, s, kw, dig, odg);
    return 1;
  });
}

// The global is read when the kernel is chosen, not per face, so a later change takes effect only
// at a new selection. Any value other than the two low-Mach ones gets the conservative blocks.
template <method_e Method, model_e Model>
zone_kernel_f by_scheme()
{
  switch (g_convection_jacobian) {
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH:
      return diffusive_faces<Method, Model, scheme_e::rossow>;
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF:
      return diffusive_faces<Method, Model, scheme_e::pelto>;
    default:
      return diffusive_faces<Method, Model, scheme_e::conservative>;
  }
}

// Whatever is neither laminar nor MF_SA ends up with the k-omega blocks, an inviscid model
// included, so the caller must have ruled that out.
template <method_e Method>
zone_kernel_f by_model(int viscous_model)
{
  if (viscous_model == MF_LAMINAR) return by_scheme<Method, model_e::laminar>();
  if (viscous_model == MF_SA) return by_scheme<Method, model_e::dnu>();
  return by_scheme<Method, model_e::kw>();
}

}  // namespace

// Chooses the kernel from the flags of the face and its two cells, narrowing by gradient method,
// then model, then scheme. ZONE_KERNEL_NONE means the side gets no diffusive block.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other, std::uint32_t)
{
  const system_t* s = w->system;
  if (s->frozen || s->viscous_model == MF_INVISCID) return ZONE_KERNEL_NONE;
  // No block is chosen where the own cell is a ghost or carries a neighbour or connector flag, nor
  // where the cell opposite lies on a two-dimensional axis.
  if (own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS))
    return ZONE_KERNEL_NONE;
  const bool skewed = (face & FACE_FLAG_SKEWED) != 0;
  const bool boundary = (face & FACE_FLAG_BOUNDARY) != 0;
  // The order matters: a skewed face takes the thin layer whatever face_gradient says. Unskewed, a
  // boundary face with face_gradient 0 takes it too, but with 1 it falls through to the diamond
  // form, and an interior face with 0 gets hasselbacher.
  if (skewed || s->face_gradient == 2 || (s->face_gradient == 0 && boundary))
    return by_model<method_e::thin_layer>(s->viscous_model);
  if (s->face_gradient == 0) return by_model<method_e::hasselbacher>(s->viscous_model);
  return by_model<method_e::diamond>(s->viscous_model);
}
