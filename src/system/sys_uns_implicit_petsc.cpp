// The PETSc solve of a system of n equations: block rows from the stage's
// stored operator, the right-hand side and the increment transfer.
#include "system/sys_uns_implicit_petsc.h"

#include <cstdint>
#include <vector>

#include "core/petsc_hooks.h"
#include "system/sys_uns_cells.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// The equations PETSc sees.
struct kept_t {
  std::uint32_t n = 0;   // the system's equations
  std::uint32_t bs = 0;  // the kept ones
  std::int32_t dropped = SYS_UNS_IMPLICIT_KEEP_ALL;
  std::uint32_t index[SYS_UNS_IMPLICIT_MAX_EQUATIONS] = {};
};

kept_t kept_of(const sys_uns_implicit_shape_t& shape)
{
  kept_t k;
  k.n = shape.n;
  k.dropped = shape.dropped;
  k.bs = shape.kept(k.index);
  return k;
}

// The kept rows and columns of an n x n block, appended to `out`.
void append_reduced(const kept_t& k, const double* block, std::vector<double>& out)
{
  for (std::uint32_t i = 0; i < k.bs; ++i)
    for (std::uint32_t j = 0; j < k.bs; ++j) out.push_back(block[k.n * k.index[i] + k.index[j]]);
}

std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

const uns_cell_t& cell_record(const zone_worker_t* w, std::uint32_t c) { return w->zone->grid.uns.cell.data[c]; }

success_t insert_rows(zone_worker_t* w, const sys_uns_implicit_shape_t& shape, const kept_t& k)
{
  if (!sys_uns_implicit_assemble_damped(w, shape, 1.0, 1.0)) return 0;
  const std::uint32_t halo_end = w->zone->grid.uns.build.idx_last_neig;
  std::vector<std::int32_t> cols;
  std::vector<double> blocks;
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    cols.assign(1, static_cast<std::int32_t>(cell_record(w, i).petsc_global));
    blocks.clear();
    append_reduced(k, sys_uns_implicit_diagonal(w, i), blocks);
    sys_uns_parts::for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
      // A boundary ghost has no row: its face acts through the diagonal.
      if (nb >= halo_end) return;
      cols.push_back(static_cast<std::int32_t>(cell_record(w, nb).petsc_global));
      append_reduced(k, sys_uns_implicit_offdiagonal(w, f, side), blocks);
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
    const std::size_t at = std::size_t{cell_record(w, i).petsc_local} * k.bs;
    for (std::uint32_t e = 0; e < k.bs; ++e) b[at + e] = R.of(i)[k.index[e]];
  }
  return petsc_hooks().unmap_vector(w->system, PETSC_VECTOR_B, &b);
}

}  // namespace

success_t sys_uns_implicit_petsc_fill(zone_worker_t* w, sys_uns_implicit_shape_t shape, bool with_rhs)
{
  const kept_t k = kept_of(shape);
  return insert_rows(w, shape, k) && (!with_rhs || write_rhs(w, k));
}

success_t sys_uns_implicit_petsc_rhs(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  return write_rhs(w, kept_of(shape));
}

success_t sys_uns_implicit_petsc_dq(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  const kept_t k = kept_of(shape);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!dq) return 0;
  double* x = nullptr;
  if (!petsc_hooks().map_vector(w->system, PETSC_VECTOR_X, &x)) return 0;
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    const std::size_t at = std::size_t{cell_record(w, i).petsc_local} * k.bs;
    double* d = dq.of(i);
    // Copied as solved: a non-finite value reaches the positivity control.
    for (std::uint32_t e = 0; e < k.bs; ++e) d[k.index[e]] = x[at + e];
    if (k.dropped >= 0) d[k.dropped] = 0.0;
  }
  return petsc_hooks().unmap_vector(w->system, PETSC_VECTOR_X, &x);
}

success_t sys_uns_implicit_petsc_solve(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  if (!sys_uns_implicit_petsc_fill(w, shape, true)) return 0;
  if (!petsc_hooks().solve(w, w->system)) return 0;
  return sys_uns_implicit_petsc_dq(w, shape);
}

success_t sys_uns_implicit_petsc_alloc(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  return petsc_hooks().alloc_block(w, kept_of(shape).bs);
}

success_t sys_uns_petsc_fill_row(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_fill(w, sys_uns_implicit_shape_of(w), true);
}
success_t sys_uns_petsc_set_rhs(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_rhs(w, sys_uns_implicit_shape_of(w));
}
success_t sys_uns_petsc_get_dq(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_dq(w, sys_uns_implicit_shape_of(w));
}
success_t sys_uns_petsc_solve(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_solve(w, sys_uns_implicit_shape_of(w));
}
success_t sys_uns_petsc_alloc(zone_worker_t* w, zone_range_t)
{
  return sys_uns_implicit_petsc_alloc(w, sys_uns_implicit_shape_of(w));
}
success_t sys_uns_petsc_dealloc(zone_worker_t* w, zone_range_t range) { return petsc_hooks().dealloc(w, range); }

void sys_uns_install_petsc(system_t* system, const sys_uns_petsc_ops_t& p)
{
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_LHS_PGS] = p.solve;
  ops[FPTR_SYSTEM_PETSC_ALLOC] = p.alloc;
  ops[FPTR_SYSTEM_PETSC_DEALLOC] = sys_uns_petsc_dealloc;
  ops[FPTR_SYSTEM_PETSC_STORE] = p.fill;
  ops[FPTR_SYSTEM_PETSC_STORE_RHS] = p.rhs;
  ops[FPTR_SYSTEM_PETSC_RESTORE] = p.dq;
}
