#pragma once
// Kernel choice: the selection operations of every unstructured system
// (operation slots 4, 5 and 6). For every entity of the range they call the
// system's selector of each role with the entity's flag words and append the
// chosen kernel to the role's batch list, in entity order; the no-op is never
// stored. Faces come in sweep order (interior, then per boundary condition),
// so the batches come out per class.
//
// A selector that meets a combination the system does not support returns
// SYS_UNS_UNSUPPORTED. The selection then fails once per system, entity kind
// and role with message 12, naming the system and the role, so every rank
// refuses at set-up (the zone pass agrees the flag); no kernel stops the run
// later.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// The marker a selector returns for an unsupported combination. Never
// stored; if called it fails.
success_t sys_uns_kernel_unsupported(zone_worker_t* w, std::uint32_t first, std::uint32_t count);
inline constexpr zone_kernel_f SYS_UNS_UNSUPPORTED = sys_uns_kernel_unsupported;

// Selection operations: the batches of the roles of the system's designation
// (finite volume: every cell role but the finite-element ones, every face
// role; finite elements: cell roles 0, 1, 2 and 14 to 19, face roles 0 to 3,
// every node role). A range starting at entity 0 empties the roles first, so
// a repeated set-up chooses afresh. Another designation is an internal error
// (message 0).
success_t sys_uns_cell_funcs(zone_worker_t* w, zone_range_t range);
success_t sys_uns_node_funcs(zone_worker_t* w, zone_range_t range);
success_t sys_uns_face_funcs(zone_worker_t* w, zone_range_t range);

// Installs the three selection operations in a system's slots 4, 5 and 6.
void sys_uns_install_selection(system_t* system);

// The dummy selectors of the four forms: the no-op everywhere.
zone_kernel_f sys_uns_select_dummy_cell(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_select_dummy_node(zone_worker_t* w, std::uint32_t flags);
zone_kernel_f sys_uns_select_dummy_face(zone_worker_t* w, std::uint64_t flags);
zone_kernel_f sys_uns_select_dummy_face_pair(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                             std::uint32_t own_type, std::uint64_t other, std::uint32_t other_type);

// Forgets which refusals were reported (a new set-up, or a test).
void sys_uns_selection_reset_reports();
