// The PETSc systems of the finite-element solver: exact preallocation of
// one scalar matrix per equation from the elements around each owned node,
// the insertion operations the assembly reaches through core/petsc_hooks.h,
// and the solve pass that leaves every matrix and right-hand side zeroed
// for the next assembly.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/petsc_hooks.h"
#include "core/solver_state.h"
#include "grid/cluster.h"
#include "solver/petsc.h"
#include "solver/system_petsc.h"
#include "solver/system_petsc_dump.h"
#include "system/sys_uns_fe.h"
#include "zone/zone_stack.h"

static_assert(sizeof(PetscInt) == sizeof(std::int32_t), "node rows are passed to PETSc as 32-bit indices");

namespace {

bool petsc_march() { return system_time_march_is_petsc(g_time_march) != 0; }

success_t add_values(system_t* s, int sub, int nrows, const std::int32_t* rows, int ncols, const std::int32_t* cols,
                     const double* values)
{
  const PetscErrorCode rc = MatSetValues(s->petsc_system[sub].A, nrows, rows, ncols, cols, values, ADD_VALUES);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t add_rhs(system_t* s, int sub, int nrows, const std::int32_t* rows, const double* values)
{
  const PetscErrorCode rc = VecSetValues(s->petsc_system[sub].b, nrows, rows, values, ADD_VALUES);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t map_solution(system_t* s, int sub, double** array)
{
  const PetscErrorCode rc = petsc_getarray(s->petsc_system[sub].x, array);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t unmap_solution(system_t* s, int sub, double** array)
{
  const PetscErrorCode rc = petsc_restorearray(s->petsc_system[sub].x, array);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

// The columns of one row: the distinct unfixed nodes of the elements around
// node j, counted on this rank's block or off it.
void count_row(const zone_t* zone, std::uint32_t j, const zone_field_t& marker, std::int32_t me,
               std::vector<std::int32_t>* seen, std::int32_t* diag, std::int32_t* off)
{
  const uns_grid_t& g = zone->grid.uns;
  const uns_node_t& node = g.node.data[j];
  seen->clear();
  for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
    const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
    if (c >= g.build.idx_last_neig) continue;
    const uns_cell_t& cell = g.cell.data[c];
    for (std::uint32_t i = 0; i < cell.cell_node_count; ++i) {
      const std::uint32_t o = g.cell_node.data[cell.cell_node_first + i];
      const uns_node_t& other = g.node.data[o];
      if (std::find(seen->begin(), seen->end(), other.fe_global_row) != seen->end()) continue;
      seen->push_back(other.fe_global_row);
      if (sys_uns_fe_fixed(marker, o)) continue;
      if (static_cast<std::int32_t>(other.owner_rank) == me)
        ++*diag;
      else
        ++*off;
    }
  }
}

int count_rows(const system_t* s, solver_petsc_t* rows)
{
  rows->rank_diag.assign(rows->n, 0);
  rows->rank_off_diag.assign(rows->n, 0);
  const std::int32_t first = s->sets[SYSTEM_NODE_SET_FIXED];
  const std::int32_t me = mpi_designated_comm_rank();
  std::vector<std::int32_t> seen;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED) continue;
    const zone_field_t marker =
        first >= 0 && first < static_cast<std::int32_t>(ZONE_NODE_PACK_SLOTS) ? zone->stack.node[first] : zone_field_t{};
    const cluster_t* cluster = cluster_of(parallel_designation(), zone->cluster);
    const bool frozen = s->model.fe.decomposing_only && !sys_uns_fe_material_decomposes(cluster);
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t j = 0; j < zone->nnodes; ++j) {
      const uns_node_t& node = g.node.data[j];
      if (!(node.flags & UNS_NODE_OWNED)) continue;
      const auto r = static_cast<std::size_t>(node.fe_owned_row);
      if (r >= rows->n) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
        return 0;
      }
      if (frozen || sys_uns_fe_fixed(marker, j)) {
        rows->rank_diag[r] = 1;
        continue;
      }
      count_row(zone, j, marker, me, &seen, &rows->rank_diag[r], &rows->rank_off_diag[r]);
    }
  }
  return 1;
}

