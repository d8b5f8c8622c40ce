// The point-implicit operator of a system of n equations: assembly from the
// batch kernels into the zone's record, the diagonal factors, the sweep and
// the linear residual, specialised at compile time for the common n.
#include "system/sys_uns_implicit.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/march.h"
#include "numerics/numutil_dense.h"
#include "system/sys_uns_cells.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone_fptr.h"
#include "zone/zone_implicit.h"
#include "zone/zone_stack.h"

namespace {

using sys_uns_parts::for_cell_faces;
using sys_uns_parts::for_group;
using sys_uns_parts::for_range;

// Size of the stack buffers used where n is known only at run time; bad_shape refuses a larger n
// before a record is made.
constexpr std::uint32_t kMaxN = SYS_UNS_IMPLICIT_MAX_EQUATIONS;

// Own cells are numbered first, so this count is also the end of their index range.
std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

zone_implicit_t* record_of(const zone_worker_t* w) { return w->kernels ? w->kernels->implicit : nullptr; }

// The cell blocks of the own cells, times V w, into the diagonal.
success_t add_cell_blocks(zone_worker_t* w, zone_implicit_t& op)
{
  const std::size_t nn = std::size_t{op.n} * op.n;
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  // The scratch holds one n x n block per entity of a chunk. That is why the batches below are cut
  // into pieces of at most op.chunk.
  double* M = op.scratch_0.data();
  int ok = 1;
  for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC, FPTR_CELL_LHS_AXI_SORC}) {
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // A batch may reach beyond the own cells, which have no row here, so it is clipped. A batch
      // wholly beyond them gives an empty loop.
      const std::uint32_t end = std::min(batch.first + batch.count, op.nown);
      for (std::uint32_t first = batch.first; first < end; first += op.chunk) {
        const std::uint32_t count = std::min(op.chunk, end - first);
        // Cleared before each call, so that no block of the previous chunk or role can leak into
        // this one.
        std::fill_n(M, nn * count, 0.0);
        w->out_cell = M;
        // The kernel call stands before the && so that it runs even after an earlier failure; the
        // reverse order would skip it. The failure is still kept in ok.
        ok = batch.kernel(w, first, count) && ok;
        for (std::uint32_t c = first; c < first + count; ++c) {
          const double vm = volume[c] * weight[c];
          // The scratch is indexed from the start of the chunk, the diagonal from cell 0. With n =
          // 5 and a chunk starting at cell 4, cell 7 reads at 75 and adds at 175.
          const double* m = M + nn * (c - first);
          double* D = op.diag.data() + nn * c;
          for (std::size_t e = 0; e < nn; ++e) D[e] += vm * m[e];
        }
      }
    }
  }
  // The output pointer is reset so that later code does not take the scratch for a live output.
  w->out_cell = nullptr;
  return ok;
}

// The faces an own cell reads, as two ranges: the interior faces up to
// those between two halo cells (no own row reads their blocks), then the
// boundary faces.
struct own_face_ranges_t {
  // Range r covers the faces from first[r] up to, but not including, end[r].
  std::uint32_t first[2], end[2];
};

own_face_ranges_t own_face_ranges(const zone_t* zone)
{
  const uns_face_classes_t& classes = zone->grid.uns.faces;
  // The initialiser lists both starts first, then both ends. With 100 faces, first_boundary 80 and
  // 5 halo pairs, the ranges are 0 to 74 and 80 to 99; faces 75 to 79 are passed over.
  return {{0, classes.first_boundary}, {classes.first_boundary - classes.halo_pairs, zone->nfaces}};
}

