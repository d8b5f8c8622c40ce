/*
 * Computes the mean flow's convective face fluxes in batches and selects the kernel for each face.
 * The kernels share one face loop, instantiated by flux, by the kind of face states and by fixed
 * or moving faces. The HLLC and AUSM+-up kernels add a second pass that blends HLL into the fluxes
 * the loop has just left in the output blocks, so the two passes cannot be swapped. Tables group
 * the variants of a scheme; the selector reads the boundary flags first, then the run's scheme,
 * and picks from a table by motion and order.
 */
#include "models/sys_mf_conv.h"

#include "core/global_settings.h"
#include "core/log.h"
#include "models/face_flux.h"
#include "models/face_flux_lanes.h"
#include "models/face_flux_registered.h"
#include "models/face_fluxes.h"
#include "models/sys_mf_faces.h"
#include "system/sys_mf_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_explicit.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_residual.h"

namespace ff = face_fluxes;

namespace {

// Flux, sides and motion are template arguments, so the kernels below differ only in what they
// instantiate here and the face loop need not look these choices up at run time.
template <class Flux, face_sides_e Sides, bool Moving>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_flux<sys_mf_faces_t, Flux, Sides, Moving>(w, first, count);
}

// The wave speeds of the HLL flux a sensed flux gives way to: the HLLC
// fluxes' own, Roe-Einfeldt's for AUSM+-up.
template <class Flux>
constexpr hllc_speeds_e hll_speeds()
{
  // The choice rests on whether the flux type has a `speeds` member. A flux without one compiles
  // and silently gets the Roe-Einfeldt speeds, so a new sensed flux with its own speeds must
  // expose them under that name.
  if constexpr (requires { Flux::speeds; }) return Flux::speeds;
  return hllc_speeds_e::roe_einfeldt;
}

// The faces of a batch near a strong shock (models/sys_mf_shock.h): the flux
// the face loop left (HLLC or AUSM+-up) blended with the HLL flux of the same
// two states by the weight of the larger shock sensor of the face's cells
// (flux/flx_mf_hllc.h); the other faces, and runs without the sensor, keep
// the flux bit for bit.
template <class Flux, face_sides_e Sides, bool Moving>
success_t near_shock(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_field_t shock = w->zone->stack.cell[ZONE_SLOT_SHOCK];
  if (!shock) return 1;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(w->eos);
  return sys_mf_faces_t::bind<Sides, Moving>(w, [&](const auto& s) -> success_t {
    for (std::uint32_t f = first; f < first + count; ++f) {
      // Taking the larger sensor makes the weight independent of which cell is stored first, and
      // one shocked cell is enough to affect the face.
      const double weight = flx_mf_shock_weight(flx_max(shock[s.cell_0[f]], shock[s.cell_1[f]]));
      // Written as a negation so that a NaN weight skips the face as well as a zero one.
      if (!(weight > 0.0)) continue;
      const double* g = s.faces.of(f);
      flx_mf_state_t L, R;
      bool formed_L = true, formed_R = true;
      // The face loop leaves fluxes but not states, so both states are formed again with the same
      // `Sides`. A failure here ends the batch with 0, while the faces before it keep their
      // blended fluxes.
      if (!face_states<Sides>(s, f, g + ZONE_FACE_X, &L, &R, &formed_L, &formed_R)) return 0;
      double v_g[3] = {0.0, 0.0, 0.0};
      const double w_n = face_grid_speed<Moving>(s, f, g, v_g);
      // Output blocks count from the batch's first face, whereas cell and face fields are indexed
      // by the face number itself: with first = 100, face 103 writes at offset 5 * 3 = 15.
      double* F = w->out_cell + 5 * std::size_t{f - first};
      flx_mf_hllc_near_shock<hll_speeds<Flux>()>(gas, L, R, g + ZONE_FACE_NX, w_n, weight, F);
      // The blend may have changed F[0], so the stored mass flux is renewed. Otherwise the
      // turbulence variables would ride on a mass flux that differs from the one in the flow's own
      // balance.
      if (s.mass) s.mass[f] = F[0];
    }
    return 1;
  });
}

