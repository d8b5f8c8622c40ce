// The matrix-free implicit step of the mean-flow system: face terms of
// interior and boundary faces, the pseudo-time diagonal, the right-hand-side
// companion, the sweep and its linear residual.
#include "models/sys_mf_matrixfree.h"

#include <map>
#include <utility>
#include <vector>

#include "core/global_settings.h"
#include "flux/jac_mf.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_implicit.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_cell_faces;
using sys_mf_parts::for_face_sides;
using sys_mf_parts::for_range;

constexpr int kStride = sys_mf_parts::kFaceStride;

// The flux and pressure of a cell's expanded state through n.
struct expanded_flux_t {
  double F[5];
  double p;
};

expanded_flux_t expanded_flux(zone_worker_t* w, std::uint32_t face, std::uint32_t cell, const double n[3])
{
  expanded_flux_t e;
  jac_mf_conv_physical_flux(w, face, cell, n, e.F);
  e.p = w->pack->cell[ZONE_SLOT_P][cell];
  return e;
}

enum class boundary_e { wall, fixed, extrap };

// The boundary terms of the interior cell `own`, by the header's table.
template <boundary_e Kind>
success_t boundary_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_JACOBI);
  if (!q || !dq) return 0;
  const eos_t* eos = w->eos;
  return for_face_sides(w, first, count, [&](std::uint32_t f, std::uint32_t own, std::uint32_t ghost, const double* n,
                                             double* dig, double* odg) {
    const double* Q0 = q.of(own);
    double Qs[5];
    for (int k = 0; k < 5; ++k) Qs[k] = Q0[k] + dq.of(own)[k];
    double Fs[5];
    jac_mf_conv_flux_r_ru_rv_rw_re(w, Qs, n, Fs);
    const double nu = 2.0 * jac_mf_diffusive_spectral_radius(w, own, ghost, n);
    for (int k = 0; k < 5; ++k) dig[k] = nu;
    if constexpr (Kind == boundary_e::extrap) {
      for (int k = 0; k < 5; ++k) odg[k] = Fs[k];
      return 1;
    }
    double F0[5];
    jac_mf_conv_flux_r_ru_rv_rw_re(w, Q0, n, F0);
    const expanded_flux_t g = expanded_flux(w, f, ghost, n);
    for (int k = 0; k < 5; ++k) odg[k] = F0[k] - Fs[k] + g.F[k];
    if constexpr (Kind == boundary_e::wall) {
      const double ps = eos->p_cons(eos, Qs[0], Qs[1], Qs[2], Qs[3], Qs[4], 0.0);
      for (int k = 0; k < 3; ++k) odg[1 + k] += 2.0 * (ps - g.p) * n[k];
    }
    return 1;
  });
}

success_t interior_faces(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  return for_face_sides(w, first, count, [w](std::uint32_t, std::uint32_t own, std::uint32_t nb, const double* n,
                                             double* dig, double* odg) {
    return jac_mf_conv_dig_odg_matrixfree(w, own, nb, n, dig, odg);
  });
}

// Per zone and system: the cells' pseudo-time (and dual-time) diagonal and
// the face kernel of each side, taken once per stage.
struct matrixfree_rows_t {
  std::uint32_t nown = 0;
  std::vector<double> diag;          // 5 per own cell
  std::vector<zone_kernel_f> sides;  // 2 per face: side of the first cell, of the second
  std::vector<double> scratch;
};

std::map<std::pair<std::uint32_t, std::uint32_t>, matrixfree_rows_t>& store()
{
  static std::map<std::pair<std::uint32_t, std::uint32_t>, matrixfree_rows_t> s;
  return s;
}

matrixfree_rows_t& rows_of(const zone_worker_t* w) { return store()[{w->zone->index, w->system->global_index}]; }

success_t prepare(zone_worker_t* w, matrixfree_rows_t& rows)
{
  const zone_t* zone = w->zone;
  rows.nown = zone->grid.uns.build.idx_last_own;
  rows.diag.assign(5 * std::size_t{rows.nown}, 0.0);
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  int ok = 1;
  for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC}) {
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      if (batch.first >= rows.nown) continue;
      const std::uint32_t count = std::min(batch.count, rows.nown - batch.first);
      rows.scratch.assign(5 * std::size_t{count}, 0.0);
      w->out_cell = rows.scratch.data();
      ok = batch.kernel(w, batch.first, count) && ok;
      for (std::uint32_t c = batch.first; c < batch.first + count; ++c)
        for (int k = 0; k < 5; ++k)
          rows.diag[5 * std::size_t{c} + k] += volume[c] * weight[c] * rows.scratch[5 * std::size_t{c - batch.first} + k];
    }
  }
  w->out_cell = nullptr;
  rows.sides.assign(2 * std::size_t{zone->nfaces}, ZONE_KERNEL_NONE);
  const int roles[2] = {FPTR_FACE_DIG_ODG_CONV_L, FPTR_FACE_DIG_ODG_CONV_R};
  for (int side = 0; side < 2; ++side) {
    const zone_batch_list_t& list = w->kernels->face[roles[side]];
    for (std::uint32_t b = 0; b < list.count; ++b)
      for (std::uint32_t f = list.data[b].first; f < list.data[b].first + list.data[b].count; ++f)
        rows.sides[2 * std::size_t{f} + side] = list.data[b].kernel;
  }
  return ok;
}

