#include "models/sys_mf_conv.h"

#include <type_traits>

#include "core/global_settings.h"
#include "core/log.h"
#include "flux/flx_mf_aufsr.h"
#include "flux/flx_mf_ausm.h"
#include "flux/flx_mf_hllc.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mf_face_state.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"

namespace {

using mf_face::expanded_t;
using mf_face::recon_view_t;

// Where the two states of a face come from.
enum class sides_e {
  cells,            // the expanded states of the two cells
  reconstructed,    // both sides reconstructed to the face centroid
  symmetry_ghost0,  // the second cell's side reconstructed, the first cell its mirror
  symmetry_ghost1,  // the first cell's side reconstructed, the second cell its mirror
};

// What a batch reads, taken once.
struct batch_t {
  zone_set_view_t q;
  expanded_t x;
  recon_view_t rv;
  const eos_t* eos;
  zone_face_geometry_t faces;
  zone_cell_geometry_t cells;
  const std::uint32_t* __restrict__ cell_0;
  const std::uint32_t* __restrict__ cell_1;
  const movement_t* motion;
  zone_field_t mass;  // the face mass flux a turbulence system reads, where one asked for it
  mf_face::recon_rows_t rows;  // valid when `by_rows`
  bool by_rows;
};

bool batch_of(const zone_worker_t* w, bool reconstructs, bool moving, batch_t* b)
{
  b->q = zone_set_view(w, ZONE_SET_Q);
  b->x = expanded_t::of(w->pack);
  b->rv = reconstructs ? recon_view_t::of(w->pack) : recon_view_t{};
  b->eos = w->eos;
  b->faces = zone_face_geometry(w->zone);
  b->cells = zone_cell_geometry(w->zone);
  b->cell_0 = w->pack->face_cell_0;
  b->cell_1 = w->pack->face_cell_1;
  b->motion = moving && w->cluster ? &w->cluster->movement : nullptr;
  b->mass = w->zone->stack.face[ZONE_FACE_MASS_FLUX];
  b->by_rows = reconstructs && mf_face::recon_rows_t::of(b->rv, &b->rows);
  return b->q && b->x.complete() && b->eos && w->out_cell && (!reconstructs || b->rv.complete()) &&
         (!moving || b->motion);
}

// One reconstructed side; `formed` stays true when the side is the
// reconstruction (not its cell's state, which it keeps when the
// reconstruction is not positive).
template <bool Rows, class Gas>
flx_mf_state_t side(const Gas& gas, const batch_t& b, std::uint32_t c, const double* xf, bool* formed)
{
  if constexpr (Rows)
    return mf_face::reconstruct_side_rows(gas, b.rows, b.q, b.x, c, b.cells.of(c) + ZONE_CELL_X, xf, formed);
  *formed = false;
  return mf_face::reconstruct_side(gas, b.rv, mf_face::state_of(b.q, b.x, c), c, b.cells.of(c) + ZONE_CELL_X, xf);
}

// The two states of a face; `formed` says whether both are reconstructions.
template <sides_e Sides, bool Rows, class Gas>
void face_states(const Gas& gas, const batch_t& b, std::uint32_t f, flx_mf_state_t* L, flx_mf_state_t* R,
                 bool* formed)
{
  const std::uint32_t c0 = b.cell_0[f], c1 = b.cell_1[f];
  if constexpr (Sides == sides_e::cells) {
    *L = mf_face::state_of(b.q, b.x, c0);
    *R = mf_face::state_of(b.q, b.x, c1);
  } else if constexpr (Sides == sides_e::reconstructed) {
    const double* xf = b.faces.of(f) + ZONE_FACE_X;
    bool formed_L = true, formed_R = true;
    *L = side<Rows>(gas, b, c0, xf, &formed_L);
    *R = side<Rows>(gas, b, c1, xf, &formed_R);
    *formed = formed_L && formed_R;
  } else {
    // The mirror differs from the interior side only in the normal
    // velocity, which the wall flux does not read: both sides carry the
    // interior side's values.
    bool kept = true;
    *L = side<Rows>(gas, b, Sides == sides_e::symmetry_ghost1 ? c0 : c1, b.faces.of(f) + ZONE_FACE_X, &kept);
    *R = *L;
  }
}

// The fluxes, each with the run settings it reads bound once per batch.
// v_g is the face's grid velocity (zero on fixed faces), w_n = v_g . n.

template <hllc_speeds_e S, bool Preconditioned>
struct hllc_t {
  flx_ideal_gas_t gas;
  double eps;
  static hllc_t of(const zone_worker_t* w)
  {
    return {flx_ideal_gas_t::of(w->eos), Preconditioned ? flx_mf_settings().precondition_eps : 0.0};
  }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_hllc<S, Preconditioned>(gas, L, R, n, w_n, eps, F);
  }
  // Both states' c and H formed by the perfect gas's formulas.
  static constexpr bool reads_formed = true;
  void apply_formed(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], double w_n,
                    double F[5]) const
  {
    flx_mf_hllc_formed<S, Preconditioned>(gas, L, R, n, w_n, eps, F);
  }
};

