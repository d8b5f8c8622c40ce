#include "models/sys_mf_kernels.h"

#include "models/sys_mf.h"
#include "models/sys_mf_nodes.h"
#include "core/global_settings.h"
#include "flux/flx_mf_hllc.h"
#include "flux/flx_mf_state.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "zone/uns_exchange_list.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// The expanded values of the zone's cells, taken once per batch.
struct expanded_t {
  zone_field_t p, T, u, v, w, E, H, c;
  static expanded_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* f = pack->cell;
    const zone_field_t* x = f + MF_WORK_EXPANDED;
    return {x[MF_X_P], x[MF_X_T], x[MF_X_U], x[MF_X_V], x[MF_X_W], x[MF_X_E], x[MF_X_H], x[MF_X_C]};
  }
  bool complete() const { return p && T && u && v && w && E && H && c; }
};

flx_mf_state_t state_of(const zone_set_view_t& q, const expanded_t& x, std::uint32_t i)
{
  return {q.of(i)[0], x.p[i], x.T[i], x.u[i], x.v[i], x.w[i], x.E[i], x.H[i], x.c[i]};
}

template <hllc_speeds_e Speeds>
success_t face_hllc(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  if (!q || !x.complete() || !w->eos || !w->out_cell) return 0;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(w->eos);
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->pack->face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->pack->face_cell_1;
  double* __restrict__ out = w->out_cell;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const flx_mf_state_t L = state_of(q, x, cell_0[f]);
    const flx_mf_state_t R = state_of(q, x, cell_1[f]);
    const double* n = g.of(f) + ZONE_FACE_NX;
    flx_mf_hllc<Speeds, false>(gas, L, R, n, 0.0, 0.0, out + 5 * static_cast<std::size_t>(f - first));
  }
  return 1;
}

bool is_wall(std::uint64_t flags) { return (flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) != 0; }

// The reconstructed variables r, p, u, v, w: their cell slots, node slots,
// gradient slots (x; y and z follow) and limiter-value slots.
constexpr std::uint32_t kReconValues[5] = {MF_SLOT_Q, MF_WORK_EXPANDED + MF_X_P, MF_WORK_EXPANDED + MF_X_U,
                                           MF_WORK_EXPANDED + MF_X_V, MF_WORK_EXPANDED + MF_X_W};
constexpr std::uint32_t kReconNodes[5] = {0, 1, 3, 4, 5};
constexpr std::uint32_t kReconGradients[5] = {MF_SLOT_GRAD_R, MF_SLOT_GRAD_P, MF_SLOT_GRAD_U, MF_SLOT_GRAD_U + 3,
                                              MF_SLOT_GRAD_U + 6};
constexpr std::uint32_t kReconPhi[5] = {MF_SLOT_LIMITER, MF_SLOT_LIMITER + 4, MF_SLOT_LIMITER + 1,
                                        MF_SLOT_LIMITER + 2, MF_SLOT_LIMITER + 3};

// Gradients and limiter values of the zone, taken once per batch.
struct recon_view_t {
  zone_field_t value[5];
  zone_field_t grad[5][3];
  zone_field_t phi[5];
  static recon_view_t of(const zone_pack_record_t* pack)
  {
    recon_view_t v{};
    for (int k = 0; k < 5; ++k) {
      v.value[k] = pack->cell[kReconValues[k]];
      for (int d = 0; d < 3; ++d) v.grad[k][d] = pack->cell[kReconGradients[k] + static_cast<std::uint32_t>(d)];
      v.phi[k] = pack->cell[kReconPhi[k]];
    }
    return v;
  }
  bool complete() const
  {
    for (int k = 0; k < 5; ++k)
      if (!value[k] || !grad[k][0] || !grad[k][1] || !grad[k][2] || !phi[k]) return false;
    return true;
  }
};