// The neighbour blocks kept in the record, 2 n x n per face.
struct store_face_blocks_t {
  zone_implicit_t& op;
  void face(std::uint32_t f, int side, double factor, const double* Q)
  {
    const std::size_t nn = std::size_t{op.n} * op.n;
    // The two blocks of a face lie side by side, side 0 for the row of its first cell and side 1
    // for that of its second. With n = 2, face 3 and side 1 start at 4 * 7 = 28. The blocks are
    // added to, since convective and diffusive roles both contribute.
    double* O = op.off.data() + nn * (2 * std::size_t{f} + side);
    for (std::size_t e = 0; e < nn; ++e) O[e] += factor * Q[e];
  }
  success_t flush(zone_worker_t*, int, std::uint32_t, const double*) { return 1; }
};

// The neighbour blocks handed to a sink after every kernel call.
struct hand_face_blocks_t {
  const sys_uns_implicit_face_sink_t& sink;
  // The faces and factors collected since the last flush, in step with each other. Faces whose row
  // is not an own one are absent, so the list can have gaps.
  std::vector<std::uint32_t> faces;
  std::vector<double> factors;
  void face(std::uint32_t f, int, double factor, const double*)
  {
    // The block itself is not copied: it stays in the kernel's output until flush passes that
    // whole buffer on, unscaled, next to the factors.
    faces.push_back(f);
    factors.push_back(factor);
  }
  success_t flush(zone_worker_t* w, int side, std::uint32_t first, const double* Q)
  {
    // Q begins with the block of face `first`, so the block of a listed face f lies n * n * (f -
    // first) entries in. An empty list skips the sink and counts as success.
    const success_t ok = faces.empty() || sink.take(w, sink.user, side, first, static_cast<std::uint32_t>(faces.size()),
                                                     faces.data(), factors.data(), Q);
    // Emptied even when the sink failed, or the next chunk would hand over these faces again with
    // another buffer.
    faces.clear();
    factors.clear();
    return ok;
  }
};

// The coupling of a boundary ghost that moves with its own cell, folded into
// that cell's diagonal: D += factor Q B, B = dQ_ghost / dQ_own from the
// system (system_selectors_t::ghost_response). The sweeps read a ghost's
// increment as 0 and the PETSc rows have no column for it, so without the
// fold the operator holds the ghost of an inlet or an outlet fixed: the
// sweeps of a subsonic inlet/outlet pair then stalled with the van Leer and
// Steger-Warming blocks.
struct ghost_fold_t {
  zone_worker_t* w;
  const zone_implicit_t& op;
  std::vector<double> B;
  // Cells from this index on are ghosts; those below are own or halo cells, whose coupling stays
  // in the neighbour block.
  std::uint32_t first_ghost;

  static ghost_fold_t of(zone_worker_t* w, const zone_implicit_t& op)
  {
    ghost_fold_t g{w, op, {}, w->zone->grid.uns.build.idx_last_neig};
    // B is sized only if the system has a response; without one, face returns before using it.
    if (w->system->select.ghost_response) g.B.resize(std::size_t{op.n} * op.n);
    return g;
  }

  void face(std::uint32_t f, int side, std::uint32_t own, double factor, const double* Q, double* D)
  {
    const auto response = w->system->select.ghost_response;
    const std::uint32_t ghost = side == 0 ? w->pack->face_cell_1[f] : w->pack->face_cell_0[f];
    if (!response || ghost < first_ghost) return;
    // The response gets a normal that points out of the own cell. On side 1 the own cell is the
    // face's second, so the stored normal is reversed.
    const double* nf = zone_face_geometry(w->zone).of(f) + ZONE_FACE_NX;
    const double s = side == 0 ? 1.0 : -1.0;
    const double n[3] = {s * nf[0], s * nf[1], s * nf[2]};
    // A response that returns false adds nothing, and the ghost keeps counting as fixed.
    if (!response(w, f, own, ghost, n, B.data())) return;
    const std::uint32_t m = op.n;
    for (std::uint32_t a = 0; a < m; ++a)
      for (std::uint32_t b = 0; b < m; ++b) {
        double x = 0.0;
        // The chain rule: Q dQ_ghost becomes Q B dQ_own and so belongs on the own cell's diagonal.
        // With n = 1, Q = -2, B = 1 and factor 0.5, D changes by -1.
        for (std::uint32_t k = 0; k < m; ++k) x += Q[m * a + k] * B[m * k + b];
        D[m * a + b] += factor * x;
      }
  }
};