struct ausm_t {
  flx_mf_settings_t settings;
  flx_ausm_reference_t fixed;
  static ausm_t of(const zone_worker_t*)
  {
    const flx_mf_settings_t s = flx_mf_settings();
    return {s, flx_mf_ausm_reference(s)};
  }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double* v_g, double w_n,
             double F[5]) const
  {
    if constexpr (Moving)
      flx_mf_ausm_up(L, R, n, w_n, flx_mf_ausm_reference_dof(settings, v_g), F);
    else
      flx_mf_ausm_up(L, R, n, w_n, fixed, F);
  }
};

template <bool Plus>
struct aufsr_t {
  flx_ideal_gas_t gas;
  static aufsr_t of(const zone_worker_t* w) { return {flx_ideal_gas_t::of(w->eos)}; }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    if constexpr (Plus && Moving)
      flx_mf_aufsr_plus_moving(gas, L, R, n, w_n, F);
    else
      flx_mf_aufsr<Plus>(gas, L, R, n, w_n, F);
  }
};

struct wall_t {
  static wall_t of(const zone_worker_t*) { return {}; }
  template <bool Moving>
  void apply(const flx_mf_state_t& L, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_wall(L, R, n, w_n, F);
  }
};

// The second cell's state alone.
struct analytic_ghost_t {
  static analytic_ghost_t of(const zone_worker_t*) { return {}; }
  template <bool Moving>
  void apply(const flx_mf_state_t&, const flx_mf_state_t& R, const double n[3], const double*, double w_n,
             double F[5]) const
  {
    flx_mf_state_flux(R, n, w_n, F);
  }
};

// Whether a flux can take states whose c and H the reconstruction formed.
template <class Flux>
constexpr bool reads_formed()
{
  if constexpr (requires { Flux::reads_formed; }) return Flux::reads_formed;
  return false;
}

template <class Flux, sides_e Sides, bool Moving, bool Rows, class Gas>
void conv_loop(zone_worker_t* w, const batch_t& b, const Gas& gas, std::uint32_t first, std::uint32_t count)
{
  const Flux flux = Flux::of(w);
  double* __restrict__ out = w->out_cell;
  // The reconstructed sides of the perfect gas carry the c and H the flux
  // would form again from the same values by the same operations.
  constexpr bool kFormed = reads_formed<Flux>() && Rows && Sides == sides_e::reconstructed &&
                           std::is_same_v<Gas, mf_face::ideal_gas_t>;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* g = b.faces.of(f);
    const double* n = g + ZONE_FACE_NX;
    flx_mf_state_t L, R;
    bool formed = false;
    face_states<Sides, Rows>(gas, b, f, &L, &R, &formed);
    double v_g[3] = {0.0, 0.0, 0.0};
    if constexpr (Moving) movement_grid_velocity(g + ZONE_FACE_X, b.motion, v_g);
    const double w_n = Moving ? flx_dot(v_g, n) : 0.0;
    double* F = out + 5 * static_cast<std::size_t>(f - first);
    bool done = false;
    if constexpr (kFormed) {
      if (formed) flux.apply_formed(L, R, n, w_n, F);
      done = formed;
    }
    if (!done) flux.template apply<Moving>(L, R, n, v_g, w_n, F);
    if (b.mass) b.mass[f] = F[0];
  }
}

