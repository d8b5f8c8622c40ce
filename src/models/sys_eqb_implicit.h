#pragma once
// The implicit operator of the equilibrium-gas system: its face and cell
// Jacobian kernels (batch form of system/sys_uns_implicit.h) in the mean
// flow's point-implicit sweeps and PETSc solves.
//
// Convective blocks (the only convective Jacobian is Steger-Warming's,
// J+ of the owner and J- of the neighbour, flux/jac_eqb.h), per face side:
//   interior, halo and connector neighbours  J+(A), J-(B);
//   a boundary ghost as neighbour            J+(A) alone (a ghost has no
//                                             unknowns: its column is not
//                                             assembled);
//   impermeable or symmetry ghost            the pressure wall block d(p n)/dQ(A);
//   no-slip ghost                            the wall block ("analytic", the
//                                             default) or J+(A) ("normal");
//   2d or axis ghost, or a row cell that is no own cell   no block.
// Diffusive blocks (laminar, flux/jac_eqb.h): the face gradients of the
// system's method (models/sys_flow_viscous_sides.h) and the thin-layer
// weights n / max(|n . d|, 0.1 |d|); the neighbour's block only when it is no
// ghost. Axisymmetric row: row 3 of d(p - 4/3 mu w / z)/dQ of the cell,
// times -1 / radius factor.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

zone_kernel_f sys_uns_compressible_fluid_eqb_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                   std::uint64_t own, std::uint32_t own_type,
                                                                   std::uint64_t other, std::uint32_t other_type);
zone_kernel_f sys_uns_compressible_fluid_eqb_face_lhs_diff_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                   std::uint64_t own, std::uint32_t own_type,
                                                                   std::uint64_t other, std::uint32_t other_type);
zone_kernel_f sys_uns_compressible_fluid_eqb_cell_lhs_axi_sorc_(zone_worker_t* w, std::uint64_t flags,
                                                               std::uint32_t type);

success_t sys_uns_eqb_cell_lhs_axi_sorc_inviscid(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_eqb_cell_lhs_axi_sorc_laminar(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
success_t sys_uns_eqb_cell_lhs_axi_sorc_trb(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// The implicit operations of the march, over those of the mean flow: the
// point-implicit sweeps, the PETSc solve or the single pass, with the
// equilibrium gas's selectors (and positivity under the single pass).
void sys_eqb_install_implicit(system_t* system);
