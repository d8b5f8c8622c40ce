#pragma once
// What the k-omega diffusive face fluxes of the five-equation flow systems
// share, whatever the gas: the laminar face values of the gas with the
// turbulence values of the face (flux/flx_trb_face.h) added, the
// wall-function fluxes (the wall cell's shear stress and heat flux in place
// of the gradients, flux/flx_trb_wall.h) and the choice of a face's kernel.
//
// A gas is a traits class Gas with
//   Gas::laminar_t      the functor of the laminar face values
//                       (face_values of models/sys_flow_diffusive.h);
//   Gas::finish(w, first, count)
//                       what the gas adds to the batch's fluxes after them
//                       (the equilibrium gas: the turbulence system's
//                       diffusion of k to the energy), 1 on success.
#include <cstdint>
#include <vector>

#include "flux/flx_trb_face.h"
#include "flux/flx_trb_wall.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_flow_diffusive.h"
#include "models/sys_mf.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"

namespace flow_diff {

// The laminar face values of a gas with the turbulent stresses and
// conduction of the face, as the k-omega system's own diffusion takes them;
// the face's viscosities are kept for it where it asked (flx_trb_face.h).
template <class Laminar>
inline constexpr bool lends_viscosity = requires { requires Laminar::kTurbulenceViscosity; };

template <class Laminar>
struct kw_face_values_t {
  trb_kw_face_view_t tv;
  // The turbulence values t of face f added to its laminar values.
  void add(std::uint32_t f, const trb_kw_face_t& t, flx_mf_diff_face_t& face) const
  {
    tv.keep(f, t);
    face.mu_e += t.mu_t;
    face.lambda_e += t.k_t;
    face.rho_k = t.rho * t.k;
  }
  flx_mf_diff_face_t operator()(const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b) const
  {
    flx_mf_diff_face_t face = Laminar{}(v, f, a, b);
    // A gas whose laminar viscosity is the one the turbulence values take
    // (the same model at the same mean state) lends it; others, whose
    // laminar viscosity comes from another form, leave them their own.
    add(f, tv.of_face(a, b, f, lends_viscosity<Laminar> ? &face.mu_e : nullptr), face);
    return face;
  }
};

// The face values of a batch formed before its face loop, face first + i's
// laminar values in laminar[i] and its turbulence values in turbulence[i].
template <class Laminar>
struct formed_face_values_t {
  const kw_face_values_t<Laminar>& values;
  const flx_mf_diff_face_t* laminar;
  const trb_kw_face_t* turbulence;
  std::uint32_t first;
  flx_mf_diff_face_t operator()(const diff_view_t&, std::uint32_t f, std::uint32_t, std::uint32_t) const
  {
    flx_mf_diff_face_t face = laminar[f - first];
    values.add(f, turbulence[f - first], face);
    return face;
  }
};

// A gas that lends its viscosity, on a view the lanes serve
// (flx_trb_face.h): the laminar values of the batch's faces first, then
// their turbulence values four faces at a time, then the faces' fluxes:
// the same values as face by face.
template <class Gas, face_gradient_e Method>
success_t face_diff_kw_in_lanes(zone_worker_t* w, std::uint32_t first, std::uint32_t count,
                                const kw_face_values_t<typename Gas::laminar_t>& values)
{
  const diff_view_t v = diff_view_t::of(w);
  if (!v.complete()) return 0;
  thread_local std::vector<flx_mf_diff_face_t> faces;
  thread_local std::vector<double> mu;
  thread_local std::vector<trb_kw_face_t> turbulence;
  faces.resize(count);
  mu.resize(count);
  turbulence.resize(count);
  const typename Gas::laminar_t laminar{};
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t f = first + i;
    faces[i] = laminar(v, f, v.cell_0[f], v.cell_1[f]);
    mu[i] = faces[i].mu_e;
  }
  trb_kw_face_values_in_lanes(values.tv, v.cell_0, v.cell_1, first, count, mu.data(), turbulence.data());
  const formed_face_values_t<typename Gas::laminar_t> formed{values, faces.data(), turbulence.data(), first};
  return face_diff<Method>(w, first, count, formed) && Gas::finish(w, first, count);
}

template <class Gas, face_gradient_e Method, bool Sst>
success_t face_diff_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const kw_face_values_t<typename Gas::laminar_t> values{trb_kw_face_view_t::of(w, Sst)};
  if (!values.tv.complete()) return 0;
  if constexpr (Sst && lends_viscosity<typename Gas::laminar_t>) {
    if (values.tv.in_lanes()) return face_diff_kw_in_lanes<Gas, Method>(w, first, count, values);
  }
  return face_diff<Method>(w, first, count, values) && Gas::finish(w, first, count);
}

