// The implicit machinery of the system layer for any block size, on a
// test-only system of n equations (1, 7 and 104) whose Jacobian kernels are
// closed-form linear blocks of the two cells' input numbers, on 1, 2 and 4
// ranks. Every expectation comes from a global dense matrix the test builds
// itself from the same closed forms (g = area x area weight, the damping
// factors, diffusive roles subtracted):
// - Jacobi and Gauss-Seidel sweeps with the production exchange after each
//   converge to the dense solve A x = b, and the linear residual at any
//   Jacobi values x is b - A x;
// - the matrix-free sweep, with face kernels linear in the neighbour's
//   Jacobi values, converges to the dense solve of its own matrix;
// - the PETSc matrix equals the dense one (undamped) and its solution the
//   dense solve, with 0, 1 and 2 zones on a rank.
#include <gtest/gtest.h>
#include <petscksp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/petsc_hooks.h"
#include "numerics/numutil_dense.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "system/sys_uns_implicit.h"
#include "system/sys_uns_implicit_matrixfree.h"
#include "system/sys_uns_implicit_petsc.h"
#include "system/system_update.h"
#include "zone/zone_implicit.h"
#include "system_env.h"
#include "../solver/solver_support.h"
#include "support/petsc_environment.h"

namespace {

using grid_fixture::shape;

// PETSc for the whole binary, solving tightly.
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-14", "-ksp_max_it", "500"}));

// A value in [-1, 1] of a few integers.
double hash(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
  std::uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull ^
                    (c + 1) * 0x94D049BB133111EBull ^ (d + 7) * 0xD6E8FEB86659FD93ull;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

// The closed-form blocks, by the cells' input numbers: a cell block M, and
// the owner block P and neighbour block Q of a face seen from `own`, for the
// convective (role 0) and diffusive (role 1) Jacobians. The diffusive blocks
// enter the operator subtracted, so their diagonals are negative.
double cell_block(std::uint32_t c, std::uint32_t n, std::uint32_t a, std::uint32_t b)
{
  return (a == b ? 1.0 : 0.0) + 0.1 * hash(c, a, b, 0) / n;
}
double own_block(int role, std::uint32_t own, std::uint32_t nb, std::uint32_t n, std::uint32_t a, std::uint32_t b)
{
  const double diagonal = role == 0 ? 1.0 : -0.5;
  return (a == b ? diagonal : 0.0) + 0.1 * hash(own, nb, a * n + b, 1 + role) / n;
}
double nb_block(int role, std::uint32_t own, std::uint32_t nb, std::uint32_t n, std::uint32_t a, std::uint32_t b)
{
  return (role == 0 ? 0.3 : 0.2) * hash(own, nb, a * n + b, 3 + role) / n;
}
// The matrix-free face terms: dig a positive n-vector, odg = Q J(nb).
double mf_diagonal(std::uint32_t own, std::uint32_t nb, std::uint32_t a) { return 1.0 + 0.2 * hash(own, nb, a, 5); }

std::uint32_t orig(const zone_t* zone, std::uint32_t c) { return zone->grid.uns.cell.data[c].orig; }

// The faces of a batch from the pass's side: own cell, other cell.
template <class Body>
void for_sides(zone_worker_t* w, std::uint32_t first, std::uint32_t count, Body body)
{
  const bool first_cell = w->face_scalar >= 0.0;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const std::uint32_t c0 = w->pack->face_cell_0[f], c1 = w->pack->face_cell_1[f];
    body(f, orig(w->zone, first_cell ? c0 : c1), first_cell ? c1 : c0, orig(w->zone, first_cell ? c1 : c0));
  }
}

success_t cell_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  for (std::uint32_t c = first; c < first + count; ++c)
    for (std::uint32_t a = 0; a < n; ++a)
      for (std::uint32_t b = 0; b < n; ++b)
        w->out_cell[std::size_t{n} * n * (c - first) + n * a + b] = cell_block(orig(w->zone, c), n, a, b);
  return 1;
}

template <int Role>
success_t face_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  for_sides(w, first, count, [&](std::uint32_t f, std::uint32_t own, std::uint32_t, std::uint32_t nb) {
    double* P = w->out_cell_0 + std::size_t{n} * n * (f - first);
    double* Q = w->out_cell_1 + std::size_t{n} * n * (f - first);
    for (std::uint32_t a = 0; a < n; ++a)
      for (std::uint32_t b = 0; b < n; ++b) {
        P[n * a + b] = own_block(Role, own, nb, n, a, b);
        Q[n * a + b] = nb_block(Role, own, nb, n, a, b);
      }
  });
  return 1;
}

