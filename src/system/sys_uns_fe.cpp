/*
 * Solves nodal finite-element equations in increments, either through PETSc or node by node. For
 * each cell the element's nodes are gathered into a work record, the system's cell-role kernels
 * fill its matrices and load, and the result goes into global rows or into the one node being
 * updated. Both routes leave an increment in the DQ set, which system_node_forward then adds to Q.
 * QN must hold the state at the start of the step, because the mass terms act on Q minus QN. The
 * remaining functions copy, clear and measure the node sets around that cycle.
 */
#include "system/sys_uns_fe.h"

#include <cmath>

#include "core/log.h"
#include "core/petsc_hooks.h"
#include "zone/zone_fptr.h"
#include "zone/zone_stack.h"

namespace {

// Bounds the stack arrays of the assemblers: 8 x 8 values for one unknown per node, 24 x 24 for
// the three displacements of the grid movement.
constexpr std::uint32_t kMaxNodes = 8;

int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

bool owned(const uns_node_t& n) { return (n.flags & UNS_NODE_OWNED) != 0; }

// The node sets of the context's system, equation e.
struct node_sets_t {
  // fixed is read from component 0 whatever the equation, so one flag holds all equations of a
  // node. dq_prev is the Jacobi set, which may be the same storage as dq.
  zone_field_t u, u_old, fixed, dq, dq_prev, rhs, residual, linres;
};

node_sets_t sets_of(const zone_worker_t* w, std::uint32_t e)
{
  return {zone_node_field(w, ZONE_NODE_SET_Q, e),        zone_node_field(w, ZONE_NODE_SET_QN, e),
          zone_node_field(w, ZONE_NODE_SET_FIXED, 0),    zone_node_field(w, ZONE_NODE_SET_DQ, e),
          zone_node_field(w, ZONE_NODE_SET_JACOBI, e),   zone_node_field(w, ZONE_NODE_SET_RHS, e),
          zone_node_field(w, ZONE_NODE_SET_RESIDUAL, e), zone_node_field(w, ZONE_NODE_SET_LINRES, e)};
}

// A set the system does not carry reads as zero, so the sums below need no special case for it.
double at(const zone_field_t& f, std::uint32_t n) { return f ? f[n] : 0.0; }

// Lends the worker an element's work arrays for the kernels a loop calls and
// takes them back when the loop ends, however it ends: the worker never keeps
// the address of a finished call's locals.
class lent_element_work {
 public:
  // The former pointer is kept and put back, not cleared, so loans can nest.
  lent_element_work(zone_worker_t* w, fe_element_work_t* work) : w_(w), before_(w->fe) { w_->fe = work; }
  ~lent_element_work() { w_->fe = before_; }
  // A copy would restore the pointer a second time, at the end of its own life.
  lent_element_work(const lent_element_work&) = delete;
  lent_element_work& operator=(const lent_element_work&) = delete;

