#include "models/sys_eqb_kernels.h"

#include <array>

#include "core/global_settings.h"
#include "gas/eos_state.h"
#include "gas/molecular.h"
#include "models/sys_eqb.h"
#include "models/sys_flow_nodes.h"
#include "models/sys_mf_kernels.h"
#include "numerics/geom_face_gradient.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "zone/zone_stack.h"

namespace {

// ---- expansion ------------------------------------------------------------------

// The expanded values of a zone, taken once per batch.
struct expanded_t {
  zone_field_t p, T, u, v, w, E, H, c, epsilon, dpdr, dpdre, mu;
  static expanded_t of(const zone_pack_record_t* pack)
  {
    const zone_field_t* f = pack->cell;
    return {f[ZONE_SLOT_P],       f[ZONE_SLOT_T], f[ZONE_SLOT_U], f[ZONE_SLOT_V],     f[ZONE_SLOT_W],
            f[ZONE_SLOT_E],       f[ZONE_SLOT_H], f[ZONE_SLOT_C], f[ZONE_SLOT_EPSILON], f[ZONE_SLOT_DPDR],
            f[ZONE_SLOT_DPDRE],   f[ZONE_SLOT_MU]};
  }
  // The values but mu, in the order of their slots.
  std::array<const zone_field_t*, ZONE_EQB_EXPANDED_VALUES> in_order() const
  {
    return {&p, &T, &u, &v, &w, &E, &H, &c, &epsilon, &dpdr, &dpdre};
  }
  bool complete() const
  {
    for (const zone_field_t* f : in_order())
      if (!*f) return false;
    return true;
  }
  // Whether they lie side by side, a row per cell (the stack's block of the
  // expanded state): then a cell's row is found once for all of them.
  bool one_row() const
  {
    const auto f = in_order();
    return zone_fields_side_by_side(f.data(), ZONE_EQB_EXPANDED_VALUES);
  }
  void store(std::uint32_t i, const double* values) const
  {
    const auto f = in_order();
    for (std::uint32_t j = 0; j < ZONE_EQB_EXPANDED_VALUES; ++j) (*f[j])[i] = values[j];
  }
};

static_assert(ZONE_SLOT_T == ZONE_SLOT_P + 1 && ZONE_SLOT_U == ZONE_SLOT_P + 2 && ZONE_SLOT_W == ZONE_SLOT_P + 4 &&
              ZONE_SLOT_E == ZONE_SLOT_P + 5 && ZONE_SLOT_H == ZONE_SLOT_P + 6 && ZONE_SLOT_C == ZONE_SLOT_P + 7 &&
              ZONE_SLOT_EPSILON == ZONE_SLOT_P + 8 && ZONE_SLOT_DPDRE == ZONE_SLOT_P + 10 &&
              ZONE_EQB_EXPANDED_VALUES == 11);

template <bool Viscous, bool Row, class Form>
void expand(const Form& gas, const zone_worker_t* w, const zone_set_view_t& q, const expanded_t& x,
            std::uint32_t first, std::uint32_t count)
{
  const eos_t* eos = w->eos;
  const molecular_t* m = w->molecular;
  const sys_eqb_tke_t tke = sys_eqb_tke_t::of(w);
  for (std::uint32_t i = first; i < first + count; ++i) {
    const double* s = q.of(i);
    const double r = s[0], inv = 1.0 / r;
    const double u = s[1] * inv, v = s[2] * inv, wv = s[3] * inv, E = s[4] * inv;
    const double V2 = u * u + v * v + wv * wv;
    const double k = tke.k(i, r);
    // epsilon_E of every gas: the total energy less the kinetic and the turbulent part.
    const double epsilon = E - 0.5 * V2 - k;
    const eos_re_expansion_t g = gas.expansion(r, epsilon, V2, k);
    const double H = E + g.p * inv;
    const double values[ZONE_EQB_EXPANDED_VALUES] = {g.p, g.T, u, v, wv, E, H, g.c, epsilon, g.dpdr, g.dpdre};
    if constexpr (Row) {
      double* row = x.p.base + std::size_t{i} * x.p.stride;
      for (std::uint32_t j = 0; j < ZONE_EQB_EXPANDED_VALUES; ++j) row[j] = values[j];
    } else {
      x.store(i, values);
    }
    if constexpr (Viscous) x.mu[i] = m->mu_pT(eos, m, g.p, g.T);
  }
}

template <bool Viscous>
success_t expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  if (!q || !x.complete() || !w->eos || (Viscous && (!x.mu || !w->molecular))) return 0;
  const bool row = x.one_row();
  eos_with_state_form(w->eos, [&](const auto& gas) {
    if (row)
      expand<Viscous, true>(gas, w, q, x, first, count);
    else
      expand<Viscous, false>(gas, w, q, x, first, count);
  });
  return 1;
}

