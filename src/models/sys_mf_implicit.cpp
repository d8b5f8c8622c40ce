// The implicit operator of the mean-flow system: face Jacobian kernels over
// batches, their selector, the pseudo-time cell block, the stage's stored
// operator and the point-implicit sweep over it.
#include "models/sys_mf_implicit.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "flux/jac_mf.h"
#include "models/sys_mf.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_viscous_jacobian.h"
#include "numerics/axis.h"
#include "numerics/numutil_dense.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_face_sides;
using sys_mf_parts::for_range;

using pair_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*, double*);
using pair_dof_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, std::uint32_t, const double*, double*,
                                 double*);
using one_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, const double*, double*);
using one_dof_f = success_t (*)(zone_worker_t*, std::uint32_t, std::uint32_t, std::uint32_t, const double*, double*);

constexpr int kBlock = 25;

template <pair_f J>
success_t face_dig_odg(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) { return J(w, own, nb, n, dig, odg); });
}

template <pair_dof_f J>
success_t face_dig_odg_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) { return J(w, own, nb, f, n, dig, odg); });
}

// dig = D + O S: the neighbour block taken at the mirrored wall state.
void mirror_into(const double D[25], const double O[25], double* dig)
{
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) dig[5 * i + j] = D[5 * i + j] + ((j >= 1 && j <= 3) ? -1.0 : 1.0) * O[5 * i + j];
}

template <one_f Dig, one_f Odg>
success_t face_noslip(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig, double*) {
                          double D[25], O[25];
                          const int ok = Dig(w, own, nb, n, D) && Odg(w, own, nb, n, O);
                          if (ok) mirror_into(D, O, dig);
                          return ok;
                        });
}

template <one_dof_f Dig, one_dof_f Odg>
success_t face_noslip_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double*) {
                          double D[25], O[25];
                          const int ok = Dig(w, own, nb, f, n, D) && Odg(w, own, nb, f, n, O);
                          if (ok) mirror_into(D, O, dig);
                          return ok;
                        });
}

template <one_f Wall>
success_t face_wall(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n, double* dig, double*) {
                          return Wall(w, own, nb, n, dig);
                        });
}

success_t face_wall_dof(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count,
                        [w](std::uint32_t f, std::uint32_t own, std::uint32_t nb, const double* n, double* dig,
                            double*) { return jac_mf_conv_wall_dig_r_ru_rv_rw_re_dof(w, own, nb, f, n, dig); });
}

bool rossow() { return g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
                       g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF; }

#define KAVEX_HLLC_FACES(S)                                                                                        \
  zone_kernel_f hllc_##S(bool moving, bool noslip)                                                                 \
  {                                                                                                                \
    if (g_precondition == 1) {                                                                                     \
      if (moving) return SYS_UNS_UNSUPPORTED;                                                                      \
      return noslip ? face_noslip<jac_mf_conv_dig_hllc_##S##_preconditioned,                                      \
                                  jac_mf_conv_odg_hllc_##S##_preconditioned>                                      \
                    : face_dig_odg<jac_mf_conv_dig_odg_hllc_##S##_preconditioned>;                                 \
    }                                                                                                              \
    if (moving)                                                                                                    \
      return noslip ? face_noslip_dof<jac_mf_conv_dig_hllc_##S##_dof, jac_mf_conv_odg_hllc_##S##_dof>             \
                    : face_dig_odg_dof<jac_mf_conv_dig_odg_hllc_##S##_dof>;                                        \
    return noslip ? face_noslip<jac_mf_conv_dig_hllc_##S, jac_mf_conv_odg_hllc_##S>                               \
                  : face_dig_odg<jac_mf_conv_dig_odg_hllc_##S>;                                                    \
  }
KAVEX_HLLC_FACES(roe)
KAVEX_HLLC_FACES(davis)
#undef KAVEX_HLLC_FACES

