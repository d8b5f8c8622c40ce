// The PETSc solve of the mean-flow system: block rows from the stage's
// stored operator, the right-hand side and the increment transfer.
#include "models/sys_mf_petsc.h"

#include <cstdint>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/petsc_hooks.h"
#include "models/jac_mf_maps.h"
#include "models/sys_mf_positivity.h"
#include "system/sys_uns_residual.h"
#include "system/system_update.h"
#include "models/sys_mf_face_sides.h"
#include "models/sys_mf_implicit.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

constexpr int kBlock = 25;

// The equations PETSc sees: all five, or without the absent momentum.
struct kept_t {
  int n = 0;
  int dropped = 0;
  int index[5] = {};
};

kept_t kept_equations()
{
  kept_t k;
  k.dropped = sys_mf_implicit_dropped_momentum();
  for (int e = 0; e < 5; ++e)
    if (k.dropped == 0 || e != k.dropped) k.index[k.n++] = e;
  return k;
}

// The kept rows and columns of a 5 x 5 block, appended to `out`.
void append_reduced(const kept_t& k, const double* block, std::vector<double>& out)
{
  for (int i = 0; i < k.n; ++i)
    for (int j = 0; j < k.n; ++j) out.push_back(block[5 * k.index[i] + k.index[j]]);
}

std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

const uns_cell_t& cell_record(const zone_worker_t* w, std::uint32_t c) { return w->zone->grid.uns.cell.data[c]; }

// The block rows of the zone's own cells; the operator is assembled first,
// with whole face Jacobians: the damping factors belong to the sweeps.
success_t insert_rows(zone_worker_t* w, const kept_t& k)
{
  if (!sys_mf_implicit_assemble_damped(w, 1.0, 1.0)) return 0;
  const std::uint32_t halo_end = w->zone->grid.uns.build.idx_last_neig;
  std::vector<std::int32_t> cols;
  std::vector<double> blocks;
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    cols.assign(1, static_cast<std::int32_t>(cell_record(w, i).petsc_global));
    blocks.clear();
    append_reduced(k, sys_mf_implicit_diagonal(w, i), blocks);
    sys_mf_parts::for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
      // A boundary ghost has no row: its face acts through the diagonal.
      if (nb >= halo_end) return;
      cols.push_back(static_cast<std::int32_t>(cell_record(w, nb).petsc_global));
      append_reduced(k, sys_mf_implicit_offdiagonal(w, f, side), blocks);
    });
    if (!petsc_hooks().insert_row(w->system, cols.front(), cols, blocks.data())) return 0;
  }
  return 1;
}

success_t write_rhs(zone_worker_t* w, const kept_t& k)
{
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  if (!R) return 0;
  double* b = nullptr;
  if (!petsc_hooks().map_vector(w->system, PETSC_VECTOR_B, &b)) return 0;
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    const std::size_t at = std::size_t{cell_record(w, i).petsc_local} * k.n;
    for (int e = 0; e < k.n; ++e) b[at + e] = R.of(i)[k.index[e]];
  }
  return petsc_hooks().unmap_vector(w->system, PETSC_VECTOR_B, &b);
}

}  // namespace

success_t sys_uns_petsc_fill_row_mf(zone_worker_t* w, zone_range_t)
{
  const kept_t k = kept_equations();
  return insert_rows(w, k) && write_rhs(w, k);
}

success_t sys_uns_petsc_set_rhs_mf(zone_worker_t* w, zone_range_t) { return write_rhs(w, kept_equations()); }

success_t sys_uns_petsc_fill_row_jac_mf(zone_worker_t* w, zone_range_t) { return insert_rows(w, kept_equations()); }

namespace {

// Maps the cell blocks of a mapped PETSc array in place, linearised at the
// cell's state: the block widened to five values (0 at the dropped
// momentum), mapped, and narrowed again. Own cells of the range only.
template <void (*Map)(const zone_worker_t*, const double*, double*), system_petsc_array_e Which, int Dropped>
success_t map_petsc_blocks(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t Q = zone_set_view(w, ZONE_SET_Q);
  if (!Q || !system_petsc_array(w, Which)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  constexpr std::uint32_t kWidth = Dropped ? 4 : 5;
  std::uint32_t c = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, c += static_cast<std::uint32_t>(range.stride)) {
    double* block = system_petsc_cell_block(w, Which, c, kWidth);
    if (!block) continue;
    double v[5];
    for (int e = 0, j = 0; e < 5; ++e) v[e] = Dropped && e == Dropped ? 0.0 : block[j++];
    Map(w, Q.of(c), v);
    for (int e = 0, j = 0; e < 5; ++e)
      if (!(Dropped && e == Dropped)) block[j++] = v[e];
  }
  return 1;
}

constexpr auto kToPrimitive = jac_mf_dq_r_ru_rv_rw_re_to_r_u_v_w_p;
constexpr auto kToConservative = jac_mf_dq_r_u_v_w_p_to_r_ru_rv_rw_re;

}  // namespace

success_t system_rhs_conservative_to_primitive_petsc(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 0>(w, r);
}
success_t system_rhs_conservative_to_primitive_petsc_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 1>(w, r);
}
success_t system_rhs_conservative_to_primitive_petsc_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 2>(w, r);
}
success_t system_rhs_conservative_to_primitive_petsc_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToPrimitive, SYSTEM_PETSC_RHS, 3>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 0>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_yz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 1>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_xz(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 2>(w, r);
}
success_t system_dq_primitive_to_conservative_petsc_2d_xy(zone_worker_t* w, zone_range_t r)
{
  return map_petsc_blocks<kToConservative, SYSTEM_PETSC_SOLUTION, 3>(w, r);
}

