/*
 * Computes the convective flux through batches of faces for a gas whose state comes from its
 * property tables or closed forms. A selector turns a face's flags, the spatial order and the
 * run's flux scheme into one kernel. That kernel gathers its field views once in batch_t, fixes
 * the gas's state form in sys_eqb_faces_t::bind, and hands a faces_t to the shared face loop,
 * which asks it for cell states or reconstructed sides. Reconstruction needs gradients and
 * limiters already stored in the cell slots. A side outside a table ends in a false return rather
 * than a clipped state.
 */
#include "models/sys_eqb_conv.h"

#include <type_traits>

#include "core/global_settings.h"
#include "flux/flx_gas.h"
#include "gas/eos_state.h"
#include "gas/hype_table.h"
#include "gas/hype_table_lookup.h"
#include "models/face_flux.h"
#include "models/face_flux_registered.h"
#include "models/face_fluxes.h"
#include "models/sys_eqb.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_stack.h"

namespace {

namespace ff = face_fluxes;

// The reconstructed variables r, epsilon, u, v, w: their cell, gradient and
// limiter slots.
constexpr std::uint32_t kValues[5] = {ZONE_SLOT_R, ZONE_SLOT_EPSILON, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W};
// Each entry is the first of three consecutive slots, the x, y and z derivatives; batch_t::of adds
// d = 0, 1, 2 to it.
constexpr std::uint32_t kGradients[5] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_EPSILON, ZONE_SLOT_GRAD_U, ZONE_SLOT_GRAD_V,
                                         ZONE_SLOT_GRAD_W};
// The limiter block is stored as r, u, v, w, epsilon, so epsilon, second in kValues, sits at
// offset 4 and u at offset 1. The three arrays must keep one common order, because side() pairs
// value, gradient and limiter by the same index k.
constexpr std::uint32_t kPhi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                   ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};

// What a batch reads, taken once.
struct batch_t {
  zone_field_t r, p, T, u, v, w, E, H, c, epsilon;
  zone_field_t value[5];
  zone_field_t grad[5][3];
  zone_field_t phi[5];
  const eos_t* eos;
  zone_face_geometry_t faces;
  zone_cell_geometry_t cells;
  const std::uint32_t* __restrict__ cell_0;
  const std::uint32_t* __restrict__ cell_1;
  sys_eqb_tke_t tke;  // a reconstructed side carries its cell's k
  zone_field_t mass;  // the face mass flux a turbulence system reads, where one asked for it

  // Fills the views and returns false if a needed one is absent. The value, gradient and limiter
  // views are set and checked only when the sides are reconstructed, so a first-order run needs no
  // storage for them. The mass view may stay empty without failing the batch, since only some runs
  // ask for it.
  static bool of(const zone_worker_t* w, bool reconstructs, batch_t* b)
  {
    const zone_field_t* f = w->pack->cell;
    b->r = f[ZONE_SLOT_R], b->p = f[ZONE_SLOT_P], b->T = f[ZONE_SLOT_T];
    b->u = f[ZONE_SLOT_U], b->v = f[ZONE_SLOT_V], b->w = f[ZONE_SLOT_W];
    b->E = f[ZONE_SLOT_E], b->H = f[ZONE_SLOT_H], b->c = f[ZONE_SLOT_C], b->epsilon = f[ZONE_SLOT_EPSILON];
    bool ok = b->r && b->p && b->T && b->u && b->v && b->w && b->E && b->H && b->c && b->epsilon;
    for (int k = 0; k < 5 && reconstructs; ++k) {
      b->value[k] = f[kValues[k]];
      b->phi[k] = f[kPhi[k]];
      ok = ok && b->value[k] && b->phi[k];
      for (int d = 0; d < 3; ++d) {
        b->grad[k][d] = f[kGradients[k] + static_cast<std::uint32_t>(d)];
        ok = ok && b->grad[k][d];
      }
    }
    b->eos = w->eos;
    b->faces = zone_face_geometry(w->zone);
    b->cells = zone_cell_geometry(w->zone);
    b->cell_0 = w->pack->face_cell_0;
    b->cell_1 = w->pack->face_cell_1;
    b->tke = sys_eqb_tke_t::of(w);
    b->mass = w->zone->stack.face[ZONE_FACE_MASS_FLUX];
    // A null out_cell also fails the batch, so a caller that wants only face states still has to
    // supply a buffer.
    return ok && b->eos && w->out_cell;
  }

  flx_mf_state_t cell_state(std::uint32_t i) const { return {r[i], p[i], T[i], u[i], v[i], w[i], E[i], H[i], c[i]}; }

