// The PETSc solve of the mean-flow system: block rows from the stage's
// stored operator, the right-hand side and the increment transfer.
#include "models/sys_mf_petsc.h"

#include <cstdint>
#include <vector>

#include "core/petsc_hooks.h"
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

// The block rows of the zone's own cells; the operator is assembled first.
success_t insert_rows(zone_worker_t* w, const kept_t& k)
{
  if (!sys_mf_implicit_assemble(w)) return 0;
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
