#pragma once
#include <cmath>
#include <cstdint>

#include "bc/bc_faces.h"

// The ghost states whose algebra is the same for every gas, written once
// over the gas's part of a ghost (a small value type each gas binds from its
// environment):
//
//   state_t                  the ghost state: r, p, T, u, v, w, E, H, c and
//                            the values of the gas's own (the equilibrium
//                            gas's epsilon, the mixture's mass fractions);
//   copy(from, to)           the whole state;
//   take_composition(from, to)
//                            the mass fractions of a mixture (nothing for a
//                            single fluid);
//   complete_pT(s)           r, E, H, c and the gas's own values of the
//                            state's p, T, velocity and composition;
//   grid_velocity()          the grid's velocity at the face, null on a
//                            fixed grid;
//   sound_speed(s)           the gas's speed of sound at a state (the
//                            far-field kinds);
// and, for the stagnation inlet (bc_stagnation_inlet_ghost below),
//   stagnation_inflow(i, b, &in), complete_stagnation(in, g),
//   reservoir_at_rest(b, g).
//
// Each ghost writes *g; none meets an event.
template <class S>
[[gnu::always_inline]] inline double bc_normal_velocity(const S& s, const double n[3])
{
  return s.u * n[0] + s.v * n[1] + s.w * n[2];
}

// The outlet: the condition's pressure, the interior's temperature,
// velocity and composition; a supersonic outflow takes the interior itself.
template <class Gas>
void bc_outlet_ghost(const Gas& gas, const double n[3], const typename Gas::state_t& i,
                     const typename Gas::state_t& b, typename Gas::state_t* g)
{
  g->u = i.u, g->v = i.v, g->w = i.w;
  g->T = i.T;
  g->p = b.p;
  gas.take_composition(i, g);
  gas.complete_pT(g);
  if (bc_normal_velocity(i, n) > g->c) gas.copy(i, g);  // supersonic outflow
}

// The inlet: the condition's temperature, velocity and composition, the
// interior's pressure; a supersonic inflow takes the condition's state.
template <class Gas>
void bc_inlet_ghost(const Gas& gas, const double n[3], const typename Gas::state_t& i,
                    const typename Gas::state_t& b, typename Gas::state_t* g)
{
  if (bc_normal_velocity(b, n) < -b.c) {  // supersonic inflow
    gas.copy(b, g);
    return;
  }
  g->u = b.u, g->v = b.v, g->w = b.w;
  g->T = b.T;
  g->p = i.p;
  gas.take_composition(b, g);
  gas.complete_pT(g);
}

// The normal speed of the prescribed flow relative to the grid,
// n . (u_b - v_g) (v_g null on a fixed grid).
template <class S>
[[gnu::always_inline]] inline double bc_prescribed_normal_speed(const S& b, const double n[3], const double* v_grid)
{
  if (!v_grid) return bc_normal_velocity(b, n);
  return (b.u - v_grid[0]) * n[0] + (b.v - v_grid[1]) * n[1] + (b.w - v_grid[2]) * n[2];
}

// Which rule a far-field face (the Riemann and Turkel kinds) takes, by the
// prescribed normal speed relative to the grid: leaving faster than the
// interior's sound (Gas::sound_speed), the interior itself; leaving slower
// or along the face, the outlet rule; entering faster than c_ref, the
// prescribed state itself; entering slower (a NaN speed too), the inlet rule.
enum class bc_far_side_e { copy_interior, outlet, inlet, copy_bc };

template <class Gas>
bc_far_side_e bc_far_field_side(const Gas& gas, const double n[3], const typename Gas::state_t& i,
                                const typename Gas::state_t& b, double c_ref)
{
  const double un = bc_prescribed_normal_speed(b, n, gas.grid_velocity());
  if (un >= 0.0) return un > gas.sound_speed(i) ? bc_far_side_e::copy_interior : bc_far_side_e::outlet;
  return un < -c_ref ? bc_far_side_e::copy_bc : bc_far_side_e::inlet;
}

// The in-out face: an outlet where the prescribed flow leaves the domain or
// runs along the face (relative to the grid on a moving face), an inlet
// where it enters (a NaN speed too); the interior's velocity never decides.
template <class Gas>
void bc_inout_ghost(const Gas& gas, const double n[3], const typename Gas::state_t& i,
                    const typename Gas::state_t& b, typename Gas::state_t* g)
{
  if (bc_prescribed_normal_speed(b, n, gas.grid_velocity()) >= 0.0)
    bc_outlet_ghost(gas, n, i, b, g);
  else
    bc_inlet_ghost(gas, n, i, b, g);
}

// The inflow of a stagnation inlet as a gas solves it: the ratio of
// specific heats of the expansion, the inflow's speed of sound c and speed q
// (positive into the domain), its temperature T and the gas constant R of
// the reservoir where the gas takes it from the BC state.
struct bc_stagnation_inflow_t {
  double gamma, c, q, T, R;
};

// The stagnation inlet: the BC state's p and T are the reservoir's total
// pressure p0 and temperature T0. The gas solves the invariant carried out
// of the domain with the total enthalpy for the inflow (stagnation_inflow:
// false without a real root; each gas keeps the algebra of its own relation,
// the perfect gas quadratic in c, the tables and the mixture in sqrt(T)); a
// subsonic inflow, c > |q|, takes p = p0 (1 + (gamma - 1)/2 M^2)^(-gamma/(gamma - 1))
// at M = q / c, the inflow's T, the velocity -q n, and the gas completes it
// (complete_stagnation); otherwise the ghost is the reservoir at rest
// (reservoir_at_rest) and the kernel reports it.
template <class Gas>
unsigned bc_stagnation_inlet_ghost(const Gas& gas, const double n[3], const typename Gas::state_t& i,
                                   const typename Gas::state_t& b, typename Gas::state_t* g)
{
  bc_stagnation_inflow_t in;
  if (gas.stagnation_inflow(i, b, &in) && in.c > std::fabs(in.q)) {
    const double M = in.q / in.c;
    const double g1 = in.gamma - 1.0;
    g->p = b.p * std::pow(1.0 + 0.5 * g1 * M * M, -in.gamma / g1);
    g->T = in.T;
    g->u = -in.q * n[0], g->v = -in.q * n[1], g->w = -in.q * n[2];
    gas.complete_stagnation(in, g);
    return BC_WARNING_NONE;
  }
  // No subsonic inflow state: the reservoir at rest, never more than p0.
  gas.reservoir_at_rest(b, g);
  return BC_WARNING_STAGNATION_REST;
}

// How a ghost moves with its cell where its gas has no derivatives to give:
// B = dQ_ghost / dQ_own (m x m, row-major) by central differences over the
// cell's m conserved values q, value j stepped by 1e-6 scale[j];
// ghost_of_conserved(qs, G) writes the m conserved values of the ghost that
// the cell's values qs give. At most Max values.
template <std::uint32_t Max, class GhostOfConserved>
void bc_ghost_response_by_differences(const double* q, std::uint32_t m, const double* scale,
                                      GhostOfConserved&& ghost_of_conserved, double* B)
{
  double qs[Max], G[2][Max];
  for (std::uint32_t j = 0; j < m; ++j) {
    const double h = 1e-6 * scale[j];
    for (int side = 0; side < 2; ++side) {
      for (std::uint32_t k = 0; k < m; ++k) qs[k] = q[k];
      qs[j] += side == 0 ? h : -h;
      ghost_of_conserved(qs, G[side]);
    }
    for (std::uint32_t row = 0; row < m; ++row) B[m * row + j] = (G[0][row] - G[1][row]) / (2.0 * h);
  }
}