// ---- reconstruction ---------------------------------------------------------------

// The reconstructed variables r, epsilon, u, v, w, then T (viscous models):
// their cell, node, gradient and limiter slots.
constexpr std::uint32_t kValues[6] = {ZONE_SLOT_R, ZONE_SLOT_EPSILON, ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W, ZONE_SLOT_T};
constexpr std::uint32_t kNodes[6] = {ZONE_NODE_R, ZONE_NODE_EPSILON, ZONE_NODE_U, ZONE_NODE_V, ZONE_NODE_W, ZONE_NODE_T};
constexpr std::uint32_t kGradients[6] = {ZONE_SLOT_GRAD_R, ZONE_SLOT_GRAD_EPSILON, ZONE_SLOT_GRAD_U,
                                         ZONE_SLOT_GRAD_V, ZONE_SLOT_GRAD_W,       ZONE_SLOT_GRAD_T};
constexpr std::uint32_t kPhi[5] = {ZONE_SLOT_LIMITER, ZONE_SLOT_LIMITER + 4, ZONE_SLOT_LIMITER + 1,
                                   ZONE_SLOT_LIMITER + 2, ZONE_SLOT_LIMITER + 3};
constexpr std::uint32_t kLimited = 5;
// The variables of the diffusive fluxes: u, v, w, T.
constexpr std::uint32_t kDiffusive = 2;

gradient_kernel_f gradient_kernel(const system_t* s)
{
  return g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS];
}

gradient_list_t gradient_list(std::uint32_t from, std::uint32_t n)
{
  return {n, kValues + from, kNodes + from, kGradients + from};
}

success_t gradients(zone_worker_t* w, std::uint32_t first, std::uint32_t count, std::uint32_t from, std::uint32_t n)
{
  return gradient_kernel(w->system)(w, {first, count, 1}, gradient_list(from, n));
}

// The gradients of the first five variables and their limiter values (the
// viscous models' T after them): the fused kernel of the system's pair where
// it has one (chosen per batch), else the gradient kernel and then the
// limiter kernel over the whole range. The gradient kernels compute each
// variable apart, so T's gradient alone is the one of a list of six.
success_t reconstruct(zone_worker_t* w, std::uint32_t first, std::uint32_t count, bool with_T)
{
  const system_t* s = w->system;
  // Scales: the reference density, internal energy and speed of sound.
  const double* ref = s->reference_scale;
  const double scale[kLimited] = {ref[0], ref[1], ref[4], ref[4], ref[4]};
  const limiter_list_t list{kLimited, kValues, kGradients, kPhi, &s->limiter, scale, s->reference_length, ZONE_SLOT_P};
  const reconstruction_pair_t pair = sys_uns_reconstruction_pair(
      gradient_kernel(s), g_limiter_table_stack[s->limiter.kind], reconstruction_layout_e::equilibrium_gas);
  const zone_range_t cells{first, count, 1};
  if (!pair.fused)
    return pair.gradient(w, cells, gradient_list(0, kLimited + (with_T ? 1 : 0))) && pair.limiter(w, cells, list) &&
           sys_uns_limiter_lag(w, cells, kLimited, kPhi);
  return pair.run(w, cells, gradient_list(0, kLimited), list) && sys_uns_limiter_lag(w, cells, kLimited, kPhi) &&
         (!with_T || pair.gradient(w, cells, gradient_list(kLimited, 1)));
}