// The matrix-free kernels: a diagonal n-vector per cell and, per face side,
// dig and odg = Q J(nb) at the neighbour's current Jacobi values.
success_t mf_cell_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  for (std::uint32_t c = first; c < first + count; ++c)
    for (std::uint32_t a = 0; a < n; ++a) w->out_cell[std::size_t{n} * (c - first) + a] = cell_block(orig(w->zone, c), n, a, a);
  return 1;
}

success_t mf_face_kernel(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const std::uint32_t n = w->system->neq;
  const zone_set_view_t J = zone_set_view(w, ZONE_SET_JACOBI);
  if (!J) return 0;
  for_sides(w, first, count, [&](std::uint32_t f, std::uint32_t own, std::uint32_t nb_cell, std::uint32_t nb) {
    double* dig = w->out_cell_0 + std::size_t{n} * n * (f - first);
    double* odg = w->out_cell_1 + std::size_t{n} * n * (f - first);
    for (std::uint32_t a = 0; a < n; ++a) {
      dig[a] = mf_diagonal(own, nb, a);
      for (std::uint32_t b = 0; b < n; ++b) odg[a] += nb_block(0, own, nb, n, a, b) * J.of(nb_cell)[b];
    }
  });
  return 1;
}

bool row_cell(std::uint64_t flags, std::uint32_t type)
{
  return type != CELL_TYPE_GHOST && !(flags & (BCF_NEIG | BCF_CONNECTOR));
}
zone_kernel_f select_cell(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return row_cell(flags, type) ? cell_kernel : ZONE_KERNEL_NONE;
}
zone_kernel_f select_mf_cell(zone_worker_t*, std::uint64_t flags, std::uint32_t type)
{
  return row_cell(flags, type) ? mf_cell_kernel : ZONE_KERNEL_NONE;
}
template <zone_kernel_f Kernel>
zone_kernel_f select_face(zone_worker_t*, std::uint64_t, std::uint64_t own, std::uint32_t own_type, std::uint64_t,
                          std::uint32_t)
{
  return row_cell(own, own_type) ? Kernel : ZONE_KERNEL_NONE;
}

struct size_case_t {
  std::uint32_t n;
  int cells_per_rank;
};
const size_case_t kSizes[] = {{1, 6}, {7, 4}, {104, 2}};

enum class solve_e { sweeps, matrix_free, petsc };

// Slots of the test system: Q, RHS, LINRES, DQ and JACOBI, n apart.
constexpr std::int32_t kFirstSlot = 900;

