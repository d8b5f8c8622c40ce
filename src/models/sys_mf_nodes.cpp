#include "models/sys_mf_nodes.h"

#include "models/sys_flow_nodes.h"

#include <cmath>

#include "core/bc_list.h"
#include "core/global_settings.h"
#include "gas/eos.h"
#include "gas/eos_ideal_gas.h"
#include "grid/cluster.h"
#include "grid/movement.h"
#include "models/sys_mf.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

using flow_nodes::node_kind;
using flow_nodes::node_means_t;
using flow_nodes::node_view_t;

// The perfect gas's node state: density and pressure at a free node, its
// temperature from them; pressure and temperature at a no-slip node, its
// density from them. The ideal gas's own T(r, p) and r(p, T) are inlined
// (the same operations), any other gas goes through its slots.
struct mf_closure_t {
  const eos_t* eos;
  bool ideal;
  double R;
  static mf_closure_t of(const eos_t* eos)
  {
    const bool ideal = eos && eos->T == eos_ideal_gas_T && eos->r == eos_ideal_gas_r;
    return {eos, ideal, ideal ? eos->R : 0.0};
  }
  bool ready(const node_view_t&) const { return eos != nullptr; }
  double temperature(double r, double p) const { return ideal ? p / (r * R) : eos->T(eos, r, p); }
  double density(double p, double T) const { return ideal ? p / (R * T) : eos->r(eos, p, T); }
  void close(const node_view_t& nv, const node_means_t& m, std::uint32_t n, bool wall) const
  {
    nv.out[ZONE_NODE_P][n] = m.p;
    nv.out[ZONE_NODE_R][n] = wall ? density(m.p, m.T) : m.r;
    nv.out[ZONE_NODE_T][n] = wall ? m.T : temperature(m.r, m.p);
  }
};

template <node_kind Kind, bool Sides = true>
success_t node_batch(zone_worker_t* wk, std::uint32_t first, std::uint32_t count)
{
  return flow_nodes::node_batch<Kind, Sides>(wk, first, count, mf_closure_t::of(wk->eos));
}

}  // namespace

success_t sys_mf_node_interior(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::interior>(w, first, count);
}
success_t sys_mf_node_interior_all_cells(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::interior, false>(w, first, count);
}
success_t sys_mf_node_noslip_adiabatic(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::noslip_adiabatic>(w, first, count);
}
success_t sys_mf_node_noslip_isothermal(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::noslip_isothermal>(w, first, count);
}
success_t sys_mf_node_slip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return node_batch<node_kind::slip>(w, first, count);
}

namespace {

zone_kernel_f node_pack(std::uint32_t flags)
{
  if ((flags & BCF_NOSLIP) && (flags & BCF_T_GIVEN)) return sys_mf_node_noslip_isothermal;
  if (flags & BCF_NOSLIP) return sys_mf_node_noslip_adiabatic;
  if (flags & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return sys_mf_node_slip;
  return (flags & BCF_2D_AXIS) ? sys_mf_node_interior : sys_mf_node_interior_all_cells;
}

}  // namespace

// Every node kernel reads the expanded values of the cells around the node
// (a slip node also those of the cell across a wall ghost's first face).
zone_kernel_f sys_uns_compressible_fluid_mean_flow_node_pack_(zone_worker_t* w, std::uint32_t flags)
{
  return zone_choose_windowed(w, node_pack(flags));
}