// The reconstruction's gas is chosen once per batch.
template <class Flux, sides_e Sides, bool Moving>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  batch_t b;
  if (!batch_of(w, Sides != sides_e::cells, Moving, &b)) return 0;
  const bool ideal = Sides == sides_e::cells || mf_face::ideal_gas_t::serves(b.eos);
  if (ideal && b.by_rows)
    conv_loop<Flux, Sides, Moving, true>(w, b, mf_face::ideal_gas_t::of(b.eos), first, count);
  else if (ideal)
    conv_loop<Flux, Sides, Moving, false>(w, b, mf_face::ideal_gas_t::of(b.eos), first, count);
  else
    conv_loop<Flux, Sides, Moving, false>(w, b, mf_face::slot_gas_t::of(b.eos), first, count);
  return 1;
}

using hllc_roe_t = hllc_t<hllc_speeds_e::roe_einfeldt, false>;
using hllc_roe_preconditioned_t = hllc_t<hllc_speeds_e::roe_einfeldt, true>;
using hllc_davis_t = hllc_t<hllc_speeds_e::davis, false>;
using hllc_davis_preconditioned_t = hllc_t<hllc_speeds_e::davis, true>;
using aufsr_plain_t = aufsr_t<false>;
using aufsr_plus_t = aufsr_t<true>;

}  // namespace

#define SYS_MF_DEFINE_CONV(name, flux, sides_2nd)                                                          \
  success_t sys_uns_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)        \
  {                                                                                                       \
    return conv_faces<flux, sides_e::cells, false>(w, first, count);                                      \
  }                                                                                                       \
  success_t sys_uns_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)  \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd, false>(w, first, count);                                           \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)    \
  {                                                                                                       \
    return conv_faces<flux, sides_e::cells, true>(w, first, count);                                       \
  }                                                                                                       \
  success_t sys_uns_dof_flx_mf_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd, true>(w, first, count);                                            \
  }