// The grid movement: three rows per owned node (x, y, z), row 3 r + c. A
// fixed component is an identity row; another row counts every unfixed
// component of the distinct nodes of the elements around the node.
int count_grid_rows(const system_t* s, solver_petsc_t* rows)
{
  rows->rank_diag.assign(3 * std::size_t{rows->n}, 0);
  rows->rank_off_diag.assign(3 * std::size_t{rows->n}, 0);
  const std::int32_t first = s->sets[SYSTEM_NODE_SET_FIXED];
  const std::int32_t me = mpi_designated_comm_rank();
  std::vector<std::int32_t> seen;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    if (zone->grid_kind != CLUSTER_UNSTRUCTURED) continue;
    zone_field_t flag[3] = {};
    if (first >= 0 && first + 3 <= static_cast<std::int32_t>(ZONE_NODE_PACK_SLOTS))
      for (int c = 0; c < 3; ++c) flag[c] = zone->stack.node[first + c];
    const uns_grid_t& g = zone->grid.uns;
    for (std::uint32_t j = 0; j < zone->nnodes; ++j) {
      const uns_node_t& node = g.node.data[j];
      if (!(node.flags & UNS_NODE_OWNED)) continue;
      const auto r = static_cast<std::size_t>(node.fe_owned_row);
      if (r >= rows->n) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
        return 0;
      }
      std::int32_t diag = 0, off = 0;
      seen.clear();
      for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
        const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
        if (c >= g.build.idx_last_neig) continue;
        const uns_cell_t& cell = g.cell.data[c];
        for (std::uint32_t i = 0; i < cell.cell_node_count; ++i) {
          const std::uint32_t o = g.cell_node.data[cell.cell_node_first + i];
          const uns_node_t& other = g.node.data[o];
          if (std::find(seen.begin(), seen.end(), other.fe_global_row) != seen.end()) continue;
          seen.push_back(other.fe_global_row);
          for (int m = 0; m < 3; ++m) {
            if (sys_uns_fe_grid_fixed(flag[m], o)) continue;
            ++(static_cast<std::int32_t>(other.owner_rank) == me ? diag : off);
          }
        }
      }
      for (int c = 0; c < 3; ++c) {
        const bool fixed = sys_uns_fe_grid_fixed(flag[c], j);
        rows->rank_diag[3 * r + c] = fixed ? 1 : std::max(diag, 1);
        rows->rank_off_diag[3 * r + c] = fixed ? 0 : off;
      }
    }
  }
  return 1;
}

void reset(system_t* s)
{
  s->petsc_active = 0;
  for (petsc_system_t& p : s->petsc_system) p.active = 0;
}

// Solves sub-system k when the system asks for it; PETSc's code and the
// Krylov solver's reason.
PetscErrorCode solve_one(system_t* s, int k, double bnorm, KSPConvergedReason* reason)
{
  petsc_system_t& p = s->petsc_system[k];
  double r = 0.0;
  int its = 0;
  *reason = KSP_CONVERGED_ITERATING;
  if (s->model.fe.solve_subsystem[k < 3 ? k : 2] == 1) PetscCall(petsc_solve(p.A, p.ksp, p.b, p.x, &r, &its, reason));
  s->petsc_iters = its;
  s->linres += r * r;
  if (s->log_petsc_residual == 1) s->petsc_residual = std::max(s->petsc_residual, bnorm > 0.0 ? r / bnorm : 0.0);
  return 0;
}

// Below this, a matrix's answer to a constant is round-off of the matrix:
// its solution is not determined to working precision. The heated slab
// under heat fluxes alone lost 1e-3 of its heat at 2e-13 (steps of 1e13 s);
// with steps of 1e300 s it ended at 3.6e16 K where its heat gave 6e300 K.
constexpr double kSingularResponse = 1e-13;

// A matrix that holds no level: its walls only give fluxes or hold the
// level too weakly, and a time term, if any, is lost against the rest.
int report_no_level(const system_t* s, double ratio)
{
  char steps[160] = "";
  if (g_fe_steps > 0)
    std::snprintf(steps, sizeof steps, ", and its steps (-unsteady, %g s) are so long that its heat capacity is lost "
                                       "against its conduction", g_fe_dt);
  char text[640];
  std::snprintf(text, sizeof text,
                "the matrix of system '%s' answers a constant with %.3g of its size, so its solution would be "
                "round-off: its walls give fluxes or hold its level too weakly (-Ts, -robin, -rad.eq, -conv; -Pg for "
                "a gas)%s",
                s->name ? s->name : "", ratio, steps);
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 173, text);
  return 0;
}

int report_breakdown(const system_t* s, KSPConvergedReason reason)
{
  char text[256];
  std::snprintf(text, sizeof text, "the linear solve of system '%s' diverged (PETSc reason %d)",
                s->name ? s->name : "", static_cast<int>(reason));
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 173, text);
  return 0;
}

// The grid is never moved by a failed solve: message 43.
int report_grid_breakdown(const system_t* s, KSPConvergedReason reason)
{
  char text[256];
  std::snprintf(text, sizeof text, "the linear solve of the grid movement '%s' diverged (reason %d)",
                s->name ? s->name : "", static_cast<int>(reason));
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_ERR, 43, __FILE__, __LINE__, text, "the grid is not moved");
  return 0;
}

}  // namespace