// The && fixes the order: the blend starts from the flux the loop wrote, and a failed loop leaves
// it nothing valid to blend.
template <class Flux, face_sides_e Sides, bool Moving>
success_t sensed_conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<Flux, Sides, Moving>(w, first, count) && near_shock<Flux, Sides, Moving>(w, first, count);
}

}  // namespace

// `sides_2nd` is what the `_2nd` kernels use for their states. It is a parameter because the
// symmetry fluxes reconstruct the interior side alone while the schemes reconstruct both.
#define SYS_MF_DEFINE_CONV(name, flux, sides_2nd) \
  FACE_FLUX_DEFINE_KERNELS(sys_uns_flx_mf_conv_, sys_uns_dof_flx_mf_conv_, name, sys_mf_faces_t, flux, sides_2nd)

// The plain HLLC fluxes and AUSM+-up, which give way to HLL near strong shocks.
#define SYS_MF_DEFINE_SENSED_CONV(name, flux)                                                             \
  success_t sys_uns_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)        \
  {                                                                                                       \
    return sensed_conv_faces<flux, face_sides_e::cells, false>(w, first, count);                          \
  }                                                                                                       \
  success_t sys_uns_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)  \
  {                                                                                                       \
    return sensed_conv_faces<flux, face_sides_e::reconstructed, false>(w, first, count);                  \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)    \
  {                                                                                                       \
    return sensed_conv_faces<flux, face_sides_e::cells, true>(w, first, count);                           \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                       \
    return sensed_conv_faces<flux, face_sides_e::reconstructed, true>(w, first, count);                   \
  }

// Only these three fluxes get the shock pass. The preconditioned, AUFSR, wall and symmetry kernels
// defined below run the face loop alone, whether or not the sensor field exists.
SYS_MF_DEFINE_SENSED_CONV(hllc_roe, ff::hllc_roe)
SYS_MF_DEFINE_SENSED_CONV(hllc_davis, ff::hllc_davis)
SYS_MF_DEFINE_SENSED_CONV(ausm, ff::ausm_up)
#undef SYS_MF_DEFINE_SENSED_CONV
SYS_MF_DEFINE_CONV(hllc_davis_preconditioned, ff::hllc_davis_preconditioned, face_sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr, ff::aufsr_plain, face_sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr_plus, ff::aufsr_plus, face_sides_e::reconstructed)
SYS_MF_DEFINE_CONV(symmetry_ghost0, ff::wall, face_sides_e::symmetry_ghost0)
SYS_MF_DEFINE_CONV(symmetry_ghost1, ff::wall, face_sides_e::symmetry_ghost1)
#undef SYS_MF_DEFINE_CONV

success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  // This scheme is written out by hand because it has just the two fixed-face kernels; the
  // four-kernel macros would also define the moving pair.
  return conv_faces<ff::hllc_roe_preconditioned, face_sides_e::cells, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd(zone_worker_t* w, std::uint32_t first,
                                                          std::uint32_t count)
{
  return conv_faces<ff::hllc_roe_preconditioned, face_sides_e::reconstructed, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<ff::wall, face_sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<ff::wall, face_sides_e::cells, true>(w, first, count);
}
success_t sys_uns_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<ff::analytic_ghost, face_sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<ff::analytic_ghost, face_sides_e::cells, true>(w, first, count);
}

