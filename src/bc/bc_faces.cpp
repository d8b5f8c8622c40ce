/*
 * Looks up what the shared face loop needs for a batch: which condition owns a face, where that
 * condition's state record lies and which kernel fits its kind. It also keeps, for this rank, the
 * set of corrections each condition has already reported, so a warning met on many faces or in
 * many batches is logged once until the set is reset.
 */
#include "bc/bc_faces.h"

#include <cstdio>
#include <vector>

#include "core/bc_list.h"
#include "core/log.h"
#include "system/sys_uns_funcs.h"

namespace {

std::vector<unsigned> g_warned;  // warnings already reported, per condition

const char* warning_text(unsigned warning)
{
  switch (warning) {
    case BC_WARNING_WALL_FLOOR: return "isothermal wall: ghost temperature floored at 0.1 times the wall temperature";
    case BC_WARNING_STAGNATION_REST: return "stagnation inlet: no subsonic inflow state, ghost set to the reservoir at rest";
    case BC_WARNING_WALL_BOUNDED:
      return "isothermal wall: ghost temperature outside the gas's range, ghost built from the gas at the bounded "
             "temperature";
    case BC_WARNING_WALL_COMPOSITION:
      return "isothermal wall: reflected composition without a positive gas constant, ghost at the wall's "
             "composition";
    default: return "?";
  }
}

}  // namespace

std::uint32_t bc_condition_of_face(const zone_t* zone, std::uint32_t face)
{
  const uns_face_classes_t& classes = zone->grid.uns.faces;
  // Testing face >= first before subtracting keeps the unsigned difference from wrapping: with
  // first 100 and count 20, face 119 gives 19 and matches, face 120 gives 20 and does not.
  for (std::uint32_t b = 0; b < classes.nbc; ++b)
    if (face >= classes.bc[b].first && face - classes.bc[b].first < classes.bc[b].count) return b;
  return classes.nbc;
}

const double* bc_cluster_record(const cluster_t* cluster, std::uint32_t b)
{
  if (!cluster || b >= cluster->bc_states.count) return nullptr;
  // Records lie elem_size bytes apart, hence the byte arithmetic before the cast to double.
  return reinterpret_cast<const double*>(static_cast<const char*>(cluster->bc_states.data) +
                                         static_cast<std::size_t>(b) * cluster->bc_states.elem_size);
}

void bc_warn_once(std::uint32_t condition, unsigned warnings)
{
  if (warnings == BC_WARNING_NONE) return;
  if (g_warned.size() <= condition) g_warned.resize(static_cast<std::size_t>(condition) + 1, 0u);
  // Bits already reported drop out: with 1 stored and 3 passed, fresh is 2, so only the stagnation
  // text is logged.
  const unsigned fresh = warnings & ~g_warned[condition];
  g_warned[condition] |= warnings;
  for (unsigned warning : {BC_WARNING_WALL_FLOOR, BC_WARNING_STAGNATION_REST, BC_WARNING_WALL_BOUNDED,
                           BC_WARNING_WALL_COMPOSITION}) {
    if (!(fresh & warning)) continue;
    char text[256];
    const char* name = condition < bc_count() ? bc_get(condition)->name : "?";
    std::snprintf(text, sizeof text, "bc '%s': %s", name, warning_text(warning));
    log_stdout(LOG_RANK_ALL, LOG_LEVEL_WRN, 173, text);
  }
}

void bc_warnings_reset() { g_warned.clear(); }

bc_ghost_kind_e bc_ghost_kind_of(std::int32_t type)
{
  const bc_kind_row_t* kind = bc_kind_of(type);
  return kind ? kind->ghost : BC_GHOST_KINDS;
}

zone_kernel_f bc_ghost_faces_kernel(const bc_ghost_kernels_t& kernels, std::int32_t type, bool isothermic, bool moving)
{
  const bc_ghost_kind_e kind = bc_ghost_kind_of(type);
  // BC_GHOST_KINDS is the length of the kernel array, so it must be turned away before the lookup
  // below.
  if (kind == BC_GHOST_KINDS) return ZONE_KERNEL_NONE;
  const bc_ghost_choice_t& c = kernels.kind[kind];
  const zone_kernel_f k = moving ? (isothermic ? c.moving_isothermic : c.moving)
                                 : (isothermic ? c.fixed_isothermic : c.fixed);
  return k ? k : SYS_UNS_UNSUPPORTED;
}
