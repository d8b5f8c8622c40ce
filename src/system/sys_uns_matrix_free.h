#pragma once
// Right-hand side of the matrix-free implicit scheme: per cell c, half the
// damped convective physical flux of every neighbour's state out of c,
//
//   RHS(c) += sum over faces f of c of 0.5 damp A(f) wf(f) F(Q_j) . (s n(f)),
//
// j the other cell of f, s = +1 when c is the face's first cell, else -1.
// The matrix-free sweep subtracts the same terms at the updated neighbour
// states, so its left-hand side carries F(Q_j + dQ_j) - F(Q_j).
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// Euler physical flux of the five conserved values q through the unit
// normal n, the pressure from the cell-pressure hook.
void sys_uns_physical_flux(const zone_worker_t* w, const double q[5], const double n[3], double out[5]);

// Cell kernel of role FPTR_CELL_LHS_TO_RHS (it adds to the RHS set itself),
// and the selector that gives it to every cell.
success_t sys_uns_cell_lhs_to_rhs_physical_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
zone_kernel_f sys_uns_select_cell_lhs_mf(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);


// The hooks of systems that have nothing to do there: the per-iteration
// hook (1), and the after-input hook, whose slot gives no result.
success_t sys_uns_iteration_noop();
void sys_uns_setup_noop(system_t* system);