// The face blocks of one role: g (d P) into the owner's diagonal, g (d Q)
// to `blocks` for the face's block of the owner's row; `sign` -1 for the
// diffusive roles. The faces between two halo cells are left out; a ghost
// that moves with its cell adds g (d Q B) to the diagonal (ghost_fold_t).
template <class FaceBlocks>
success_t add_face_blocks(zone_worker_t* w, zone_implicit_t& op, int role, double sigma, double damping, double sign,
                          FaceBlocks& blocks)
{
  const std::size_t nn = std::size_t{op.n} * op.n;
  const zone_batch_list_t& list = w->kernels->face[role];
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  // A positive sigma assembles the rows of the faces' first cells, a negative one those of the
  // second cells. Each face kind therefore needs two passes, L and R.
  const int side = sigma > 0.0 ? 0 : 1;
  const own_face_ranges_t own_faces = own_face_ranges(w->zone);
  const std::uint32_t halo_end = w->zone->grid.uns.build.idx_last_neig;
  double* P_out = op.scratch_0.data();
  double* Q_out = op.scratch_1.data();
  ghost_fold_t ghosts = ghost_fold_t::of(w, op);
  int ok = 1;
  const bool convective = role == FPTR_FACE_DIG_ODG_CONV_L || role == FPTR_FACE_DIG_ODG_CONV_R;
  const zone_kernel_f extra = convective ? w->system->select.face_conv_jacobian_extra : nullptr;
  // The kernels read the side from this worker field, so it has to be set before the first call
  // and is put back to 0 at the end.
  w->face_scalar = sigma;
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& batch = list.data[b];
    for (int r = 0; r < 2; ++r) {
      // Each batch is cut against both face ranges. With ranges 0 to 74 and 80 to 99, a batch of
      // faces 70 to 89 is worked as 70 to 74 and 80 to 89. A range that does not meet the batch
      // leaves start at or above end, and the loop is skipped.
      const std::uint32_t start = std::max(batch.first, own_faces.first[r]);
      const std::uint32_t end = std::min(batch.first + batch.count, own_faces.end[r]);
      for (std::uint32_t first = start; first < end; first += op.chunk) {
        const std::uint32_t count = std::min(op.chunk, end - first);
        std::fill_n(P_out, nn * count, 0.0);
        std::fill_n(Q_out, nn * count, 0.0);
        w->out_cell_0 = P_out;
        w->out_cell_1 = Q_out;
        ok = batch.kernel(w, first, count) && ok;
        // Runs after the batch kernel on the same two buffers, so both contributions pass through
        // the same factor and the same distribution below.
        if (extra) ok = extra(w, first, count) && ok;
        for (std::uint32_t f = first; f < first + count; ++f) {
          const std::uint32_t own = side == 0 ? cell_0[f] : cell_1[f];
          // A row whose cell is not an own one is not stored here; the diagonal has no room for
          // it.
          if (own >= op.nown) continue;
          const double factor = sign * damping * g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
          const double* P = P_out + nn * (f - first);
          double* D = op.diag.data() + nn * own;
          for (std::size_t e = 0; e < nn; ++e) D[e] += factor * P[e];
          const double* Q = Q_out + nn * (f - first);
          ghosts.face(f, side, own, factor, Q, D);
          blocks.face(f, side, factor, Q);
          const std::uint32_t nb = side == 0 ? cell_1[f] : cell_0[f];
          // The column block of cell nb gathers its coupling into all own rows, for
          // sys_uns_implicit_add_totals. Ghosts are excluded, as the column has entries only up to
          // halo_end.
          if (!op.column.empty() && nb < halo_end) {
            double* C = op.column.data() + nn * nb;
            for (std::size_t e = 0; e < nn; ++e) C[e] += factor * Q[e];
          }
        }
        // The flush must come before the next chunk, which clears and refills Q_out.
        ok = blocks.flush(w, side, first, Q_out) && ok;
      }
    }
  }
  w->out_cell_0 = w->out_cell_1 = nullptr;
  w->face_scalar = 0.0;
  return ok;
}