SYS_MF_DEFINE_CONV(hllc_roe, hllc_roe_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(hllc_davis, hllc_davis_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(hllc_davis_preconditioned, hllc_davis_preconditioned_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(ausm, ausm_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr, aufsr_plain_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(aufsr_plus, aufsr_plus_t, sides_e::reconstructed)
SYS_MF_DEFINE_CONV(symmetry_ghost0, wall_t, sides_e::symmetry_ghost0)
SYS_MF_DEFINE_CONV(symmetry_ghost1, wall_t, sides_e::symmetry_ghost1)
#undef SYS_MF_DEFINE_CONV

success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<hllc_roe_preconditioned_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd(zone_worker_t* w, std::uint32_t first,
                                                          std::uint32_t count)
{
  return conv_faces<hllc_roe_preconditioned_t, sides_e::reconstructed, false>(w, first, count);
}
success_t sys_uns_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<wall_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<wall_t, sides_e::cells, true>(w, first, count);
}
success_t sys_uns_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<analytic_ghost_t, sides_e::cells, false>(w, first, count);
}
success_t sys_uns_dof_flx_mf_conv_analytic_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<analytic_ghost_t, sides_e::cells, true>(w, first, count);
}

namespace {

// The four kernels of a scheme: fixed and moving, first and second order.
struct scheme_kernels_t {
  zone_kernel_f fixed[2];
  zone_kernel_f moving[2];
};

#define SYS_MF_SCHEME(name)                                                  \
  scheme_kernels_t                                                           \
  {                                                                          \
    {sys_uns_flx_mf_conv_##name, sys_uns_flx_mf_conv_##name##_2nd},          \
    {                                                                        \
      sys_uns_dof_flx_mf_conv_##name, sys_uns_dof_flx_mf_conv_##name##_2nd   \
    }                                                                        \
  }

const scheme_kernels_t kHllcRoe = SYS_MF_SCHEME(hllc_roe);
const scheme_kernels_t kHllcDavis = SYS_MF_SCHEME(hllc_davis);
const scheme_kernels_t kHllcDavisPreconditioned = SYS_MF_SCHEME(hllc_davis_preconditioned);
const scheme_kernels_t kAusm = SYS_MF_SCHEME(ausm);
const scheme_kernels_t kAufsr = SYS_MF_SCHEME(aufsr);
const scheme_kernels_t kAufsrPlus = SYS_MF_SCHEME(aufsr_plus);
const scheme_kernels_t kSymmetryGhost0 = SYS_MF_SCHEME(symmetry_ghost0);
const scheme_kernels_t kSymmetryGhost1 = SYS_MF_SCHEME(symmetry_ghost1);
// The preconditioned Roe-Einfeldt speeds have no moving form.
const scheme_kernels_t kHllcRoePreconditioned{
    {sys_uns_flx_mf_conv_hllc_roe_preconditioned, sys_uns_flx_mf_conv_hllc_roe_preconditioned_2nd},
    {SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}};
#undef SYS_MF_SCHEME

const scheme_kernels_t* scheme_of_run()
{
  const bool pre = g_precondition == 1;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE: return pre ? &kHllcRoePreconditioned : &kHllcRoe;
    case CONVECTION_FLUX_HLLC_DAVIS: return pre ? &kHllcDavisPreconditioned : &kHllcDavis;
    case CONVECTION_FLUX_AUSM: return &kAusm;
    case CONVECTION_FLUX_AUFSR: return &kAufsr;
    case CONVECTION_FLUX_AUFSR_PLUS: return &kAufsrPlus;
    default: return nullptr;  // refused by the constructor
  }
}

zone_kernel_f pick(const scheme_kernels_t& k, bool moving, bool second)
{
  return (moving ? k.moving : k.fixed)[second ? 1 : 0];
}

// The analytic-ghost flux reads the second cell: the grid reader stores the
// ghost there. A face stored the other way round is a fault of the set-up.
zone_kernel_f ghost_not_second()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
  return SYS_UNS_UNSUPPORTED;
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  const bool moving = (flags & FACE_FLAG_MOVING) != 0;
  const bool second = g_spatial_order >= 2;
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0 && !(flags & BCF_CONNECTOR);
  if (boundary) {
    if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) return moving ? sys_uns_dof_flx_mf_conv_wall : sys_uns_flx_mf_conv_wall;
    if (flags & BCF_SYMMETRY)
      return pick((flags & FACE_FLAG_GHOST_IS_CELL_1) ? kSymmetryGhost1 : kSymmetryGhost0, moving, second);
    if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // the driver's zeroed block: no flux
    if (flags & (BCF_RIEMANN | BCF_TURKEL)) {
      if (!(flags & FACE_FLAG_GHOST_IS_CELL_1)) return ghost_not_second();
      return moving ? sys_uns_dof_flx_mf_conv_analytic_ghost : sys_uns_flx_mf_conv_analytic_ghost;
    }
  }
  const scheme_kernels_t* scheme = scheme_of_run();
  if (!scheme) return SYS_UNS_UNSUPPORTED;
  // Other boundary faces take their cells' states at every order.
  return pick(*scheme, moving, second && !boundary);
}