 private:
  zone_worker_t* w_;
  fe_element_work_t* before_;
};

// Calls the system's kernel of a cell role on one cell; 1 when it has none.
success_t call_role(zone_worker_t* w, int role, std::uint32_t cell)
{
  // The kernel is looked up for each cell, as it may differ between cells. A role without a kernel
  // is a success and leaves the zeroed matrix or load as its contribution.
  const zone_kernel_f k = zone_batch_kernel_of(&w->kernels->cell[role], cell);
  if (k == ZONE_KERNEL_NONE) return 1;
  return k(w, cell, 1);
}

// Load and load Jacobian of equation e (after the matrices).
int element_load(zone_worker_t* w, fe_element_work_t* work, std::uint32_t e)
{
  const std::uint32_t m = work->nnodes;
  work->equation = e;
  for (std::uint32_t a = 0; a < m; ++a) {
    work->f[a] = 0.0;
    for (std::uint32_t b = 0; b < m; ++b) fe_entry(work->J, a, b) = 0.0;
  }
  return call_role(w, FPTR_CELL_EXTERNAL_FORCE_A, work->cell) &&
         call_role(w, FPTR_CELL_EXTERNAL_FORCE_JAC_AB, work->cell);
}

// none marks a cell that yields no element and is skipped; failed ends the caller's loop with 0.
enum class element_e { none, ready, failed };

element_e element(zone_worker_t* w, std::uint32_t cell, fe_element_work_t* work, std::uint32_t e)
{
  const int got = sys_uns_fe_element_matrices(w, cell, work);
  if (got == 0) return element_e::none;
  if (got < 0 || !element_load(w, work, e)) return element_e::failed;
  return element_e::ready;
}

// Where node P sits in the element's node list.
std::uint32_t position_in(const fe_element_work_t& work, std::uint32_t node)
{
  // Returns nnodes when the node is not in the element. Callers treat that as an internal error,
  // since it means the node-to-cell list and the element disagree.
  for (std::uint32_t k = 0; k < work.nnodes; ++k)
    if (work.nodes[k] == node) return k;
  return work.nnodes;
}

const petsc_fe_hooks_t& petsc() { return petsc_fe_hooks(); }

// Every owned node of the zone an identity row (the frozen problem).
success_t identity_rows(zone_worker_t* w)
{
  const uns_grid_t& g = w->zone->grid.uns;
  const double one = 1.0, zero = 0.0;
  for (std::uint32_t n = 0; n < w->zone->nnodes; ++n) {
    if (!owned(g.node.data[n])) continue;
    const std::int32_t r = g.node.data[n].fe_global_row;
    for (std::uint32_t e = 0; e < w->system->neq; ++e)
      if (!petsc().add_values(w->system, static_cast<int>(e), 1, &r, 1, &r, &one) ||
          !petsc().add_rhs(w->system, static_cast<int>(e), 1, &r, &zero))
        return 0;
  }
  return 1;
}

// While this is null, the material counts as decomposing and the full assembly runs.
int (*g_material_decomposes)(const cluster_t* cluster) = nullptr;

}  // namespace

void sys_uns_fe_set_material_decomposes(int (*decomposes)(const cluster_t* cluster))
{
  g_material_decomposes = decomposes;
}

int sys_uns_fe_material_decomposes(const cluster_t* cluster)
{
  return !g_material_decomposes || g_material_decomposes(cluster);
}

// Returns 1 when K and M are filled, 0 when the cell gives no element and -1 when a kernel fails;
// a caller must tell the last two apart. The load f and its Jacobian J are not touched here, so
// element_load has to follow before either is read.
int sys_uns_fe_element_matrices(zone_worker_t* w, std::uint32_t cell, fe_element_work_t* work)
{
  if (!fe_element_gather(w->zone, cell, work)) return 0;
  const std::uint32_t m = work->nnodes;
  for (std::uint32_t a = 0; a < m; ++a)
    for (std::uint32_t b = 0; b < m; ++b) fe_entry(work->K, a, b) = fe_entry(work->M, a, b) = 0.0;
  // Both are set before the first role call, because the kernels receive only the worker and find
  // the element through it.
  w->fe = work;
  w->cell = cell;
  const int ok = call_role(w, FPTR_CELL_STIFFNESS_MATRIX_AB, cell) && call_role(w, FPTR_CELL_MASS_MATRIX_AB, cell) &&
                 call_role(w, FPTR_CELL_STIFFNESS_MOVEMENT_MATRIX_AB, cell);
  return ok ? 1 : -1;
}

