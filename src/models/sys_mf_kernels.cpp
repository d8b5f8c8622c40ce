#include "models/sys_mf_kernels.h"

#include "models/sys_mf.h"
#include "models/sys_mf_cell_gas.h"
#include "models/sys_mf_conv.h"
#include "models/sys_mf_face_state.h"
#include "models/sys_mf_nodes.h"
#include "models/sys_mf_shock.h"
#include "core/global_settings.h"
#include "flux/flx_mf_state.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "system/sys_uns_reconstruction.h"
#include "zone/zone_fptr.h"
#include "zone/uns_exchange_list.h"
#include "zone/zone_stack.h"

namespace {

using mf_face::expanded_t;
using mf_face::kReconGradients;
using mf_face::kReconNodes;
using mf_face::kReconPhi;
using mf_face::kReconValues;
using mf_face::recon_view_t;
using mf_face::reconstruct;
using mf_face::state_of;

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

success_t sys_mf_pack_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const system_t* s = w->system;
  const gradient_list_t gradients{5, kReconValues, kReconNodes, kReconGradients};
  // Scales: the reference density, pressure and speed of sound (three times).
  const double* ref = s->reference_scale;
  const double scale[5] = {ref[0], ref[2], ref[4], ref[4], ref[4]};
  const limiter_list_t limited{5,     kReconValues,        kReconGradients, kReconPhi, &s->limiter,
                               scale, s->reference_length, ZONE_SLOT_P};
  const reconstruction_pair_t pair =
      sys_uns_reconstruction_pair(g_gradient_table[GRADIENT_METHODS + s->cell_gradient % GRADIENT_METHODS],
                                  g_limiter_table_stack[s->limiter.kind]);
  return pair.run_by_chunks(w, {first, count, 1}, s->limiter.kind, gradients, limited) &&
         sys_uns_limiter_lag(w, {first, count, 1}, 5, kReconPhi);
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

namespace {

// The expanded values p, T, u, v, w, E, H, c of a cell. The rows serve the
// stack's usual layout, the eight side by side in one block (one index
// product per cell); the fields serve any layout.
struct expanded_rows_t {
  double* x;
  std::size_t stride;
  static bool of(const expanded_t& e, expanded_rows_t* out)
  {
    const zone_field_t* f[8] = {&e.p, &e.T, &e.u, &e.v, &e.w, &e.E, &e.H, &e.c};
    if (!zone_fields_side_by_side(f, 8)) return false;
    *out = {e.p.base, e.p.stride};
    return true;
  }
  void store(std::uint32_t i, const double v[8]) const
  {
    double* o = x + i * stride;
    for (int k = 0; k < 8; ++k) o[k] = v[k];
  }
};
struct expanded_fields_t {
  const expanded_t& e;
  void store(std::uint32_t i, const double v[8]) const
  {
    e.p[i] = v[0], e.T[i] = v[1], e.u[i] = v[2], e.v[i] = v[3];
    e.w[i] = v[4], e.E[i] = v[5], e.H[i] = v[6], e.c[i] = v[7];
  }
};

template <class Gas, class Out>
void expand(const Gas& gas, const zone_set_view_t& q, const Out& out, std::uint32_t first, std::uint32_t count)
{
  for (std::uint32_t i = first; i < first + count; ++i) {
    const double* s = q.of(i);
    const double r = s[0], inv = 1.0 / r;
    const double u = s[1] * inv, v = s[2] * inv, wv = s[3] * inv, E = s[4] * inv;
    const double p = gas.p(s);
    const double T = gas.T(r, p);
    const double x[8] = {p, T, u, v, wv, E, E + p * inv, gas.c(r, p, T)};
    out.store(i, x);
  }
}

}  // namespace

success_t sys_mf_expand_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const expanded_t x = expanded_t::of(w->pack);
  const eos_t* eos = w->eos;
  if (!q || !x.complete() || !eos) return 0;
  expanded_rows_t rows;
  const bool in_rows = expanded_rows_t::of(x, &rows);
  mf_cell::with_gas(eos, [&](const auto& gas) {
    if (in_rows)
      expand(gas, q, rows, first, count);
    else
      expand(gas, q, expanded_fields_t{x}, first, count);
  });
  return 1;
}

// The expansion reads the cell's state alone.
zone_kernel_f sys_uns_compressible_fluid_mean_flow_expand_cell_(zone_worker_t* w, std::uint64_t, std::uint32_t type)
{
  return type == CELL_TYPE_GHOST ? ZONE_KERNEL_NONE : zone_choose_windowed(w, sys_mf_expand_cells);
}

// The explicit marches exchange the own cells' gradients and limiters with
// the halos. The single pass exchanges none: a halo cell that shares a face
// with an own cell computes its own from the halo layers around it, exactly
// as its owner does, so every rank reconstructs a partition face alike.
bool sys_mf_halo_packs_locally(const zone_worker_t* w, std::uint64_t flags)
{
  return system_time_march_is_petsc_single_pass(g_time_march) && (flags & BCF_NEIG) &&
         uns_cell_touches_owned(w->cell, w->zone);
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_pack_cell_(zone_worker_t* w, std::uint64_t flags,
                                                              std::uint32_t type)
{
  // A first-order run reconstructs nothing, on any cell.
  if (g_spatial_order < 2) return ZONE_KERNEL_NONE;
  if (flags & (BCF_NEIG | BCF_CONNECTOR))
    return sys_mf_halo_packs_locally(w, flags) ? sys_mf_choose_reconstruction(w, sys_mf_pack_cells_inviscid)
                                               : ZONE_KERNEL_NONE;
  if (type == CELL_TYPE_GHOST) return zone_choose_windowed(w, sys_mf_pack_cells_ghost);
  return sys_mf_choose_reconstruction(w, sys_mf_pack_cells_inviscid);
}

zone_kernel_f sys_mf_choose_reconstruction(zone_worker_t* w, zone_kernel_f kernel)
{
  return w && sys_uns_reconstruction_cellwise(w->system) ? zone_choose_windowed(w, kernel) : kernel;
}

void sys_mf_install_selectors(system_t* system)
{
  system_selectors_t& s = system->select;
  s = {};
  s.cell[FPTR_CELL_XPND] = sys_uns_compressible_fluid_mean_flow_expand_cell_;
  s.cell[FPTR_CELL_PACK] = sys_uns_compressible_fluid_mean_flow_pack_cell_;
  // Node values where a gradient from nodes reads them: the second-order
  // node gradient (the diamond face gradient serves the viscous fluxes).
  if (system->cell_gradient == GRADIENT_GREEN_GAUSS_NODE && g_spatial_order >= 2) {
    s.node[FPTR_NODE_PACK] = sys_uns_compressible_fluid_mean_flow_node_pack_;
    s.node_weights = true;
  }
  (system->frozen ? s.face_conv_frozen : s.face[FPTR_FACE_RHS_CONV]) = sys_uns_compressible_fluid_mean_flow_face_rhs_conv_;
}
