#pragma once
// A perfect gas with every slot the ghost states use, consistent states, and
// a small zone (cells, faces of one condition, a moving cluster) on which the
// cell forms and the batch kernels run.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "gas/eos_ideal_gas.h"
#include "grid/cluster.h"
#include "models/bc_mf.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_flags.h"
#include "zone/zone.h"

namespace bc_test {

inline eos_t ideal_gas(double gamma = 1.4, double R = 287.0)
{
  eos_t e;
  std::memset(&e, 0, sizeof e);
  e.gamma = gamma;
  e.R = R;
  e.cp = R * gamma / (gamma - 1.0);
  e.r = eos_ideal_gas_r;
  e.T = eos_ideal_gas_T;
  e.cRPT = eos_ideal_gas_cRPT;
  e.cp_fn = eos_ideal_gas_cp;
  e.gamma_fn = eos_ideal_gas_gamma;
  e.e = eos_ideal_gas_e;
  e.h_rpe = eos_ideal_gas_h_rpe;
  e.p_rc = eos_ideal_gas_p_rc;
  e.p_cons = eos_ideal_gas_p_cons;
  return e;
}

// The state of density r, velocity u and pressure p, every field consistent.
inline bc_mf_state_t state(const eos_t& g, double r, const double u[3], double p)
{
  bc_mf_state_t s;
  s.r = r, s.p = p, s.u = u[0], s.v = u[1], s.w = u[2];
  s.T = g.T(&g, r, p);
  s.E = g.e(&g, r, p, s.T, u[0] * u[0] + u[1] * u[1] + u[2] * u[2], 0.0);
  s.H = g.h_rpe(&g, r, p, s.E);
  s.c = g.cRPT(&g, r, p, s.T);
  return s;
}

inline double pressure_of_packed(const eos_t& g, const bc_mf_state_t& s)
{
  return g.p_cons(&g, s.r, s.r * s.u, s.r * s.v, s.r * s.w, s.r * s.E, 0.0);
}

// Cells 0..n-1 are interior, n..2n-1 their ghosts; face f joins cell f to
// ghost n + f, all faces belong to condition 0.
struct zone_fixture_t {
  std::unique_ptr<zone_t> zone = std::make_unique<zone_t>();
  std::unique_ptr<cluster_t> cluster = std::make_unique<cluster_t>();
  std::vector<double> cells;       // expanded slots, one array per slot used
  std::vector<double> geometry;    // cell centroids etc., 7 per cell
  std::vector<double> face_geometry;  // 8 per face
  std::vector<double> bc_record;   // one state record of condition 0
  std::vector<std::uint32_t> c0, c1;
  uns_face_range_t range{};
  zone_worker_t worker{};
  std::uint32_t n;

  // The slots of the states (the equilibrium gas's epsilon last) and the
  // doubles of a state record.
  static constexpr std::uint32_t kSlots[14] = {ZONE_SLOT_R, 8, 9, 10, 11, ZONE_SLOT_P, ZONE_SLOT_T,
                                               ZONE_SLOT_U, ZONE_SLOT_V, ZONE_SLOT_W, ZONE_SLOT_E,
                                               ZONE_SLOT_H, ZONE_SLOT_C, ZONE_SLOT_EPSILON};
  static constexpr std::uint32_t kRecordDoubles = ZONE_SLOT_EPSILON + 1;

  zone_fixture_t(const eos_t* eos, std::uint32_t faces) : n(faces)
  {
    cells.assign(14 * 2 * n, 0.0);
    for (int k = 0; k < 14; ++k) zone->stack.cell[kSlots[k]] = zone_field_t{cells.data() + k * 2 * n, 1};
    geometry.assign(7 * 2 * n, 0.0);
    zone->stack.cell[ZONE_CELL_X] = zone_field_t{geometry.data(), 7};
    face_geometry.assign(8 * n, 0.0);
    zone->stack.face[ZONE_FACE_X] = zone_field_t{face_geometry.data(), 8};
    for (std::uint32_t f = 0; f < n; ++f) {
      c0.push_back(f);
      c1.push_back(n + f);
    }
    zone->stack.face_cell_0 = c0.data();
    zone->stack.face_cell_1 = c1.data();
    range = uns_face_range_t{0, n};
    zone->grid.uns.faces = uns_face_classes_t{0, 1, &range};
    bc_record.assign(kRecordDoubles, 0.0);
    cluster->bc_states = cluster_counted_t{1, kRecordDoubles * sizeof(double), bc_record.data()};
    worker.eos = const_cast<eos_t*>(eos);
    worker.zone = zone.get();
    worker.pack = &zone->stack;
    worker.cluster = cluster.get();
  }

