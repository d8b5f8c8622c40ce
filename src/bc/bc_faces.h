#pragma once
// What the batch ghost kernels of every gas share:
//
// - the runs of one condition in a batch of boundary faces (a batch of one
//   kind may span several conditions of that kind; each run is bound once
//   to its condition's BC state record),
// - the two cells of a boundary face and its normal out of the domain,
//   whichever way the face is stored (the ghost first or second),
// - the corrections a ghost kernel had to make, reported once per condition
//   and rank (message 173).
#include <algorithm>
#include <cstdint>

#include "grid/cluster.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

// The condition whose face range holds face f of the zone (the count of
// ranges when none does).
std::uint32_t bc_condition_of_face(const zone_t* zone, std::uint32_t face);

// The BC state record of condition b in a cluster's per-condition records
// (element k of the record is slot k), or null.
const double* bc_cluster_record(const cluster_t* cluster, std::uint32_t b);

// Calls run(condition, a, b) for every run [a, b) of faces of one condition
// in [first, first + count), in order.
template <class Run>
void bc_for_condition_runs(const zone_t* zone, std::uint32_t first, std::uint32_t count, Run run)
{
  const uns_face_classes_t& classes = zone->grid.uns.faces;
  const std::uint32_t end = first + count;
  for (std::uint32_t a = first; a < end;) {
    const std::uint32_t condition = bc_condition_of_face(zone, a);
    const std::uint32_t b =
        condition < classes.nbc ? std::min(end, classes.bc[condition].first + classes.bc[condition].count) : end;
    run(condition, a, b);
    a = b;
  }
}

// A boundary face seen from inside: its interior and ghost cell and the unit
// normal from the interior cell to the ghost.
struct bc_face_side_t {
  std::uint32_t interior, ghost;
  double n[3];
};

// The orientation of a zone's boundary faces, taken once per batch. The
// interior cell is the face's first cell unless the face's flag word says
// the ghost is first (no flag words: the ghost is second).
struct bc_face_orientation_t {
  const std::uint32_t* cell_0;
  const std::uint32_t* cell_1;
  const std::uint64_t* flags;
  zone_face_geometry_t faces;

  static bc_face_orientation_t of(const zone_worker_t* w)
  {
    return {w->pack->face_cell_0, w->pack->face_cell_1, static_cast<const std::uint64_t*>(w->zone->face_flags.data),
            zone_face_geometry(w->zone)};
  }
  bc_face_side_t side(std::uint32_t f) const
  {
    const bool ghost_second = !flags || (flags[f] & FACE_FLAG_GHOST_IS_CELL_1);
    const double* stored = faces.of(f) + ZONE_FACE_NX;
    const double s = ghost_second ? 1.0 : -1.0;
    return {ghost_second ? cell_0[f] : cell_1[f], ghost_second ? cell_1[f] : cell_0[f],
            {s * stored[0], s * stored[1], s * stored[2]}};
  }
};

// The corrections a ghost computation can make (bits; one ghost may report
// several).
enum bc_warning_e : unsigned {
  BC_WARNING_NONE = 0,
  BC_WARNING_WALL_FLOOR = 1,         // isothermal ghost temperature floored at 0.1 T_w
  BC_WARNING_STAGNATION_REST = 2,    // stagnation inlet fell back to the reservoir at rest
  BC_WARNING_WALL_BOUNDED = 4,       // isothermal ghost built from the gas at a bounded temperature
};

// Reports each warning of `warnings` that condition `condition` has not
// reported yet on this rank (message 173 naming the condition).
void bc_warn_once(std::uint32_t condition, unsigned warnings);
// Forgets which conditions were warned about (a new run set-up).
void bc_warnings_reset();
