#include "models/sys_mcg_diffusive.h"

#include "chemistry/mcg.h"
#include "flux/flx_mcg_diff.h"
#include "flux/flx_trb_face.h"
#include "flux/flx_trb_kw.h"
#include "flux/jac_mcg.h"
#include "flux/jac_real_gas.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mcg_view.h"
#include "models/sys_mf_face_sides.h"
#include "numerics/geom_face_gradient.h"
#include "system/phys_table.h"
#include "system/sys_trb_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_slots.h"

namespace {

enum class face_gradient_e { thin_layer, hasselbacher, diamond };

// The variables of the face gradients: u, v, w, T, then the partial
// densities.
enum : std::uint32_t { DIFF_U = 0, DIFF_T = 3, DIFF_SPECIES = 4 };
constexpr std::uint32_t kVariablesMax = DIFF_SPECIES + MCG_SPECIES_LIMIT;

// What a diffusive batch reads, taken once.
struct diff_view_t {
  mcg_view_t v;
  std::uint32_t count;  // variables: 4 + ns
  geom_values_t cell[kVariablesMax];
  geom_values_t node[kVariablesMax];
  zone_field_t gradient[kVariablesMax][3];
  zone_cell_geometry_t cells;
  zone_face_geometry_t faces;
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const std::uint32_t* node_list;
  const std::uint32_t* node_offset;
  const face_edge_weight_t* weights;
  flx_axis_mask_t mask;
  phys_hoop_f hoop;

  static geom_values_t values(const zone_field_t& f) { return {f.base, f.stride}; }

  void bind(const zone_worker_t* w)
  {
    v = mcg_view_t::of(w);
    if (!v) return;
    count = DIFF_SPECIES + v.ns;
    const zone_field_t* c = w->pack->cell;
    const zone_field_t* nd = w->pack->node;
    for (std::uint32_t a = 0; a < 3; ++a) {
      cell[DIFF_U + a] = values(v.x[MCG_X_U + a]);
      node[DIFF_U + a] = values(nd[MCG_NODE_U + a]);
      for (int d = 0; d < 3; ++d) gradient[DIFF_U + a][d] = c[MCG_GRAD_U + 3 * a + d];
    }
    cell[DIFF_T] = values(v.x[MCG_X_T]);
    node[DIFF_T] = values(nd[MCG_NODE_T]);
    for (int d = 0; d < 3; ++d) gradient[DIFF_T][d] = c[MCG_GRAD_T + d];
    for (std::uint32_t s = 0; s < v.ns; ++s) {
      cell[DIFF_SPECIES + s] = {v.q.data + MCG_Q_SPECIES + s, v.n};
      node[DIFF_SPECIES + s] = values(nd[MCG_NODE_SPECIES + s]);
      for (int d = 0; d < 3; ++d) gradient[DIFF_SPECIES + s][d] = c[MCG_GRAD_SPECIES + 3 * s + d];
    }
    cells = zone_cell_geometry(w->zone);
    faces = zone_face_geometry(w->zone);
    cell_0 = w->pack->face_cell_0;
    cell_1 = w->pack->face_cell_1;
    node_list = w->zone->face_node_list;
    node_offset = w->pack->face_node_offset;
    weights = static_cast<const face_edge_weight_t*>(w->zone->diamond.data);
    mask = flx_axis_mask();
    hoop = w->system->model.phys.hoop;
  }

  bool complete(face_gradient_e method) const
  {
    if (!v || !v.mu) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!cell[k].base) return false;
      if (method == face_gradient_e::diamond && !node[k].base) return false;
      if (method == face_gradient_e::hasselbacher)
        for (const zone_field_t& g : gradient[k])
          if (!g) return false;
    }
    return method != face_gradient_e::diamond || (node_list && node_offset && weights);
  }

  geom_diamond_face_t diamond(std::uint32_t f) const
  {
    const std::uint32_t first = node_offset[f];
    static_assert(sizeof(face_edge_weight_t) == 6 * sizeof(double));
    return {node_list + first, node_offset[f + 1] - first, reinterpret_cast<const double*>(weights + first), 6};
  }

  // The face values besides the gradients: the means of the two cells, the
  // mixture's density and viscosity at them, the hoop strain.
  flx_mcg_diff_face_t face_values(std::uint32_t f, std::uint32_t a, std::uint32_t b, double* Y) const
  {
    flx_mcg_diff_face_t face{};
    const auto mean = [a, b](const zone_field_t& x) { return 0.5 * (x[a] + x[b]); };
    for (int k = 0; k < 3; ++k) face.u[k] = mean(v.x[MCG_X_U + k]);
    face.p = mean(v.x[MCG_X_P]);
    face.T = mean(v.x[MCG_X_T]);
    for (std::uint32_t s = 0; s < v.ns; ++s) Y[s] = mean(v.Y[s]);
    face.Y = Y;
    face.r = flx_mcg_density(v.gas, Y, face.p, face.T);
    face.mu = v.gas->mu(v.gas, Y, face.T, face.p);
    face.hoop = hoop(face.u[2], faces.of(f)[ZONE_FACE_Z]);
    return face;
  }
};

