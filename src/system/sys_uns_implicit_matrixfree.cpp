// The matrix-free sweep of a system of n equations over the zone's record.
#include "system/sys_uns_implicit_matrixfree.h"

#include <algorithm>
#include <new>

#include "core/log.h"
#include "system/sys_uns_cells.h"
#include "zone/zone_fptr.h"
#include "zone/zone_implicit.h"
#include "zone/zone_stack.h"

namespace {

using sys_uns_parts::for_cell_faces;
using sys_uns_parts::for_group;
using sys_uns_parts::for_range;

std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

// Tests sizes and nothing else: a record still holding an earlier stage's values passes, so a new
// stage has to force the rebuild itself. After a failed allocation diag_vector is empty, and a
// zone with own cells fails the test and tries again.
bool prepared(const zone_implicit_t* op, const zone_worker_t* w)
{
  return op && op->nown == own_cells(w) && op->diag_vector.size() == std::size_t{op->n} * op->nown;
}

// The cells' diagonal (times V w) and the face kernel of each side.
success_t prepare(zone_worker_t* w, zone_implicit_t& op)
{
  const std::uint32_t n = op.n;
  const zone_t* zone = w->zone;
  op.nown = own_cells(w);
  try {
    // Zeroed at every rebuild because the three cell roles below add into it.
    op.diag_vector.assign(std::size_t{n} * op.nown, 0.0);
    op.sides.assign(2 * std::size_t{zone->nfaces}, ZONE_KERNEL_NONE);
  } catch (const std::bad_alloc&) {
    op.diag_vector.clear();
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               std::size_t{n} * op.nown * sizeof(double) + 2 * std::size_t{zone->nfaces} * sizeof(zone_kernel_f));
    return 0;
  }
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  double* M = op.scratch_0.data();
  // A cell takes n values here instead of an n x n block, so n times as many cells fit the same
  // scratch: with op.chunk = 64 and n = 5, 320 cells of 5 values fill the 1600 doubles of 64
  // blocks. The lower bound of 1 keeps the loop over `first` advancing.
  const std::uint32_t chunk = std::max<std::uint32_t>(1, op.chunk * n);
  int ok = 1;
  for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC}) {
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // diag_vector has no entries past the own cells, so a batch reaching beyond them is cut
      // there; one that starts beyond them is skipped.
      const std::uint32_t end = std::min(batch.first + batch.count, op.nown);
      for (std::uint32_t first = batch.first; first < end; first += chunk) {
        const std::uint32_t count = std::min(chunk, end - first);
        std::fill_n(M, std::size_t{n} * count, 0.0);
        w->out_cell = M;
        // The kernel stands before `ok` so that an earlier failure does not short-circuit the
        // call; the remaining chunks still run and the failure is reported at the end.
        ok = batch.kernel(w, first, count) && ok;
        for (std::uint32_t c = first; c < first + count; ++c)
          for (std::uint32_t k = 0; k < n; ++k)
            op.diag_vector[std::size_t{n} * c + k] += volume[c] * weight[c] * M[std::size_t{n} * (c - first) + k];
      }
    }
  }
  w->out_cell = nullptr;
  const int roles[2] = {FPTR_FACE_DIG_ODG_CONV_L, FPTR_FACE_DIG_ODG_CONV_R};
  for (int side = 0; side < 2; ++side) {
    const zone_batch_list_t& list = w->kernels->face[roles[side]];
    // Spreads the batch lists into one kernel per face and side, at index 2 f + side, so that a
    // cell can look up its faces in any order. Faces outside every batch keep ZONE_KERNEL_NONE and
    // add nothing to a row.
    for (std::uint32_t b = 0; b < list.count; ++b)
      for (std::uint32_t f = list.data[b].first; f < list.data[b].first + list.data[b].count; ++f)
        op.sides[2 * std::size_t{f} + side] = list.data[b].kernel;
  }
  return ok;
}

// Null when the zone has no kernels, no record for this number of equations, or the preparation
// fails. `stage_start` rebuilds even a record of the right size.
zone_implicit_t* prepared_record(zone_worker_t* w, bool stage_start)
{
  zone_implicit_t* op = w->kernels ? zone_implicit_of(w->kernels, w->system->neq) : nullptr;
  if (!op) return nullptr;
  if ((stage_start || !prepared(op, w)) && !prepare(w, *op)) return nullptr;
  return op;
}

// D_i and R_i minus the face terms at the current Jacobi values, for N
// equations (known at compile time, or 0: at run time).
template <int N>
struct rows_t {
  zone_worker_t* w;
  zone_implicit_t& op;
  std::uint32_t n() const { return N > 0 ? static_cast<std::uint32_t>(N) : op.n; }

