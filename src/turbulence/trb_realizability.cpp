/*
 * Computes, one cell at a time, a floor for omega from the deviatoric strain rate and stores it in
 * the cell's bound slot. The two active operations share write_bound, which gathers the gradient,
 * w and z of the worker's current cell and passes them with the system's hoop hook to the bound
 * function given as template argument. Those bound functions touch no zone data, so they also work
 * on a lone gradient. The velocity gradient must be current before an operation runs.
 */
#include "turbulence/trb_realizability.h"

#include <algorithm>
#include <cmath>

#include "system/phys_table.h"
#include "system/sys_flow_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"
#include "zone/zone_stack.h"

namespace {

constexpr double kStrainFactor = 1.8073573644196992;  // sqrt(3) 24/23

struct strain_t {
  double xx, yy, zz, xy, xz, yz;
};

// The hoop strain enters both yy and the divergence, which keeps the three diagonal terms summing
// to zero.
strain_t deviatoric_strain(const double g[9], double w, double z, phys_hoop_f hoop_of)
{
  const double divergence = sys_uns_divergence(hoop_of, g[0], g[4], g[8], w, z);
  const double hoop = hoop_of(w, z);
  return {g[0] - divergence / 3.0,    g[4] + hoop - divergence / 3.0, g[8] - divergence / 3.0,
          0.5 * (g[1] + g[3]),        0.5 * (g[2] + g[6]),            0.5 * (g[5] + g[7])};
}

// Reads the cell's gradient, w and z; false when the zone lacks a field.
bool cell_inputs(const zone_worker_t* worker, double g[9], double* w, double* z)
{
  const zone_t* zone = worker->zone;
  const std::uint32_t c = worker->cell;
  for (int k = 0; k < 9; ++k) {
    const zone_field_t& f = zone->stack.cell[ZONE_SLOT_GRAD_U + k];
    if (!f) return false;
    g[k] = f[c];
  }
  // A missing w field counts as zero velocity, unlike a missing gradient or bound field, which
  // stops the write.
  const zone_field_t& wf = zone->stack.cell[ZONE_SLOT_W];
  *w = wf ? wf[c] : 0.0;
  *z = zone_cell_geometry(zone).of(c)[ZONE_CELL_Z];
  return static_cast<bool>(zone->stack.cell[ZONE_SLOT_REALIZABILITY]);
}

template <double (*Bound)(const double*, double, double, phys_hoop_f)>
success_t write_bound(zone_worker_t* worker)
{
  double g[9], w = 0.0, z = 0.0;
  if (cell_inputs(worker, g, &w, &z))
    worker->zone->stack.cell[ZONE_SLOT_REALIZABILITY][worker->cell] = Bound(g, w, z, worker->system->model.phys.hoop);
  return 1;
}

}  // namespace

double trb_realizability_eigen_bound(const double gradient[9], double w, double z, phys_hoop_f hoop)
{
  const strain_t s = deviatoric_strain(gradient, w, z, hoop);
  double bound = std::max({0.0, 3.0 * s.xx, 3.0 * s.yy, 3.0 * s.zz});
  const double pairs[3][3] = {{s.xx, s.yy, s.xy}, {s.xx, s.zz, s.xz}, {s.yy, s.zz, s.yz}};
  for (const auto& p : pairs) {
    // The root is the gap between the block's two eigenvalues, so 1.5 (sum + root) is three times
    // the larger. With du/dy = 2 alone, xy = 1, root = 2 and the bound is 3.
    const double root = std::sqrt((p[0] - p[1]) * (p[0] - p[1]) + 4.0 * p[2] * p[2]);
    bound = std::max({bound, 1.5 * ((p[0] + p[1]) + root), 1.5 * ((p[0] + p[1]) - root)});
  }
  return bound;
}

double trb_realizability_strain_bound(const double gradient[9], double w, double z, phys_hoop_f hoop)
{
  const strain_t s = deviatoric_strain(gradient, w, z, hoop);
  // Each off-diagonal term stands for two entries of the symmetric tensor. With du/dy = 2 alone
  // the contraction is 2 and the bound about 3.61.
  const double contraction =
      s.xx * s.xx + s.yy * s.yy + s.zz * s.zz + 2.0 * (s.xy * s.xy + s.xz * s.xz + s.yz * s.yz);
  return kStrainFactor * std::sqrt(2.0 * contraction);
}

success_t trb_realizability_off(zone_worker_t*) { return 1; }
success_t trb_realizability_eigen(zone_worker_t* worker) { return write_bound<trb_realizability_eigen_bound>(worker); }
success_t trb_realizability_strain(zone_worker_t* worker) { return write_bound<trb_realizability_strain_bound>(worker); }

const zone_task_f g_trb_realizability_table[3] = {trb_realizability_off, trb_realizability_eigen,
                                                  trb_realizability_strain};