// The face gradients of the m variables of face f (stored cells a, b) by
// the method.
template <face_gradient_e Method>
void face_gradients(const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b, const double d[3],
                    double* const* g)
{
  const std::uint32_t m = v.count;
  if constexpr (Method == face_gradient_e::diamond) {
    geom_face_diamond_gradient(v.diamond(f), a, b, v.cell, v.node, m, g);
  } else {
    double s[kVariablesMax];
    for (std::uint32_t k = 0; k < m; ++k) s[k] = v.cell[k][b] - v.cell[k][a];
    if constexpr (Method == face_gradient_e::thin_layer) {
      geom_face_normal_scaled(v.faces.of(f) + ZONE_FACE_NX, d, m, s, g);
    } else {
      double ga[kVariablesMax][3], gb[kVariablesMax][3];
      const double* pa[kVariablesMax];
      const double* pb[kVariablesMax];
      for (std::uint32_t k = 0; k < m; ++k) {
        for (int e = 0; e < 3; ++e) ga[k][e] = v.gradient[k][e][a], gb[k][e] = v.gradient[k][e][b];
        pa[k] = ga[k], pb[k] = gb[k];
      }
      geom_plane_project_midpoints(d, m, s, pa, pb, g);
    }
  }
}

// The centroid offset from cell a to cell b.
void offset(const diff_view_t& v, std::uint32_t a, std::uint32_t b, double d[3])
{
  const double* xa = v.cells.of(a) + ZONE_CELL_X;
  const double* xb = v.cells.of(b) + ZONE_CELL_X;
  for (int e = 0; e < 3; ++e) d[e] = xb[e] - xa[e];
}

// The faces of a flux batch: per face its stored cells a and b, the face
// gradients of the method, the face values and the face's output block, for
// body(f, a, b, face, grad, F); 0 when the views are not complete (or the
// caller's `ready` is false).
template <face_gradient_e Method, class Body>
success_t for_flux_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count, bool ready, Body body)
{
  diff_view_t v;
  v.bind(w);
  double* __restrict__ out = w->out_cell;
  if (!ready || !out || !v.complete(Method)) return 0;
  const std::uint32_t n_eq = v.v.n;
  double grad[kVariablesMax][3];
  double* g[kVariablesMax];
  for (std::uint32_t k = 0; k < v.count; ++k) g[k] = grad[k];
  double Y[MCG_SPECIES_LIMIT];
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
    double d[3];
    offset(v, a, b, d);
    face_gradients<Method>(v, f, a, b, d, g);
    flx_mcg_diff_face_t face = v.face_values(f, a, b, Y);
    body(v, f, a, b, face, grad, out + static_cast<std::size_t>(n_eq) * (f - first));
  }
  return 1;
}

// The blocks of a Jacobian batch seen from the pass's side: the face
// gradients of the flux's method, and N = n / max(|n . d|, 0.1 |d|), the
// guarded distance of the flux's own thin-layer gradient whatever the
// method, along which the routines differentiate every face gradient with
// respect to the cell values; body(v, f, a, b, own, nb, grad, N, normal, dig,
// odg) writes the blocks.
template <face_gradient_e Method, class Body>
success_t for_block_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count, bool ready, Body body)
{
  diff_view_t v;
  v.bind(w);
  if (!ready || !w->out_cell_0 || !w->out_cell_1 || !v.complete(Method)) return 0;
  const std::size_t n_eq = v.v.n;
  double grad[kVariablesMax][3];
  double* g[kVariablesMax];
  for (std::uint32_t k = 0; k < v.count; ++k) g[k] = grad[k];
  return sys_mf_parts::for_face_sides_strided(
      w, first, count, n_eq * n_eq,
      [&](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* normal, double* dig, double* odg) {
        const std::uint32_t a = v.cell_0[f], b = v.cell_1[f];
        double d[3], d_own[3], N[3];
        offset(v, a, b, d);
        face_gradients<Method>(v, f, a, b, d, g);
        offset(v, own, nb, d_own);
        jac_thin_layer_weights(normal, d_own, N);
        body(v, f, a, b, own, nb, grad, N, normal, dig, odg);
        return 1;
      });
}