// Adds each element's K + M + J and its residual to one PETSc system per equation. The unknown is
// the increment of Q, so the right-hand side is what the present iterate leaves unbalanced, not
// the bare load.
success_t sys_uns_fe_petsc_assemble(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  // No PETSc system on this rank (a solid's system on a flow's ranks): nothing to fill.
  if (!s->model.fe.petsc || !s->petsc_system[0].active) return 1;
  zone_t* zone = w->zone;
  if (zone->grid_kind != 2) return 1;
  // Each equation needs a PETSc system of its own.
  if (s->neq > SYSTEM_PETSC_SYSTEMS) return internal_error(__LINE__);
  if (s->model.fe.decomposing_only && !sys_uns_fe_material_decomposes(w->cluster)) return identity_rows(w);
  const uns_grid_t& g = zone->grid.uns;
  const zone_field_t fixed = zone_node_field(w, ZONE_NODE_SET_FIXED);
  fe_element_work_t work;
  std::int32_t rows[kMaxNodes], cols[kMaxNodes], active[kMaxNodes];
  double values[kMaxNodes * kMaxNodes], active_rhs[kMaxNodes];
  const double one = 1.0;
  for (std::uint32_t cell = 0; cell < g.build.idx_last_neig; ++cell) {
    for (std::uint32_t e = 0; e < s->neq; ++e) {
      // K and M are computed for equation 0 and reused by the others, which renew only f and J.
      // The result none can therefore arise only at e = 0, and the break then skips the whole
      // cell.
      const element_e got = e == 0 ? element(w, cell, &work, 0)
                                   : (element_load(w, &work, e) ? element_e::ready : element_e::failed);
      if (got == element_e::none) break;
      if (got == element_e::failed) return 0;
      const std::uint32_t m = work.nnodes;
      if (m > kMaxNodes) return internal_error(__LINE__);
      const node_sets_t v = sets_of(w, e);
      std::uint32_t nactive = 0;
      for (std::uint32_t i = 0; i < m; ++i) {
        const uns_node_t& n = g.node.data[work.nodes[i]];
        const bool fix = sys_uns_fe_fixed(fixed, work.nodes[i]);
        // A fixed node loses its column, since its increment is zero and would contribute nothing.
        // A row is kept only for an owned, free node, so an element that several owners visit
        // fills each row once. The index -1 is the one PETSc skips in MatSetValues.
        cols[i] = fix ? -1 : n.fe_global_row;
        rows[i] = owned(n) && !fix ? n.fe_global_row : -1;
        // Each element around a fixed node adds another 1 to its diagonal. That is harmless to the
        // result: this row gets no right-hand side, so its increment is zero for any such sum.
        if (owned(n) && fix && !petsc().add_values(s, static_cast<int>(e), 1, &n.fe_global_row, 1, &n.fe_global_row, &one))
          return 0;
      }
      for (std::uint32_t i = 0; i < m; ++i) {
        double r = work.f[i];
        for (std::uint32_t j = 0; j < m; ++j) {
          const std::uint32_t q = work.nodes[j];
          const double K = fe_entry(work.K, i, j), M = fe_entry(work.M, i, j);
          values[i * m + j] = K + M + fe_entry(work.J, i, j);
          // With one unknown, K = 2, M = 1, f = 10, u = 3 and u_old = 2 give r = 10 - 6 - 1 = 3.
          // The matrix is 3, so dq = 1 and u = 4, which balances the step: 2 x 4 + 1 x (4 - 2) =
          // 10. Fixed nodes take part here through their values, although their columns are
          // dropped.
          r -= K * at(v.u, q) + M * (at(v.u, q) - at(v.u_old, q));
        }
        // Fixed nodes are included, unlike in the PETSc right-hand side. The sum grows over the
        // elements, so the residual set must be cleared before each assembly.
        if (owned(g.node.data[work.nodes[i]]) && v.residual) v.residual[work.nodes[i]] += r;
        if (rows[i] >= 0) {
          active[nactive] = rows[i];
          active_rhs[nactive++] = r;
        }
      }
      // The ones on the diagonal of fixed nodes were added above, so nothing is lost by leaving
      // here.
      if (nactive == 0) continue;
      if (!petsc().add_values(s, static_cast<int>(e), static_cast<int>(m), rows, static_cast<int>(m), cols, values) ||
          !petsc().add_rhs(s, static_cast<int>(e), static_cast<int>(nactive), active, active_rhs))
        return 0;
    }
  }
  return 1;
}

// Copies each equation's solution into DQ at the owned nodes only; the other nodes keep the
// increment they had.
success_t sys_uns_fe_petsc_get_solution(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  if (!s->model.fe.petsc) return 1;
  const uns_grid_t& g = w->zone->grid.uns;
  for (std::uint32_t e = 0; e < s->neq && e < SYSTEM_PETSC_SYSTEMS; ++e) {
    if (!s->petsc_system[e].active) continue;
    const zone_field_t dq = zone_node_field(w, ZONE_NODE_SET_DQ, e);
    if (!dq) return internal_error(__LINE__);
    double* x = nullptr;
    if (!petsc().map_solution(s, static_cast<int>(e), &x)) return 0;
    // The mapped array is indexed by fe_owned_row, whereas the assembly addresses rows by
    // fe_global_row. The two must not be interchanged.
    for (std::uint32_t n = 0; n < w->zone->nnodes; ++n)
      if (owned(g.node.data[n])) dq[n] = x[g.node.data[n].fe_owned_row];
    if (!petsc().unmap_solution(s, static_cast<int>(e), &x)) return 0;
  }
  return 1;
}

