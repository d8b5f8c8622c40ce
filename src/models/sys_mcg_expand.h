#pragma once
// Expansion of the multi-component system: from the conserved set of a cell
// (r u, r v, r w, r E, r_s) the values every flux, gradient and boundary
// kernel reads (system/sys_mcg_slots.h):
//
//   r = sum r_s,  Y_s = r_s / r,  (u, v, w) = (r u, r v, r w) / r,  E = r E / r,
//   eps = E - |u|^2 / 2 - k,  T = T(Y, eps) (eos_mcg_T_from_e),
//   p = r R(Y) T,  H = E + p / r,  c = sqrt(gamma(Y, T) p / r),
//   and the viscous forms mu(Y, T, p).
//
// k = (r k) / r of the k-omega system's conserved set (ZONE_SLOT_RHO_K) of
// the same state, 0 without one. A temperature the inversion cannot
// find is NaN, and so are p, H and c then: the positivity check rejects such
// a state before it is ever applied.
//
// The expansion kernels serve the own and halo cells. Boundary ghost cells
// take their states from their boundary kernels, which zone_PACK runs right
// after the expansion (the kernels of every kind, walls included, write the
// ghost's expanded values and conserved set).
//
// At a face, the values formed inside the face kernels' loops (nothing is
// stored per face): the viscosity from the arithmetic means of p, T and Y of
// the face's two cells, mu_f = mu(Y_f, T_f, p_f), and the grid velocity at
// the face centre.
#include <cstdint>

#include "models/sys_mcg_view.h"

success_t sys_mcg_expand_cells_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_mcg_expand_cells_viscous(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The expanded values of one conserved set q (4 + ns values) into the
// cell's slots of the view; `rho_k` the turbulent kinetic energy per unit
// volume that the total energy carries (the k-omega system's conserved
// value; 0 without one).
void sys_mcg_expand_one(const mcg_view_t& v, std::uint32_t c, const double* q, double rho_k, bool viscous);

// Whether the system's total energy carries k: a k-omega flow's does.
bool sys_mcg_carries_k(const system_t* s);

// mu(Y_f, T_f, p_f) of the face between cells c0 and c1.
double sys_mcg_face_viscosity(const mcg_view_t& v, std::uint32_t c0, std::uint32_t c1);
// The grid velocity of face f of the context's zone, as the Jacobian blocks
// take it: the rigid movement's at the face centre, else the face's stored
// grid velocity (zero where there is none).
void sys_mcg_face_grid_velocity(const zone_worker_t* w, std::uint32_t f, double v[3]);

// Selectors of the expansion roles: none on boundary ghost cells, the
// inviscid or the viscous kernel on the other cells.
zone_kernel_f sys_uns_compressible_fluid_mcg_expand_cell_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