// The scheme's kernel of an interior face (or of a no-slip face composed).
zone_kernel_f scheme_kernel(bool moving, bool noslip)
{
  switch (g_convection_jacobian) {
    case CONVECTION_JACOBIAN_HLLC_ROE:
      return hllc_roe(moving, noslip);
    case CONVECTION_JACOBIAN_HLLC_DAVIS:
      return hllc_davis(moving, noslip);
    case CONVECTION_JACOBIAN_VANLEER:
      if (moving) return SYS_UNS_UNSUPPORTED;
      return noslip ? face_noslip<jac_mf_conv_dig_vanleer, jac_mf_conv_odg_vanleer>
                    : face_dig_odg<jac_mf_conv_dig_odg_vanleer>;
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH:
    case CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF:
      if (moving) return SYS_UNS_UNSUPPORTED;
      return noslip ? face_noslip<jac_mf_conv_dig_rossow_lowmach, jac_mf_conv_odg_rossow_lowmach>
                    : face_dig_odg<jac_mf_conv_dig_odg_rossow_lowmach>;
    default:
      return SYS_UNS_UNSUPPORTED;
  }
}

zone_kernel_f wall_kernel(bool moving)
{
  if (rossow()) return moving ? SYS_UNS_UNSUPPORTED : face_wall<jac_mf_conv_wall_dig_r_u_v_w_p>;
  return moving ? face_wall_dof : face_wall<jac_mf_conv_wall_dig_r_ru_rv_rw_re>;
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_(zone_worker_t* w, std::uint64_t face,
                                                                          std::uint64_t own, std::uint32_t own_type,
                                                                          std::uint64_t other, std::uint32_t)
{
  // Rows of ghost and halo cells are not assembled here; 2d and axis sides
  // carry no flux.
  if (own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS))
    return ZONE_KERNEL_NONE;
  const bool moving = (face & FACE_FLAG_MOVING) != 0;
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY)) return wall_kernel(moving);
  if (other & BCF_NOSLIP) {
    const int diagonal = w->system->wall_convection_diagonal;
    if (diagonal == 2) return wall_kernel(moving);
    if (diagonal == 1) return scheme_kernel(moving, true);
  }
  return scheme_kernel(moving, false);
}


// ---- The stage's operator ------------------------------------------------------------

namespace {

// The assembled operator of one zone and system.
struct rows_t {
  std::uint32_t nown = 0;
  int dropped = 0;             // momentum left out on a two-dimensional grid (1..3), 0 in 3-D
  std::vector<double> diag;    // 25 per own cell
  std::vector<double> factor;  // LU factor of the kept rows of every diagonal block
  std::vector<int> pivot;      // 5 per own cell
  std::vector<double> off;     // 50 per face: the block in the row of its first cell, then of its second
  std::vector<double> scratch_0, scratch_1;
};

std::map<std::pair<std::uint32_t, std::uint32_t>, rows_t>& store()
{
  static std::map<std::pair<std::uint32_t, std::uint32_t>, rows_t> s;
  return s;
}

rows_t* rows_of(const zone_worker_t* w, bool create)
{
  auto& s = store();
  const auto key = std::make_pair(w->zone->index, w->system->global_index);
  auto it = s.find(key);
  if (it != s.end()) return &it->second;
  return create ? &s[key] : nullptr;
}

// The variables kept by the solve: all five, or without the absent momentum.
int kept_variables(int dropped, int keep[5])
{
  int n = 0;
  for (int k = 0; k < 5; ++k)
    if (k != dropped || dropped == 0) keep[n++] = k;
  return n;
}

int absent_momentum()
{
  for (int a = 0; a < 3; ++a)
    if (!g_axis_active.axis[a]) return 1 + a;
  return 0;
}

// The cell blocks M1..M4 of the own cells, times V w, into the diagonal.
success_t add_cell_blocks(zone_worker_t* w, rows_t& rows)
{
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  int ok = 1;
  for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC, FPTR_CELL_LHS_AXI_SORC}) {
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      if (batch.first >= rows.nown) continue;
      const std::uint32_t count = std::min(batch.count, rows.nown - batch.first);
      rows.scratch_0.assign(kBlock * std::size_t{count}, 0.0);
      w->out_cell = rows.scratch_0.data();
      ok = batch.kernel(w, batch.first, count) && ok;
      for (std::uint32_t c = batch.first; c < batch.first + count; ++c) {
        const double vm = volume[c] * weight[c];
        const double* M = rows.scratch_0.data() + kBlock * std::size_t{c - batch.first};
        double* D = rows.diag.data() + kBlock * std::size_t{c};
        for (int e = 0; e < kBlock; ++e) D[e] += vm * M[e];
      }
    }
  }
  w->out_cell = nullptr;
  return ok;
}