// Assembles the grid movement as one coupled system for three displacements per node, unlike the
// assembly above with one system per equation. There is neither load nor mass: the right-hand side
// is -K u, the imbalance of the present displacements.
success_t sys_uns_fe_petsc_assemble_grid(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  if (!s->model.fe.petsc || s->model.fe.solve_subsystem[0] != 1 || !s->petsc_system[0].active) return 1;
  zone_t* zone = w->zone;
  if (zone->grid_kind != 2) return 1;
  const uns_grid_t& g = zone->grid.uns;
  zone_field_t u[3], fixed[3];
  for (std::uint32_t k = 0; k < 3; ++k) {
    u[k] = zone_node_field(w, ZONE_NODE_SET_Q, k);
    fixed[k] = zone_node_field(w, ZONE_NODE_SET_FIXED, k);
    if (!u[k]) return internal_error(__LINE__);
  }
  constexpr std::uint32_t kRows = 3 * kMaxNodes;
  fe_element_work_t work;
  std::int32_t rows[kRows], cols[kRows], active[kRows];
  double values[kRows * kRows], rhs[kRows], uloc[kRows];
  const double one = 1.0;
  // This loop calls its kernel without sys_uns_fe_element_matrices, so it has to hand the work
  // record to the worker itself. Every return below gives it back.
  const lent_element_work lent(w, &work);
  for (std::uint32_t cell = 0; cell < g.build.idx_last_neig; ++cell) {
    if (!fe_element_gather(zone, cell, &work)) continue;
    const std::uint32_t n = 3 * work.nnodes;
    if (work.nnodes > kMaxNodes) return internal_error(__LINE__);
    w->cell = cell;
    if (!call_role(w, FPTR_CELL_ASSEMBLE_ELEMENT_MATRIX, cell)) return 0;
    for (std::uint32_t a = 0; a < work.nnodes; ++a) {
      const std::uint32_t q = work.nodes[a];
      const uns_node_t& node = g.node.data[q];
      for (std::uint32_t k = 0; k < 3; ++k) {
        // The three components of a node lie next to each other: global row 5 becomes rows 15, 16
        // and 17.
        const std::int32_t row = 3 * node.fe_global_row + static_cast<std::int32_t>(k);
        // Fixing is decided for each component, so a node can be held in x and still move in y and
        // z.
        const bool fix = sys_uns_fe_grid_fixed(fixed[k], q);
        cols[3 * a + k] = fix ? -1 : row;
        rows[3 * a + k] = owned(node) && !fix ? row : -1;
        uloc[3 * a + k] = u[k][q];
        if (owned(node) && fix && !petsc().add_values(s, 0, 1, &row, 1, &row, &one)) return 0;
      }
    }
    std::uint32_t nactive = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      double r = 0.0;
      for (std::uint32_t j = 0; j < n; ++j) {
        values[i * n + j] = fe_entry(work.K, i, j);
        // The sum runs over fixed components too. Their columns are missing from the matrix, so
        // this is where a displacement imposed on the boundary pulls on the free nodes.
        r -= fe_entry(work.K, i, j) * uloc[j];
      }
      if (rows[i] >= 0) {
        active[nactive] = rows[i];
        rhs[nactive++] = r;
      }
    }
    if (nactive == 0) continue;
    if (!petsc().add_values(s, 0, static_cast<int>(n), rows, static_cast<int>(n), cols, values) ||
        !petsc().add_rhs(s, 0, static_cast<int>(nactive), active, rhs))
      return 0;
  }
  return 1;
}

// Takes over the displacement increments completely or not at all, so that a bad solve cannot move
// part of the zone.
success_t sys_uns_fe_petsc_get_solution_grid(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  if (!s->model.fe.petsc || s->model.fe.solve_subsystem[0] != 1 || !s->petsc_system[0].active) return 1;
  const uns_grid_t& g = w->zone->grid.uns;
  zone_field_t dq[3];
  for (std::uint32_t k = 0; k < 3; ++k)
    if (!(dq[k] = zone_node_field(w, ZONE_NODE_SET_DQ, k))) return internal_error(__LINE__);
  double* x = nullptr;
  if (!petsc().map_solution(s, 0, &x)) return 0;
  bool finite = true;
  // The first pass only tests the owned values, the second writes them. One value that is not
  // finite thus turns every increment written here into 0, including those of nodes visited before
  // it.
  for (int pass = 0; pass < 2; ++pass)
    for (std::uint32_t n = 0; n < w->zone->nnodes; ++n)
      if (owned(g.node.data[n]))
        for (std::uint32_t k = 0; k < 3; ++k) {
          const double v = x[3 * g.node.data[n].fe_owned_row + static_cast<std::int32_t>(k)];
          if (pass == 0)
            finite = finite && std::isfinite(v);
          else
            dq[k][n] = finite ? v : 0.0;
        }
  // The array is unmapped before the error is reported, so the failing path releases it as well.
  if (!petsc().unmap_solution(s, 0, &x)) return 0;
  // A displacement that is not a number never reaches the grid.
  if (!finite) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, __FILE__, __LINE__, "the grid movement's solution is not a number",
               "the grid is not moved");
    return 0;
  }
  return 1;
}