  // Rebuilds the row from its faces at each call, so b follows the Jacobi values of the moment
  // while diag_vector stays fixed for the stage. It overwrites scratch_0, which prepare also uses,
  // so the two must not overlap in time.
  success_t cell_row(const zone_set_view_t& R, std::uint32_t i, double* D, double* b) const
  {
    const zone_face_geometry_t g = zone_face_geometry(w->zone);
    const double damping = w->system->damp_convection;
    for (std::uint32_t k = 0; k < n(); ++k) D[k] = op.diag_vector[std::size_t{n()} * i + k], b[k] = R.of(i)[k];
    double* dig = op.scratch_0.data();
    double* odg = op.scratch_1.data();
    int ok = 1;
    for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t) {
      const std::uint32_t m = n();  // not captured: a compile-time N stays a constant
      const zone_kernel_f kernel = op.sides[2 * std::size_t{f} + side];
      if (kernel == ZONE_KERNEL_NONE) return;
      for (std::uint32_t k = 0; k < m; ++k) dig[k] = odg[k] = 0.0;
      // The sign tells the kernel which side owns the row; the kernel was picked for the same
      // side, and the two must agree.
      w->face_scalar = side == 0 ? 1.0 : -1.0;
      w->out_cell_0 = dig;
      w->out_cell_1 = odg;
      ok = kernel(w, f, 1) && ok;
      // With damping 1, area 2 and weight 1, c is 1: dig = 3 raises D by 3, and odg = 4 lowers b
      // by 4. odg is already a vector of n, so no product with the neighbour's increment follows.
      const double c = 0.5 * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      for (std::uint32_t k = 0; k < m; ++k) {
        D[k] += c * dig[k];
        b[k] -= c * odg[k];
      }
    });
    w->out_cell_0 = w->out_cell_1 = nullptr;
    w->face_scalar = 0.0;
    return ok;
  }
};

// Length of the stack arrays D and b in the callers; bad_size has to pass before they are filled.
constexpr std::uint32_t kMaxN = 128;

// Sizes 1, 2 and 5 get loops of constant length; any other size runs the same arithmetic with n
// read from the record.
template <class Body>
void with_rows(zone_worker_t* w, zone_implicit_t& op, Body body)
{
  switch (op.n) {
    case 1: return body(rows_t<1>{w, op});
    case 2: return body(rows_t<2>{w, op});
    case 5: return body(rows_t<5>{w, op});
    default: return body(rows_t<0>{w, op});
  }
}

// Returns 1 for a size that cannot be handled, the reverse of success_t: 0 or 129 equations are
// refused, 128 pass.
int bad_size(const zone_worker_t* w)
{
  if (w->system->neq >= 1 && w->system->neq <= kMaxN) return 0;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
  return 1;
}

}  // namespace

// The cell group decides which cells are swept and the range is ignored; without a group there is
// nothing to do, which counts as success.
success_t sys_uns_matrixfree_sweep(zone_worker_t* w, zone_range_t)
{
  const global_array_t* group = w->cell_group;
  if (!group) return 1;
  if (bad_size(w)) return 0;
  // Recognised by address: the zone's first group refreshes the record, and later groups reuse it.
  // The first group therefore has to be swept before the others in each stage, or they would
  // divide by the previous stage's diagonal.
  const bool first_sweep = group == static_cast<const global_array_t*>(w->zone->cell_groups.data);
  zone_implicit_t* op = prepared_record(w, first_sweep);
  if (!op) return 0;
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!R || !dq) return 0;
  int ok = 1;
  with_rows(w, *op, [&](const auto& rows) {
    for_group(group, [&](std::uint32_t i) {
      double D[kMaxN], b[kMaxN];
      ok = rows.cell_row(R, i, D, b) && ok;
      for (std::uint32_t k = 0; k < rows.n(); ++k) dq.of(i)[k] = b[k] / D[k];
    });
  });
  return ok;
}

success_t sys_uns_matrixfree_linear_residual(zone_worker_t* w, zone_range_t range)
{
  if (bad_size(w)) return 0;
  // No forced rebuild, so the residual is measured against the same diagonal the sweeps divided
  // by.
  zone_implicit_t* op = prepared_record(w, false);
  if (!op) return 0;
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!R || !J || !L) return 0;
  int ok = 1;
  with_rows(w, *op, [&](const auto& rows) {
    for_range(range, [&](std::uint32_t i) {
      double D[kMaxN], b[kMaxN];
      ok = rows.cell_row(R, i, D, b) && ok;
      // Zero where J solves the row exactly: D = 4 and b = 10 leave 2 at J = 2, and 0 at J = 2.5.
      for (std::uint32_t k = 0; k < rows.n(); ++k) L.of(i)[k] = b[k] - D[k] * J.of(i)[k];
    });
  });
  return ok;
}
