/*
 * Instantiates the convective face kernels of the gas mixture and chooses one for a given set of
 * face flags. The macros expand the common face loop once per flux, and sys_mcg_faces_t::bind
 * checks the worker's arrays and hands that loop a faces_t. Selection goes from the boundary flags
 * to a set of kernels, then within the set by grid motion and order. The flux and order settings
 * are global and read at each call, so they must be final before a kernel is requested.
 */
#include "models/sys_mcg_conv.h"

#include "core/global_settings.h"
#include "flux/flx_mcg_conv.h"
#include "models/face_flux.h"
#include "models/face_flux_registered.h"
#include "models/face_fluxes.h"
#include "models/sys_mcg_expand.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mcg_recon.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

namespace {

namespace ff = face_fluxes;

// Decides whether bind passes on the mass-flux slot; without a system, or with another viscous
// model, the slot stays empty.
bool carries_turbulence(const zone_worker_t* w)
{
  constexpr int kTnt = 2, kSst = 3;
  return w->system && (w->system->viscous_model == kTnt || w->system->viscous_model == kSst);
}

// The bound faces of a batch: the face view (models/sys_mcg_recon.h) and
// the face mass-flux slot where a k-omega system carries its variables on it.
struct faces_t : mcg_face_view_t {
  using side_t = mcg_face_state_t;
  static constexpr bool species = true;
  static constexpr bool lanes = false;
  static constexpr bool formed_sides = false;
  std::uint32_t ns;
  zone_field_t mass;

  std::uint32_t components() const { return v.n; }
  void cell(std::uint32_t c, side_t* s) const { sys_mcg_cell_state(v, c, s); }
  // Reconstruction works from the bound view alone, so the unnamed arguments are ignored and the
  // result is always true.
  bool side(std::uint32_t c, std::uint32_t f, const double*, side_t* s, bool*) const
  {
    sys_mcg_reconstruct_side(*this, f, c, s);
    return true;
  }
  void grid_velocity(std::uint32_t f, const double*, double v_g[3]) const { sys_mcg_face_grid_velocity(w, f, v_g); }
  // The mass flux of a face: the sum of its species' fluxes.
  double mass_of(const double* F) const
  {
    // The density is the sum of the partial densities, so no separate mass equation is needed:
    // species fluxes of 1.5 and 0.5 give 2.0.
    double m = 0.0;
    for (std::uint32_t s = 0; s < ns; ++s) m += F[FLX_MCG_SPECIES + s];
    return m;
  }
  static flx_mcg_side_t mixture(const side_t& s) { return {{s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c}, s.Y}; }
};

}  // namespace

// The mixture's gas of the face loop.
struct sys_mcg_faces_t {
  static constexpr flx_gas_e gas = FLX_GAS_MIXTURE;
  template <face_sides_e Sides, bool Moving, class Body>
  static success_t bind(const zone_worker_t* w, Body body)
  {
    // The species count stays 0 until the view has been tested, since it is read from that view.
    faces_t faces{mcg_face_view_t::of(w), 0u, {}};
    // A moving face needs the cluster, whose rigid motion gives the grid velocity.
    if (!faces.v || !w->out_cell || (Moving && !w->cluster)) return 0;
    if (!faces.serves(face_sides_reconstruct(Sides) ? MCG_FACE_SECOND_ORDER : MCG_FACE_FIRST_ORDER)) return 0;
    faces.ns = faces.v.ns;
    if (carries_turbulence(w)) faces.mass = w->zone->stack.face[ZONE_FACE_MASS_FLUX];
    return body(faces);
  }
};

// The last argument sets the sides of the `_2nd` forms only.
#define SYS_MCG_DEFINE_CONV(name, flux, sides_2nd) \
  FACE_FLUX_DEFINE_KERNELS(sys_uns_flx_mcg_conv_, sys_uns_dof_flx_mcg_conv_, name, sys_mcg_faces_t, flux, sides_2nd)

SYS_MCG_DEFINE_CONV(wall, ff::wall, face_sides_e::reconstructed)
SYS_MCG_DEFINE_CONV(symmetry_ghost0, ff::wall, face_sides_e::symmetry_ghost0)
SYS_MCG_DEFINE_CONV(symmetry_ghost1, ff::wall, face_sides_e::symmetry_ghost1)
SYS_MCG_DEFINE_CONV(ausm, ff::ausm_up, face_sides_e::reconstructed)
SYS_MCG_DEFINE_CONV(ausm_dv, ff::ausm_dv, face_sides_e::reconstructed)
SYS_MCG_DEFINE_CONV(steger, ff::steger, face_sides_e::reconstructed)
#undef SYS_MCG_DEFINE_CONV

namespace {

using scheme_kernels_t = face_flux_kernels_t;

#define SYS_MCG_SCHEME(name) FACE_FLUX_KERNELS(sys_uns_flx_mcg_conv_, sys_uns_dof_flx_mcg_conv_, name)
const scheme_kernels_t kWall = SYS_MCG_SCHEME(wall);
const scheme_kernels_t kSymmetryGhost0 = SYS_MCG_SCHEME(symmetry_ghost0);
const scheme_kernels_t kSymmetryGhost1 = SYS_MCG_SCHEME(symmetry_ghost1);
const scheme_kernels_t kAusm = SYS_MCG_SCHEME(ausm);
const scheme_kernels_t kAusmDv = SYS_MCG_SCHEME(ausm_dv);
const scheme_kernels_t kSteger = SYS_MCG_SCHEME(steger);
#undef SYS_MCG_SCHEME

// The fluxes of the system's named kernels, else any other registered flux
// that reaches the gas.
const scheme_kernels_t* scheme_of_run()
{
  switch (g_convection_flux) {
    case CONVECTION_FLUX_AUSM: return &kAusm;
    case CONVECTION_FLUX_AUSM_DV: return &kAusmDv;
    case CONVECTION_FLUX_STEGER: return &kSteger;
    // May be null, which the callers below test for.
    default: return face_flux_registered_kernels<sys_mcg_faces_t>(g_convection_flux);
  }
}

zone_kernel_f pick(zone_worker_t* w, const scheme_kernels_t& k, std::uint64_t flags, mcg_face_kind_e kind)
{
  // Every kind except first order takes the `_2nd` kernel, symmetry included.
  return k.choose(w, (flags & FACE_FLAG_MOVING) != 0, kind != MCG_FACE_FIRST_ORDER);
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mcg_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags)
{
  const mcg_face_kind_e kind = sys_mcg_face_kind(flags, g_spatial_order);
  if (kind == MCG_FACE_SYMMETRY)
    return pick(w, (flags & FACE_FLAG_GHOST_IS_CELL_1) ? kSymmetryGhost1 : kSymmetryGhost0, flags, kind);
  // Symmetry faces that were not given the symmetry kind above end here and get the plain wall
  // flux.
  if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP | BCF_SYMMETRY)) return pick(w, kWall, flags, kind);
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // no flux through a side of a flat grid
  const scheme_kernels_t* scheme = scheme_of_run();
  // An unknown scheme is reported as unsupported, distinct from the axis case, where there is
  // simply nothing to compute.
  return scheme ? pick(w, *scheme, flags, kind) : SYS_UNS_UNSUPPORTED;
}

bool sys_mcg_conv_scheme_built() { return scheme_of_run() != nullptr; }
