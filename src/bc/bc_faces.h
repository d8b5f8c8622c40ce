#pragma once
// What the batch ghost kernels of every gas share:
//
// - the runs of one condition in a batch of boundary faces (a batch of one
//   kind may span several conditions of that kind; each run is bound once
//   to its condition's BC state record),
// - the two cells of a boundary face and its normal out of the domain,
//   whichever way the face is stored (the ghost first or second),
// - the corrections a ghost kernel had to make, reported once per condition
//   and rank (message 173),
// - the ghost kinds, the choice of a gas's batch kernel by kind once per
//   condition at set-up, and the one face loop of those kernels.
#include <algorithm>
#include <cstdint>

#include "core/bc_kinds.h"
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
  // Not a warning: no ghost, a combination the gas does not support; the
  // batch stops and fails.
  BC_WARNING_UNSUPPORTED = 8,
  BC_WARNING_WALL_COMPOSITION = 16,  // isothermal ghost took the wall's composition
};

// Reports each warning of `warnings` that condition `condition` has not
// reported yet on this rank (message 173 naming the condition).
void bc_warn_once(std::uint32_t condition, unsigned warnings);
// Forgets which conditions were warned about (a new run set-up).
void bc_warnings_reset();

// ---- ghost kinds and their batch kernels ---------------------------------------

// The ghost kind of a kind code (core/bc_kinds.h); BC_GHOST_KINDS for an
// unknown code.
bc_ghost_kind_e bc_ghost_kind_of(std::int32_t bc_type);

// A gas's batch kernels of one ghost kind: on fixed and moving faces, for a
// wall of the condition's temperature and for an adiabatic one. Null: the
// gas has no ghost of that kind (SYS_UNS_UNSUPPORTED at set-up).
struct bc_ghost_choice_t {
  zone_kernel_f fixed, moving, fixed_isothermic, moving_isothermic;
};
// The kinds whose ghost reads no wall temperature.
constexpr bc_ghost_choice_t bc_ghost_choice(zone_kernel_f fixed, zone_kernel_f moving)
{
  return {fixed, moving, fixed, moving};
}
// A gas's batch kernel of every ghost kind, indexed by bc_ghost_kind_e.
struct bc_ghost_kernels_t {
  bc_ghost_choice_t kind[BC_GHOST_KINDS];
};

// The batch kernel of a condition's faces from its gas's table: by the
// kind, the given wall temperature and the grid movement. The no-op for the
// kinds that fill no ghost; SYS_UNS_UNSUPPORTED where the table has none.
zone_kernel_f bc_ghost_faces_kernel(const bc_ghost_kernels_t& kernels, std::int32_t bc_type, bool isothermic,
                                    bool moving);

// The one face loop of the batch ghost kernels of every gas: the boundary
// faces [first, first + count) of one kind, each condition of the batch
// bound once with its BC state record, every face oriented from the interior
// to the ghost; the warnings once per condition. Cells is the gas's view of
// the zone, taken once per batch:
//   Cells::of(w)                 the view; false when an array is missing
//                                (the batch fails);
//   bind(condition, record)      the condition's BC state and whatever of
//                                the condition the ghost reads;
//   ghost<Ghost, Moving>(bound, side, &g)
//                                the ghost state of one face (Ghost the
//                                gas's ghost function of the kind), its
//                                events (bc_warning_e bits);
//   store(cell, g)               the ghost's expanded and packed values;
//   unsupported(kernel)          the report of a ghost the gas does not
//                                support (0).
// `kernel` names the batch kernel in that report.
template <class Cells, auto Ghost, bool Moving>
success_t bc_ghost_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count, const char* kernel)
{
  if (count == 0) return 1;
  const Cells cells = Cells::of(w);
  if (!cells) return 0;
  const bc_face_orientation_t orientation = bc_face_orientation_t::of(w);
  success_t ok = 1;
  bc_for_condition_runs(w->zone, first, count, [&](std::uint32_t condition, std::uint32_t a, std::uint32_t b) {
    if (!ok) return;
    const auto bound = cells.bind(condition, bc_cluster_record(w->cluster, condition));
    unsigned events = BC_WARNING_NONE;
    for (std::uint32_t f = a; f < b; ++f) {
      const bc_face_side_t s = orientation.side(f);
      w->face = f;
      typename Cells::state_t g;
      const unsigned met = cells.template ghost<Ghost, Moving>(bound, s, &g);
      if (met & BC_WARNING_UNSUPPORTED) {
        ok = cells.unsupported(kernel);
        break;
      }
      events |= met;
      cells.store(s.ghost, g);
    }
    bc_warn_once(condition, events);
  });
  return ok;
}