  // Message 68 for the first of (a, b) outside the table of `kind`, at cell i.
  void report(std::uint32_t i, int kind, const char* name_a, const char* name_b, double a, double b_) const
  {
    hype_table_check_bounds(static_cast<std::int32_t>(i), eos, cells.of(i) + ZONE_CELL_X, kind, name_a, name_b, a, b_);
  }
};

// The bound faces of a batch: its views and the gas in one of its state
// forms.
template <class Form>
struct faces_t : batch_t {
  using side_t = flx_mf_state_t;
  static constexpr bool species = false;
  static constexpr bool lanes = false;
  static constexpr bool formed_sides = false;
  flx_table_gas_t<Form> gas;

  static constexpr std::uint32_t components() { return 5; }
  void cell(std::uint32_t i, side_t* s) const { *s = cell_state(i); }
  // Side of cell i reconstructed to the face centroid xf; false when it
  // leaves a table.
  bool side(std::uint32_t i, std::uint32_t, const double* xf, side_t* out, bool*) const
  {
    // The offset runs from the centroid of the side's own cell to the face, so the two sides of a
    // face use different offsets. With a cell value of 1.0, a limiter of 0.5, a gradient of (2, 0,
    // 0) and an offset of (0.1, 0, 0), q is 1.0 + 0.5 * 0.2 = 1.1. A limiter of 0 gives back the
    // cell value.
    const double* xc = cells.of(i) + ZONE_CELL_X;
    const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
    double q[5];
    for (int k = 0; k < 5; ++k)
      q[k] = value[k][i] + phi[k][i] * (grad[k][0][i] * d[0] + grad[k][1][i] * d[1] + grad[k][2][i] * d[2]);
    const double rs = q[0], es = q[1];
    // The pair is tested before gas.state() evaluates it, so the state lookup is reached only with
    // a density and energy inside the table. The pressure and temperature can be tested only
    // afterwards, as they come out of that lookup.
    if (!gas.in_re_table(rs, es)) {
      report(i, HYPE_P_REPSILON, "density", "internal energy", rs, es);
      return false;
    }
    const eos_re_state_t g = gas.state(rs, es);
    if (!gas.in_pT_table(g.p, g.T)) {
      report(i, HYPE_R_PT, "pressure", "temperature", g.p, g.T);
      return false;
    }
    // The comparisons are negated so that a NaN, which fails every ordering test, also falls back
    // to the cell's state. On the normal path below, k is rho k over the cell's density r[i] and
    // not over rs, because rho k is itself a cell value; dividing by rs would change k with the
    // reconstruction.
    if (!(rs > 0.0) || !(g.p > 0.0)) {
      *out = cell_state(i);
      return true;
    }
    *out = flx_table_gas_t<Form>::side(rs, es, g, q[2], q[3], q[4], tke.k(i, r[i]));
    return true;
  }
  void grid_velocity(std::uint32_t, const double*, double*) const {}  // no moving faces
  static double mass_of(const double* F) { return F[0]; }
};

}  // namespace

// The equilibrium gas's gas of the face loop: its state form chosen once per
// batch.
struct sys_eqb_faces_t {
  // The generic lambda is instantiated for each state form, so the choice of form is made outside
  // the loop over faces and the calls inside it are resolved at compile time. An incomplete batch
  // returns 0 before the body runs.
  static constexpr flx_gas_e gas = FLX_GAS_EQUILIBRIUM;
  template <face_sides_e Sides, bool Moving, class Body>
  static success_t bind(const zone_worker_t* w, Body body)
  {
    static_assert(!Moving, "the equilibrium gas has no moving faces");
    batch_t b;
    if (!batch_t::of(w, face_sides_reconstruct(Sides), &b)) return 0;
    return eos_with_state_form(b.eos, [&](const auto& form) {
      using form_t = std::decay_t<decltype(form)>;
      return body(faces_t<form_t>{b, flx_table_gas_t<form_t>::of(b.eos, form)});
    });
  }
};

namespace {

template <class Flux, face_sides_e Sides>
success_t conv_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_flux<sys_eqb_faces_t, Flux, Sides, false>(w, first, count);
}

}  // namespace

// One use defines two kernels: the plain name takes the cells' states, the _2nd name the kind of
// sides given as the third argument.
#define SYS_EQB_DEFINE_CONV(name, flux, sides_2nd)                                                        \
  success_t sys_uns_flx_eqb_conv_##name(zone_worker_t* w, std::uint32_t first, std::uint32_t count)       \
  {                                                                                                       \
    return conv_faces<flux, face_sides_e::cells>(w, first, count);                                             \
  }                                                                                                       \
  success_t sys_uns_flx_eqb_conv_##name##_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count) \
  {                                                                                                       \
    return conv_faces<flux, sides_2nd>(w, first, count);                                                  \
  }
