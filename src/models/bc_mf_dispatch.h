#pragma once
// Boundary dispatch of the mean-flow systems: the selector of the boundary
// role chooses, for the ghost cell of a boundary face, the batch kernel of
// its condition's kind (isothermal walls by the temperature bit, moving
// faces by their own forms). The condition is the ghost cell's 16-bit index,
// any of them: no table of per-index kernels, no limit on the number of
// conditions.
#include <cstdint>

#include "core/system_list.h"

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                            std::uint32_t type, int bc, int moving);

// The state hook of a mean-flow system: completes a parameter block (a
// condition's block merged with the free stream, or the free stream) with
// the mean-flow free-stream operation and writes the state the ghost
// kernels read as a BC state record: r and the packed r u, r v, r w, r E at
// their cell slots, p, T, u, v, w, E (total), H and c at theirs (element k is
// slot k), into `first` and, when given, `second`. 0 without a gas.
success_t bc_mf_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own);

// Installs the dispatch in a mean-flow system's selectors and its state hook,
// which fills the clusters' BC state records.
void bc_mf_install_dispatch(system_t* system);