// Adds a face's load b and matrix A to equation 0. With PETSc, b goes into the right-hand side and
// the residual set. Without it, b goes into the RHS set alone, from which the node kernels below
// carry it into their own residual, and A is not used.
success_t sys_uns_fe_add_face(zone_worker_t* w, const std::uint32_t* nodes, std::uint32_t n, const double* b,
                              const double A[4][4])
{
  system_t* s = w->system;
  const uns_grid_t& g = w->zone->grid.uns;
  const node_sets_t v = sets_of(w, 0);
  std::int32_t rows[4], cols[4], active[4];
  double values[16], active_b[4];
  std::uint32_t nactive = 0;
  for (std::uint32_t i = 0; i < n && i < 4; ++i) {
    const uns_node_t& node = g.node.data[nodes[i]];
    const bool fix = sys_uns_fe_fixed(v.fixed, nodes[i]);
    cols[i] = fix ? -1 : node.fe_global_row;
    rows[i] = owned(node) && !fix ? node.fe_global_row : -1;
    // Nodes that are fixed or not owned receive nothing on either route, and their rows stay -1
    // for the matrix.
    if (rows[i] < 0) continue;
    if (!s->model.fe.petsc) {
      if (v.rhs) v.rhs[nodes[i]] += b[i];
      continue;
    }
    if (v.residual) v.residual[nodes[i]] += b[i];
    active[nactive] = rows[i];
    active_b[nactive++] = b[i];
  }
  if (!s->model.fe.petsc || nactive == 0) return 1;
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < n; ++j) values[i * n + j] = A[i][j];
  return petsc().add_values(s, 0, static_cast<int>(n), rows, static_cast<int>(n), cols, values) &&
         petsc().add_rhs(s, 0, static_cast<int>(nactive), active, active_b);
}

// One relaxation sweep: for each node the matrix row is summed over the elements around it and
// solved for the node's own increment, with the neighbours' increments taken from dq_prev. With
// separate sets these are the values of the last copy; where both sets share storage, nodes
// already updated are seen at once. Results are written only at node p, so elements are recomputed
// for each of their nodes.
success_t sys_uns_fe_node_point_implicit(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const uns_grid_t& g = w->zone->grid.uns;
  const std::uint32_t neq = w->system->neq;
  fe_element_work_t work;
  for (std::uint32_t p = first; p < first + count; ++p) {
    for (std::uint32_t e = 0; e < neq; ++e) {
      const node_sets_t v = sets_of(w, e);
      if (v.linres) v.linres[p] = 0.0;
      // Ownership and the fixed flag belong to the node, not to an equation, so the remaining
      // equations are skipped with it. Its increment is not written here and keeps its earlier
      // value.
      if (sys_uns_fe_fixed(v.fixed, p) || !owned(g.node.data[p])) break;
      // R and S both gather the imbalance, but only R also takes the neighbours' increments. S
      // therefore gives the residual of the equation itself, while R is what the sweep solves for.
      double D = 0.0, R = at(v.rhs, p), S = 0.0;
      const uns_node_t& node = g.node.data[p];
      for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
        const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
        const element_e got = element(w, c, &work, e);
        if (got == element_e::none) continue;
        if (got == element_e::failed) return 0;
        const std::uint32_t J = position_in(work, p);
        if (J == work.nnodes) return internal_error(__LINE__);
        R += work.f[J];
        S += work.f[J];
        for (std::uint32_t j = 0; j < work.nnodes; ++j) {
          const std::uint32_t q = work.nodes[j];
          const double K = fe_entry(work.K, J, j), M = fe_entry(work.M, J, j);
          // A fixed neighbour has no increment to couple with. Its value still enters through t
          // below.
          if (!sys_uns_fe_fixed(v.fixed, q)) {
            if (j == J)
              D += K + M;
            else
              R -= (K + M) * at(v.dq_prev, q);
          }
          const double t = -K * at(v.u, q) - M * (at(v.u, q) - at(v.u_old, q));
          R += t;
          S += t;
        }
      }
      // Measures how far the previous increment was from solving this row, so it drops to zero as
      // the sweeps converge.
      if (v.linres) v.linres[p] = std::fabs(R - D * at(v.dq_prev, p));
      // D stays 0 when no element contributes to the node; the increment is then 0 instead of a
      // division by zero.
      if (v.dq) v.dq[p] = D != 0.0 ? R / D : 0.0;
      if (v.residual) v.residual[p] = at(v.rhs, p) + S;
    }
  }
  return 1;
}