// The face blocks of one role: g (d P) into the owner's diagonal, g (d Q)
// into the face's block of the owner's row; `sign` -1 for the diffusive roles.
success_t add_face_blocks(zone_worker_t* w, rows_t& rows, int role, double sigma, double damping, double sign)
{
  const zone_batch_list_t& list = w->kernels->face[role];
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  const int side = sigma > 0.0 ? 0 : 1;
  int ok = 1;
  w->face_scalar = sigma;
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& batch = list.data[b];
    rows.scratch_0.assign(kBlock * std::size_t{batch.count}, 0.0);
    rows.scratch_1.assign(kBlock * std::size_t{batch.count}, 0.0);
    w->out_cell_0 = rows.scratch_0.data();
    w->out_cell_1 = rows.scratch_1.data();
    ok = batch.kernel(w, batch.first, batch.count) && ok;
    for (std::uint32_t f = batch.first; f < batch.first + batch.count; ++f) {
      const std::uint32_t own = side == 0 ? cell_0[f] : cell_1[f];
      if (own >= rows.nown) continue;
      const double factor = sign * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      const double* P = rows.scratch_0.data() + kBlock * std::size_t{f - batch.first};
      const double* Q = rows.scratch_1.data() + kBlock * std::size_t{f - batch.first};
      double* D = rows.diag.data() + kBlock * std::size_t{own};
      double* O = rows.off.data() + 2 * kBlock * std::size_t{f} + kBlock * side;
      for (int e = 0; e < kBlock; ++e) {
        D[e] += factor * P[e];
        O[e] += factor * Q[e];
      }
    }
  }
  w->out_cell_0 = w->out_cell_1 = nullptr;
  w->face_scalar = 0.0;
  return ok;
}

void factor_diagonals(rows_t& rows)
{
  int keep[5];
  const int n = kept_variables(rows.dropped, keep);
  for (std::uint32_t c = 0; c < rows.nown; ++c) {
    const double* D = rows.diag.data() + kBlock * std::size_t{c};
    double* F = rows.factor.data() + kBlock * std::size_t{c};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) F[i * n + j] = D[5 * keep[i] + keep[j]];
    numutil_lu_factor(n, F, rows.pivot.data() + 5 * std::size_t{c});
  }
}

// b -= the neighbour terms of cell i's row, at the Jacobi values J.
void subtract_neighbours(const zone_worker_t* w, const rows_t& rows, const zone_set_view_t& J, std::uint32_t i,
                         double b[5])
{
  sys_mf_parts::for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
    const double* O = rows.off.data() + 2 * kBlock * std::size_t{f} + kBlock * side;
    const double* x = J.of(nb);
    for (int r = 0; r < 5; ++r)
      b[r] -= O[5 * r] * x[0] + O[5 * r + 1] * x[1] + O[5 * r + 2] * x[2] + O[5 * r + 3] * x[3] + O[5 * r + 4] * x[4];
  });
}

