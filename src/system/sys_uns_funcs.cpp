/*
 * Chooses, for each cell, node and face in a range, the kernel that a system runs in each role,
 * and appends the choice to that role's batch list in the worker's kernel set. The three range
 * hooks share one path: they check the designation, clear the lists when the range starts at
 * entity 0, then ask the system's selector role by role and hand its answer to store. Selectors
 * decide from the flag words, so the cell, node and face words must be finished before these hooks
 * run. A refused role makes the hook return 0, but the remaining roles are still tried.
 */
#include "system/sys_uns_funcs.h"

#include <cstdio>
#include <set>
#include <tuple>

#include "core/log.h"
#include "core/parallel.h"
#include "system/sys_uns_flags.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

// The hooks index the system's selector tables with loop bounds taken from the FPTR counts, so a
// mismatch here would read past a table or skip roles.
static_assert(SYSTEM_CELL_ROLES == FPTR_CELL_MAX);
static_assert(SYSTEM_FACE_ROLES == FPTR_FACE_MAX);
static_assert(SYSTEM_NODE_ROLES == FPTR_NODE_MAX);

success_t sys_uns_kernel_unsupported(zone_worker_t*, std::uint32_t, std::uint32_t) { return 0; }

// ZONE_KERNEL_NONE is an ordinary answer that store passes on to the list, while
// SYS_UNS_UNSUPPORTED makes the role fail.
zone_kernel_f sys_uns_select_dummy_cell(zone_worker_t*, std::uint64_t, std::uint32_t) { return ZONE_KERNEL_NONE; }
zone_kernel_f sys_uns_select_dummy_node(zone_worker_t*, std::uint32_t) { return ZONE_KERNEL_NONE; }
zone_kernel_f sys_uns_select_dummy_face(zone_worker_t*, std::uint64_t) { return ZONE_KERNEL_NONE; }
zone_kernel_f sys_uns_select_dummy_face_pair(zone_worker_t*, std::uint64_t, std::uint64_t, std::uint32_t,
                                             std::uint64_t, std::uint32_t)
{
  return ZONE_KERNEL_NONE;
}

namespace {

enum class kind { cell, node, face };

// Refusals already reported on this rank: (system, entity kind, role).
std::set<std::tuple<std::uint32_t, int, int>> g_reported;

const char* role_name(kind k, int role)
{
  switch (k) {
    case kind::cell:
      return zone_fptr_cell_name(static_cast<std::uint32_t>(role));
    case kind::node:
      return zone_fptr_node_name(static_cast<std::uint32_t>(role));
    case kind::face:
      return zone_fptr_face_name(static_cast<std::uint32_t>(role));
  }
  return "Unknown";
}

void report_refusal(const system_t* s, kind k, int role)
{
  // emplace gives false when the key is already in the set, so a second range refused for the same
  // system, kind and role logs nothing, yet store still fails.
  if (!g_reported.emplace(s->global_index, static_cast<int>(k), role).second) return;
  char text[256];
  std::snprintf(text, sizeof(text), "system '%s' has no kernel for role %s of some %s", s->name ? s->name : "?",
                role_name(k, role), k == kind::cell ? "cells" : k == kind::node ? "nodes" : "faces");
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, text);
}

// Stores the choice of one entity in one role, with what the selector
// declared of it (zone_choose_windowed); a refusal fails (reported once).
template <typename Choose>
int store(zone_worker_t* w, kind k, int role, zone_batch_list_t* list, Choose choose, std::uint32_t e)
{
  // Reset before each choice, because a selector that leaves the flag alone would otherwise
  // inherit the value of the previous entity.
  w->chosen_windowed = false;
  const zone_kernel_f kernel = choose();
  if (kernel == SYS_UNS_UNSUPPORTED) {
    report_refusal(w->system, k, role);
    return 0;
  }
  return zone_batch_append(list, kernel, e, w->chosen_windowed);
}

bool finite_volume(const system_t* s) { return s->designation == PARALLEL_SOLVER_FV; }
bool finite_elements(const system_t* s) { return s->designation == PARALLEL_SOLVER_FE; }

int designation_fault()
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
  return 0;
}

// Cell roles of each designation.
bool fv_cell_role(int r) { return r < FPTR_CELL_STIFFNESS_MATRIX_AB; }
// Finite elements skip the roles after FPTR_CELL_RHS_SORC and before
// FPTR_CELL_STIFFNESS_MATRIX_AB; finite volumes stop before the latter.
bool fe_cell_role(int r) { return r <= FPTR_CELL_RHS_SORC || r >= FPTR_CELL_STIFFNESS_MATRIX_AB; }

template <typename Each>
void for_entities(zone_range_t range, Each each)
{
  // A negative stride works through unsigned wrap-around: first 9, count 3, stride -1 visits 9, 8,
  // 7.
  std::uint32_t e = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, e += static_cast<std::uint32_t>(range.stride)) each(e);
}

void clear_roles(zone_batch_list_t* lists, int n, zone_range_t range)
{
  // Only an ascending range from entity 0 empties the lists; one starting at 100, say, appends to
  // what is there. On the same lists the range from 0 must therefore run first, or it would drop
  // earlier choices.
  if (range.first != 0 || range.stride < 0) return;
  for (int r = 0; r < n; ++r) zone_batch_clear(&lists[r]);
}

}  // namespace

// Forgets the refusals already logged, so that the next selection can report them again.
void sys_uns_selection_reset_reports() { g_reported.clear(); }

