/*
 * Vets the grid's geometry during kernel selection, then hands the same range to the generic
 * selection. The cell pass tests centroid radii in axisymmetric runs. The face pass tests face
 * radii there and, for viscous systems, the distance between the two cell centres. Each check logs
 * its first refusal, skips the rest of its range and folds the outcome into the returned status.
 */
#include "models/sys_mf_checks.h"

#include <cmath>
#include <cstdio>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/system_list.h"
#include "models/sys_mf.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_stack.h"

namespace {

// The cell's number in the grid files, for the messages.
long original_of(const zone_t* zone, std::uint32_t c) { return static_cast<long>(zone->grid.uns.cell.data[c].orig); }

int refuse(const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

// Steps modulo 2^32, so a stride of -2 cast to unsigned would still walk back: first 10, count 3
// gives 10, 8, 6.
template <typename Each>
void for_range(zone_range_t range, Each each)
{
  std::uint32_t e = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, e += static_cast<std::uint32_t>(range.stride)) each(e);
}

int axisymmetric_cells(const zone_worker_t* w, zone_range_t range)
{
  const zone_t* zone = w->zone;
  const zone_cell_geometry_t g = zone_cell_geometry(zone);
  const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
  int ok = 1;
  for_range(range, [&](std::uint32_t c) {
    const double* x = g.of(c) + ZONE_CELL_X;
    // Cells numbered from `ghosts` up are exempt. Only z > 0 passes, so a NaN radius is refused
    // like a zero one.
    if (!ok || c >= ghosts || x[2] > 0.0) return;
    char text[256];
    std::snprintf(text, sizeof text, "axisymmetric cell %ld has its centroid at (%g, %g, %g): z must be positive",
                  original_of(zone, c), x[0], x[1], x[2]);
    ok = refuse(text);
  });
  return ok;
}

int checked_faces(const zone_worker_t* w, zone_range_t range)
{
  const zone_t* zone = w->zone;
  const zone_cell_geometry_t cg = zone_cell_geometry(zone);
  const zone_face_geometry_t fg = zone_face_geometry(zone);
  const std::uint32_t* cell_0 = zone->stack.face_cell_0;
  const std::uint32_t* cell_1 = zone->stack.face_cell_1;
  const std::uint32_t ghosts = zone->grid.uns.build.idx_last_neig;
  const bool viscous = w->system->viscous_model != MF_INVISCID;
  int ok = 1;
  for_range(range, [&](std::uint32_t f) {
    if (!ok) return;
    const std::uint32_t a = cell_0[f], b = cell_1[f];
    const double* xf = fg.of(f) + ZONE_FACE_X;
    char text[256];
    if (g_axisymmetric && xf[2] < 0.0) {
      // Either side of a boundary face may be the ghost, so the message names the first cell
      // unless that is the ghost.
      const std::uint32_t inner = a < ghosts ? a : b;
      std::snprintf(text, sizeof text, "axisymmetric face of cell %ld has its centroid at (%g, %g, %g): z must not be negative",
                    original_of(zone, inner), xf[0], xf[1], xf[2]);
      ok = refuse(text);
      return;
    }
    if (!viscous) return;
    const double* xa = cg.of(a) + ZONE_CELL_X;
    const double* xb = cg.of(b) + ZONE_CELL_X;
    // The root of the area is a length: at area 1e-4 it is 0.01, so centres within 1e-14 are
    // refused. A NaN distance fails the comparison and is refused too.
    const double d = std::hypot(xb[0] - xa[0], xb[1] - xa[1], xb[2] - xa[2]);
    // Coincident within rounding of the face's size.
    if (d > 1e-12 * std::sqrt(fg.of(f)[ZONE_FACE_AREA])) return;
    std::snprintf(text, sizeof text, "cells %ld and %ld have coincident centres at (%g, %g, %g) across a face",
                  original_of(zone, a), b < ghosts ? original_of(zone, b) : -1L, xa[0], xa[1], xa[2]);
    ok = refuse(text);
  });
  return ok;
}

}  // namespace

success_t sys_mf_cell_funcs(zone_worker_t* w, zone_range_t range)
{
  const int ok = !g_axisymmetric || axisymmetric_cells(w, range);
  // The generic selection stands left of && so that it runs even after a refusal; swapping the
  // operands would skip it.
  return sys_uns_cell_funcs(w, range) && ok;
}

success_t sys_mf_face_funcs(zone_worker_t* w, zone_range_t range)
{
  const int ok = checked_faces(w, range);
  return sys_uns_face_funcs(w, range) && ok;
}