namespace {

using scheme_kernels_t = face_flux_kernels_t;

// Builds a table from the names of a scheme's four kernels, so each scheme listed here needs all
// four defined. The tables with a missing or repeated variant are spelled out instead.
#define SYS_MF_SCHEME(name) FACE_FLUX_KERNELS(sys_uns_flx_mf_conv_, sys_uns_dof_flx_mf_conv_, name)
const scheme_kernels_t kHllcRoe = SYS_MF_SCHEME(hllc_roe);
const scheme_kernels_t kHllcDavis = SYS_MF_SCHEME(hllc_davis);
const scheme_kernels_t kHllcDavisPreconditioned = SYS_MF_SCHEME(hllc_davis_preconditioned);
const scheme_kernels_t kAusm = SYS_MF_SCHEME(ausm);
const scheme_kernels_t kAufsr = SYS_MF_SCHEME(aufsr);
const scheme_kernels_t kAufsrPlus = SYS_MF_SCHEME(aufsr_plus);
const scheme_kernels_t kSymmetryGhost0 = SYS_MF_SCHEME(symmetry_ghost0);
const scheme_kernels_t kSymmetryGhost1 = SYS_MF_SCHEME(symmetry_ghost1);
// The preconditioned Roe-Einfeldt speeds have no moving form.
// The wall and the analytic ghost take the cells' states at every order.
const scheme_kernels_t kWall{{sys_uns_flx_mf_conv_wall, sys_uns_flx_mf_conv_wall},
                             {sys_uns_dof_flx_mf_conv_wall, sys_uns_dof_flx_mf_conv_wall}};
const scheme_kernels_t kAnalyticGhost{{sys_uns_flx_mf_conv_analytic_ghost, sys_uns_flx_mf_conv_analytic_ghost},
                                      {sys_uns_dof_flx_mf_conv_analytic_ghost, sys_uns_dof_flx_mf_conv_analytic_ghost}};
// The moving row holds the refusal at both orders, so a moving face is turned down at selection
// and never gets a fixed-face kernel that would ignore the grid speed.
const scheme_kernels_t kHllcRoePreconditioned{
    {sys_uns_flx_mf_conv_hllc_roe_preconditioned, sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd},
    {SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}};
#undef SYS_MF_SCHEME

// The fluxes of the system's named kernels, else any other registered flux
// that reaches the gas.
const scheme_kernels_t* scheme_of_run()
{
  // Preconditioning counts only when the setting equals 1, and it switches tables for the two HLLC
  // schemes only; AUSM and the AUFSR pair return the same table either way.
  const bool pre = g_precondition == 1;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE: return pre ? &kHllcRoePreconditioned : &kHllcRoe;
    case CONVECTION_FLUX_HLLC_DAVIS: return pre ? &kHllcDavisPreconditioned : &kHllcDavis;
    case CONVECTION_FLUX_AUSM: return &kAusm;
    case CONVECTION_FLUX_AUFSR: return &kAufsr;
    case CONVECTION_FLUX_AUFSR_PLUS: return &kAufsrPlus;
    // The lookup may find nothing and give null, which the selector below turns into an
    // unsupported combination.
    default: return face_flux_registered_kernels<sys_mf_faces_t>(g_convection_flux);
  }
}

zone_kernel_f pick(zone_worker_t* w, const scheme_kernels_t& k, bool moving, bool second)
{
  return k.choose(w, moving, second);
}

// The analytic-ghost flux reads the second cell: the grid reader stores the
// ghost there. A face stored the other way round is a fault of the set-up.
zone_kernel_f ghost_not_second()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
  return SYS_UNS_UNSUPPORTED;
}

}  // namespace

// The boundary tests run in a fixed order and the first match wins: a face flagged both no-slip
// and symmetry gets the wall flux, and one flagged both symmetry and axis gets the symmetry flux.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags)
{
  const bool moving = (flags & FACE_FLAG_MOVING) != 0;
  const bool second = g_spatial_order >= 2;
  // A connector face has a real neighbour behind it, so even with the boundary flag set it is
  // treated like an interior face and may use reconstructed states.
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0 && !(flags & BCF_CONNECTOR);
  if (boundary) {
    // Passing false for the order loses nothing, since both columns of the wall table hold the
    // same kernel.
    if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) return pick(w, kWall, moving, false);
    if (flags & BCF_SYMMETRY)
      return pick(w, (flags & FACE_FLAG_GHOST_IS_CELL_1) ? kSymmetryGhost1 : kSymmetryGhost0, moving, second);
    if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // the driver's zeroed block: no flux
    if (flags & (BCF_RIEMANN | BCF_TURKEL)) {
      if (!(flags & FACE_FLAG_GHOST_IS_CELL_1)) return ghost_not_second();
      return pick(w, kAnalyticGhost, moving, false);
    }
  }
  const scheme_kernels_t* scheme = scheme_of_run();
  if (!scheme) return SYS_UNS_UNSUPPORTED;
  // Other boundary faces take their cells' states at every order.
  return pick(w, *scheme, moving, second && !boundary);
}

