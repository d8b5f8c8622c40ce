#pragma once
// The operations of a finite-volume system that the one-pass windows run
// (zone/zone_pack_windows.h, zone_stage_cells): the systems' hooks of
// system_selectors_t declare them through these.
#include <span>

#include "core/kernel_forms.h"

struct system_t;

// Whether the system's right-hand side is cleared by the clearing of a
// range of cells alone (system_zero_rhs) and its face part is the face
// residual, which adds each face's fluxes of a range to its two cells in
// face order (sys_uns_face_residual): system_selectors_t::rhs_windowed.
bool sys_uns_face_residual_windowed(const system_t* system);

// Whether the operations that end the system's explicit stage over the
// cells each compute a cell from that cell's own values alone, write that
// cell's values alone and keep their sums in cell order
// (system_selectors_t::stage_cells_windowed): the cells' part of the
// right-hand side, no transform of it, an explicit increment, the residual
// statistics, no adjustment of the increment, one of the system's own
// positivity checks `checks`, an update, and no realizability or one of
// the system's own `realizability` operations.
bool sys_uns_stage_cells_windowed(const system_t* system, std::span<const system_op_f> checks,
                                  std::span<const system_op_f> realizability = {});