// The gradient and limiter fields of the first n reconstructed variables.
struct recon_fields_t {
  zone_field_t grad[6][3];
  zone_field_t phi[kLimited];
  static recon_fields_t of(const zone_pack_record_t* pack)
  {
    recon_fields_t f{};
    for (int k = 0; k < 6; ++k)
      for (int d = 0; d < 3; ++d) f.grad[k][d] = pack->cell[kGradients[k] + static_cast<std::uint32_t>(d)];
    for (std::uint32_t k = 0; k < kLimited; ++k) f.phi[k] = pack->cell[kPhi[k]];
    return f;
  }
  bool has(int k) const { return grad[k][0] && grad[k][1] && grad[k][2]; }
};

// A viscous ghost's gradients of r (where kept), u, v, w and T mirrored
// about the two-cell normal gradient of its face.
void mirror_ghost_gradients(const zone_worker_t* w, const recon_fields_t& f, std::uint32_t g)
{
  const zone_t* zone = w->zone;
  const std::uint32_t face = zone->grid.uns.cell_face.data[zone->grid.uns.cell_face.offset[g]];
  const std::uint32_t c0 = w->pack->face_cell_0[face], c1 = w->pack->face_cell_1[face];
  const std::uint32_t i = c0 + c1 - g;
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const double* x0 = cg.of(c0) + ZONE_CELL_X;
  const double* x1 = cg.of(c1) + ZONE_CELL_X;
  const double d[3] = {x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
  const double* n = zone_face_geometry(zone).of(face) + ZONE_FACE_NX;
  const int mirrored[5] = {0, 2, 3, 4, 5};  // r, u, v, w, T
  for (int k : mirrored) {
    if (!f.has(k)) continue;
    const zone_field_t& value = w->pack->cell[kValues[k]];
    const double s = value[c1] - value[c0];
    double G[3];
    double* out[1] = {G};
    geom_face_normal_scaled(n, d, 1, &s, out);
    for (int a = 0; a < 3; ++a) f.grad[k][a][g] = 2.0 * G[a] - f.grad[k][a][i];
  }
}

// ---- nodes --------------------------------------------------------------------------

// The equilibrium gas's node state: pressure and temperature, its density and
// internal energy from them.
struct eqb_closure_t {
  const eos_t* eos;
  eos_pT_pair_t gas;
  bool ready(const flow_nodes::node_view_t& nv) const { return eos && nv.out[ZONE_NODE_EPSILON]; }
  void close(const flow_nodes::node_view_t& nv, const flow_nodes::node_means_t& m, std::uint32_t n, bool) const
  {
    nv.out[ZONE_NODE_P][n] = m.p;
    nv.out[ZONE_NODE_T][n] = m.T;
    gas.at(m.p, m.T, &nv.out[ZONE_NODE_R][n], &nv.out[ZONE_NODE_EPSILON][n]);
  }
};

template <flow_nodes::node_kind Kind, bool Sides = true>
success_t node_batch(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (!w->eos) return 0;
  return flow_nodes::node_batch<Kind, Sides>(w, first, count, eqb_closure_t{w->eos, eos_pT_pair_t::of(w->eos)});
}

}  // namespace

success_t sys_eqb_expand_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return expand_cells<false>(w, first, count);
}

success_t sys_eqb_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return expand_cells<true>(w, first, count);
}

success_t sys_eqb_pack_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return reconstruct(w, first, count, false);
}

success_t sys_eqb_pack_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return reconstruct(w, first, count, true);
}

success_t sys_eqb_pack_first_order_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return gradients(w, first, count, kDiffusive, 4);
}

success_t sys_eqb_pack_ghost_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const recon_fields_t f = recon_fields_t::of(w->pack);
  for (std::uint32_t k = 0; k < kLimited; ++k)
    if (!f.has(static_cast<int>(k)) || !f.phi[k]) return 0;
  for (std::uint32_t c = first; c < first + count; ++c)
    for (std::uint32_t k = 0; k < kLimited; ++k) {
      for (int d = 0; d < 3; ++d) f.grad[k][d][c] = 0.0;
      f.phi[k][c] = 1.0;
    }
  return 1;
}

