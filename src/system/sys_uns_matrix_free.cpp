/*
 * Adds a neighbour-only convective flux sum to the right-hand side of each cell in a range. The
 * selector hands out the cell kernel, which walks a cell's faces, turns each normal outward and
 * calls the flux function on the state across the face. Two empty hooks fill slots that need no
 * work.
 */
#include "system/sys_uns_matrix_free.h"

#include "core/system_list.h"
#include "gas/eos.h"
#include "system/phys_table.h"
#include "zone/zone_stack.h"

void sys_uns_physical_flux(const zone_worker_t* w, const double q[5], const double n[3], double out[5])
{
  // The pressure hook reads through a table of field pointers, so this one state poses as cell 0
  // of a one-cell table. Slots other than the five set below read as zero, and the hook must not
  // index past PHYS_VALUE_RE.
  double values[PHYS_VALUE_RE + 1] = {};
  double* table[PHYS_VALUE_RE + 1];
  for (int k = 0; k <= PHYS_VALUE_RE; ++k) table[k] = &values[k];
  values[PHYS_VALUE_R] = q[0];
  values[PHYS_VALUE_RU] = q[1];
  values[PHYS_VALUE_RV] = q[2];
  values[PHYS_VALUE_RW] = q[3];
  values[PHYS_VALUE_RE] = q[4];
  const double p = w->system->model.phys.cell_pressure(w->eos, table, 0, 0.0);
  // Density divides here, so q[0] must not be zero.
  const double vn = (q[1] * n[0] + q[2] * n[1] + q[3] * n[2]) / q[0];
  out[0] = q[0] * vn;
  for (int i = 0; i < 3; ++i) out[1 + i] = q[1 + i] * vn + p * n[i];
  out[4] = (q[4] + p) * vn;
}

success_t sys_uns_cell_lhs_to_rhs_physical_flux(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const uns_grid_t& g = zone->grid.uns;
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t rhs = zone_set_view(w, ZONE_SET_RHS);
  const zone_face_geometry_t geometry = zone_face_geometry(zone);
  const double damp = w->system->damp_convection;
  for (std::uint32_t c = first; c < first + count; ++c) {
    double sum[5] = {0, 0, 0, 0, 0};
    const uns_cell_t& cell = g.cell.data[c];
    for (std::uint32_t k = 0; k < cell.cell_face_count; ++k) {
      const std::uint32_t f = g.cell_face.data[cell.cell_face_first + k];
      // A face is met from both its cells; with stored normal (1, 0, 0) its second cell uses (-1,
      // 0, 0).
      const bool first_cell = zone->stack.face_cell_0[f] == c;
      const std::uint32_t j = first_cell ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
      const double* fg = geometry.of(f);
      const double s = first_cell ? 1.0 : -1.0;
      const double n[3] = {s * fg[ZONE_FACE_NX], s * fg[ZONE_FACE_NY], s * fg[ZONE_FACE_NZ]};
      double flux[5];
      sys_uns_physical_flux(w, q.of(j), n, flux);
      const double factor = 0.5 * damp * fg[ZONE_FACE_AREA] * fg[ZONE_FACE_AREA_WEIGHT];
      for (int e = 0; e < 5; ++e) sum[e] += factor * flux[e];
    }
    // Only c's own row is written, and added to, so earlier contributions stay.
    for (int e = 0; e < 5; ++e) rhs.of(c)[e] += sum[e];
  }
  return 1;
}

zone_kernel_f sys_uns_select_cell_lhs_mf(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return sys_uns_cell_lhs_to_rhs_physical_flux;
}

success_t sys_uns_iteration_noop() { return 1; }

void sys_uns_setup_noop(system_t*) {}
