#include "models/sys_mf_kernels.h"

#include "models/sys_mf.h"
#include "core/global_settings.h"
#include "flux/flx_mf_hllc.h"
#include "flux/flx_mf_state.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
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

}  // namespace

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

zone_kernel_f sys_uns_compressible_fluid_mean_flow_pack_cell_(zone_worker_t*, std::uint64_t, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || g_spatial_order < 2) return ZONE_KERNEL_NONE;
  return SYS_UNS_UNSUPPORTED;
}

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_rhs_conv_(zone_worker_t*, std::uint64_t flags)
{
  if (flags & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  if ((flags & FACE_FLAG_BOUNDARY) && is_wall(flags)) return sys_mf_face_wall;
  switch (g_convection_flux) {
    case CONVECTION_FLUX_HLLC_ROE:
      return sys_mf_face_hllc_roe;
    case CONVECTION_FLUX_HLLC_DAVIS:
      return sys_mf_face_hllc_davis;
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
  if (!system->frozen) s.face[FPTR_FACE_RHS_CONV] = sys_uns_compressible_fluid_mean_flow_face_rhs_conv_;
}