// Advances each node by its imbalance over a lumped mass, the sum of its row of M. Neighbours'
// increments are not needed, so there is no linear system to relax and the linear residual is set
// to 0.
success_t sys_uns_fe_node_lumped_explicit(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const uns_grid_t& g = w->zone->grid.uns;
  const std::uint32_t neq = w->system->neq;
  fe_element_work_t work;
  for (std::uint32_t p = first; p < first + count; ++p) {
    for (std::uint32_t e = 0; e < neq; ++e) {
      const node_sets_t v = sets_of(w, e);
      if (v.linres) v.linres[p] = 0.0;
      if (sys_uns_fe_fixed(v.fixed, p) || !owned(g.node.data[p])) break;
      double D = 0.0, R = at(v.rhs, p), S = 0.0;
      const uns_node_t& node = g.node.data[p];
      for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
        const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
        const element_e got = element(w, c, &work, e);
        if (got == element_e::none) continue;
        if (got == element_e::failed) return 0;
        const std::uint32_t J = position_in(work, p);
        if (J == work.nnodes) return internal_error(__LINE__);
        R += work.f[J];
        S += work.f[J];
        for (std::uint32_t j = 0; j < work.nnodes; ++j) {
          const std::uint32_t q = work.nodes[j];
          const double K = fe_entry(work.K, J, j), M = fe_entry(work.M, J, j);
          // The whole row goes into D, not just the diagonal, which replaces the coupled mass
          // matrix by one number per node. Columns of fixed nodes are left out.
          if (!sys_uns_fe_fixed(v.fixed, q)) D += M;
          // The heat capacity of the iterate's change: each iteration solves
          // the same step instead of adding it again.
          const double t = -K * at(v.u_old, q) - M * (at(v.u, q) - at(v.u_old, q));
          R += t;
          S += t;
        }
      }
      if (v.dq) v.dq[p] = D != 0.0 ? R / D : 0.0;
      if (v.residual) v.residual[p] = at(v.rhs, p) + S;
    }
  }
  return 1;
}

// Both selectors ignore the cell they are asked about, so one kernel serves the whole zone.
zone_kernel_f sys_uns_select_node_fe_a(zone_worker_t*, std::uint32_t) { return sys_uns_fe_node_point_implicit; }
zone_kernel_f sys_uns_select_node_fe_b(zone_worker_t*, std::uint32_t) { return sys_uns_fe_node_lumped_explicit; }

namespace {

// Visits count nodes, stride apart: first = 5, count = 3 and stride = 2 give 5, 7 and 9.
template <class F>
void each_node(zone_range_t range, F&& f)
{
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) f(n);
}

// An equation without this set is passed over and the call still succeeds. Nodes that are not
// owned are cleared too.
success_t set_zero(zone_worker_t* w, zone_range_t range, zone_node_set_e set)
{
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    const zone_field_t f = zone_node_field(w, set, e);
    if (f) each_node(range, [&](std::uint32_t n) { f[n] = 0.0; });
  }
  return 1;
}

}  // namespace

// Has to run before the first iteration of a step. Run again between iterations, it would erase
// the change Q - QN on which the mass terms act.
success_t system_node_copy_Q_to_RKn(zone_worker_t* w, zone_range_t range)
{
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    const zone_field_t u = zone_node_field(w, ZONE_NODE_SET_Q, e), u_old = zone_node_field(w, ZONE_NODE_SET_QN, e);
    if (u && u_old) each_node(range, [&](std::uint32_t n) { u_old[n] = u[n]; });
  }
  return 1;
}

