// The scalar implicit operator of the turbulence systems: its assembly from
// the zone's kernels, the point-implicit sweep, the linear residual and the
// PETSc rows of one scalar sub-system per equation.
#include "turbulence/trb_implicit.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/march.h"
#include "models/sys_mf_face_sides.h"
#include "solver/petsc.h"
#include "solver/system_petsc.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

using sys_mf_parts::for_cell_faces;
using sys_mf_parts::for_range;

// The operator of one zone and system. Equations are not coupled, so each entry is a scalar per
// equation rather than a block. With n = 2, cell 5 owns diag[10] and diag[11]; face 3 owns
// off[12..15], the first two for its first cell's row and the last two for its second's. The out_
// vectors are scratch that the kernels write into, kept here so their capacity is reused between
// batches.
struct rows_t {
  std::uint32_t nown = 0;
  std::uint32_t n = 0;
  std::vector<double> diag;   // n per own cell
  std::vector<double> off;    // 2 n per face: the row of its first cell, then of its second
  std::vector<double> speed;  // n per own cell: the summed face speeds of each equation
  std::vector<double> out_0, out_1, out_s;
};

// Entries are keyed by zone index and system index. A std::map leaves references to its entries
// valid when others are added, so a rows_t& held by a caller survives the creation of another
// zone's rows.
std::map<std::pair<std::uint32_t, std::uint32_t>, rows_t>& store()
{
  static std::map<std::pair<std::uint32_t, std::uint32_t>, rows_t> s;
  return s;
}

// Without create, a missing entry gives null instead of an empty operator, which lets callers tell
// "never assembled" apart and assemble then.
rows_t* rows_of(const zone_worker_t* w, bool create)
{
  auto& s = store();
  const auto key = std::make_pair(w->zone->index, w->system->global_index);
  auto it = s.find(key);
  if (it != s.end()) return &it->second;
  return create ? &s[key] : nullptr;
}

std::uint32_t own_cells(const zone_worker_t* w) { return w->zone->grid.uns.build.idx_last_own; }

success_t add_cell_terms(zone_worker_t* w, rows_t& rows)
{
  const zone_field_t volume = w->pack->cell[ZONE_CELL_VOLUME];
  const zone_field_t weight = w->pack->cell[ZONE_CELL_VOLUME_WEIGHT];
  const std::uint32_t n = rows.n;
  int ok = 1;
  for (int role : {FPTR_CELL_LHS_DUAL, FPTR_CELL_LHS_DT, FPTR_CELL_LHS_SORC}) {
    const zone_batch_list_t& list = w->kernels->cell[role];
    for (std::uint32_t b = 0; b < list.count; ++b) {
      const zone_batch_t& batch = list.data[b];
      // Batches may reach past the own cells. Those wholly outside are skipped and the others are
      // cut: with nown = 100, a batch of 20 starting at 90 runs for 10 cells.
      if (batch.first >= rows.nown) continue;
      const std::uint32_t count = std::min(batch.count, rows.nown - batch.first);
      // Zeroed before each kernel, so entries it leaves unwritten add nothing and no values carry
      // over from the previous batch.
      rows.out_0.assign(std::size_t{n} * count, 0.0);
      w->out_cell = rows.out_0.data();
      w->cell = batch.first;
      // The kernel call stands before "&& ok" so that it runs even after an earlier failure;
      // swapping the operands would skip the remaining kernels.
      ok = batch.kernel(w, batch.first, count) && ok;
      for (std::uint32_t c = batch.first; c < batch.first + count; ++c) {
        // Kernel values are per unit volume: M = 3 in a cell of volume 2 and weight 0.5 adds 3 to
        // the diagonal.
        const double vw = volume[c] * weight[c];
        const double* M = rows.out_0.data() + std::size_t{n} * (c - batch.first);
        for (std::uint32_t e = 0; e < n; ++e) rows.diag[std::size_t{n} * c + e] += vw * M[e];
      }
    }
  }
  // Clears the pointer into the scratch vector, which a later assign may reallocate.
  w->out_cell = nullptr;
  return ok;
}

