// Matrix-free face terms of the mean-flow far-field boundaries.
#include "models/bc_mf_matrixfree.h"

#include "flux/jac_mf.h"
#include "models/bc_mf.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_matrixfree.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_stack.h"

namespace {

// The kinds the selector below sends to the boundary kernel. Keep it in step with ghost_function:
// a kind added here but not tested there would get the stagnation inlet's ghost.
constexpr std::uint64_t kFarField = BCF_RIEMANN | BCF_RIEMANN_OUTLET | BCF_RIEMANN_INLET | BCF_TURKEL |
                                    BCF_TURKEL_OUTLET | BCF_TURKEL_INLET | BCF_INOUT | BCF_OUTLET | BCF_INLET |
                                    BCF_STAGNATION_INLET;

// The ghost function of a far-field kind, by the ghost's flags (the generic
// kinds first, then their inlet and outlet variants).
bc_mf_state_f ghost_function(std::uint64_t flags)
{
  // The first match wins, so a word that carries both the generic Riemann bit and its inlet bit
  // gets the generic function.
  if (flags & BCF_RIEMANN) return bc_mf_riemann_state_;
  if (flags & BCF_RIEMANN_OUTLET) return bc_mf_riemann_outlet_state_;
  if (flags & BCF_RIEMANN_INLET) return bc_mf_riemann_inlet_state_;
  if (flags & BCF_TURKEL) return bc_mf_turkel_state_;
  if (flags & BCF_TURKEL_OUTLET) return bc_mf_turkel_outlet_state_;
  if (flags & BCF_TURKEL_INLET) return bc_mf_turkel_inlet_state_;
  if (flags & BCF_INOUT) return bc_mf_inout_state_;
  if (flags & BCF_OUTLET) return bc_mf_outlet_state_;
  if (flags & BCF_INLET) return bc_mf_inlet_state_;
  // No bit is tested here; this relies on the selector admitting only words with a kFarField bit.
  return bc_mf_stagnation_inlet_state_;
}

// Every value of a state from its conserved form, through the gas.
bc_mf_state_t expanded(const eos_t* eos, const double Q[5])
{
  // Q[0] must be nonzero, and the order matters: T needs p, and c needs both. With Q = (2, 4, 0,
  // 0, 10), u = 2 and E = 5 per unit mass.
  bc_mf_state_t s{};
  s.r = Q[0];
  s.u = Q[1] / Q[0];
  s.v = Q[2] / Q[0];
  s.w = Q[3] / Q[0];
  s.E = Q[4] / Q[0];
  s.p = eos->p_cons(eos, Q[0], Q[1], Q[2], Q[3], Q[4], 0.0);
  s.T = eos->T(eos, s.r, s.p);
  s.H = eos->h_rpe(eos, s.r, s.p, s.E);
  s.c = eos->cRPT(eos, s.r, s.p, s.T);
  return s;
}

// Inviscid flux through a fixed face with unit normal n. With r = 1, u = 2, p = 3 and n = (1, 0,
// 0), q = 2 and the flux is (2, 7, 0, 0, 2 H).
void state_flux(const bc_mf_state_t& s, const double n[3], double F[5])
{
  const double q = s.u * n[0] + s.v * n[1] + s.w * n[2];
  F[0] = s.r * q;
  F[1] = s.r * s.u * q + s.p * n[0];
  F[2] = s.r * s.v * q + s.p * n[1];
  F[3] = s.r * s.w * q + s.p * n[2];
  F[4] = s.r * s.H * q;
}

}  // namespace

// Recomputes the ghost from the interior state advanced by its current increment, so the ghost's
// reaction enters the implicit term without a stored matrix. Fails with 0 when either variable set
// is missing.
success_t jac_mf_conv_dig_odg_boundary_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_JACOBI);
  if (!q || !dq) return 0;
  const eos_t* eos = w->eos;
  const auto* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  return sys_mf_parts::for_face_sides(
      w, first, count,
      [&](std::uint32_t f, std::uint32_t own, std::uint32_t ghost, const double* n, double* dig, double* odg) {
        const double* Q0 = q.of(own);
        double Qs[5];
        for (int k = 0; k < 5; ++k) Qs[k] = Q0[k] + dq.of(own)[k];
        const bc_mf_state_t interior = expanded(eos, Qs);
        const std::int16_t condition = w->zone->grid.uns.cell.data[ghost].bc_index;
        const double* record =
            condition >= 0 ? bc_mf_cluster_record(w->cluster, static_cast<std::uint32_t>(condition)) : nullptr;
        // The index is signed, so it is tested before the cast: -1 would become 4294967295.
        // Without a condition or record, the ghost function gets an all-zero state, not a null
        // pointer.
        const bc_mf_state_t bc = record ? bc_mf_state_of_record(record) : bc_mf_state_t{};
        bc_mf_state_t outside{};
        if (!ghost_function(words[ghost].flags)(w, n, &interior, &outside, &bc)) return 0;
        double F0[5], Fs[5], F1[5], Fg[5];
        jac_mf_conv_flux_r_ru_rv_rw_re(w, Q0, n, F0);
        jac_mf_conv_flux_r_ru_rv_rw_re(w, Qs, n, Fs);
        jac_mf_conv_physical_flux(w, f, ghost, n, F1);
        state_flux(outside, n, Fg);
        const double nu = 2.0 * jac_mf_diffusive_spectral_radius(w, own, ghost, n);
        const double lambda = jac_mf_analytic_conv_eig(w, own, own, n);
        const double* dQ0 = dq.of(own);
        // One scalar serves all five equations. lambda appears in dig and, times the increment, in
        // odg with the opposite sign, so change both together.
        for (int k = 0; k < 5; ++k) {
          dig[k] = nu + lambda;
          odg[k] = F0[k] - Fs[k] - F1[k] + 2.0 * Fg[k] - lambda * dQ0[k];
        }
        return 1;
      });
}

zone_kernel_f bc_mf_face_lhs_conv_dig_odg_matrixfree_(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                                      std::uint32_t own_type, std::uint64_t other,
                                                      std::uint32_t other_type)
{
  // The row must belong to an interior cell that is neither a neighbour nor a connector cell.
  const bool own_row = own_type != CELL_TYPE_GHOST && !(own & (BCF_NEIG | BCF_CONNECTOR));
  const bool far_field = other_type == CELL_TYPE_GHOST && (other & kFarField) && !(other & BCF_2D_AXIS);
  // Moving faces are left to the general selector, because the kernel calls the fixed-grid state
  // forms, which take no points for a grid velocity.
  if (own_row && far_field && !(face & FACE_FLAG_MOVING)) return jac_mf_conv_dig_odg_boundary_matrixfree;
  return sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_(w, face, own, own_type, other,
                                                                                other_type);
}