// The four face roles, convective then diffusive.
template <class FaceBlocks>
success_t add_all_face_blocks(zone_worker_t* w, zone_implicit_t& op, double damp_convection, double damp_diffusion,
                              FaceBlocks& blocks)
{
  // All four roles run even if one fails, because each call stands before the &&. The diffusive
  // roles pass sign -1, so their blocks are subtracted.
  int ok = add_face_blocks(w, op, FPTR_FACE_DIG_ODG_CONV_L, +1.0, damp_convection, 1.0, blocks);
  ok = add_face_blocks(w, op, FPTR_FACE_DIG_ODG_CONV_R, -1.0, damp_convection, 1.0, blocks) && ok;
  ok = add_face_blocks(w, op, FPTR_FACE_DIG_ODG_DIFF_L, +1.0, damp_diffusion, -1.0, blocks) && ok;
  ok = add_face_blocks(w, op, FPTR_FACE_DIG_ODG_DIFF_R, -1.0, damp_diffusion, -1.0, blocks) && ok;
  return ok;
}

void factor_diagonals(zone_implicit_t& op)
{
  const sys_uns_implicit_shape_t shape{op.n, op.dropped};
  // The equations kept in the solve, without the dropped one; k is their number.
  std::uint32_t keep[kMaxN];
  const std::uint32_t k = shape.kept(keep);
  const std::size_t nn = std::size_t{op.n} * op.n;
  // Room is made for full n x n blocks even when an equation is dropped, so a cell's offset does
  // not depend on k.
  op.factor.resize(nn * op.nown);
  op.pivot.resize(std::size_t{op.n} * op.nown);
  for (std::uint32_t c = 0; c < op.nown; ++c) {
    const double* D = op.diag.data() + nn * c;
    double* F = op.factor.data() + nn * c;
    for (std::uint32_t i = 0; i < k; ++i)
      for (std::uint32_t j = 0; j < k; ++j) F[i * k + j] = D[op.n * keep[i] + keep[j]];
    numutil_lu_factor(k, F, op.pivot.data() + std::size_t{op.n} * c);
  }
  op.factored = true;
}

// The blocks of cell i's row and the sets of a sweep, for N equations (N
// known at compile time, or 0: n at run time).
template <int N>
struct rows_t {
  const zone_worker_t* w;
  const zone_implicit_t& op;
  // With N > 0 this is a constant, so the loops below can be unrolled by the compiler.
  std::uint32_t n() const { return N > 0 ? static_cast<std::uint32_t>(N) : op.n; }
  std::size_t nn() const { return std::size_t{n()} * n(); }