// The face entries of one role and side (sigma +1: the first cell's row).
success_t add_face_terms(zone_worker_t* w, rows_t& rows, int role, double sigma, double damping, double sign,
                         bool speeds)
{
  const zone_batch_list_t& list = w->kernels->face[role];
  const zone_face_geometry_t g = zone_face_geometry(w->zone);
  const std::uint32_t* cell_0 = w->pack->face_cell_0;
  const std::uint32_t* cell_1 = w->pack->face_cell_1;
  // One pass fills the rows of one side only, so a face between two own cells needs a pass with
  // each sigma to appear in both rows.
  const int side = sigma > 0.0 ? 0 : 1;
  const std::uint32_t n = rows.n;
  int ok = 1;
  // The kernels read the side from the worker, so this must be set before the first batch and is
  // reset at the end.
  w->face_scalar = sigma;
  for (std::uint32_t b = 0; b < list.count; ++b) {
    const zone_batch_t& batch = list.data[b];
    // All three buffers count from batch.first, hence the f - batch.first offsets when they are
    // read below.
    rows.out_0.assign(std::size_t{n} * batch.count, 0.0);
    rows.out_1.assign(std::size_t{n} * batch.count, 0.0);
    rows.out_s.assign(std::size_t{n} * batch.count, 0.0);
    w->out_cell_0 = rows.out_0.data();
    w->out_cell_1 = rows.out_1.data();
    w->out_cell = rows.out_s.data();
    ok = batch.kernel(w, batch.first, batch.count) && ok;
    for (std::uint32_t f = batch.first; f < batch.first + batch.count; ++f) {
      const std::uint32_t own = side == 0 ? cell_0[f] : cell_1[f];
      // A halo or ghost cell on this side has no row here; the face still contributes to the own
      // cell opposite in the other pass.
      if (own >= rows.nown) continue;
      const double a = g.of(f)[ZONE_FACE_AREA] * g.of(f)[ZONE_FACE_AREA_WEIGHT];
      // With sign -1, damping 0.5, area 2 and weight 1 the factor is -1, so P = 4 lowers the
      // diagonal by 4.
      const double factor = sign * damping * a;
      const double* P = rows.out_0.data() + std::size_t{n} * (f - batch.first);
      const double* Q = rows.out_1.data() + std::size_t{n} * (f - batch.first);
      double* D = rows.diag.data() + std::size_t{n} * own;
      double* O = rows.off.data() + std::size_t{2 * n} * f + std::size_t{n} * side;
      for (std::uint32_t e = 0; e < n; ++e) {
        D[e] += factor * P[e];
        O[e] += factor * Q[e];
      }
      // The speeds take damping and area but not the sign. They are summed apart from the diagonal
      // because only the cell's total over its faces decides whether it is raised.
      if (speeds)
        for (std::uint32_t e = 0; e < n; ++e)
          rows.speed[std::size_t{n} * own + e] += damping * a * rows.out_s[std::size_t{n} * (f - batch.first) + e];
    }
  }
  w->out_cell_0 = w->out_cell_1 = w->out_cell = nullptr;
  w->face_scalar = 0.0;
  return ok;
}

// b -= the neighbour terms of cell i's rows at the values x.
void subtract_neighbours(const zone_worker_t* w, const rows_t& rows, const zone_set_view_t& x, std::uint32_t i,
                         double* b)
{
  const std::uint32_t n = rows.n;
  // The side passed in selects the half of the face's entries that belongs to cell i's row. Every
  // neighbour visited is read from x, so x must hold current values there too.
  for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
    const double* O = rows.off.data() + std::size_t{2 * n} * f + std::size_t{n} * side;
    const double* v = x.of(nb);
    for (std::uint32_t e = 0; e < n; ++e) b[e] -= O[e] * v[e];
  });
}

// Bounds the stack arrays of the sweep and the linear residual, which both return 0 for a system
// with more equations.
constexpr std::uint32_t kMaxEquations = 8;

}  // namespace

