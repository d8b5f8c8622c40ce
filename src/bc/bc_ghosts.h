#pragma once
#include <cstdint>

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
//                            state's p, T, velocity and composition.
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