  // b -= the neighbour terms of cell i's row, at the Jacobi values J.
  void subtract_neighbours(const zone_set_view_t& J, std::uint32_t i, double* b) const
  {
    for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
      // The size is taken here, not captured: a compile-time N stays a constant.
      const std::uint32_t m = n();
      const double* O = op.off.data() + nn() * (2 * std::size_t{f} + side);
      // Neighbour values come from the Jacobi set and not from dq. Where the two sets share
      // storage, a later group sees the new values of the earlier ones.
      const double* x = J.of(nb);
      for (std::uint32_t r = 0; r < m; ++r) {
        double s = O[m * r] * x[0];
        for (std::uint32_t c = 1; c < m; ++c) s += O[m * r + c] * x[c];
        b[r] -= s;
      }
    });
  }

  void solve_cell(const zone_set_view_t& R, const zone_set_view_t& J, const zone_set_view_t& dq, std::uint32_t i,
                  const std::uint32_t* keep, std::uint32_t k) const
  {
    const std::uint32_t m = n();
    double b[N > 0 ? N : kMaxN];
    // A copy, because the right-hand side must survive for the next sweep and for the linear
    // residual.
    for (std::uint32_t e = 0; e < m; ++e) b[e] = R.of(i)[e];
    subtract_neighbours(J, i, b);
    double x[N > 0 ? N : kMaxN];
    // The kept equations are gathered in the order factor_diagonals packed them; a different keep
    // list would pair the factors with the wrong unknowns.
    for (std::uint32_t e = 0; e < k; ++e) x[e] = b[keep[e]];
    numutil_lu_solve(k, op.factor.data() + nn() * i, op.pivot.data() + std::size_t{m} * i, x);
    double* d = dq.of(i);
    // The dropped equation gets a zero increment, not whatever the set held before.
    if (op.dropped >= 0) d[op.dropped] = 0.0;
    for (std::uint32_t e = 0; e < k; ++e) d[keep[e]] = x[e];
  }

  void linear_residual(const zone_set_view_t& R, const zone_set_view_t& J, const zone_set_view_t& L,
                       std::uint32_t i) const
  {
    const std::uint32_t m = n();
    double r[N > 0 ? N : kMaxN];
    for (std::uint32_t e = 0; e < m; ++e) r[e] = R.of(i)[e];
    // What remains is R minus the neighbour terms minus D x, all at the Jacobi values. It tends to
    // zero as the sweeps converge.
    subtract_neighbours(J, i, r);
    const double* D = op.diag.data() + nn() * i;
    const double* x = J.of(i);
    for (std::uint32_t a = 0; a < m; ++a)
      for (std::uint32_t c = 0; c < m; ++c) r[a] -= D[m * a + c] * x[c];
    for (std::uint32_t e = 0; e < m; ++e) L.of(i)[e] = r[e];
  }
};

// Calls body(rows_t<N>) with N the record's n when it is a common one.
template <class Body>
void with_rows(const zone_worker_t* w, const zone_implicit_t& op, Body body)
{
  // The body is a generic lambda, compiled once per case. Another n still works through the last
  // case, at run-time loop bounds.
  switch (op.n) {
    case 1: return body(rows_t<1>{w, op});
    case 2: return body(rows_t<2>{w, op});
    case 5: return body(rows_t<5>{w, op});
    default: return body(rows_t<0>{w, op});
  }
}

bool assembled_for(const zone_implicit_t* op, const zone_worker_t* w, const sys_uns_implicit_shape_t& shape)
{
  // A PETSc fill leaves the diagonal blocks without the face blocks.
  const std::size_t nn = op ? std::size_t{op->n} * op->n : 0;
  // The sizes tell whether the record fits the present zone and shape. They say nothing about
  // whether the blocks are up to date, nor about the factors, which the sweep tests separately.
  return op && op->nown == own_cells(w) && op->n == shape.n && op->dropped == shape.dropped &&
         op->diag.size() == nn * op->nown && op->off.size() == 2 * nn * w->zone->nfaces;
}

int bad_shape(const sys_uns_implicit_shape_t& shape)
{
  // A negative dropped is valid and means that every equation is kept. A nonzero result reports a
  // shape that does not fit.
  if (shape.n >= 1 && shape.n <= kMaxN && shape.dropped < static_cast<std::int32_t>(shape.n)) return 0;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
  return 1;
}

}  // namespace

sys_uns_implicit_shape_t sys_uns_implicit_shape_of(const zone_worker_t* w)
{
  return {w->system->neq, SYS_UNS_IMPLICIT_KEEP_ALL};
}