success_t sys_uns_cell_funcs(zone_worker_t* w, zone_range_t range)
{
  const system_t* s = w->system;
  if (!finite_volume(s) && !finite_elements(s)) return designation_fault();
  kernel_array_set_t* set = w->kernels;
  clear_roles(set->cell, FPTR_CELL_MAX, range);
  const flag_word_t* words = static_cast<const flag_word_t*>(w->zone->cell_flags.data);
  int ok = 1;
  for (int r = 0; r < FPTR_CELL_MAX; ++r) {
    const select_cell_f select = s->select.cell[r];
    if (!select || !(finite_volume(s) ? fv_cell_role(r) : fe_cell_role(r))) continue;
    int role_ok = 1;
    for_entities(range, [&](std::uint32_t c) {
      // The selector gets no cell index as an argument, so the worker must name the cell before
      // the call.
      w->cell = c;
      const auto choose = [&] { return select(w, words[c].flags, words[c].type); };
      // After the first failure the rest of this role's cells are skipped and its list stays
      // partial, so a caller must not use the lists when the hook returns 0.
      if (role_ok) role_ok = store(w, kind::cell, r, &set->cell[r], choose, c);
    });
    ok = ok && role_ok;
  }
  return ok;
}

success_t sys_uns_node_funcs(zone_worker_t* w, zone_range_t range)
{
  const system_t* s = w->system;
  if (!finite_volume(s) && !finite_elements(s)) return designation_fault();
  kernel_array_set_t* set = w->kernels;
  clear_roles(set->node, FPTR_NODE_MAX, range);
  const auto* words = static_cast<const std::uint32_t*>(w->zone->node_flags.data);
  // Finite-volume systems use the two expansion roles only.
  const int roles = finite_volume(s) ? FPTR_NODE_LHS_PGS : FPTR_NODE_MAX;
  int ok = 1;
  for (int r = 0; r < roles; ++r) {
    const select_node_f select = s->select.node[r];
    if (!select) continue;
    int role_ok = 1;
    for_entities(range, [&](std::uint32_t v) {
      w->node = v;
      if (role_ok) role_ok = store(w, kind::node, r, &set->node[r], [&] { return select(w, words[v]); }, v);
    });
    ok = ok && role_ok;
  }
  return ok;
}

namespace {

// The kernel of face role r for face f.
zone_kernel_f face_choice(zone_worker_t* w, int r, std::uint32_t f)
{
  const system_selectors_t& sel = w->system->select;
  const zone_t* zone = w->zone;
  const std::uint64_t word = static_cast<const std::uint64_t*>(zone->face_flags.data)[f];
  const flag_word_t* cells = static_cast<const flag_word_t*>(zone->cell_flags.data);
  const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
  switch (r) {
    case FPTR_FACE_BOUNDARY_CONDITION: {
      if (!sel.boundary) return ZONE_KERNEL_NONE;
      // With the bit clear cell 0 is taken, also for a face that has no ghost, since this role is
      // asked of every face in the range.
      const std::uint32_t g = (word & FACE_FLAG_GHOST_IS_CELL_1) ? c1 : c0;
      return sel.boundary(w, cells[g].flags, cells[g].type, zone->grid.uns.cell.data[g].bc_index,
                          (word & FACE_FLAG_MOVING) ? 1 : 0);
    }
    case FPTR_FACE_DIG_ODG_CONV_L:
    case FPTR_FACE_DIG_ODG_DIFF_L:
    case FPTR_FACE_DIG_ODG_CONV_R:
    case FPTR_FACE_DIG_ODG_DIFF_R: {
      const bool conv = r == FPTR_FACE_DIG_ODG_CONV_L || r == FPTR_FACE_DIG_ODG_CONV_R;
      const select_face_pair_f pair = conv ? sel.face_pair_conv : sel.face_pair_diff;
      if (!pair) return ZONE_KERNEL_NONE;
      const bool left = r == FPTR_FACE_DIG_ODG_CONV_L || r == FPTR_FACE_DIG_ODG_DIFF_L;
      // The side being served comes first: for cells 7 and 12, an L role passes 7 then 12, an R
      // role 12 then 7.
      const std::uint32_t a = left ? c0 : c1, b = left ? c1 : c0;
      return pair(w, word, cells[a].flags, cells[a].type, cells[b].flags, cells[b].type);
    }
    default:
      // A missing face selector still stores ZONE_KERNEL_NONE for the face, whereas the cell and
      // node hooks skip such a role entirely.
      return sel.face[r] ? sel.face[r](w, word) : ZONE_KERNEL_NONE;
  }
}

}  // namespace

success_t sys_uns_face_funcs(zone_worker_t* w, zone_range_t range)
{
  const system_t* s = w->system;
  if (!finite_volume(s) && !finite_elements(s)) return designation_fault();
  kernel_array_set_t* set = w->kernels;
  clear_roles(set->face, FPTR_FACE_MAX, range);
  // Finite elements stop before FPTR_FACE_RHS_CONV; the lists from there on are cleared but get no
  // entries.
  const int roles = finite_volume(s) ? FPTR_FACE_MAX : FPTR_FACE_RHS_CONV;
  int ok = 1;
  for (int r = 0; r < roles; ++r) {
    int role_ok = 1;
    for_entities(range, [&](std::uint32_t f) {
      w->face = f;
      if (role_ok) role_ok = store(w, kind::face, r, &set->face[r], [&] { return face_choice(w, r, f); }, f);
    });
    ok = ok && role_ok;
  }
  return ok;
}

void sys_uns_install_selection(system_t* system)
{
  system->ops[FPTR_SYSTEM_CELL_INIT_FUNCS] = sys_uns_cell_funcs;
  system->ops[FPTR_SYSTEM_NODE_INIT_FUNCS] = sys_uns_node_funcs;
  system->ops[FPTR_SYSTEM_FACE_INIT_FUNCS] = sys_uns_face_funcs;
}