void solve_cell(const zone_worker_t* w, const rows_t& rows, const zone_set_view_t& R, const zone_set_view_t& J,
                const zone_set_view_t& dq, std::uint32_t i)
{
  double b[5];
  for (int k = 0; k < 5; ++k) b[k] = R.of(i)[k];
  subtract_neighbours(w, rows, J, i, b);
  int keep[5];
  const int n = kept_variables(rows.dropped, keep);
  double x[5];
  for (int k = 0; k < n; ++k) x[k] = b[keep[k]];
  numutil_lu_solve(n, rows.factor.data() + kBlock * std::size_t{i}, rows.pivot.data() + 5 * std::size_t{i}, x);
  double* d = dq.of(i);
  if (rows.dropped) d[rows.dropped] = 0.0;
  for (int k = 0; k < n; ++k) d[keep[k]] = x[k];
}

}  // namespace

success_t sys_mf_implicit_assemble(zone_worker_t* w)
{
  const int ok = sys_mf_implicit_assemble_damped(w, w->system->damp_convection, w->system->damp_diffusion);
  rows_t& rows = *rows_of(w, false);
  rows.factor.assign(kBlock * std::size_t{rows.nown}, 0.0);
  rows.pivot.assign(5 * std::size_t{rows.nown}, 0);
  factor_diagonals(rows);
  return ok;
}

success_t sys_mf_implicit_assemble_damped(zone_worker_t* w, double damp_convection, double damp_diffusion)
{
  rows_t& rows = *rows_of(w, true);
  const zone_t* zone = w->zone;
  rows.nown = zone->grid.uns.build.idx_last_own;
  rows.dropped = absent_momentum();
  rows.diag.assign(kBlock * std::size_t{rows.nown}, 0.0);
  // The factors are the sweeps': a PETSc fill needs none.
  rows.factor.clear();
  rows.pivot.clear();
  rows.off.assign(2 * kBlock * std::size_t{zone->nfaces}, 0.0);
  int ok = add_cell_blocks(w, rows);
  ok = add_face_blocks(w, rows, FPTR_FACE_DIG_ODG_CONV_L, +1.0, damp_convection, 1.0) && ok;
  ok = add_face_blocks(w, rows, FPTR_FACE_DIG_ODG_CONV_R, -1.0, damp_convection, 1.0) && ok;
  ok = add_face_blocks(w, rows, FPTR_FACE_DIG_ODG_DIFF_L, +1.0, damp_diffusion, -1.0) && ok;
  ok = add_face_blocks(w, rows, FPTR_FACE_DIG_ODG_DIFF_R, -1.0, damp_diffusion, -1.0) && ok;
  return ok;
}

const double* sys_mf_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || cell >= rows->nown) return nullptr;
  return rows->diag.data() + kBlock * std::size_t{cell};
}

const double* sys_mf_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || 2 * kBlock * std::size_t{face} >= rows->off.size()) return nullptr;
  return rows->off.data() + 2 * kBlock * std::size_t{face} + kBlock * side;
}

int sys_mf_implicit_dropped_momentum() { return absent_momentum(); }

double sys_mf_implicit_bytes_per_cell(const zone_worker_t* w)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || rows->nown == 0) return 0.0;
  const double bytes = sizeof(double) * (rows->diag.size() + rows->factor.size() + rows->off.size()) +
                       sizeof(int) * rows->pivot.size();
  return bytes / rows->nown;
}

success_t sys_uns_solve_point_implicit_mf(zone_worker_t* w, zone_range_t)
{
  const global_array_t* group = w->cell_group;
  if (!group) return 1;
  const bool first_sweep = group == static_cast<const global_array_t*>(w->zone->cell_groups.data);
  rows_t* rows = rows_of(w, false);
  if (first_sweep || !rows || rows->nown != w->zone->grid.uns.build.idx_last_own ||
      rows->factor.size() != kBlock * std::size_t{rows->nown}) {
    if (!sys_mf_implicit_assemble(w)) return 0;
    rows = rows_of(w, false);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!R || !J || !dq) return 0;
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
    for_range({run->first, run->count, run->stride}, [&](std::uint32_t i) { solve_cell(w, *rows, R, J, dq, i); });
  }
  return 1;
}