namespace {

// The record of the context's zone and system, its own cells and shape set
// and its diagonal blocks cleared; with `faces`, room for the face blocks
// too, else none. Null after a message.
zone_implicit_t* fresh_record(zone_worker_t* w, const sys_uns_implicit_shape_t& shape, bool faces)
{
  if (bad_shape(shape) || !w->kernels) return nullptr;
  zone_implicit_t* op = zone_implicit_of(w->kernels, shape.n);
  if (!op) return nullptr;
  const std::size_t nn = std::size_t{shape.n} * shape.n;
  const std::size_t face_blocks = faces ? 2 * nn * w->zone->nfaces : 0;
  op->nown = own_cells(w);
  op->dropped = shape.dropped;
  // The factors are the sweeps': a PETSc fill needs none.
  op->factored = false;
  try {
    op->diag.assign(nn * op->nown, 0.0);
    // The column blocks serve the correction of closed totals, so they exist only for a system
    // that has some and is not marched by PETSc.
    if (w->system->closed_totals > 0 && !system_time_march_is_petsc(g_time_march))
      op->column.assign(nn * w->zone->grid.uns.build.idx_last_neig, 0.0);
    else
      std::vector<double>().swap(op->column);
    if (faces) {
      op->off.assign(face_blocks, 0.0);
    } else {
      std::vector<double>().swap(op->off);
    }
  } catch (const std::bad_alloc&) {
    // An emptied diagonal makes assembled_for refuse the half-built record, so that no later call
    // takes it for a complete one.
    op->diag.clear();
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               (nn * op->nown + face_blocks) * sizeof(double));
    return nullptr;
  }
  return op;
}

}  // namespace

success_t sys_uns_implicit_assemble_damped(zone_worker_t* w, sys_uns_implicit_shape_t shape, double damp_convection,
                                           double damp_diffusion)
{
  zone_implicit_t* op = fresh_record(w, shape, true);
  if (!op) return 0;
  // The blocks are left unfactored here: fresh_record has reset the factored flag, and
  // sys_uns_implicit_assemble sets it again after its factorisation.
  store_face_blocks_t blocks{*op};
  const int ok = add_cell_blocks(w, *op);
  return add_all_face_blocks(w, *op, damp_convection, damp_diffusion, blocks) && ok;
}

success_t sys_uns_implicit_assemble_handing_faces(zone_worker_t* w, sys_uns_implicit_shape_t shape,
                                                  double damp_convection, double damp_diffusion,
                                                  const sys_uns_implicit_face_sink_t& sink)
{
  zone_implicit_t* op = fresh_record(w, shape, false);
  if (!op) return 0;
  hand_face_blocks_t blocks{sink, {}, {}};
  try {
    // A flush follows every chunk, so at most op.chunk faces are collected at a time. With this
    // reserve the push_backs do not allocate during assembly.
    blocks.faces.reserve(op->chunk);
    blocks.factors.reserve(op->chunk);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               std::size_t{op->chunk} * (sizeof(std::uint32_t) + sizeof(double)));
    return 0;
  }
  const int ok = add_cell_blocks(w, *op);
  return add_all_face_blocks(w, *op, damp_convection, damp_diffusion, blocks) && ok;
}

success_t sys_uns_implicit_assemble(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  const int ok = sys_uns_implicit_assemble_damped(w, shape, w->system->damp_convection, w->system->damp_diffusion);
  zone_implicit_t* op = record_of(w);
  // Catches a record that could not be made or allocated before its diagonal is factored. A failed
  // kernel passes this test: the factors are still computed, and the failure is returned through
  // ok.
  if (!assembled_for(op, w, shape)) return 0;
  try {
    factor_diagonals(*op);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               op->diag.size() * sizeof(double));
    return 0;
  }
  return ok;
}