// D_i and R_i minus the face terms at the current Jacobi values.
success_t cell_row(zone_worker_t* w, const matrixfree_rows_t& rows, const zone_set_view_t& R, std::uint32_t i,
                   double D[5], double b[5])
{
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const double damping = w->system->damp_convection;
  for (int k = 0; k < 5; ++k) D[k] = rows.diag[5 * std::size_t{i} + k], b[k] = R.of(i)[k];
  int ok = 1;
  double out[2][kStride];
  for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t) {
    const zone_kernel_f kernel = rows.sides[2 * std::size_t{f} + side];
    if (kernel == ZONE_KERNEL_NONE) return;
    for (int k = 0; k < 5; ++k) out[0][k] = out[1][k] = 0.0;
    w->face_scalar = side == 0 ? 1.0 : -1.0;
    w->out_cell_0 = out[0];
    w->out_cell_1 = out[1];
    ok = kernel(w, f, 1) && ok;
    const double c = 0.5 * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
    for (int k = 0; k < 5; ++k) {
      D[k] += c * out[0][k];
      b[k] -= c * out[1][k];
    }
  });
  w->out_cell_0 = w->out_cell_1 = nullptr;
  w->face_scalar = 0.0;
  return ok;
}

}  // namespace

zone_kernel_f sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_(zone_worker_t*,
                                                                                     std::uint64_t face,
                                                                                     std::uint64_t own,
                                                                                     std::uint32_t own_type,
                                                                                     std::uint64_t other,
                                                                                     std::uint32_t other_type)
{
  if (own_type == CELL_TYPE_GHOST || (own & (BCF_NEIG | BCF_CONNECTOR)) || (other & BCF_2D_AXIS))
    return ZONE_KERNEL_NONE;
  if (face & FACE_FLAG_MOVING) return SYS_UNS_UNSUPPORTED;
  if (other_type != CELL_TYPE_GHOST || (other & (BCF_NEIG | BCF_CONNECTOR))) return interior_faces;
  if (other & (BCF_IMPERMEABLE | BCF_SYMMETRY | BCF_NOSLIP)) return boundary_faces<boundary_e::wall>;
  if (other & BCF_FIXED) return boundary_faces<boundary_e::fixed>;
  if (other & BCF_EXTRAP) return boundary_faces<boundary_e::extrap>;
  return SYS_UNS_UNSUPPORTED;
}

success_t sys_uns_cell_lhs_to_rhs_matrixfree(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  if (!R) return 0;
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const double damping = w->system->damp_convection;
  for (std::uint32_t i = first; i < first + count; ++i)
    for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
      const double* nf = g.of(f) + ZONE_FACE_NX;
      const double s = side == 0 ? 1.0 : -1.0;
      const double n[3] = {s * nf[0], s * nf[1], s * nf[2]};
      double F[5];
      jac_mf_conv_physical_flux(w, f, nb, n, F);
      const double c = 0.5 * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      for (int k = 0; k < 5; ++k) R.of(i)[k] += c * F[k];
    });
  return 1;
}

success_t sys_uns_solve_matrixfree_mf(zone_worker_t* w, zone_range_t)
{
  const global_array_t* group = w->cell_group;
  if (!group) return 1;
  matrixfree_rows_t& rows = rows_of(w);
  const bool first_sweep = group == static_cast<const global_array_t*>(w->zone->cell_groups.data);
  if ((first_sweep || rows.nown != w->zone->grid.uns.build.idx_last_own) && !prepare(w, rows)) return 0;
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!R || !dq) return 0;
  int ok = 1;
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
    for_range({run->first, run->count, run->stride}, [&](std::uint32_t i) {
      double D[5], b[5];
      ok = cell_row(w, rows, R, i, D, b) && ok;
      for (int k = 0; k < 5; ++k) dq.of(i)[k] = b[k] / D[k];
    });
  }
  return ok;
}

success_t sys_uns_linear_residual_matrixfree_mf(zone_worker_t* w, zone_range_t range)
{
  matrixfree_rows_t& rows = rows_of(w);
  if (rows.nown != w->zone->grid.uns.build.idx_last_own && !prepare(w, rows)) return 0;
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!R || !J || !L) return 0;
  int ok = 1;
  for_range(range, [&](std::uint32_t i) {
    double D[5], b[5];
    ok = cell_row(w, rows, R, i, D, b) && ok;
    for (int k = 0; k < 5; ++k) L.of(i)[k] = b[k] - D[k] * J.of(i)[k];
  });
  return ok;
}

namespace {

zone_kernel_f cell_lhs_dt_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_mf_cell_lhs_dt_matrixfree;
}

zone_kernel_f cell_lhs_dual_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_mf_cell_lhs_dual_matrixfree;
}

zone_kernel_f cell_lhs_to_rhs_matrixfree_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type)
{
  if (type == CELL_TYPE_GHOST || (flags & (BCF_NEIG | BCF_CONNECTOR)) || w->system->frozen) return ZONE_KERNEL_NONE;
  return sys_uns_cell_lhs_to_rhs_matrixfree;
}

}  // namespace

void sys_mf_install_matrixfree(system_t* system)
{
  system_selectors_t& s = system->select;
  s.face_pair_conv = sys_uns_compressible_fluid_mean_flow_face_lhs_conv_dig_odg_matrixfree_;
  s.cell[FPTR_CELL_LHS_DT] = cell_lhs_dt_matrixfree_;
  s.cell[FPTR_CELL_LHS_TO_RHS] = cell_lhs_to_rhs_matrixfree_;
  if (g_dual_time) s.cell[FPTR_CELL_LHS_DUAL] = cell_lhs_dual_matrixfree_;
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_LHS_PGS] = sys_uns_solve_matrixfree_mf;
  if (system->implicit_jacobi) ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = sys_uns_cell_copy_gauss_to_jacobi;
  if (system->test_linear_solver) {
    ops[FPTR_SYSTEM_CELL_INIT_LINRES] = sys_uns_cell_init_linres;
    ops[FPTR_SYSTEM_CALC_LINRES] = sys_uns_linear_residual_matrixfree_mf;
    ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  }
}