template <face_gradient_e Method>
success_t face_diff_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_flux_faces<Method>(w, first, count, true,
                                [](const diff_view_t& v, std::uint32_t f, std::uint32_t, std::uint32_t,
                                   const flx_mcg_diff_face_t& face, const double (*grad)[3], double* F) {
                                  flx_mcg_diff(v.v.gas, face, grad[DIFF_U], grad[DIFF_U + 1], grad[DIFF_U + 2],
                                               grad[DIFF_T], grad + DIFF_SPECIES, v.faces.of(f) + ZONE_FACE_NX,
                                               v.mask, F);
                                });
}

template <face_gradient_e Method>
success_t face_jac_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_block_faces<Method>(
      w, first, count, true,
      [w](const diff_view_t&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t own, std::uint32_t nb,
          const double (*grad)[3], const double* N, const double* normal, double* dig, double* odg) {
        jac_mcg_diff_dig_odg_laminar(w, own, nb, grad[DIFF_U], grad[DIFF_U + 1], grad[DIFF_U + 2], N[0], N[1], N[2],
                                     grad + DIFF_SPECIES, normal, dig, odg);
      });
}

// ---- k-omega -------------------------------------------------------------------------------

bool sst(const zone_worker_t* w) { return w->system && w->system->viscous_model == 3; }

// The k-omega values of a face with the mixture's own viscosity and heat
// capacity of the face's mean state (those of its laminar flux), added to
// the flux values.
trb_kw_face_t turbulence_of(const trb_kw_face_view_t& tv, const mcg_t* gas, std::uint32_t f, std::uint32_t a,
                            std::uint32_t b, flx_mcg_diff_face_t* face)
{
  const double cp = mcg_cp(gas, face->Y, face->T);
  const trb_kw_face_t t = tv.of_face(a, b, f, &face->mu, &cp);
  face->mu_t = t.mu_t;
  face->k_t = t.k_t;
  face->k = t.k;
  return t;
}

// The turbulence system's diffusion of k added to the energy of every face
// of the batch (the mixture's total energy carries k).
success_t add_energy_diffusion(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return flx_trb_kw_add_energy_diffusion(w, first, count, w->out_cell, mcg_get(0)->ns + 4, FLX_MCG_ENERGY);
}

// The flux of the face values with the face's k-omega values, kept for the
// turbulence system's fluxes of the pass.
template <face_gradient_e Method>
success_t face_diff_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const trb_kw_face_view_t tv = trb_kw_face_view_t::of(w, sst(w));
  return for_flux_faces<Method>(w, first, count, tv.complete(),
                                [&tv](const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b,
                                      flx_mcg_diff_face_t& face, const double (*grad)[3], double* F) {
                                  tv.keep(f, turbulence_of(tv, v.v.gas, f, a, b, &face));
                                  flx_mcg_diff(v.v.gas, face, grad[DIFF_U], grad[DIFF_U + 1], grad[DIFF_U + 2],
                                               grad[DIFF_T], grad + DIFF_SPECIES, v.faces.of(f) + ZONE_FACE_NX,
                                               v.mask, F);
                                }) &&
         add_energy_diffusion(w, first, count);
}

// Wall-function faces: the wall cell's shear stress and heat flux (set by the
// k-omega wall function) in place of the velocity gradient, the velocity
// relative to the moving wall, the species diffusion and the temperature
// gradient of the method, the density the mean of the two cells'; along n
// out of the wall cell, then turned to the stored normal.
template <face_gradient_e Method, flx_wall_energy_e Rule>
success_t face_diff_wall_function(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const trb_kw_face_view_t tv = trb_kw_face_view_t::of(w, sst(w));
  const zone_field_t tau = w->pack->cell[ZONE_SLOT_WALL_SHEAR], heat = w->pack->cell[ZONE_SLOT_WALL_HEAT_FLUX];
  const auto* flags = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const movement_t* motion = w->cluster && w->cluster->movement.ismovement == 1 ? &w->cluster->movement : nullptr;
  const auto body = [&](const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b,
                        flx_mcg_diff_face_t& face, const double (*grad)[3], double* F) {
    const flx_wall_side_t side = flx_wall_side(flags[f], v.faces.of(f) + ZONE_FACE_NX, a, b);
    const std::uint32_t i = side.cell;
    face.r = 0.5 * (v.v.rho[a] + v.v.rho[b]);
    tv.keep(f, turbulence_of(tv, v.v.gas, f, a, b, &face));
    double v_wall[3] = {0.0, 0.0, 0.0};
    if (motion) movement_grid_velocity(v.faces.of(f) + ZONE_FACE_X, motion, v_wall);
    const double u[3] = {v.v.x[MCG_X_U][i], v.v.x[MCG_X_V][i], v.v.x[MCG_X_W][i]};
    flx_mf_wall_face_t wall = flx_mf_wall_face(u, v_wall, side.n, tau[i], heat ? heat[i] : 0.0);
    wall.lambda = v.v.gas->ka(v.v.gas, face.Y, face.T, face.p);
    wall.k_t = face.k_t;
    flx_mcg_diff_wall_function(v.v.gas, face, wall, grad[DIFF_T], grad + DIFF_SPECIES, side.n, Rule, F);
    for (std::uint32_t k = 0; k < v.v.n; ++k) F[k] *= side.sign;  // along the stored normal
  };
  return for_flux_faces<Method>(w, first, count, tv.complete() && tau && flags, body) &&
         add_energy_diffusion(w, first, count);
}

