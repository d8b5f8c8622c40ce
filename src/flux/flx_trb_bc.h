#pragma once
// Boundary values of the k-omega variables: what the ghost cell of a
// boundary face holds, by the kind of the boundary, as pure functions of the
// interior cell's values, the boundary's reference values and the ghost's
// density (which the flow's boundary kernel has already set).
//
//   copy:       the interior k, omega, mu_t (zero gradient);
//   impose:     the boundary's reference k, omega, mu_t;
//   direction:  copy where the reference velocity u_b leaves the domain or
//               runs along the face (n . u_b >= 0, n out of the domain),
//               impose where it enters (also when n . u_b is not a number);
//   noslip:     k_g = -k_i, omega_g = 2 omega_w - omega_i, mu_t copied, so
//               that the face carries k = 0 and omega_w = 800 nu_i / y^2
//               (the viscous sublayer's 6 nu / (0.075 y^2) ten times over),
//               y half the distance between the interior and ghost centroids;
//   wall functions: the values of the law of the wall (flux/flx_trb_wall.h),
//               written into the interior cell as well;
//   nothing:    halo faces, whose ghosts the exchange fills.
// The conserved values are formed with the ghost's density: rho_g k_g and
// rho_g omega_g.
#include "core/bc_list.h"

struct trb_kw_values_t {
  double k, w, mu_t;
};

struct trb_kw_ghost_t {
  double k, w, mu_t;
  double rho_k, rho_w;
};

enum class trb_bc_rule_e { copy, impose, direction, noslip, automatic_wf, nichols_wf, nothing };

inline constexpr trb_bc_rule_e trb_kw_bc_rule(bc_type_e kind)
{
  switch (kind) {
    case BC_NOSLIP_WALL: return trb_bc_rule_e::noslip;
    case BC_AUTOMATIC_WALL_FUNCTION: return trb_bc_rule_e::automatic_wf;
    case BC_NICHOLS_WALL_FUNCTION: return trb_bc_rule_e::nichols_wf;
    case BC_RIEMANN:
    case BC_TURKEL:
    case BC_INOUT: return trb_bc_rule_e::direction;
    case BC_RIEMANN_INLET:
    case BC_TURKEL_INLET:
    case BC_INLET:
    case BC_FIXED:
    case BC_STAGNATION_INLET: return trb_bc_rule_e::impose;
    case BC_IMPERMEABLE_WALL:
    case BC_SOLID_WALL:
    case BC_RIEMANN_OUTLET:
    case BC_TURKEL_OUTLET:
    case BC_OUTLET:
    case BC_SYMMETRY:
    case BC_EXTRAP:
    case BC_2D:
    case BC_AXIS: return trb_bc_rule_e::copy;
    case BC_OVERSET:
    case BC_CONNECTOR: break;
  }
  return trb_bc_rule_e::nothing;
}

inline trb_kw_ghost_t trb_kw_ghost_of(const trb_kw_values_t& v, double rho_g)
{
  return {v.k, v.w, v.mu_t, v.k * rho_g, v.w * rho_g};
}

// Whether the boundary's reference velocity enters the domain through a face
// whose normal n points out of it.
inline bool trb_bc_inflow(const double n[3], const double u_b[3])
{
  const double s = n[0] * u_b[0] + n[1] * u_b[1] + n[2] * u_b[2];
  return !(s >= 0.0);
}

inline trb_kw_ghost_t trb_kw_bc_direction(const double n[3], const double u_b[3], const trb_kw_values_t& interior,
                                          const trb_kw_values_t& reference, double rho_g)
{
  return trb_kw_ghost_of(trb_bc_inflow(n, u_b) ? reference : interior, rho_g);
}

// The no-slip ghost; d2 is the squared distance between the two centroids.
inline double trb_kw_wall_omega(double mu, double rho, double d2) { return 800.0 * mu / (rho * 0.25 * d2); }

inline trb_kw_ghost_t trb_kw_bc_noslip(const trb_kw_values_t& interior, double mu_i, double rho_i, double d2,
                                       double rho_g)
{
  const double w = 2.0 * trb_kw_wall_omega(mu_i, rho_i, d2) - interior.w;
  return {-interior.k, w, interior.mu_t, -interior.k * rho_g, w * rho_g};
}
