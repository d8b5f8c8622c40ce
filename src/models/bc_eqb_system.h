#pragma once
// The equilibrium-gas system in the boundary-condition layer: its boundary
// dispatch, the state hook that fills the clusters' BC state records, the
// set-up checks of those records, and its system types.
#include <cstdint>
#include <span>

#include "core/system_list.h"
#include "core/system_type.h"

// The selector of the boundary role: the batch kernel of the ghost cell's
// condition kind (any of the 16-bit condition indices: no table of
// per-index kernels, no limit on the number of conditions); no kernel for a
// face whose outer cell is no boundary ghost (an interior or halo cell).
zone_kernel_f sys_uns_compressible_fluid_eqb_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                     std::uint32_t type, int bc, int moving);

// The state hook: completes a parameter block with the equilibrium-gas
// free-stream operation and writes it as a BC state record (bc/bc_eqb.h)
// into `first` and, when given, `second`. 0 without a gas, and for the
// cluster's free stream (own 1) outside the gas's tables (message 4).
success_t bc_eqb_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own);

// The set-up check of the clusters' BC state records (once per run, on the
// first cluster): the states a condition's ghost can take must lie in the
// gas's tables: (p, T) and (r, epsilon) of "fixed", "inlet", "inout" and
// "stagnation.inlet", p of "outlet", the wall temperature of an isothermal
// wall (message 4 naming the condition); and an "outlet" with "-mass.flow"
// must have faces (the mean flow's check). Collective.
success_t bc_eqb_cluster_setup(zone_worker_t* w);

// Installs the dispatch, the state hook and the set-up check.
void bc_eqb_install_dispatch(system_t* system);

// The types of the equilibrium gas: "eqb.inviscid" and "eqb.viscous" built;
// "eqb.tnt" and "eqb.sst" refused with message 12 until the turbulence
// models exist, "eqb.sa" with message 4 and the Spalart-Allmaras text.
std::span<const system_type_t> bc_eqb_system_types();