success_t system_petsc_alloc_finite_elements(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  reset(s);
  if (!petsc_march()) return 1;
  petsc_fe_hooks_install({add_values, add_rhs, map_solution, unmap_solution});
  solver_petsc_t& rows = g_solver.solver[PARALLEL_SOLVER_FE].petsc;
  try {
    if (!count_rows(s, &rows)) return 0;
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), 2 * rows.n * sizeof(std::int32_t));
    return 0;
  }
  for (std::uint32_t k = 0; k < s->neq && k < static_cast<std::uint32_t>(SYSTEM_PETSC_SYSTEMS); ++k) {
    petsc_system_t& p = s->petsc_system[k];
    const PetscErrorCode rc =
        petsc_alloc_scalar(&p.A, &p.ksp, &p.b, &p.x, static_cast<PetscInt>(rows.n), static_cast<PetscInt>(rows.N),
                           rows.rank_diag.data(), rows.rank_off_diag.data(), p.prefix);
    if (rc != 0) {
      (void)petsc_dealloc(&p.A, &p.ksp, &p.b, &p.x);
      return petsc_report_error(rc);
    }
    p.active = 1;
  }
  return 1;
}

success_t system_petsc_alloc_finite_elements_grid(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  reset(s);
  if (!petsc_march() && !s->model.fe.grid_movement) return 1;
  petsc_fe_hooks_install({add_values, add_rhs, map_solution, unmap_solution});
  solver_petsc_t& rows = g_solver.solver[PARALLEL_SOLVER_FE].petsc;
  try {
    if (!count_grid_rows(s, &rows)) return 0;
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), 6 * rows.n * sizeof(std::int32_t));
    return 0;
  }
  petsc_system_t& p = s->petsc_system[0];
  const PetscErrorCode rc =
      petsc_alloc_scalar(&p.A, &p.ksp, &p.b, &p.x, static_cast<PetscInt>(3 * rows.n), static_cast<PetscInt>(3 * rows.N),
                         rows.rank_diag.data(), rows.rank_off_diag.data(), p.prefix);
  if (rc != 0) {
    (void)petsc_dealloc(&p.A, &p.ksp, &p.b, &p.x);
    return petsc_report_error(rc);
  }
  p.active = 1;
  // A flow's grid moves by one solve: it must be exact (a displacement left
  // off its equilibrium warps the faces, and the flow's cells then do not
  // close). The options under the system's prefix still decide.
  if (g_designation == PARALLEL_SOLVER_FV) {
    PetscErrorCode tight = petsc_set_tolerances(p.ksp, 1e-10, 1e-50, 1000);
    if (tight != 0) return petsc_report_error(tight);
  }
  return 1;
}

success_t system_petsc_solve_finite_elements(zone_worker_t* w, system_t* s)
{
  if (!s->model.fe.petsc) return 1;
  // A grid movement whose switch is off moves nothing: its residual is 0.
  if (s->model.fe.grid_movement && s->model.fe.solve_subsystem[0] != 1) {
    s->res = 0.0;
    return 1;
  }
  double bnorm[SYSTEM_PETSC_SYSTEMS] = {};
  s->res = 0.0;
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    petsc_system_t& p = s->petsc_system[k];
    if (!p.active) continue;
    PetscErrorCode rc = petsc_assemble_Mat(p.A);
    if (rc == 0) rc = petsc_assemble_Vec(p.b);
    if (rc == 0) rc = system_petsc_dump(w, s, k, "b", p.b);
    if (rc == 0) rc = system_petsc_dump(w, s, k, "A", nullptr, p.A);
    if (rc == 0) rc = petsc_vec_norm(p.b, &bnorm[k]);
    if (rc != 0) return petsc_report_error(rc);
    s->res += bnorm[k] * bnorm[k];
  }
  s->linres = 0.0;
  s->petsc_iters = 0;
  s->petsc_residual = 0.0;
  int ok = 1;
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    petsc_system_t& p = s->petsc_system[k];
    if (!p.active || s->model.fe.solve_subsystem[k < 3 ? k : 2] != 1) continue;
    double ratio = 1.0;
    const PetscErrorCode rc = petsc_constant_response(p.A, p.x, &ratio);
    if (rc != 0) return petsc_report_error(rc);
    if (ratio < kSingularResponse) return report_no_level(s, ratio);
  }
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    if (!s->petsc_system[k].active) continue;
    KSPConvergedReason reason = KSP_CONVERGED_ITERATING;
    const PetscErrorCode rc = solve_one(s, k, bnorm[k], &reason);
    if (rc != 0) return petsc_report_error(rc);
    if (reason < 0 && reason != KSP_DIVERGED_ITS) ok = s->model.fe.grid_movement ? report_grid_breakdown(s, reason) : report_breakdown(s, reason);
  }
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    petsc_system_t& p = s->petsc_system[k];
    if (!p.active) continue;
    PetscErrorCode rc = petsc_mat_zero(p.A);
    if (rc == 0) rc = petsc_vec_zero(p.b);
    if (rc == 0) rc = petsc_assemble_Vec(p.x);
    if (rc != 0) return petsc_report_error(rc);
  }
  return ok;
}