SYS_EQB_DEFINE_CONV(ausm, ff::ausm_up, face_sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(ausm_dv, ff::ausm_dv, face_sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(steger, ff::steger, face_sides_e::reconstructed)
SYS_EQB_DEFINE_CONV(symmetry_ghost0, ff::wall, face_sides_e::symmetry_ghost0)
SYS_EQB_DEFINE_CONV(symmetry_ghost1, ff::wall, face_sides_e::symmetry_ghost1)
#undef SYS_EQB_DEFINE_CONV

success_t sys_uns_flx_eqb_conv_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return conv_faces<ff::wall, face_sides_e::cells>(w, first, count);
}

success_t sys_eqb_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right)
{
  double dummy[5];
  // The batch set-up refuses a null out_cell, and this call may come where none is set, so a local
  // buffer stands in for it. The caller's pointer is put back whether or not the states could be
  // formed; an early return between the two assignments would leave w pointing at a dead stack
  // array.
  double* saved = w->out_cell;
  w->out_cell = dummy;
  const success_t done = sys_eqb_faces_t::bind<face_sides_e::reconstructed, false>(w, [&](const auto& faces) {
    bool formed_L, formed_R;
    const double* xf = faces.faces.of(f) + ZONE_FACE_X;
    return face_states<face_sides_e::reconstructed>(faces, f, xf, left, right, &formed_L, &formed_R) ? 1 : 0;
  });
  w->out_cell = saved;
  return done;
}

namespace {

using scheme_kernels_t = face_flux_kernels_t;

// No moving faces: the constructor refuses grid motion.
constexpr scheme_kernels_t fixed_only(zone_kernel_f first, zone_kernel_f second)
{
  // The first pair serves fixed faces as {first order, second order}; the second pair, for moving
  // faces, refuses both.
  return {{first, second}, {SYS_UNS_UNSUPPORTED, SYS_UNS_UNSUPPORTED}};
}

// The fluxes of the system's named kernels, else any other registered flux
// that reaches the gas.
const scheme_kernels_t* scheme_of_run()
{
  static constexpr scheme_kernels_t kAusm = fixed_only(sys_uns_flx_eqb_conv_ausm, sys_uns_flx_eqb_conv_ausm_2nd);
  static constexpr scheme_kernels_t kAusmDv =
      fixed_only(sys_uns_flx_eqb_conv_ausm_dv, sys_uns_flx_eqb_conv_ausm_dv_2nd);
  static constexpr scheme_kernels_t kSteger =
      fixed_only(sys_uns_flx_eqb_conv_steger, sys_uns_flx_eqb_conv_steger_2nd);
  switch (g_convection_flux) {
    case CONVECTION_FLUX_AUSM:
    case CONVECTION_FLUX_AUSM_UP: return &kAusm;
    case CONVECTION_FLUX_AUSM_DV: return &kAusmDv;
    case CONVECTION_FLUX_STEGER: return &kSteger;
    // The result can be null for a flux with no kernels for this gas; conv_kernel tests for that
    // before using it.
    default: return face_flux_registered_kernels<sys_eqb_faces_t>(g_convection_flux);
  }
}

}  // namespace

namespace {

zone_kernel_f conv_kernel(std::uint64_t flags)
{
  if (flags & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  const bool second = g_spatial_order >= 2;
  // A connector face carries the boundary flag but has a real cell on its far side, so it is
  // handled as an interior face. At order 2 a connector therefore gets the _2nd kernel, while an
  // outlet face gets the first-order one.
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0 && !(flags & BCF_CONNECTOR);
  if (boundary) {
    if (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) return sys_uns_flx_eqb_conv_wall;
    if (flags & BCF_SYMMETRY) {
      const bool ghost1 = (flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
      // At first order nothing is reconstructed, so the symmetry face shares the plain wall
      // kernel. At second order the kernel has to know which of the two cells is the ghost, so as
      // to reconstruct the other one.
      if (!second) return sys_uns_flx_eqb_conv_wall;
      return ghost1 ? sys_uns_flx_eqb_conv_symmetry_ghost1_2nd : sys_uns_flx_eqb_conv_symmetry_ghost0_2nd;
    }
    if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;  // the driver's zeroed block: no flux
    if (flags & (BCF_RIEMANN | BCF_TURKEL)) return SYS_UNS_UNSUPPORTED;
  }
  const scheme_kernels_t* scheme = scheme_of_run();
  if (!scheme) return SYS_UNS_UNSUPPORTED;
  // Other boundary faces take their cells' states at every order.
  return scheme->pick(false, second && !boundary);
}

}  // namespace

// Every kernel (the gas has no moving form) reads the face's geometry and
// its two cells' expanded and packed values alone.
zone_kernel_f sys_uns_compressible_fluid_eqb_face_rhs_conv_(zone_worker_t* w, std::uint64_t flags)
{
  return zone_choose_windowed(w, conv_kernel(flags));
}