// Wall-function faces: the wall shear stress and heat flux of the wall
// cell (set by the k-omega wall function) in place of the gradients, the
// velocity relative to the moving wall; the temperature gradient alone by
// the method.
template <class Gas, face_gradient_e Method, flx_wall_energy_e Rule>
success_t face_diff_wall_function(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const diff_view_t v = diff_view_t::of(w);
  const cell_gradient_view_t cg = cell_gradient_view_t::of(w->pack);
  const diamond_view_t dv = diamond_view_t::of(w);
  const trb_kw_face_view_t tv = trb_kw_face_view_t::of(w, w->system->viscous_model == MF_KW_SST);
  const zone_field_t tau = w->pack->cell[ZONE_SLOT_WALL_SHEAR], heat = w->pack->cell[ZONE_SLOT_WALL_HEAT_FLUX];
  const auto* flags = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  if (!v.complete() || !tv.complete() || !tau || !w->out_cell || !flags || !method_complete<Method>(cg, dv))
    return 0;
  const movement_t* motion = w->cluster && w->cluster->movement.ismovement == 1 ? &w->cluster->movement : nullptr;
  const typename Gas::laminar_t laminar{};
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    const flx_wall_side_t side = flx_wall_side(flags[f], v.faces.of(f) + ZONE_FACE_NX, a, b);
    const std::uint32_t i = side.cell;
    const double sign = side.sign;
    const double* n = side.n;
    double grad[DIFF_VARIABLES][3];
    face_gradients<Method>(v, cg, dv, f, DIFF_T, grad);
    double v_wall[3] = {0.0, 0.0, 0.0};
    if (motion) movement_grid_velocity(v.faces.of(f) + ZONE_FACE_X, motion, v_wall);
    const double u[3] = {v.value[DIFF_U][i], v.value[DIFF_V][i], v.value[DIFF_W][i]};
    flx_mf_wall_face_t face = flx_mf_wall_face(u, v_wall, n, tau[i], heat ? heat[i] : 0.0);
    face.lambda = laminar(v, f, a, b).lambda_e;
    const trb_kw_face_t t = tv.of_face(a, b, f);
    tv.keep(f, t);
    face.k_t = t.k_t;
    double* F = out + 5 * static_cast<std::size_t>(f - first);
    flx_mf_diff_wall_function(face, grad[DIFF_T], n, Rule, F);
    for (int k = 0; k < 5; ++k) F[k] *= sign;  // along the stored normal
  }
  return Gas::finish(w, first, count);
}

template <class Gas, face_gradient_e Method>
zone_kernel_f wall_function_kernel(std::uint64_t flags)
{
  const bool isothermal = (flags & FACE_FLAG_T_GIVEN) != 0;
  if (flags & BCF_NICHOLS_WF)
    return isothermal ? face_diff_wall_function<Gas, Method, flx_wall_energy_e::heat_flux>
                      : face_diff_wall_function<Gas, Method, flx_wall_energy_e::conduction>;
  return isothermal ? face_diff_wall_function<Gas, Method, flx_wall_energy_e::shear_work>
                    : face_diff_wall_function<Gas, Method, flx_wall_energy_e::conduction>;
}

template <class Gas, face_gradient_e Method>
zone_kernel_f kw_kernel(bool sst)
{
  return sst ? face_diff_kw<Gas, Method, true> : face_diff_kw<Gas, Method, false>;
}

// The k-omega flows' diffusive kernel of a face: none on 2d and axis faces,
// the wall-function fluxes on wall-function faces (automatic, then
// Nichols-Gao), else the model's fluxes, by the method the face takes.
template <class Gas>
zone_kernel_f select_turbulent(const zone_worker_t* w, std::uint64_t flags, face_gradient_e method)
{
  if (flags & BCF_2D_AXIS) return ZONE_KERNEL_NONE;
  const bool sst = w->system->viscous_model == MF_KW_SST;
  const face_gradient_e m = method_of(flags, method);
  if (flags & (BCF_AUTOMATIC_WF | BCF_NICHOLS_WF)) {
    switch (m) {
      case face_gradient_e::hasselbacher: return wall_function_kernel<Gas, face_gradient_e::hasselbacher>(flags);
      case face_gradient_e::diamond: return wall_function_kernel<Gas, face_gradient_e::diamond>(flags);
      case face_gradient_e::thin_layer: break;
    }
    return wall_function_kernel<Gas, face_gradient_e::thin_layer>(flags);
  }
  switch (m) {
    case face_gradient_e::hasselbacher: return kw_kernel<Gas, face_gradient_e::hasselbacher>(sst);
    case face_gradient_e::diamond: return kw_kernel<Gas, face_gradient_e::diamond>(sst);
    case face_gradient_e::thin_layer: break;
  }
  return kw_kernel<Gas, face_gradient_e::thin_layer>(sst);
}

}  // namespace flow_diff