class ImplicitBlocks : public system_env::SystemEnv {
 protected:
  void TearDown() override
  {
    zone_worker_t w{};
    (void)system_petsc_dealloc(&w, &sys);
    solver_exchange_free();
    g_solver.solver[PARALLEL_SOLVER_FV].petsc = solver_petsc_t{};
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, -1);
    SystemEnv::TearDown();
  }

  // The system of n equations with the kernels and operations of a solve.
  void declare(std::uint32_t n, solve_e solve, bool jacobi)
  {
    g_time_march = solve == solve_e::petsc ? TIME_MARCH_IMPLICIT_PETSC : TIME_MARCH_IMPLICIT_PGS;
    g_sweeps = 2;
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.petsc = solver_petsc_t{};
    const std::int32_t n_ = static_cast<std::int32_t>(n);
    const system_set_e order[] = {SYSTEM_SET_Q, SYSTEM_SET_RHS, SYSTEM_SET_LINRES, SYSTEM_SET_DQ, SYSTEM_SET_JACOBI};
    system_pending_defaults(&sys);
    sys.designation = PARALLEL_SOLVER_FV;
    sys.neq = n;
    sys.name = "blocks";
    sys_uns_install_selection(&sys);
    system_pending_add(&sys);
    for (int k = 0; k < 5; ++k) {
      sys.sets[order[k]] = kFirstSlot + k * n_;
      for (std::int32_t e = 0; e < n_; ++e) fv.cell_slots[kFirstSlot + k * n_ + e] = -2;
    }
    if (!jacobi) sys.sets[SYSTEM_SET_JACOBI] = sys.sets[SYSTEM_SET_DQ];
    sys.implicit_jacobi = jacobi ? 1 : 0;
    sys.test_linear_solver = 1;
    sys.damp_convection = solve == solve_e::petsc ? 0.5 : 0.7;  // the PETSc rows take the Jacobians whole
    sys.damp_diffusion = 0.4;
    if (solve == solve_e::matrix_free) {
      sys.select.cell[FPTR_CELL_LHS_DT] = select_mf_cell;
      sys.select.face_pair_conv = select_face<mf_face_kernel>;
      sys_uns_install_sweeps(&sys, sys_uns_matrixfree_sweep, sys_uns_matrixfree_linear_residual);
    } else {
      sys.select.cell[FPTR_CELL_LHS_DT] = select_cell;
      sys.select.face_pair_conv = select_face<face_kernel<0>>;
      sys.select.face_pair_diff = select_face<face_kernel<1>>;
      sys_uns_install_sweeps(&sys, sys_uns_solve_point_implicit, sys_uns_linear_residual);
    }
    if (solve == solve_e::petsc)
      sys_uns_install_petsc(&sys, {sys_uns_petsc_solve, sys_uns_petsc_alloc, sys_uns_petsc_fill_row,
                                   sys_uns_petsc_set_rhs, sys_uns_petsc_get_dq});
    system_install_update_operations(&sys);
  }

  // A box of `cells[r]` cells on rank r (in parts[r] zones; a rank of no
  // cells holds no zone), the kernels chosen and the exchange maps built.
  int build(const std::vector<int>& cells, const std::vector<int>& parts)
  {
    int total = 0;
    std::vector<std::uint32_t> starts;
    for (int r = 0; r < g_world_size; ++r) {
      starts.push_back(static_cast<std::uint32_t>(total));
      total += cells[r];
      parallel_set_rank_parts(r, parts[r]);
    }
    zone_env::write_shared(dir + "/box", grid_fixture::make_box(total, 1, 1, shape::hexa,
                                                                {1.0 * total, 1.0, 1.0}),
                           g_world_size);
    const int written = g_world_rank != 0 || grid_fixture::write_rnk(dir + "/box", starts);
    if (!mpi_and_reduce(PARALLEL_ALL, written) || !read_and_choose(dir + "/box")) return 0;
    return solver_send_sync();
  }

  // The own cells of every rank, by input number: their position in x and b.
  std::map<std::uint32_t, std::uint32_t> numbering()
  {
    std::vector<std::uint32_t> mine;
    for (std::uint32_t z = 0; z < zone_count(); ++z)
      for (std::uint32_t c = 0; c < zone_zone(z)->grid.uns.build.idx_last_own; ++c) mine.push_back(orig(zone_zone(z), c));
    std::vector<std::uint32_t> all = solver_test::gather_all(mine);
    std::sort(all.begin(), all.end());
    std::map<std::uint32_t, std::uint32_t> at;
    for (std::uint32_t k = 0; k < all.size(); ++k) at[all[k]] = k;
    return at;
  }

  // The global matrix of the closed forms, rows and columns by numbering x
  // n: sum of the own rows of every rank (each rank adds its own rows, then
  // all are summed).
  std::vector<double> dense_matrix(const std::map<std::uint32_t, std::uint32_t>& at, solve_e solve, double dc, double dd)
  {
    const std::uint32_t n = sys.neq;
    const std::size_t N = at.size() * n;
    std::vector<double> A(N * N, 0.0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const zone_cell_geometry_t cg = zone_cell_geometry(zone);
      const zone_face_geometry_t fg = zone_face_geometry(zone);
      const std::uint32_t own = zone->grid.uns.build.idx_last_own, halo_end = zone->grid.uns.build.idx_last_neig;
      for (std::uint32_t c = 0; c < own; ++c) {
        const std::size_t row = std::size_t{at.at(orig(zone, c))} * n;
        const double vm = cg.of(c)[ZONE_CELL_VOLUME] * zone->stack.cell[ZONE_CELL_VOLUME_WEIGHT][c];
        for (std::uint32_t a = 0; a < n; ++a)
          for (std::uint32_t b = 0; b < n; ++b)
            if (solve != solve_e::matrix_free || a == b) A[(row + a) * N + row + b] += vm * cell_block(orig(zone, c), n, a, b);
      }
      for (std::uint32_t f = 0; f < zone->nfaces; ++f)
        for (int side = 0; side < 2; ++side) {
          const std::uint32_t i = side == 0 ? zone->stack.face_cell_0[f] : zone->stack.face_cell_1[f];
          const std::uint32_t j = side == 0 ? zone->stack.face_cell_1[f] : zone->stack.face_cell_0[f];
          if (i >= own) continue;
          const double g = fg.of(f)[ZONE_FACE_AREA] * fg.of(f)[ZONE_FACE_AREA_WEIGHT];
          const std::size_t row = std::size_t{at.at(orig(zone, i))} * n;
          const bool coupled = j < halo_end;  // a boundary ghost's increment stays 0
          const std::size_t col = coupled ? std::size_t{at.at(orig(zone, j))} * n : 0;
          for (std::uint32_t a = 0; a < n; ++a) {
            if (solve == solve_e::matrix_free) {
              A[(row + a) * N + row + a] += 0.5 * dc * g * mf_diagonal(orig(zone, i), orig(zone, j), a);
              for (std::uint32_t b = 0; b < n && coupled; ++b)
                A[(row + a) * N + col + b] += 0.5 * dc * g * nb_block(0, orig(zone, i), orig(zone, j), n, a, b);
              continue;
            }
            for (std::uint32_t b = 0; b < n; ++b)
              for (int role = 0; role < 2; ++role) {
                const double scale = role == 0 ? dc * g : -dd * g;
                A[(row + a) * N + row + b] += scale * own_block(role, orig(zone, i), orig(zone, j), n, a, b);
                if (coupled) A[(row + a) * N + col + b] += scale * nb_block(role, orig(zone, i), orig(zone, j), n, a, b);
              }
          }
        }
    }
    MPI_Allreduce(MPI_IN_PLACE, A.data(), static_cast<int>(A.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return A;
  }

  // A set of the own and halo cells from a function of the input number,
  // or zero; boundary ghosts zero. Then the values of the own cells in
  // global order.
  void fill(zone_set_e which, bool zero)
  {
    const std::uint32_t n = sys.neq;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t v = view(zone, which);
      for (std::uint32_t c = 0; c < zone->ncells; ++c)
        for (std::uint32_t a = 0; a < n; ++a)
          v.of(c)[a] = zero || c >= zone->grid.uns.build.idx_last_neig ? 0.0 : hash(orig(zone, c), a, which, 9);
    }
  }
  std::vector<double> global(zone_set_e which, const std::map<std::uint32_t, std::uint32_t>& at)
  {
    const std::uint32_t n = sys.neq;
    std::vector<double> out(at.size() * n, 0.0);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_t* zone = zone_zone(z);
      const zone_set_view_t v = view(zone, which);
      for (std::uint32_t c = 0; c < zone->grid.uns.build.idx_last_own; ++c)
        for (std::uint32_t a = 0; a < n; ++a) out[std::size_t{at.at(orig(zone, c))} * n + a] = v.of(c)[a];
    }
    MPI_Allreduce(MPI_IN_PLACE, out.data(), static_cast<int>(out.size()), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return out;
  }

  // `count` sweeps, each followed by the Jacobi copy and the production exchange.
  void sweeps(int count)
  {
    for (int s = 0; s < count; ++s) {
      std::uint32_t group = static_cast<std::uint32_t>(s % 2);
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_LHS_sweep, &group), 1);
      for (std::uint32_t z = 0; z < zone_count() && sys.implicit_jacobi; ++z) {
        zone_worker_t w = worker(zone_zone(z));
        ASSERT_EQ(sys.ops[FPTR_SYSTEM_CELL_COPY_GAUSS_TO_JACOBI](&w, {0, zone_zone(z)->ncells, 1}), 1);
      }
      ASSERT_EQ(solver_exchange_run(solver_exchange_dq_jacobi, EXCHANGE_MAP_CELLS), 1);
    }
  }

  zone_worker_t worker(zone_t* zone)
  {
    zone_worker_t w;
    zone_worker_prepare(&w, zone, PARALLEL_SOLVER_FV, nullptr);
    w.system = &sys;
    w.kernels = set_of(zone);
    return w;
  }

  // After `count` sweeps from zero increments the own cells' dq is the dense
  // solve A x = b; the linear residual at Jacobi values of every cell
  // (halos exchanged) is b - A x.
  void check_sweeps(const size_case_t& size, solve_e solve, bool jacobi, int count)
  {
    TearDown();
    SetUp();
    declare(size.n, solve, jacobi);
    ASSERT_EQ(build(std::vector<int>(g_world_size, size.cells_per_rank), std::vector<int>(g_world_size, 1)), 1);
    const auto at = numbering();
    const std::vector<double> A = dense_matrix(at, solve, 0.7, 0.4);
    fill(ZONE_SET_RHS, false);
    fill(ZONE_SET_DQ, true);
    fill(ZONE_SET_JACOBI, true);
    sweeps(count);
    const std::vector<double> b = global(ZONE_SET_RHS, at);
    EXPECT_LT(largest_difference(global(ZONE_SET_DQ, at), dense_solve(A, b)), 1e-12);
    fill(ZONE_SET_JACOBI, false);
    ASSERT_EQ(solver_exchange_run(solver_exchange_dq_jacobi, EXCHANGE_MAP_CELLS), 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      zone_worker_t w = worker(zone_zone(z));
      ASSERT_EQ(sys.ops[FPTR_SYSTEM_CALC_LINRES](&w, {0, zone_zone(z)->grid.uns.build.idx_last_own, 1}), 1);
    }
    const std::vector<double> Ax = product(A, global(ZONE_SET_JACOBI, at));
    std::vector<double> want(b.size());
    for (std::size_t k = 0; k < b.size(); ++k) want[k] = b[k] - Ax[k];
    EXPECT_LT(largest_difference(global(ZONE_SET_LINRES, at), want), 1e-13);
  }

  static double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
  {
    double worst = 0.0, scale = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      worst = std::max(worst, std::fabs(a[k] - b[k]));
      scale = std::max(scale, std::fabs(b[k]));
    }
    return scale > 0.0 ? worst / scale : worst;
  }

  static std::vector<double> dense_solve(std::vector<double> A, std::vector<double> b)
  {
    numutil_solve_partial_pivot(static_cast<std::uint32_t>(b.size()), A.data(), b.data());
    return b;
  }

  static std::vector<double> product(const std::vector<double>& A, const std::vector<double>& x)
  {
    std::vector<double> y(x.size(), 0.0);
    for (std::size_t r = 0; r < x.size(); ++r)
      for (std::size_t c = 0; c < x.size(); ++c) y[r] += A[r * x.size() + c] * x[c];
    return y;
  }
};