success_t sys_eqb_pack_ghost_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  if (g_spatial_order >= 2 && !sys_eqb_pack_ghost_inviscid(w, first, count)) return 0;
  const recon_fields_t f = recon_fields_t::of(w->pack);
  for (int k = kDiffusive; k < 6; ++k)
    if (!f.has(k)) return 0;
  for (std::uint32_t g = first; g < first + count; ++g) mirror_ghost_gradients(w, f, g);
  return 1;
}

success_t sys_eqb_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<flow_nodes::node_kind::interior>(w, first, count);
}
success_t sys_eqb_node_interior_all_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<flow_nodes::node_kind::interior, false>(w, first, count);
}
success_t sys_eqb_node_noslip_adiabatic(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<flow_nodes::node_kind::noslip_adiabatic>(w, first, count);
}
success_t sys_eqb_node_noslip_isothermal(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<flow_nodes::node_kind::noslip_isothermal>(w, first, count);
}
success_t sys_eqb_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<flow_nodes::node_kind::slip>(w, first, count);
}

// ---- selectors ---------------------------------------------------------------------------

// The expansions read the cell's state alone.
zone_kernel_f sys_uns_compressible_fluid_eqb_expand_cell_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // filled by its boundary kernel
  switch (w->system->viscous_model) {
    case MF_INVISCID: return zone_choose_windowed(w, sys_eqb_expand_cells_inviscid);
    case MF_LAMINAR:
    case MF_KW_TNT:
    case MF_KW_SST: return zone_choose_windowed(w, sys_eqb_expand_cells_viscous);
    default: return SYS_UNS_UNSUPPORTED;  // Spalart-Allmaras is refused by the constructor
  }
}

namespace {

// Halo cells receive their gradients and limiters by exchange (under the
// single pass those beside an own cell compute them); a first-order run
// reconstructs nothing, the viscous models still take the gradients of the
// diffusive fluxes. The reconstructing packs may run in the pack's windows
// where the reconstruction is cellwise, the gradients alone always; a
// ghost's pack runs after every cell's, whose gradients a viscous ghost
// mirrors.
zone_kernel_f pack_cell(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, bool viscous)
{
  const bool second = g_spatial_order >= 2;
  const zone_kernel_f own = second ? (viscous ? sys_eqb_pack_viscous : sys_eqb_pack_inviscid)
                                   : (viscous ? sys_eqb_pack_first_order_viscous : ZONE_KERNEL_NONE);
  const auto choose_own = [&] {
    return !second || (w && sys_uns_reconstruction_cellwise(w->system)) ? zone_choose_windowed(w, own) : own;
  };
  if (flags & (BCF_NEIG | BCF_CONNECTOR)) return sys_mf_halo_packs_locally(w, flags) ? choose_own() : ZONE_KERNEL_NONE;
  if (type == CELL_TYPE_GHOST)
    return zone_choose_windowed(
        w, viscous ? sys_eqb_pack_ghost_viscous : (second ? sys_eqb_pack_ghost_inviscid : ZONE_KERNEL_NONE));
  return choose_own();
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_eqb_pack_cell_inviscid_(zone_worker_t* w, std::uint64_t flags,
                                                                std::uint32_t type)
{
  return pack_cell(w, flags, type, false);
}

zone_kernel_f sys_uns_compressible_fluid_eqb_pack_cell_viscous_(zone_worker_t* w, std::uint64_t flags,
                                                               std::uint32_t type)
{
  return pack_cell(w, flags, type, true);
}

// Every node kernel reads the expanded values of the cells around the node.
zone_kernel_f sys_uns_compressible_fluid_eqb_expand_node_(zone_worker_t* w, std::uint32_t flags)
{
  if ((flags & BCF_NOSLIP) && (flags & BCF_T_GIVEN)) return zone_choose_windowed(w, sys_eqb_node_noslip_isothermal);
  if (flags & BCF_NOSLIP) return zone_choose_windowed(w, sys_eqb_node_noslip_adiabatic);
  if (flags & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return zone_choose_windowed(w, sys_eqb_node_slip);
  return zone_choose_windowed(w, (flags & BCF_2D_AXIS) ? sys_eqb_node_interior : sys_eqb_node_interior_all_cells);
}