// One side of a face by the limited linear reconstruction from cell c to the
// face centroid xf. A side whose density or pressure comes out non-positive
// (or NaN) keeps its cell's state: a floored density beside an ordinary
// pressure would give absurd temperatures and speeds of sound.
flx_mf_state_t reconstruct(const eos_t* eos, const recon_view_t& rv, const flx_mf_state_t& cell, std::uint32_t c,
                           const double* xc, const double* xf)
{
  const double d[3] = {xf[0] - xc[0], xf[1] - xc[1], xf[2] - xc[2]};
  double q[5];
  for (int k = 0; k < 5; ++k)
    q[k] = rv.value[k][c] + rv.phi[k][c] * (rv.grad[k][0][c] * d[0] + rv.grad[k][1][c] * d[1] + rv.grad[k][2][c] * d[2]);
  const double r = q[0], p = q[1];
  if (!(r > 0.0) || !(p > 0.0)) return cell;
  const double u = q[2], v = q[3], w = q[4];
  const double T = eos->T(eos, r, p);
  const double E = eos->e(eos, r, p, T, u * u + v * v + w * w, 0.0);
  return {r, p, T, u, v, w, E, eos->h_rpe(eos, r, p, E), eos->cRPT(eos, r, p, T)};
}

// The ghost side of a symmetry face: the interior side's state with its
// velocity mirrored in the face, v_g = v - 2 (v . n) n (n either way round),
// E and H recomputed from the gas for the mirrored velocity.
flx_mf_state_t mirrored(const eos_t* eos, const flx_mf_state_t& s, const double* n)
{
  const double vn = s.u * n[0] + s.v * n[1] + s.w * n[2];
  flx_mf_state_t g = s;
  g.u = s.u - 2.0 * vn * n[0];
  g.v = s.v - 2.0 * vn * n[1];
  g.w = s.w - 2.0 * vn * n[2];
  g.E = eos->e(eos, g.r, g.p, g.T, g.u * g.u + g.v * g.v + g.w * g.w, 0.0);
  g.H = eos->h_rpe(eos, g.r, g.p, g.E);
  return g;
}

// Both sides of symmetry face f: the interior side reconstructed to the
// face like any second-order side, the ghost side its mirror image (the
// ghost's own state and its zero gradients are not used).
void symmetry_states(const eos_t* eos, const zone_set_view_t& q, const expanded_t& x, const recon_view_t& rv,
                     const zone_face_geometry_t& g, const zone_cell_geometry_t& cg, const zone_pack_record_t* pack,
                     std::uint64_t face_word, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right)
{
  const bool ghost_is_first = !(face_word & FACE_FLAG_GHOST_IS_CELL_1);
  const std::uint32_t inside = ghost_is_first ? pack->face_cell_1[f] : pack->face_cell_0[f];
  const flx_mf_state_t s = reconstruct(eos, rv, state_of(q, x, inside), inside, cg.of(inside) + ZONE_CELL_X,
                                       g.of(f) + ZONE_FACE_X);
  const flx_mf_state_t m = mirrored(eos, s, g.of(f) + ZONE_FACE_NX);
  *left = ghost_is_first ? m : s;
  *right = ghost_is_first ? s : m;
}

// Interior and connector faces reconstruct both sides; symmetry faces their
// interior side and its mirror.
template <hllc_speeds_e Speeds, bool Symmetry>
success_t face_hllc_second_order(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  const recon_view_t rv = recon_view_t::of(w->pack);
  const eos_t* eos = w->eos;
  if (!q || !x.complete() || !rv.complete() || !eos || !w->out_cell) return 0;
  const flx_ideal_gas_t gas = flx_ideal_gas_t::of(eos);
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const zone_cell_geometry_t cg = zone_cell_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->pack->face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->pack->face_cell_1;
  const std::uint64_t* words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  for (std::uint32_t f = first; f < first + count; ++f) {
    const double* xf = g.of(f) + ZONE_FACE_X;
    flx_mf_state_t L, R;
    if constexpr (Symmetry) {
      symmetry_states(eos, q, x, rv, g, cg, w->pack, words[f], f, &L, &R);
    } else {
      const std::uint32_t a = cell_0[f], b = cell_1[f];
      L = reconstruct(eos, rv, state_of(q, x, a), a, cg.of(a) + ZONE_CELL_X, xf);
      R = reconstruct(eos, rv, state_of(q, x, b), b, cg.of(b) + ZONE_CELL_X, xf);
    }
    flx_mf_hllc<Speeds, false>(gas, L, R, g.of(f) + ZONE_FACE_NX, 0.0, 0.0,
                                w->out_cell + 5 * static_cast<std::size_t>(f - first));
  }
  return 1;
}

}  // namespace

