#pragma once
// Boundary dispatch of the multi-component systems.
//
// The selector of the boundary role gives the ghost cell of every boundary
// face the ghost-state kernel of its condition's kind (models/sys_mcg_kernels.h,
// its moving-grid form on moving faces); interior and halo faces get none.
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

// One boundary face as a ghost-state kernel sees it: the cell inside, the
// ghost, the unit normal out of the domain (from the interior cell to the
// ghost), the condition's index and its state record (element k at cell slot
// k; null when the cluster has none).
struct bc_mcg_face_t {
  std::uint32_t face;
  std::uint32_t interior;
  std::uint32_t ghost;
  double n[3];
  std::uint32_t condition;
  const double* record;
};

// The boundary faces [first, first + count) of a batch, run by run of one
// condition: body(face) for each. The interior cell is the face's first cell
// unless the face's flag word says the ghost is first.
template <class Body>
success_t bc_mcg_for_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body)
{
  const zone_t* zone = w->zone;
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  const auto* flags = static_cast<const std::uint64_t*>(zone->face_flags.data);
  const zone_face_geometry_t g = zone_face_geometry(zone);
  const uns_face_classes_t& classes = zone->grid.uns.faces;
  const std::uint32_t end = first + count;
  int ok = 1;
  for (std::uint32_t a = first; a < end;) {
    const std::uint32_t condition = bc_mf_condition_of_face(zone, a);
    const std::uint32_t b =
        condition < classes.nbc ? std::min(end, classes.bc[condition].first + classes.bc[condition].count) : end;
    const double* record = bc_mf_cluster_record(w->cluster, condition);
    for (std::uint32_t f = a; f < b; ++f) {
      const bool ghost_second = !flags || (flags[f] & FACE_FLAG_GHOST_IS_CELL_1);
      const double* stored = g.of(f) + ZONE_FACE_NX;
      const double s = ghost_second ? 1.0 : -1.0;
      const bc_mcg_face_t face{f,
                               ghost_second ? cell_0[f] : cell_1[f],
                               ghost_second ? cell_1[f] : cell_0[f],
                               {s * stored[0], s * stored[1], s * stored[2]},
                               condition,
                               record};
      w->face = f;
      ok = body(face) && ok;
    }
    a = b;
  }
  return ok;
}

// Installs the dispatch in a multi-component system's selectors and its
// state hook, which completes the free stream and the clusters' boundary
// state records (models/sys_mcg_freestream.h).
void bc_mcg_install_dispatch(system_t* system);