success_t sys_uns_petsc_get_dq_mf(zone_worker_t* w, zone_range_t)
{
  const kept_t k = kept_equations();
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!dq) return 0;
  double* x = nullptr;
  if (!petsc_hooks().map_vector(w->system, PETSC_VECTOR_X, &x)) return 0;
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    const std::size_t at = std::size_t{cell_record(w, i).petsc_local} * k.n;
    double* d = dq.of(i);
    // Copied as solved: a non-finite value reaches the positivity control.
    for (int e = 0; e < k.n; ++e) d[k.index[e]] = x[at + e];
    if (k.dropped) d[k.dropped] = 0.0;
  }
  return petsc_hooks().unmap_vector(w->system, PETSC_VECTOR_X, &x);
}

success_t sys_uns_petsc_solve_mf(zone_worker_t* w, zone_range_t range)
{
  if (!sys_uns_petsc_fill_row_mf(w, range)) return 0;
  if (!petsc_hooks().solve(w, w->system)) return 0;
  return sys_uns_petsc_get_dq_mf(w, range);
}

success_t sys_uns_petsc_alloc_mf(zone_worker_t* w, zone_range_t range)
{
  return sys_mf_implicit_dropped_momentum() ? petsc_hooks().alloc_block_2d(w, range)
                                            : petsc_hooks().alloc_block(w, range);
}

success_t sys_uns_petsc_dealloc_mf(zone_worker_t* w, zone_range_t range) { return petsc_hooks().dealloc(w, range); }

void sys_mf_install_petsc(system_t* system)
{
  sys_mf_install_implicit(system);
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_LHS_PGS] = sys_uns_petsc_solve_mf;
  ops[FPTR_SYSTEM_PETSC_ALLOC] = sys_uns_petsc_alloc_mf;
  ops[FPTR_SYSTEM_PETSC_DEALLOC] = sys_uns_petsc_dealloc_mf;
  ops[FPTR_SYSTEM_PETSC_STORE] = sys_uns_petsc_fill_row_mf;
  ops[FPTR_SYSTEM_PETSC_STORE_RHS] = sys_uns_petsc_set_rhs_mf;
  ops[FPTR_SYSTEM_PETSC_RESTORE] = sys_uns_petsc_get_dq_mf;
}

namespace {

// The forms of the single pass, one per missing momentum (0: three
// dimensions; 1, 2, 3: x, y, z missing).
struct single_pass_forms_t {
  system_op_f face_rhs, cell_rhs, gcl, positivity, forward, rhs_transform, dq_transform;
};

const single_pass_forms_t kSinglePassForms[4] = {
    {sys_uns_petsc_face_residual, sys_uns_petsc_cell_residual, sys_uns_petsc_cell_add_rhs_block,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc, system_forward_petsc_block,
     system_rhs_conservative_to_primitive_petsc, system_dq_primitive_to_conservative_petsc},
    {sys_uns_petsc_face_residual_2d_yz, sys_uns_petsc_cell_residual_2d_yz, sys_uns_petsc_cell_add_rhs_2d_yz,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_yz, system_forward_petsc_block_2d_yz,
     system_rhs_conservative_to_primitive_petsc_2d_yz, system_dq_primitive_to_conservative_petsc_2d_yz},
    {sys_uns_petsc_face_residual_2d_xz, sys_uns_petsc_cell_residual_2d_xz, sys_uns_petsc_cell_add_rhs_2d_xz,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xz, system_forward_petsc_block_2d_xz,
     system_rhs_conservative_to_primitive_petsc_2d_xz, system_dq_primitive_to_conservative_petsc_2d_xz},
    {sys_uns_petsc_face_residual_2d_xy, sys_uns_petsc_cell_residual_2d_xy, sys_uns_petsc_cell_add_rhs_2d_xy,
     sys_uns_compressible_fluid_mf_cell_positivity_petsc_2d_xy, system_forward_petsc_block_2d_xy,
     system_rhs_conservative_to_primitive_petsc_2d_xy, system_dq_primitive_to_conservative_petsc_2d_xy},
};

bool rossow_jacobian()
{
  return g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH ||
         g_convection_jacobian == CONVECTION_JACOBIAN_ROSSOW_LOWMACH_DIFF;
}

}  // namespace

void sys_mf_install_petsc_single_pass(system_t* system)
{
  sys_mf_install_petsc(system);
  const single_pass_forms_t& f = kSinglePassForms[sys_mf_implicit_dropped_momentum()];
  system_op_f* ops = system->ops;
  // Neither sweeps, nor a stored right-hand side, nor a dq set: the pass
  // adds the residual into b_loc and the update reads x_loc.
  ops[FPTR_SYSTEM_LHS_PGS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_STORE] = sys_uns_petsc_fill_row_jac_mf;
  ops[FPTR_SYSTEM_PETSC_STORE_RHS] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_PETSC_RESTORE] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_INIT_LINRES] = ops[FPTR_SYSTEM_CALC_LINRES] = ops[FPTR_SYSTEM_CELL_SUM_LINRES] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI] = SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_FACE_RHS] = f.face_rhs;
  ops[FPTR_SYSTEM_CELL_RHS] = f.cell_rhs;
  ops[FPTR_SYSTEM_CELL_GCL] = g_moving_grid ? f.gcl : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_POSITIVITY] = f.positivity;
  ops[FPTR_SYSTEM_CELL_FORWARD_DQ] = f.forward;
  ops[FPTR_SYSTEM_CELL_RHS_TRANSFORM] = rossow_jacobian() ? f.rhs_transform : SYSTEM_OP_NONE;
  ops[FPTR_SYSTEM_CELL_LHS_TRANSFORM] = rossow_jacobian() ? f.dq_transform : SYSTEM_OP_NONE;
}