success_t sys_uns_linear_residual_mf(zone_worker_t* w, zone_range_t range)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || rows->nown != w->zone->grid.uns.build.idx_last_own) {
    if (!sys_mf_implicit_assemble(w)) return 0;
    rows = rows_of(w, false);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!R || !J || !L) return 0;
  for_range(range, [&](std::uint32_t i) {
    double r[5];
    for (int k = 0; k < 5; ++k) r[k] = R.of(i)[k];
    subtract_neighbours(w, *rows, J, i, r);
    const double* D = rows->diag.data() + kBlock * std::size_t{i};
    const double* x = J.of(i);
    for (int a = 0; a < 5; ++a)
      for (int b = 0; b < 5; ++b) r[a] -= D[5 * a + b] * x[b];
    for (int k = 0; k < 5; ++k) L.of(i)[k] = r[k];
  });
  return 1;
}

success_t sys_uns_cell_copy_gauss_to_jacobi(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!J || !dq) return 0;
  for_range(range, [&](std::uint32_t i) {
    for (std::uint32_t k = 0; k < J.n; ++k) J.of(i)[k] = dq.of(i)[k];
  });
  return 1;
}

success_t sys_uns_cell_init_linres(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!L) return 0;
  for_range(range, [&](std::uint32_t i) {
    for (std::uint32_t k = 0; k < L.n; ++k) L.of(i)[k] = 0.0;
  });
  return 1;
}

namespace {

// Maps a set of the range's cells between conservative and primitive
// increments, linearised at the cell's state.
template <void (*Map)(zone_worker_t*, const double*, double*)>
success_t map_set(zone_worker_t* w, zone_range_t range, zone_set_e which)
{
  const zone_set_view_t Q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t v = zone_set_view(w, which);
  if (!Q || !v) return 0;
  for_range(range, [&](std::uint32_t i) { Map(w, Q.of(i), v.of(i)); });
  return 1;
}

}  // namespace

success_t sys_uns_mf_cell_rhs_to_primitive(zone_worker_t* w, zone_range_t range)
{
  return map_set<jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p>(w, range, ZONE_SET_RHS);
}

success_t sys_uns_mf_cell_dq_to_conservative(zone_worker_t* w, zone_range_t range)
{
  return map_set<jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re>(w, range, ZONE_SET_DQ);
}

void sys_mf_install_implicit(system_t* system)
{
  system_selectors_t& s = system->select;
  s.face_pair_conv = sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_;
  if (system->viscous_model != MF_INVISCID) s.face_pair_diff = sys_uns_compressible_fluid_mean_flow_face_lhs_diff_dig_odg_;
  s.cell[FPTR_CELL_LHS_DT] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dt_;
  if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = sys_uns_compressible_fluid_mean_flow_cell_lhs_dual_;
  if (g_axisymmetric) s.cell[FPTR_CELL_LHS_AXI_SORC] = sys_uns_compressible_fluid_mean_flow_cell_lhs_axi_sorc_;
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_LHS_PGS] = sys_uns_solve_point_implicit_mf;
  if (rossow()) {
    ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM] = sys_uns_mf_cell_rhs_to_primitive;
    ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM] = sys_uns_mf_cell_dq_to_conservative;
  }
  if (system->implicit_jacobi) ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = sys_uns_cell_copy_gauss_to_jacobi;
  if (system->test_linear_solver) {
    ops[FPTR_SYSTEM_CELL_INIT_LINRES] = sys_uns_cell_init_linres;
    ops[FPTR_SYSTEM_CALC_LINRES] = sys_uns_linear_residual_mf;
    ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  }
}