// Rebuilds the whole operator from zero, so repeated calls do not accumulate. All passes run even
// if one fails, and the result tells whether every one succeeded. The speed surplus can be added
// only after both convection passes, when each cell's sum is complete.
success_t trb_implicit_assemble(zone_worker_t* w, double damp_convection, double damp_diffusion)
{
  rows_t& rows = *rows_of(w, true);
  rows.nown = own_cells(w);
  rows.n = w->system->neq;
  rows.diag.assign(std::size_t{rows.n} * rows.nown, 0.0);
  rows.off.assign(std::size_t{2 * rows.n} * w->zone->nfaces, 0.0);
  rows.speed.assign(std::size_t{rows.n} * rows.nown, 0.0);
  int ok = add_cell_terms(w, rows);
  // Convection enters with sign +1 and diffusion with -1, each once per side. Only convection
  // gathers speeds.
  ok = add_face_terms(w, rows, FPTR_FACE_DIG_ODG_CONV_L, +1.0, damp_convection, 1.0, true) && ok;
  ok = add_face_terms(w, rows, FPTR_FACE_DIG_ODG_CONV_R, -1.0, damp_convection, 1.0, true) && ok;
  ok = add_face_terms(w, rows, FPTR_FACE_DIG_ODG_DIFF_L, +1.0, damp_diffusion, -1.0, false) && ok;
  ok = add_face_terms(w, rows, FPTR_FACE_DIG_ODG_DIFF_R, -1.0, damp_diffusion, -1.0, false) && ok;
  // The outflow surplus of the faces raises each equation's diagonal; a
  // net inflow, or a sum that is not a number, adds nothing.
  for (std::size_t k = 0; k < rows.diag.size(); ++k)
    if (rows.speed[k] > 0.0) rows.diag[k] += rows.speed[k];
  return ok;
}

// Points at the n diagonal values of an own cell. The pointer holds until the next assembly or
// release, and is null for cells outside the own range or before any assembly.
const double* trb_implicit_diagonal(const zone_worker_t* w, std::uint32_t cell)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || cell >= rows->nown) return nullptr;
  return rows->diag.data() + std::size_t{rows->n} * cell;
}

const double* trb_implicit_offdiagonal(const zone_worker_t* w, std::uint32_t face, int side)
{
  const rows_t* rows = rows_of(w, false);
  // Tests the start of the face's 2 n entries against the array: with n = 2 and 40 stored values,
  // faces 0 to 9 pass.
  if (!rows || std::size_t{2 * rows->n} * face >= rows->off.size()) return nullptr;
  return rows->off.data() + std::size_t{2 * rows->n} * face + std::size_t{rows->n} * side;
}

double trb_implicit_bytes_per_cell(const zone_worker_t* w)
{
  const rows_t* rows = rows_of(w, false);
  if (!rows || rows->nown == 0) return 0.0;
  // Counts the three operator arrays but not the scratch. With n = 2, 100 own cells and 300 faces
  // that is 200 + 1200 + 200 doubles, or 128 bytes per cell.
  return sizeof(double) * static_cast<double>(rows->diag.size() + rows->off.size() + rows->speed.size()) / rows->nown;
}

// Invalidates every pointer handed out by the accessors; the next sweep or linear residual finds
// no rows and assembles again.
void trb_implicit_release() { store().clear(); }

success_t trb_implicit_sweep(zone_worker_t* w, zone_range_t)
{
  const global_array_t* group = w->cell_group;
  if (!group) return 1;
  // The zone's first cell group is recognised by its address and marks the start of a new pass
  // over the groups. The operator is built there once and reused by the groups that follow, so
  // groups must be swept starting from the first.
  const bool first_sweep = group == static_cast<const global_array_t*>(w->zone->cell_groups.data);
  rows_t* rows = rows_of(w, false);
  if (first_sweep || !rows || rows->nown != own_cells(w)) {
    if (!trb_implicit_assemble(w, w->system->damp_convection, w->system->damp_diffusion)) return 0;
    rows = rows_of(w, false);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!R || !J || !dq || rows->n > kMaxEquations) return 0;
  const std::uint32_t n = rows->n;
  for (std::uint64_t r = 0; r < group->count; ++r) {
    const auto* run = static_cast<const zone_cell_range_t*>(global_array_at(group, r));
    for_range({run->first, run->count, run->stride}, [&](std::uint32_t i) {
      double b[kMaxEquations];
      for (std::uint32_t e = 0; e < n; ++e) b[e] = R.of(i)[e];
      // Neighbour values come from the JACOBI set while results go to DQ. For R = 5, one neighbour
      // entry -1 with value 2 and a diagonal of 7, b becomes 7 and the increment 1.
      subtract_neighbours(w, *rows, J, i, b);
      const double* D = rows->diag.data() + std::size_t{n} * i;
      for (std::uint32_t e = 0; e < n; ++e) dq.of(i)[e] = b[e] / D[e];
    });
  }
  return 1;
}

