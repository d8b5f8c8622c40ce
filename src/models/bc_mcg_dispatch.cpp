#include "models/bc_mcg_dispatch.h"

#include <cmath>

#include "bc/bc_ghosts.h"
#include "chemistry/mcg.h"
#include "core/global_settings.h"
#include "gas/eos_mcg.h"
#include "models/bc_mcg.h"
#include "models/bc_mf.h"
#include "models/sys_mcg_view.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

#include "core/bc_list.h"
#include "models/sys_mcg_freestream.h"
#include "models/sys_mcg_kernels.h"
#include "models/sys_mf_cell.h"
#include "system/sys_uns_funcs.h"

// The boundary kernels of the fixed grid read the interior cell's expanded
// values and the condition's state and write the ghost's state and expanded
// values; the moving forms stay out of the pack's windows.
zone_kernel_f sys_uns_compressible_fluid_mcg_face_boundary_condition_(zone_worker_t* w, std::uint64_t,
                                                                      std::uint32_t type, int bc, int moving)
{
  if (type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;  // an interior or halo face: no ghost to fill
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return SYS_UNS_UNSUPPORTED;
  const zone_kernel_f k = bc_mcg_faces_kernel(bc_get(static_cast<std::uint32_t>(bc))->type, moving != 0);
  return moving || k == SYS_UNS_UNSUPPORTED ? k : zone_choose_windowed(w, k);
}

namespace {

// The most conserved values of a mixture: momenta, energy and its species.
constexpr std::uint32_t kMaxConserved = MCG_Q_SPECIES + MCG_SPECIES_MAX;

// The mixture's state of a cell's conserved values (momenta, total energy,
// partial densities), its turbulent kinetic energy k held: as the cell
// expansion forms it.
bc_mcg_state_t state_of_conserved(const mcg_t* gas, std::uint32_t ns, const double* q, double k)
{
  bc_mcg_state_t s{};
  double r = 0.0;
  for (std::uint32_t j = 0; j < ns; ++j) r += q[MCG_Q_SPECIES + j];
  for (std::uint32_t j = 0; j < ns; ++j) s.Y[j] = q[MCG_Q_SPECIES + j] / r;
  s.r = r;
  s.u = q[0] / r, s.v = q[1] / r, s.w = q[2] / r, s.E = q[3] / r;
  const double epsilon = eos_mcg_epsilon_E(nullptr, s.E, s.u, s.v, s.w, k);
  s.T = eos_mcg_T_from_e(nullptr, s.Y, epsilon);
  s.p = eos_mcg_p_rTR(nullptr, r, s.T, mcg_gas_constant(gas, s.Y));
  s.H = eos_mcg_h_rpe(nullptr, r, s.p, s.E);
  s.c = eos_mcg_c_rpgamma(nullptr, r, s.p, s.T, mcg_gamma(gas, s.Y, s.T));
  return s;
}

using mcg_ghost_f = unsigned (*)(const bc_mcg_env_t&, const double*, const bc_mcg_state_t&, const bc_mcg_state_t&,
                                 bc_mcg_state_t*);

// How the ghost of an outlet, inlet or in-out face moves with its cell:
// dQ_ghost / dQ_own by central differences of the kind's ghost function over
// the cell's 4 + ns conserved values (the mixture's temperature comes from
// its energy by iteration); none where the prescribed inflow is supersonic,
// which copies the BC state, or on a moving face.
bool ghost_response(zone_worker_t* w, std::uint32_t face, std::uint32_t own, std::uint32_t ghost, const double n[3],
                    double* B)
{
  const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  const auto* face_words = static_cast<const std::uint64_t*>(w->zone->face_flags.data);
  const std::uint64_t kind = words[ghost].flags & (BCF_OUTLET | BCF_INLET | BCF_INOUT);
  const std::int16_t condition = w->zone->grid.uns.cell.data[ghost].bc_index;
  if (!kind || condition < 0 || (face_words[face] & FACE_FLAG_MOVING)) return false;
  const mcg_view_t v = mcg_view_t::of(w);
  const double* record = bc_mf_cluster_record(w->cluster, static_cast<std::uint32_t>(condition));
  if (!v || !record) return false;
  const std::uint32_t ns = v.ns, m = v.n;
  if (m > kMaxConserved) return false;
  bc_mcg_state_t b;
  bc_mcg_state_of_record(record, ns, &b);
  const double un_b = b.u * n[0] + b.v * n[1] + b.w * n[2];
  const bool inflow = (kind & BCF_INLET) || ((kind & BCF_INOUT) && !(un_b >= 0.0));
  if (inflow && un_b < -b.c) return false;
  const mcg_ghost_f ghost_of = (kind & BCF_INOUT)    ? bc_mcg_inout_ghost
                               : (kind & BCF_OUTLET) ? bc_mcg_outlet_ghost
                                                     : bc_mcg_inlet_ghost;
  const zone_field_t k_cell = w->zone->stack.cell[MCG_CELL_K];
  const double k = k_cell ? k_cell[own] : 0.0;
  const bc_mcg_env_t env{v.gas, ns, g_freestream.c, nullptr, k};
  const double* q = v.q.of(own);
  const bc_mcg_state_t i = state_of_conserved(v.gas, ns, q, k);
  const double mass = i.r * (std::sqrt(i.u * i.u + i.v * i.v + i.w * i.w) + i.c);
  // Scratch on the stack: this runs for every such face at every assembly.
  double scale[kMaxConserved];
  for (std::uint32_t j = 0; j < m; ++j) scale[j] = j < 3 ? mass : j == 3 ? std::fabs(q[3]) : i.r;
  const auto ghost_of_conserved = [&](const double* qs, double* G) {
    bc_mcg_state_t g;
    ghost_of(env, n, state_of_conserved(v.gas, ns, qs, k), b, &g);
    G[0] = g.r * g.u, G[1] = g.r * g.v, G[2] = g.r * g.w, G[3] = g.r * g.E;
    for (std::uint32_t s = 0; s < ns; ++s) G[MCG_Q_SPECIES + s] = g.r * g.Y[s];
  };
  bc_ghost_response_by_differences<kMaxConserved>(q, m, scale, ghost_of_conserved, B);
  return true;
}

}  // namespace

void bc_mcg_install_dispatch(system_t* system)
{
  system->select.boundary = sys_uns_compressible_fluid_mcg_face_boundary_condition_;
  system->init_state = sys_uns_compressible_fluid_mcg_init_freestream;
  // An outlet with a target mass flow needs faces (message 3 otherwise).
  system->cluster_setup = sys_uns_cluster_setup_massflow;
  system->select.ghost_response = ghost_response;
}