success_t sys_uns_implicit_sweep(zone_worker_t* w, sys_uns_implicit_shape_t shape)
{
  const global_array_t* group = w->cell_group;
  // No group means no cells to solve, which counts as success.
  if (!group) return 1;
  // Meeting the zone's first cell group marks the start of a pass, and the operator is assembled
  // afresh there. The following groups reuse it, so a pass has to begin with the first group.
  const bool first_sweep = group == static_cast<const global_array_t*>(w->zone->cell_groups.data);
  const zone_implicit_t* op = record_of(w);
  if (first_sweep || !assembled_for(op, w, shape) || !op->factored) {
    if (!sys_uns_implicit_assemble(w, shape)) return 0;
    // The record is looked up again, since assembly may have created it.
    op = record_of(w);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!R || !J || !dq) return 0;
  std::uint32_t keep[kMaxN];
  // Must give the same list as in factor_diagonals, which holds as long as both use the same
  // shape; assembled_for has compared it.
  const std::uint32_t k = shape.kept(keep);
  with_rows(w, *op, [&](const auto& rows) {
    for_group(group, [&](std::uint32_t i) { rows.solve_cell(R, J, dq, i, keep, k); });
  });
  return 1;
}

success_t sys_uns_implicit_linear_residual(zone_worker_t* w, zone_range_t range, sys_uns_implicit_shape_t shape)
{
  const zone_implicit_t* op = record_of(w);
  // Factors are not asked for, as the residual works with the plain diagonal. A record already
  // assembled is used as it stands.
  if (!assembled_for(op, w, shape)) {
    if (!sys_uns_implicit_assemble(w, shape)) return 0;
    op = record_of(w);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!R || !J || !L) return 0;
  with_rows(w, *op, [&](const auto& rows) {
    for_range(range, [&](std::uint32_t i) { rows.linear_residual(R, J, L, i); });
  });
  return 1;
}

const double* sys_uns_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell)
{
  const zone_implicit_t* op = record_of(w);
  // Null for a cell without a row or before the blocks exist. The pointer goes into the record, so
  // a later assembly may overwrite or move what it points to.
  if (!op || cell >= op->nown || op->diag.empty()) return nullptr;
  return op->diag.data() + std::size_t{op->n} * op->n * cell;
}

const double* sys_uns_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side)
{
  const zone_implicit_t* op = record_of(w);
  const std::size_t nn = op ? std::size_t{op->n} * op->n : 0;
  // Testing the start of the side 1 block covers both sides. With n = 5 and 10 faces the array has
  // 500 entries: face 9 gives 475 and passes, face 10 gives 525 and returns null. After an
  // assembly that hands its faces on, the array is empty and the answer is null.
  if (!op || nn * (2 * std::size_t{face} + 1) >= op->off.size()) return nullptr;
  return op->off.data() + nn * (2 * std::size_t{face} + side);
}

double sys_uns_implicit_bytes_per_cell(const zone_worker_t* w)
{
  const zone_implicit_t* op = record_of(w);
  if (!op || op->nown == 0) return 0.0;
  return static_cast<double>(zone_implicit_bytes(op)) / op->nown;
}

success_t sys_uns_solve_point_implicit(zone_worker_t* w, zone_range_t)
{
  // The range is ignored; the sweep takes its cells from the worker's cell group.
  return sys_uns_implicit_sweep(w, sys_uns_implicit_shape_of(w));
}

success_t sys_uns_linear_residual(zone_worker_t* w, zone_range_t range)
{
  return sys_uns_implicit_linear_residual(w, range, sys_uns_implicit_shape_of(w));
}

void sys_uns_install_sweeps(system_t* system, system_op_f sweep, system_op_f linear_residual)
{
  system_op_f* ops = system->ops;
  ops[FPTR_SYSTEM_LHS_PGS] = sweep;
  // The residual and its norm are installed only on request. Otherwise their slots keep what they
  // held.
  if (system->test_linear_solver) {
    ops[FPTR_SYSTEM_CALC_LINRES] = linear_residual;
    ops[FPTR_SYSTEM_CELL_SUM_LINRES] = sys_uns_cell_linear_residual_norm;
  }
}