// Converged sweeps are the dense solve; the linear residual is b - A x.
TEST_F(ImplicitBlocks, SweepsSolveTheDenseSystemAndTheLinearResidualIsBMinusAx)
{
  for (const size_case_t& size : kSizes)
    for (const bool jacobi : {false, true}) {
      SCOPED_TRACE(size.n);
      SCOPED_TRACE(jacobi ? "jacobi" : "gauss-seidel");
      check_sweeps(size, solve_e::sweeps, jacobi, 60);
      // The zone keeps the operator of n x n blocks.
      for (std::uint32_t z = 0; z < zone_count(); ++z) {
        const zone_implicit_t* op = set_of(zone_zone(z))->implicit;
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->n, size.n);
        EXPECT_EQ(op->diag.size(), std::size_t{size.n} * size.n * zone_zone(z)->grid.uns.build.idx_last_own);
      }
    }
}

// Matrix-free sweeps converge to the dense solve of their own equations, and
// their linear residual is b - A x of the same matrix.
TEST_F(ImplicitBlocks, MatrixFreeSweepsSolveTheirDenseSystem)
{
  for (const size_case_t& size : {kSizes[0], kSizes[1]})
    for (const bool jacobi : {false, true}) {
      SCOPED_TRACE(size.n);
      SCOPED_TRACE(jacobi ? "jacobi" : "gauss-seidel");
      check_sweeps(size, solve_e::matrix_free, jacobi, 80);
    }
}