success_t trb_implicit_linear_residual(zone_worker_t* w, zone_range_t range)
{
  const rows_t* rows = rows_of(w, false);
  // Rows that match the cell count are used as they are, with whatever damping the last assembly
  // had: the system's factors after a sweep, 1 after a PETSc fill.
  if (!rows || rows->nown != own_cells(w)) {
    if (!trb_implicit_assemble(w, w->system->damp_convection, w->system->damp_diffusion)) return 0;
    rows = rows_of(w, false);
  }
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  const zone_set_view_t L = zone_set_view(w, ZONE_SET_LINRES);
  if (!R || !J || !L || rows->n > kMaxEquations) return 0;
  const std::uint32_t n = rows->n;
  for_range(range, [&](std::uint32_t i) {
    double r[kMaxEquations];
    for (std::uint32_t e = 0; e < n; ++e) r[e] = R.of(i)[e];
    subtract_neighbours(w, *rows, J, i, r);
    const double* D = rows->diag.data() + std::size_t{n} * i;
    // What the current iterate leaves of the equation, R minus neighbours minus diagonal. With R =
    // 5, a neighbour term of -2, D = 7 and J = 0.5 the residual is 3.5; it is 0 once the iterate
    // solves the row.
    for (std::uint32_t e = 0; e < n; ++e) L.of(i)[e] = r[e] - D[e] * J.of(i)[e];
  });
  return 1;
}

// ---- PETSc -----------------------------------------------------------------------------

namespace {

const uns_cell_t& record_of(const zone_worker_t* w, std::uint32_t c) { return w->zone->grid.uns.cell.data[c]; }

// The own cells that the system holds at the values its face kernels give
// them (the cells of the faces whose right-hand-side zeroing role has a
// kernel, such as the wall functions'): they take no increment.
std::vector<char> held_cells(const zone_worker_t* w, std::uint32_t nown)
{
  std::vector<char> held(nown, 0);
  // With no batch in this role no cell is held. Both cells of a listed face are flagged, and the
  // comparison with nown drops halo and ghost cells.
  const zone_batch_list_t& list = w->kernels->face[FPTR_FACE_RHS_ZERO];
  for (std::uint32_t b = 0; b < list.count; ++b)
    for (std::uint32_t f = list.data[b].first; f < list.data[b].first + list.data[b].count; ++f)
      for (const std::uint32_t c : {w->pack->face_cell_0[f], w->pack->face_cell_1[f]})
        if (c < nown) held[c] = 1;
  return held;
}

success_t insert_rows(zone_worker_t* w)
{
  // The rows PETSc solves take the face entries whole: damping relaxes the
  // sweeps, not the solved system.
  if (!trb_implicit_assemble(w, 1.0, 1.0)) return 0;
  const rows_t& rows = *rows_of(w, false);
  const std::uint32_t n = rows.n;
  const std::uint32_t halo_end = w->zone->grid.uns.build.idx_last_neig;
  // A held cell's row keeps its diagonal alone: with its zeroed right-hand
  // side its increment is 0 in the solve, as the sweeps hold it after each
  // sweep, and its neighbours never read an increment it does not take.
  const std::vector<char> held = held_cells(w, rows.nown);
  // Block size 1, because each equation has its own matrix and every entry is a single double.
  petsc_block_row_t row(1);
  for (std::uint32_t e = 0; e < n; ++e) {
    const petsc_system_t& p = w->system->petsc_system[e];
    // Each equation's PETSc system must have been set up beforehand; an inactive one ends the fill
    // with an error.
    if (!p.active) return petsc_report_error(PETSC_ERR_ARG_WRONGSTATE);
    for (std::uint32_t i = 0; i < rows.nown; ++i) {
      row.begin(static_cast<PetscInt>(record_of(w, i).petsc_global));
      // Rows and columns use the global numbering, whereas the vector accesses further down use
      // petsc_local.
      row.add(static_cast<PetscInt>(record_of(w, i).petsc_global), rows.diag.data() + std::size_t{n} * i + e);
      if (!held[i])
        for_cell_faces(w, i, [&](std::uint32_t f, int side, std::uint32_t nb) {
          // A boundary ghost has no row: its face acts through the diagonal.
          if (nb >= halo_end) return;
          row.add(static_cast<PetscInt>(record_of(w, nb).petsc_global),
                  rows.off.data() + std::size_t{2 * n} * f + std::size_t{n} * side + e);
        });
      const PetscErrorCode rc = row.insert(p.A);
      if (rc != 0) return petsc_report_error(rc);
    }
  }
  return 1;
}

success_t write_rhs(zone_worker_t* w)
{
  const zone_set_view_t R = zone_set_view(w, ZONE_SET_RHS);
  if (!R) return 0;
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    petsc_system_t& p = w->system->petsc_system[e];
    double* b = nullptr;
    PetscErrorCode rc = petsc_getarray(p.b, &b);
    if (rc != 0) return petsc_report_error(rc);
    // The zone's cell order need not be PETSc's, so each value is placed through the cell's local
    // index. The array must be handed back before the vector is used in a solve.
    for (std::uint32_t i = 0; i < own_cells(w); ++i) b[record_of(w, i).petsc_local] = R.of(i)[e];
    rc = petsc_restorearray(p.b, &b);
    if (rc != 0) return petsc_report_error(rc);
  }
  return 1;
}

}  // namespace