  void set_cell(std::uint32_t c, const bc_mf_state_t& s)
  {
    const double v[9] = {s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
    const std::uint32_t slots[9] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V,
                                    ZONE_SLOT_W, ZONE_SLOT_E, ZONE_SLOT_H, ZONE_SLOT_C};
    for (int k = 0; k < 9; ++k) zone->stack.cell[slots[k]][c] = v[k];
  }
  bc_mf_state_t cell(std::uint32_t c) const
  {
    const auto& f = zone->stack.cell;
    return {f[ZONE_SLOT_R][c], f[ZONE_SLOT_P][c], f[ZONE_SLOT_T][c], f[ZONE_SLOT_U][c], f[ZONE_SLOT_V][c],
            f[ZONE_SLOT_W][c], f[ZONE_SLOT_E][c], f[ZONE_SLOT_H][c], f[ZONE_SLOT_C][c]};
  }
  double packed(std::uint32_t c, int k) const { return zone->stack.cell[ZONE_SLOT_R + k][c]; }
  void set_bc(const bc_mf_state_t& s)
  {
    const double v[9] = {s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
    const std::uint32_t slots[9] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V,
                                    ZONE_SLOT_W, ZONE_SLOT_E, ZONE_SLOT_H, ZONE_SLOT_C};
    for (int k = 0; k < 9; ++k) bc_record[slots[k]] = v[k];
  }
  void set_normal(std::uint32_t f, const double nn[3])
  {
    for (int k = 0; k < 3; ++k) face_geometry[8 * f + ZONE_FACE_NX + k] = nn[k];
  }
  void set_centroid(std::uint32_t c, const double x[3])
  {
    for (int k = 0; k < 3; ++k) geometry[7 * c + k] = x[k];
  }

  // nc conditions of n / nc consecutive faces each, condition b with its own
  // state record (all zero until set_bc_of).
  void split_conditions(std::uint32_t nc)
  {
    ranges.clear();
    for (std::uint32_t b = 0; b < nc; ++b) ranges.push_back(uns_face_range_t{b * (n / nc), n / nc});
    zone->grid.uns.faces = uns_face_classes_t{0, nc, ranges.data()};
    bc_record.assign(std::size_t{nc} * kRecordDoubles, 0.0);
    cluster->bc_states = cluster_counted_t{nc, kRecordDoubles * sizeof(double), bc_record.data()};
  }
  void set_bc_of(std::uint32_t b, const bc_mf_state_t& s)
  {
    const double v[9] = {s.r, s.p, s.T, s.u, s.v, s.w, s.E, s.H, s.c};
    const std::uint32_t slots[9] = {ZONE_SLOT_R, ZONE_SLOT_P, ZONE_SLOT_T, ZONE_SLOT_U, ZONE_SLOT_V,
                                    ZONE_SLOT_W, ZONE_SLOT_E, ZONE_SLOT_H, ZONE_SLOT_C};
    for (int k = 0; k < 9; ++k) bc_record[std::size_t{b} * kRecordDoubles + slots[k]] = v[k];
  }
  // Face f stored the other way round: the ghost first, the normal reversed,
  // and flag words that say so (every other face keeps the ghost second).
  void store_ghost_first(std::uint32_t f)
  {
    if (face_flags.size() != n) {
      face_flags.assign(n, FACE_FLAG_BOUNDARY | FACE_FLAG_GHOST_IS_CELL_1);
      zone->face_flags = zone_counted_t{n, sizeof(std::uint64_t), face_flags.data()};
    }
    std::swap(c0[f], c1[f]);
    for (int k = 0; k < 3; ++k) face_geometry[8 * f + ZONE_FACE_NX + k] *= -1.0;
    face_flags[f] = FACE_FLAG_BOUNDARY;
  }
  std::vector<uns_face_range_t> ranges;
  std::vector<std::uint64_t> face_flags;
};

}  // namespace bc_test
