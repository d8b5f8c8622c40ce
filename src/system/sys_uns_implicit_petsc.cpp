// The PETSc solve of a system of n equations: block rows from the stage's
// face and cell Jacobians, the right-hand side and the increment transfer.
#include "system/sys_uns_implicit_petsc.h"

#include <cstdint>
#include <vector>

#include "core/petsc_hooks.h"
#include "system/sys_uns_cells.h"
#include "zone/zone_fptr.h"
#include "zone/zone.h"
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

// The kept rows and columns of an n x n block, scaled, appended to `out`.
void append_reduced(const kept_t& k, double factor, const double* block, std::vector<double>& out)
{
  for (std::uint32_t i = 0; i < k.bs; ++i)
    for (std::uint32_t j = 0; j < k.bs; ++j) out.push_back(factor * block[k.n * k.index[i] + k.index[j]]);
}

std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

const uns_cell_t& cell_record(const zone_worker_t* w, std::uint32_t c) { return w->zone->grid.uns.cell.data[c]; }

std::int32_t petsc_row(const zone_worker_t* w, std::uint32_t c)
{
  return static_cast<std::int32_t>(cell_record(w, c).petsc_global);
}

// The blocks of one hand-over, reduced to the kept equations, with their
// block rows and columns.
struct block_list_t {
  kept_t k;
  std::vector<std::int32_t> rows, cols;
  std::vector<double> blocks;
  void clear()
  {
    rows.clear();
    cols.clear();
    blocks.clear();
  }
};

// The neighbour blocks of a kernel call, added into the matrix. A boundary
// ghost has no row: its face acts through the diagonal.
success_t add_face_blocks(zone_worker_t* w, void* user, int side, std::uint32_t first, std::uint32_t count,
                          const std::uint32_t* faces, const double* factors, const double* Q)
{
  block_list_t& list = *static_cast<block_list_t*>(user);
  const std::uint32_t halo_end = w->zone->grid.uns.build.idx_last_neig;
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  const std::size_t nn = std::size_t{list.k.n} * list.k.n;
  list.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t f = faces[i];
    const std::uint32_t own = side == 0 ? cell_0[f] : cell_1[f];
    const std::uint32_t nb = side == 0 ? cell_1[f] : cell_0[f];
    if (nb >= halo_end) continue;
    list.rows.push_back(petsc_row(w, own));
    list.cols.push_back(petsc_row(w, nb));
    append_reduced(list.k, factors[i], Q + nn * (f - first), list.blocks);
  }
  return petsc_hooks().add_blocks(w->system, static_cast<std::uint32_t>(list.rows.size()), list.rows.data(),
                                  list.cols.data(), list.blocks.data());
}

// The rows of the zone's own cells, added into the matrix (cleared by the
// rank's first zone) straight from the kernels: the face blocks as each
// kernel call gives them, then the diagonal blocks. Every entry sums the
// same terms in the same order as the stored operator's rows.
success_t add_rows(zone_worker_t* w, const sys_uns_implicit_shape_t& shape, const kept_t& k)
{
  if (w->zone == zone_zone(0) && !petsc_hooks().zero_matrix(w->system)) return 0;
  block_list_t list{k, {}, {}, {}};
  const sys_uns_implicit_face_sink_t sink{add_face_blocks, &list};
  if (!sys_uns_implicit_assemble_handing_faces(w, shape, 1.0, 1.0, sink)) return 0;
  list.clear();
  for (std::uint32_t i = 0; i < own_cells(w); ++i) {
    list.rows.push_back(petsc_row(w, i));
    list.cols.push_back(petsc_row(w, i));
    append_reduced(k, 1.0, sys_uns_implicit_diagonal(w, i), list.blocks);
  }
  return petsc_hooks().add_blocks(w->system, static_cast<std::uint32_t>(list.rows.size()), list.rows.data(),
                                  list.cols.data(), list.blocks.data());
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
  return add_rows(w, shape, k) && (!with_rhs || write_rhs(w, k));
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