// The right-hand side is written only if the matrix rows went in.
success_t trb_implicit_petsc_fill(zone_worker_t* w, zone_range_t) { return insert_rows(w) && write_rhs(w); }

success_t trb_implicit_petsc_fill_jacobian(zone_worker_t* w, zone_range_t) { return insert_rows(w); }

success_t trb_implicit_petsc_get_dq(zone_worker_t* w, zone_range_t)
{
  const zone_set_view_t dq = zone_set_view(w, ZONE_SET_DQ);
  if (!dq) return 0;
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    petsc_system_t& p = w->system->petsc_system[e];
    double* x = nullptr;
    PetscErrorCode rc = petsc_getarray(p.x, &x);
    if (rc != 0) return petsc_report_error(rc);
    // Copied as solved: a non-finite value reaches the positivity control.
    for (std::uint32_t i = 0; i < own_cells(w); ++i) dq.of(i)[e] = x[record_of(w, i).petsc_local];
    rc = petsc_restorearray(p.x, &x);
    if (rc != 0) return petsc_report_error(rc);
  }
  return 1;
}

success_t trb_implicit_petsc_solve(zone_worker_t* w, zone_range_t range)
{
  // The fill may fail on this rank alone; the solve is collective and runs
  // on every rank whatever the fill gave.
  const int filled = trb_implicit_petsc_fill(w, range);
  const int solved = system_petsc_solve_finite_volume(w, w->system);
  // The increments are copied only when both fill and solve succeeded; otherwise DQ keeps its
  // former values.
  return filled && solved && trb_implicit_petsc_get_dq(w, range);
}

success_t trb_implicit_forward_petsc_scalar(zone_worker_t* w, zone_range_t range)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const std::uint32_t n = w->system->neq;
  // Every equation is checked before any cell changes, so a missing solution array cannot leave
  // the state updated for some equations only.
  for (std::uint32_t e = 0; e < n; ++e)
    if (!w->system->petsc_system[e].x_loc) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 0, __FILE__, static_cast<long>(__LINE__));
      return 0;
    }
  if (!q) return 0;
  // The relaxation factor scales the increment but not the old state. With c3 = 1, a stage c1 of 1
  // and omega 0.8, q = 2 and a solution of 0.5 give 2.4.
  const double c1 = w->stage->c1 * w->system->relax.omega, c3 = w->stage->c3;
  const std::uint32_t own = own_cells(w);
  for_range(range, [&](std::uint32_t i) {
    // The range may extend beyond the own cells, which are the only ones updated from the solution
    // here.
    if (i >= own) return;
    const std::uint32_t at = record_of(w, i).petsc_local;
    for (std::uint32_t e = 0; e < n; ++e) q.of(i)[e] = c3 * q.of(i)[e] + c1 * w->system->petsc_system[e].x_loc[at];
  });
  return 1;
}