// Adds the increment scaled by the relaxation factor: omega = 0.8 and dq = 0.5 raise u by 0.4. It
// covers every node of the range, while the solution readers and node kernels write owned nodes
// only, so the others move by whatever their DQ entry holds.
success_t system_node_forward(zone_worker_t* w, zone_range_t range)
{
  const double relax = w->system->relax.omega;
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    const zone_field_t u = zone_node_field(w, ZONE_NODE_SET_Q, e), dq = zone_node_field(w, ZONE_NODE_SET_DQ, e);
    if (u && dq) each_node(range, [&](std::uint32_t n) { u[n] += relax * dq[n]; });
  }
  return 1;
}

success_t system_node_zero_rhs(zone_worker_t* w, zone_range_t range) { return set_zero(w, range, ZONE_NODE_SET_RHS); }
success_t system_node_zero_dq(zone_worker_t* w, zone_range_t range) { return set_zero(w, range, ZONE_NODE_SET_DQ); }
// Needed before a PETSc assembly, which adds to the residual element by element. The node kernels
// overwrite it instead.
success_t system_node_zero_residual(zone_worker_t* w, zone_range_t range)
{
  return set_zero(w, range, ZONE_NODE_SET_RESIDUAL);
}

// Adds squared residuals to the zone's running statistics; no root is taken. The statistics must
// be reset before the first range, as later ranges continue the same sums and extremes.
success_t sys_uns_node_residual_norm(zone_worker_t* w, zone_range_t range)
{
  kernel_array_set_t* set = w->kernels;
  const std::int32_t first = set->t[ZONE_NODE_SET_RESIDUAL];
  const std::uint32_t n = w->system->neq;
  // A system whose residual set has no place in the node pack contributes nothing and still
  // succeeds.
  if (first < 0 || static_cast<std::uint32_t>(first) + n > ZONE_NODE_PACK_SLOTS) return 1;
  const zone_field_t* x = w->zone->stack.node + first;
  const uns_node_t* nodes = w->zone->grid.uns.node.data;
  std::uint32_t v = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, v += static_cast<std::uint32_t>(range.stride)) {
    // Every node counts once: on the rank and in the zone that own it.
    if (!(nodes[v].flags & UNS_NODE_OWNED)) continue;
    double s = 0.0;
    for (std::uint32_t k = 0; k < n; ++k) s += x[k][v] * x[k][v];
    set->residual_sum += s;
    ++set->residual_count;
    const auto orig = static_cast<std::int32_t>(w->zone->grid.uns.node.data[v].orig);
    // The strict comparison keeps the first node among equal values.
    if (set->residual_max < s) {
      set->residual_max = s;
      set->residual_max_cell = static_cast<std::int32_t>(v);
      set->residual_max_orig = orig;
    }
    if (set->residual_min > s) {
      set->residual_min = s;
      set->residual_min_cell = static_cast<std::int32_t>(v);
      set->residual_min_orig = orig;
    }
  }
  return 1;
}

// Squares what the point-implicit sweep stored. The count rises once per node and equation, so 10
// owned nodes with 3 equations add 30, whereas the residual norm above counts 10.
success_t system_node_linres(zone_worker_t* w, zone_range_t range)
{
  const uns_grid_t& g = w->zone->grid.uns;
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    const zone_field_t r = zone_node_field(w, ZONE_NODE_SET_LINRES, e);
    if (!r) continue;
    each_node(range, [&](std::uint32_t n) {
      if (!owned(g.node.data[n])) return;
      w->kernels->linres_sum += r[n] * r[n];
      ++w->kernels->linres_count;
    });
  }
  return 1;
}

// Makes the increments of the finished sweep the neighbour values of the next. When both sets
// share storage the sweep has already updated them in place and there is nothing to copy.
success_t system_node_copy_gauss_to_jacobi(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  for (std::uint32_t e = 0; e < w->system->neq; ++e) {
    const zone_field_t dq = zone_node_field(w, ZONE_NODE_SET_DQ, e), jac = zone_node_field(w, ZONE_NODE_SET_JACOBI, e);
    if (!dq || !jac || dq == jac) continue;
    for (std::uint32_t n = first; n < first + count; ++n) jac[n] = dq[n];
  }
  return 1;
}

zone_kernel_f system_node_select_copy_gauss_to_jacobi(zone_worker_t*, std::uint32_t)
{
  return system_node_copy_gauss_to_jacobi;
}