namespace {

std::uint32_t halo_end_of(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_neig; }

}  // namespace

success_t sys_uns_implicit_add_totals(zone_worker_t* w, sys_uns_implicit_shape_t shape, double* sums)
{
  const zone_implicit_t* op = record_of(w);
  const std::uint32_t n = shape.n, halo_end = halo_end_of(w);
  const std::size_t nn = std::size_t{n} * n;
  // The column must be present, so this fails for a system assembled without closed totals.
  if (!op || op->n != n || op->nown != own_cells(w) || op->diag.size() != nn * op->nown ||
      op->column.size() != nn * halo_end)
    return 0;
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  if (!R || !J) return 0;
  double* residual = sums;
  // The layout of sums is n residuals followed by an n x n block, row by row. Values are added, so
  // the caller clears the array first and may accumulate several zones in it.
  double* blocks = sums + n;
  const auto subtract = [&](const double* M, const double* x) {
    for (std::uint32_t a = 0; a < n; ++a) {
      double s = 0.0;
      for (std::uint32_t c = 0; c < n; ++c) s += M[n * a + c] * x[c];
      residual[a] -= s;
    }
    // Adding up all blocks gives the response of the summed equations to one increment shared by
    // every cell, the matrix that sys_uns_implicit_totals_delta solves with.
    for (std::size_t e = 0; e < nn; ++e) blocks[e] += M[e];
  };
  for (std::uint32_t i = 0; i < op->nown; ++i) {
    for (std::uint32_t a = 0; a < n; ++a) residual[a] += R.of(i)[a];
    subtract(op->diag.data() + nn * i, J.of(i));
  }
  // The neighbour terms of all own rows, regrouped by neighbour, which needs one product per cell
  // instead of one per face side. Halo cells count as neighbours too, hence the end at halo_end.
  for (std::uint32_t j = 0; j < halo_end; ++j) subtract(op->column.data() + nn * j, J.of(j));
  return 1;
}

success_t sys_uns_implicit_totals_delta(std::uint32_t n, std::uint32_t m, const double* sums, double* delta)
{
  // Cleared first, so that a refused m or a failed solve leaves a correction of zero.
  for (std::uint32_t e = 0; e < n; ++e) delta[e] = 0.0;
  if (m == 0 || m > n) return 0;
  const std::uint32_t first = n - m;
  std::vector<double> block(std::size_t{m} * m), rhs(m), x(m);
  for (std::uint32_t a = 0; a < m; ++a) {
    rhs[a] = sums[first + a];
    // Picks the lower right m x m part, past the n residuals. With n = 5 and m = 2, first is 3,
    // and a = 1, c = 0 reads sums[5 + 20 + 3] = sums[28].
    for (std::uint32_t c = 0; c < m; ++c) block[std::size_t{m} * a + c] = sums[n + std::size_t{n} * (first + a) + first + c];
  }
  if (!numutil_solve_full_pivot(m, x.data(), block.data(), rhs.data())) return 0;
  for (std::uint32_t a = 0; a < m; ++a) delta[first + a] = x[a];
  return 1;
}

success_t sys_uns_implicit_shift_increments(zone_worker_t* w, sys_uns_implicit_shape_t shape, const double* delta)
{
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  if (!dq || !J) return 0;
  const auto shift = [&](double* d) {
    for (std::uint32_t e = 0; e < shape.n; ++e)
      if (static_cast<std::int32_t>(e) != shape.dropped) d[e] += delta[e];
  };
  const std::uint32_t halo_end = halo_end_of(w);
  // Halo cells get the same shift as own cells, so the copies of a cell stay equal without another
  // exchange. Ghosts are left out.
  for (std::uint32_t i = 0; i < halo_end; ++i) {
    shift(dq.of(i));
    // Where both sets share storage the shift has already been made; a second one would apply
    // delta twice.
    if (J.of(i) != dq.of(i)) shift(J.of(i));
  }
  return 1;
}