// The blocks of the k-omega flux: the laminar blocks with the face's eddy
// viscosity, turbulent conductivity and k (of the stored cell pair, the same
// for both sides) in the stresses, conduction and diffusion.
template <face_gradient_e Method>
success_t face_jac_kw(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const trb_kw_face_view_t tv = trb_kw_face_view_t::of(w, sst(w));
  double Y[MCG_SPECIES_LIMIT];
  return for_block_faces<Method>(
      w, first, count, tv.complete(),
      [&](const diff_view_t& v, std::uint32_t f, std::uint32_t a, std::uint32_t b, std::uint32_t own,
          std::uint32_t nb, const double (*grad)[3], const double* N, const double* normal, double* dig, double* odg) {
        flx_mcg_diff_face_t face = v.face_values(f, a, b, Y);
        const trb_kw_face_t t = turbulence_of(tv, v.v.gas, f, a, b, &face);
        jac_mcg_diff_dig_odg_trb(w, own, nb, grad[DIFF_U], grad[DIFF_U + 1], grad[DIFF_U + 2], N[0], N[1], N[2],
                                 t.mu_t, t.k_t, t.k, grad + DIFF_SPECIES, normal, dig, odg);
      });
}

}  // namespace

success_t sys_uns_flx_mcg_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::thin_layer>(w, first, count);
}
success_t sys_uns_flx_mcg_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::hasselbacher>(w, first, count);
}
success_t sys_uns_flx_mcg_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_laminar<face_gradient_e::diamond>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_laminar_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_laminar<face_gradient_e::thin_layer>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_laminar_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_laminar<face_gradient_e::hasselbacher>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_laminar_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_laminar<face_gradient_e::diamond>(w, first, count);
}

success_t sys_uns_flx_mcg_diff_trb_kw_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_kw<face_gradient_e::thin_layer>(w, first, count);
}
success_t sys_uns_flx_mcg_diff_trb_kw_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_kw<face_gradient_e::hasselbacher>(w, first, count);
}
success_t sys_uns_flx_mcg_diff_trb_kw_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_diff_kw<face_gradient_e::diamond>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_trb_kw_thinlayer(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_kw<face_gradient_e::thin_layer>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_trb_kw_hasselbacher(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_kw<face_gradient_e::hasselbacher>(w, first, count);
}
success_t sys_uns_jac_mcg_diff_trb_kw_diamond(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_jac_kw<face_gradient_e::diamond>(w, first, count);
}

// The eight wall-function kernels: thin layer or diamond, by wall function
// and wall. The automatic law's isothermal wall adds the shear's work, the
// Nichols-Gao law's its own heat flux; adiabatic walls conduct.
#define SYS_MCG_DEFINE_WF(form, method, kind, wall, rule)                                                      \
  success_t sys_uns_flx_mcg_diff_trb_kw_##form##_##kind##_wf_##wall(zone_worker_t* w, std::uint32_t first,     \
                                                                    std::uint32_t count)                       \
  {                                                                                                            \
    return face_diff_wall_function<face_gradient_e::method, flx_wall_energy_e::rule>(w, first, count);        \
  }
SYS_MCG_DEFINE_WF(thinlayer, thin_layer, automatic, adiabatic, conduction)
SYS_MCG_DEFINE_WF(thinlayer, thin_layer, automatic, isothermic, shear_work)
SYS_MCG_DEFINE_WF(thinlayer, thin_layer, nichols, adiabatic, conduction)
SYS_MCG_DEFINE_WF(thinlayer, thin_layer, nichols, isothermic, heat_flux)
SYS_MCG_DEFINE_WF(diamond, diamond, automatic, adiabatic, conduction)
SYS_MCG_DEFINE_WF(diamond, diamond, automatic, isothermic, shear_work)
SYS_MCG_DEFINE_WF(diamond, diamond, nichols, adiabatic, conduction)
SYS_MCG_DEFINE_WF(diamond, diamond, nichols, isothermic, heat_flux)
#undef SYS_MCG_DEFINE_WF
