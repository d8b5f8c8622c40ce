#pragma once
// The chemistry of the multi-component system in its cells: the production
// rates of the mixture's own reactions and their Jacobian ("-coupling
// full"), and the time-split chemistry ("-coupling time.split"), which
// integrates every cell's chemistry with the flow frozen and stores the
// resulting rate of change of each mass fraction for the source kernels.
//
// They live here, the lowest folder above the zones (their slots and
// batches) and the gas (the temperature derivatives of eos.mcg), and reach
// the mixture and its laws in chemistry/.
//
// Conserved set of the system: r u, r v, r w, r E, r_1 .. r_ns (n = 4 + ns),
// the system's Q set; the expanded values of a cell sit in the slots of
// system/sys_mcg_slots.h (density, p, T, u, v, w, mass fractions) and the
// time-split rates at MCG_CELL_TIME_SPLIT_RATE + s.
//
// Cell kernels (the batch form): the calling task points `out_cell` at
// `count` cleared outputs, one per cell of the batch in order (a vector of n
// doubles for a source, a row-major n x n block for a Jacobian), and, for
// the kernel that gives both, `out_cell_1` at `count` cleared n x n blocks.
// The kernels write rows 4 .. n-1 only; the caller scales by the cell's
// volume factor. Sources S enter the residual with +S, blocks the implicit
// operator as -dS/dU.
//
//   S[4 + i] = omega_i - Y_i sum_j omega_j,  omega_i = sum_k (nu''_ki - nu'_ki) M_i (R_f,k - R_b,k)
//   J[4 + i][j] -= sum_k (nu''_ki - nu'_ki) M_i (dR_f,k/dU_j - dR_b,k/dU_j)
#include <cstdint>

#include "system/sys_mcg_slots.h"
#include "zone/zone.h"

// Full coupling: the source, its Jacobian, and both in one call (the
// PETSc marches); the three give the same values bit for bit.
success_t mcg_kinetics_cell_rhs_sorc(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
success_t mcg_kinetics_cell_lhs_sorc(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
success_t mcg_kinetics_cell_sorc_petsc(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);

// Time split. The operations of FPTR_SYSTEM_CELL_TIME_SPLIT integrate the
// chemistry of each own cell of the range (halo and ghost cells keep their
// rates) at the cell's T and p and store S_i:
// - dual time: over the physical step g_dt from Y^n of the DT0 set,
//   S_i = (Y*_i - Y^n_i) / dt, so a march follows a constant chemistry rate
//   exactly and a cell without reactions gets 0;
// - steady: over the residence time tau from the expanded Y,
//   S_i = (Y*_i - Y_i) / tau; without inflow (tau unbounded) S = 0, the
//   infinite-residence limit being equilibrium, where the rate vanishes.
// A failed integration is message 173 naming the cell, T, p and the CVODES
// flag; the operation returns 0 and stores nothing for that cell.
success_t mcg_kinetics_time_split_dualtime(zone_worker_t* worker, zone_range_t range);
success_t mcg_kinetics_time_split_steady(zone_worker_t* worker, zone_range_t range);

// tau = r V / Q_in, Q_in = sum over the cell's faces of the inflow
// max(0, -s_f A_f r_f (u_f . n_f)) with face averages of the two cells and
// s_f = +1 where the cell is the face's first; infinity when Q_in = 0.
double mcg_kinetics_residence_time(const zone_worker_t* worker, std::uint32_t cell);

// The stored rates as cell sources: S[4 + i] = r S_i and its block
// J[4 + i][4 + j] = -S_i.
success_t mcg_kinetics_time_split_cell_rhs_sorc(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
success_t mcg_kinetics_time_split_cell_lhs_sorc(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
