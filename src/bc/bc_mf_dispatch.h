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

// Installs the dispatch in a mean-flow system's selectors.
void bc_mf_install_dispatch(system_t* system);
