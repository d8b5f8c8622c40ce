#pragma once
// Boundary dispatch of the multi-component systems.
//
// The selector of the boundary role gives the ghost cell of every boundary
// face the batch ghost kernel of its condition's kind (bc_mcg_faces_kernel in
// models/bc_mcg.h, its moving-grid form on moving faces); interior and halo
// faces get none.
// The condition is the ghost cell's 16-bit index, any of them: the kernels
// bind each condition once per run of its faces, with the condition's state
// record of the zone's cluster, read at every call (the records move when the
// states are recomputed). There is no table of per-index kernels and no limit
// on the number of conditions.
#include <cstdint>

#include "core/system_list.h"
#include "grid/cluster.h"
#include "models/bc_mf.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

zone_kernel_f sys_uns_compressible_fluid_mcg_face_boundary_condition_(zone_worker_t* w, std::uint64_t flags,
                                                                      std::uint32_t type, int bc, int moving);

// Installs the dispatch in a multi-component system's selectors and its
// state hook, which completes the free stream and the clusters' boundary
// state records (models/sys_mcg_freestream.h).
void bc_mcg_install_dispatch(system_t* system);