void sys_mf_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  const recon_view_t rv = recon_view_t::of(w->pack);
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const zone_cell_geometry_t cg = zone_cell_geometry(w->zone);
  const std::uint32_t a = w->pack->face_cell_0[f], b = w->pack->face_cell_1[f];
  *left = reconstruct(w->eos, rv, state_of(q, x, a), a, cg.of(a) + ZONE_CELL_X, g.of(f) + ZONE_FACE_X);
  *right = reconstruct(w->eos, rv, state_of(q, x, b), b, cg.of(b) + ZONE_CELL_X, g.of(f) + ZONE_FACE_X);
}

void sys_mf_symmetry_face_states(zone_worker_t* w, std::uint32_t f, flx_mf_state_t* left, flx_mf_state_t* right)
{
  const std::uint64_t* words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  symmetry_states(w->eos, zone_set_view(w, ZONE_SET_Q), expanded_t::of(w->pack), recon_view_t::of(w->pack),
                  zone_face_geometry(w->zone), zone_cell_geometry(w->zone), w->pack, words[f], f, left, right);
}

success_t sys_mf_face_hllc_roe_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc_second_order<hllc_speeds_e::roe_einfeldt, true>(w, first, count);
}

success_t sys_mf_face_hllc_davis_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc_second_order<hllc_speeds_e::davis, true>(w, first, count);
}

success_t sys_mf_face_hllc_roe_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc_second_order<hllc_speeds_e::roe_einfeldt, false>(w, first, count);
}

success_t sys_mf_face_hllc_davis_2nd(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc_second_order<hllc_speeds_e::davis, false>(w, first, count);
}

success_t sys_mf_pack_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const system_t* s = w->system;
  const zone_range_t cells{first, count, 1};
  const gradient_list_t gradients{5, kReconValues, kReconNodes, kReconGradients};
  if (!g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS](w, cells, gradients)) return 0;
  // Scales: the reference density, pressure and speed of sound (three times).
  const double* ref = s->reference_scale;
  const double scale[5] = {ref[0], ref[2], ref[4], ref[4], ref[4]};
  const limiter_list_t limited{5,     kReconValues,        kReconGradients, kReconPhi, &s->limiter,
                               scale, s->reference_length, LIMITER_PRESSURE_SLOT};
  return g_limiter_table_stack[s->limiter.kind](w, cells, limited);
}

success_t sys_mf_pack_cells_ghost(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const recon_view_t rv = recon_view_t::of(w->pack);
  if (!rv.complete()) return 0;
  for (std::uint32_t c = first; c < first + count; ++c)
    for (int k = 0; k < 5; ++k) {
      for (int d = 0; d < 3; ++d) rv.grad[k][d][c] = 0.0;
      rv.phi[k][c] = 1.0;
    }
  return 1;
}

success_t sys_mf_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  const eos_t* eos = w->eos;
  if (!q || !x.complete() || !eos) return 0;
  for (std::uint32_t i = first; i < first + count; ++i) {
    const double* s = q.of(i);
    const double r = s[0], inv = 1.0 / r;
    const double u = s[1] * inv, v = s[2] * inv, wv = s[3] * inv, E = s[4] * inv;
    const double p = eos->p_cons(eos, r, s[1], s[2], s[3], s[4], 0.0);
    const double T = eos->T(eos, r, p);
    x.p[i] = p;
    x.T[i] = T;
    x.u[i] = u;
    x.v[i] = v;
    x.w[i] = wv;
    x.E[i] = E;
    x.H[i] = E + p * inv;
    x.c[i] = eos->cRPT(eos, r, p, T);
  }
  return 1;
}