// The PETSc matrix is the dense one, undamped, and its solution the dense
// solve, whatever the zones of a rank (none, one, two).
TEST_F(ImplicitBlocks, PetscMatrixIsTheDenseOneWithZeroOneAndTwoZonesPerRank)
{
  struct layout_t {
    const char* name;
    int parts[3];  // zones on rank r: parts[r % 3]
  };
  const layout_t layouts[] = {{"one zone per rank", {1, 1, 1}}, {"two zones per rank", {2, 2, 2}},
                              {"two, none, one", {2, 0, 1}}};
  for (const std::uint32_t n : {1u, 7u})
    for (const layout_t& layout : layouts) {
      SCOPED_TRACE(n);
      SCOPED_TRACE(layout.name);
      TearDown();
      SetUp();
      declare(n, solve_e::petsc, false);
      std::vector<int> parts, cells;
      for (int r = 0; r < g_world_size; ++r) {
        parts.push_back(layout.parts[r % 3]);
        cells.push_back(3 * parts.back());
      }
      ASSERT_EQ(build(cells, parts), 1);
      EXPECT_EQ(zone_count(), static_cast<std::uint32_t>(parts[g_world_rank]));
      ASSERT_EQ(solver_finite_volume_petsc_sync(), 1);
      ASSERT_EQ(cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                                   solver_exchange_kind(EXCHANGE_MAP_CELLS)),
                1);
      zone_worker_t none{};
      none.designation = PARALLEL_SOLVER_FV;
      ASSERT_EQ(mpi_and_reduce_own(system_petsc_alloc(&none, &sys)), 1);
      const auto at = numbering();
      const std::vector<double> A = dense_matrix(at, solve_e::petsc, 1.0, 1.0);
      fill(ZONE_SET_RHS, false);
      fill(ZONE_SET_DQ, true);
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_store, nullptr), 1);
      ASSERT_EQ(mpi_and_reduce_own(system_petsc_solve_finite_volume(&none, &sys)), 1);
      ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_SOLVER_FV, zone_petsc_restore, nullptr), 1);
      // Every own row of the matrix against the dense matrix (PETSc rows by
      // the cells' global PETSc numbers).
      Mat M = sys.petsc_system[0].A;
      const std::size_t N = at.size() * n;
      std::vector<double> petsc_rows(N * N, 0.0);
      std::vector<std::uint32_t> petsc_of;
      for (std::uint32_t z = 0; z < zone_count(); ++z)
        for (std::uint32_t c = 0; c < zone_zone(z)->grid.uns.build.idx_last_neig; ++c)
          petsc_of.insert(petsc_of.end(), {orig(zone_zone(z), c), zone_zone(z)->grid.uns.cell.data[c].petsc_global});
      std::map<std::uint32_t, std::uint32_t> by_petsc;
      const std::vector<std::uint32_t> all = solver_test::gather_all(petsc_of);
      for (std::size_t k = 0; k < all.size(); k += 2) by_petsc[all[k + 1]] = at.at(all[k]);
      for (std::uint32_t z = 0; z < zone_count(); ++z)
        for (std::uint32_t c = 0; c < zone_zone(z)->grid.uns.build.idx_last_own; ++c)
          for (std::uint32_t a = 0; a < n; ++a) {
            const std::uint32_t p = zone_zone(z)->grid.uns.cell.data[c].petsc_global;
            PetscInt ncols = 0;
            const PetscInt* cols = nullptr;
            const PetscScalar* vals = nullptr;
            ASSERT_EQ(MatGetRow(M, static_cast<PetscInt>(p * n + a), &ncols, &cols, &vals), 0);
            const std::size_t row = std::size_t{by_petsc.at(p)} * n + a;
            for (PetscInt k = 0; k < ncols; ++k) {
              const auto col = static_cast<std::uint32_t>(cols[k]);
              petsc_rows[row * N + std::size_t{by_petsc.at(col / n)} * n + col % n] = vals[k];
            }
            ASSERT_EQ(MatRestoreRow(M, static_cast<PetscInt>(p * n + a), &ncols, &cols, &vals), 0);
          }
      MPI_Allreduce(MPI_IN_PLACE, petsc_rows.data(), static_cast<int>(petsc_rows.size()), MPI_DOUBLE, MPI_SUM,
                    MPI_COMM_WORLD);
      EXPECT_LT(largest_difference(petsc_rows, A), 1e-14);
      EXPECT_LT(largest_difference(global(ZONE_SET_DQ, at), dense_solve(A, global(ZONE_SET_RHS, at))), 1e-11);
    }
}

}  // namespace
