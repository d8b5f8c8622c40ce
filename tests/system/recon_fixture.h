#pragma once
// Reconstruction on a read zone for the tests and the benchmark: the slots of
// five variables (pressure first, as mlp.pw reads it), their gradients (one
// block of 15 doubles per cell), limiter values (one block of 5) and node
// values; analytic fields filled at every cell centroid (own, halo and ghost
// cells) and at every node; calls of the gradient and limiter tables over
// the own cells.
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/solver_state.h"
#include "core/system_list.h"
#include "system/sys_uns_gradient.h"
#include "system/sys_uns_limiter.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"
#include "zone/zone_sweep.h"
#include "zone/zone_worker.h"

namespace recon {

inline constexpr std::uint32_t kN = 5;
inline constexpr std::uint32_t kValues[kN] = {516, 517, 518, 519, 520};
inline constexpr std::uint32_t kNodes[kN] = {0, 1, 2, 3, 4};
inline constexpr std::uint32_t kGradients[kN] = {13, 16, 19, 22, 25};
inline constexpr std::uint32_t kPhi[kN] = {334, 335, 336, 337, 338};

// Marks the slots above as the zone's own storage; before zone_alloc_stack.
inline void claim_slots()
{
  solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
  for (std::uint32_t k = 0; k < kN; ++k) {
    fv.cell_slots[kValues[k]] = -2;
    fv.node_slots[kNodes[k]] = -2;
    fv.cell_slots[kPhi[k]] = -2;
    for (std::uint32_t d = 0; d < 3; ++d) fv.cell_slots[kGradients[k] + d] = -2;
  }
}

using field_f = std::function<void(const double* x, double* q)>;  // kN values at a point

inline void fill_cells(zone_t* zone, const field_f& f)
{
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  for (std::uint32_t c = 0; c < zone->ncells; ++c) {
    double q[kN];
    f(g.of(c) + ZONE_CELL_X, q);
    for (std::uint32_t k = 0; k < kN; ++k) zone->stack.cell[kValues[k]][c] = q[k];
  }
}

inline void fill_nodes(zone_t* zone, const field_f& f)
{
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    double q[kN];
    f(zone_node_xyz(zone, n), q);
    for (std::uint32_t k = 0; k < kN; ++k) zone->stack.node[kNodes[k]][n] = q[k];
  }
}

inline zone_worker_t worker_of(zone_t* zone, system_t* system)
{
  zone_worker_t w{};
  w.zone = zone;
  w.pack = &zone->stack;
  w.system = system;
  w.designation = PARALLEL_SOLVER_FV;
  return w;
}

inline zone_range_t own_cells(const zone_t* zone)
{
  return {0, zone_interior_cells(zone), 1};
}

inline gradient_list_t gradient_list(std::uint32_t n = kN)
{
  return {n, kValues, kNodes, kGradients};
}

inline limiter_list_t limiter_list(const system_t& s, std::uint32_t n = kN)
{
  return {n, kValues, kGradients, kPhi, &s.limiter, s.reference_scale, s.reference_length, kValues[0]};
}

inline double gradient(const zone_t* zone, std::uint32_t k, std::uint32_t d, std::uint32_t c)
{
  return zone->stack.cell[kGradients[k] + d][c];
}
inline double phi(const zone_t* zone, std::uint32_t k, std::uint32_t c)
{
  return zone->stack.cell[kPhi[k]][c];
}
inline double value(const zone_t* zone, std::uint32_t k, std::uint32_t c)
{
  return zone->stack.cell[kValues[k]][c];
}

}  // namespace recon