success_t sys_mf_face_hllc_roe(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc<hllc_speeds_e::roe_einfeldt>(w, first, count);
}

success_t sys_mf_face_hllc_davis(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return face_hllc<hllc_speeds_e::davis>(w, first, count);
}

success_t sys_mf_face_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  if (!q || !x.complete() || !w->out_cell) return 0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* __restrict__ cell_0 = w->pack->face_cell_0;
  const std::uint32_t* __restrict__ cell_1 = w->pack->face_cell_1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const flx_mf_state_t L = state_of(q, x, cell_0[f]);
    const flx_mf_state_t R = state_of(q, x, cell_1[f]);
    flx_mf_wall(L, R, g.of(f) + ZONE_FACE_NX, 0.0, w->out_cell + 5 * static_cast<std::size_t>(f - first));
  }
  return 1;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_expand_cell_(zone_worker_t*, std::uint64_t, std::uint32_t type)
{
  return type == CELL_TYPE_GHOST ? ZONE_KERNEL_NONE : sys_mf_expand_cells;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_pack_cell_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type)
{
  if (g_spatial_order < 2) return ZONE_KERNEL_NONE;
  if (flags & (BCF_NEIG | BCF_CONNECTOR)) {
    // The explicit marches exchange the own cells' gradients and limiters
    // with the halos. The single pass exchanges none: a halo cell that shares
    // a face with an own cell computes its own from the halo layers around
    // it, exactly as its owner does, so every rank reconstructs a partition
    // face alike.
    const bool single_pass = system_time_march_is_petsc_single_pass(g_time_march);
    if (single_pass && (flags & BCF_NEIG) && uns_cell_touches_owned(w->cell, w->zone)) return sys_mf_pack_cells_inviscid;
    return ZONE_KERNEL_NONE;
  }
  if (type == CELL_TYPE_GHOST) return sys_mf_pack_cells_ghost;
  return sys_mf_pack_cells_inviscid;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  if (flags & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  const bool boundary = (flags & FACE_FLAG_BOUNDARY) != 0;
  if (boundary && is_wall(flags)) return sys_mf_face_wall;
  // Second order on interior faces; a symmetry face mirrors its
  // reconstructed interior side; any other boundary face takes the cell states.
  const bool second = g_spatial_order >= 2 && !boundary;
  const bool symmetry = g_spatial_order >= 2 && boundary && (flags & BCF_SYMMETRY);
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE:
      if (symmetry) return sys_mf_face_hllc_roe_symmetry;
      return second ? sys_mf_face_hllc_roe_2nd : sys_mf_face_hllc_roe;
    case CONVECTION_FLUX_HLLC_DAVIS:
      if (symmetry) return sys_mf_face_hllc_davis_symmetry;
      return second ? sys_mf_face_hllc_davis_2nd : sys_mf_face_hllc_davis;
    default:
      return SYS_UNS_UNSUPPORTED;
  }
}

void sys_mf_install_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  s = {};
  s.cell[FPTR_CELL_XPND] = sys_uns_compressible_fluid_mean_flow_expand_cell_;
  s.cell[FPTR_CELL_PACK] = sys_uns_compressible_fluid_mean_flow_pack_cell_;
  // Node values where a gradient from nodes reads them: the second-order
  // node gradient (the diamond face gradient serves the viscous fluxes).
  if (system->cell_gradient == GRADIENT_GREEN_GAUSS_NODE && g_spatial_order >= 2)
    s.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_mean_flow_node_pack_;
  if (!system->frozen) s.face[FPTR_FACE_RHS_CONV] = sys_uns_compressible_fluid_mean_flow_face_rhs_conv_;
}
