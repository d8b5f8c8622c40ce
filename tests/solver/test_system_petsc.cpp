// PETSc numbering and linear systems on real ranks. A box is numbered, its
// halo copies learn the owners' numbers, and the systems I + L (L the cell
// Laplacian of the face graph) coupled by a block D are assembled through
// the block-row helper and solved to a known solution: b is computed here
// from the solution, a function of every cell's input-grid number, so the
// solve is checked against an independent result. Block, two-dimensional
// block and scalar systems; the plain and the single-pass marches; exact
// preallocation (no allocation during assembly); option overrides under a
// prefix; a zero right-hand side; a failed solve stopping every rank with
// message 43; dumps named by the master's DUMPPETSC on every rank.
#include <gtest/gtest.h>
#include <mpi.h>
#include <petscksp.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <vector>

#include "../zone/zone_env.h"
#include "solver_support.h"
#include "solver/petsc.h"
#include "solver/solver_exchange.h"
#include "solver/solver_petsc_sync.h"
#include "solver/system_petsc.h"
#include "system/cluster_pass.h"
#include "support/petsc_environment.h"

using namespace zone_env;
using grid_fixture::shape;

namespace {

// PETSc for the whole binary, with the options a user would give on the
// "--petsc" lines: a tight tolerance for the plain systems and, under the
// prefix of the scalar test systems, for those too.
const testing::Environment* const g_petsc =
    testing::AddGlobalTestEnvironment(new kavex_test::petsc_environment({"-ksp_rtol", "1e-12", "-lap_ksp_rtol", "1e-12", "-ksp_max_it", "200", "-lap_ksp_max_it", "200"}));

// The solution: a function of the input-grid cell number and the component.
double solution(std::uint32_t orig, int k) { return std::sin(0.37 * orig + 1.3 * k) + 0.1 * k; }

// The block coupling the components: symmetric positive definite.
std::vector<double> coupling(int bs)
{
  std::vector<double> d(static_cast<std::size_t>(bs * bs), 0.1);
  for (int i = 0; i < bs; ++i) d[static_cast<std::size_t>(i * bs + i)] = 1.0 + i;
  return d;
}

// The allocation of a block of Bs equations, as the model layers reach it.
template <std::uint32_t Bs>
success_t alloc_block_of(zone_worker_t* w, zone_range_t)
{
  return system_petsc_alloc_block_of(w, Bs);
}

class Petsc : public Env {
 protected:
  system_t sys{};
  std::string dir;

  void SetUp() override
  {
    Env::SetUp();
    dir = shared_dir("system_petsc");
    solver_t& fv = g_solver.solver[PARALLEL_SOLVER_FV];
    fv.ndesignations = 1;
    fv.designations[0] = EXCHANGE_MAP_CELLS;
    fv.petsc = solver_petsc_t{};
  }
  void TearDown() override
  {
    zone_worker_t w{};
    (void)system_petsc_dealloc(&w, &sys);
    solver_exchange_free();
    g_solver.solver[PARALLEL_SOLVER_FV].petsc = solver_petsc_t{};
    g_time_march = TIME_MARCH_EXPLICIT_EULER;
    Env::TearDown();
  }

  void add_system(std::uint32_t neq, system_op_f alloc, const char* prefix)
  {
    system_pending_defaults(&sys);
    sys.designation = PARALLEL_SOLVER_FV;
    sys.neq = neq;
    sys.name = "flow";
    sys.ops[FPTR_SYSTEM_PETSC_ALLOC] = alloc;
    for (petsc_system_t& p : sys.petsc_system) p.prefix = prefix;
    system_pending_add(&sys);
  }

  // Reads the box, numbers the rows and gives the halos their numbers.
  int read_and_number(int parts_per_rank)
  {
    write_shared(dir + "/box", grid_fixture::make_box(5, 4, 3, shape::prism), parts_per_rank * g_world_size);
    for (int r = 0; r < g_world_size; ++r) parallel_set_rank_parts(r, parts_per_rank);
    if (!read(dir + "/box")) return 0;
    if (!solver_send_sync() || !solver_finite_volume_petsc_sync()) return 0;
    return cluster_worker_run(__FILE__, __LINE__, PARALLEL_SOLVER_FV, solver_exchange_petsc_idx_global,
                              solver_exchange_kind(EXCHANGE_MAP_CELLS));
  }

  static int run(success_t (*pass)(zone_worker_t*, system_t*), system_t* s)
  {
    zone_worker_t w{};
    w.designation = PARALLEL_SOLVER_FV;
    return mpi_and_reduce_own(pass(&w, s));
  }

  // A solve that must fail on every rank, under PETSc's handler that hands
  // the code back; what it printed on this rank.
  std::string failed_solve()
  {
    testing::internal::CaptureStderr();
    PetscPushErrorHandler(PetscReturnErrorHandler, nullptr);
    const int solved = run(system_petsc_solve_finite_volume, &sys);
    PetscPopErrorHandler();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(solved, 0);
    return err;
  }

  // The distinct face neighbours (own or halo) of an own cell.
  static std::vector<std::uint32_t> neighbours(const zone_t* zone, std::uint32_t c)
  {
    std::set<std::uint32_t> out;
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint32_t c0 = zone->stack.face_cell_0[f], c1 = zone->stack.face_cell_1[f];
      const std::uint32_t other = c0 == c ? c1 : c1 == c ? c0 : UNS_PETSC_NONE;
      if (other < zone->grid.uns.build.idx_last_neig) out.insert(other);
    }
    return {out.begin(), out.end()};
  }

  // Rows of sub-system `k` with block size bs: (1 + deg) D on the diagonal,
  // -D per neighbour, each added in two halves so that the row helper must
  // sum them; b = A x* in b (through b_loc under the single pass).
  int assemble(int k, int bs, bool single_pass, bool zero_rhs = false, bool nan_rhs = false)
  {
    petsc_system_t& p = sys.petsc_system[k];
    const std::vector<double> d = coupling(bs);
    std::vector<double> half(d.size()), minus_half(d.size()), scaled(d.size());
    for (std::size_t e = 0; e < d.size(); ++e) half[e] = 0.5 * d[e], minus_half[e] = -0.5 * d[e];
    petsc_block_row_t row(bs);
    int ok = 1;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) {
        const std::vector<std::uint32_t> nb = neighbours(zone, c);
        const auto deg = static_cast<double>(nb.size());
        const PetscInt me = static_cast<PetscInt>(g.cell.data[c].petsc_global);
        row.begin(me);
        for (std::size_t e = 0; e < d.size(); ++e) scaled[e] = deg * d[e];
        row.add(me, d.data());
        row.add(me, scaled.data());
        std::vector<double> y(static_cast<std::size_t>(bs));
        for (int i = 0; i < bs; ++i) y[static_cast<std::size_t>(i)] = (1.0 + deg) * solution(g.cell.data[c].orig, i + k);
        for (std::uint32_t n : nb) {
          const PetscInt col = static_cast<PetscInt>(g.cell.data[n].petsc_global);
          if (col < 0 || static_cast<std::uint32_t>(col) >= g_solver.solver[PARALLEL_SOLVER_FV].petsc.N) return 0;
          row.add(col, minus_half.data());
          row.add(col, minus_half.data());
          for (int i = 0; i < bs; ++i) y[static_cast<std::size_t>(i)] -= solution(g.cell.data[n].orig, i + k);
        }
        ok = ok && row.insert(p.A) == 0;
        double rhs[8];
        for (int i = 0; i < bs; ++i) {
          rhs[i] = 0.0;
          for (int j = 0; j < bs; ++j) rhs[i] += d[static_cast<std::size_t>(i * bs + j)] * y[static_cast<std::size_t>(j)];
          if (zero_rhs) rhs[i] = 0.0;
          if (nan_rhs) rhs[i] = std::numeric_limits<double>::quiet_NaN();
        }
        if (single_pass)
          petsc_array_set_block(p.b_loc, static_cast<int>(g.cell.data[c].petsc_local), bs, rhs);
        else if (bs == 1)
          ok = ok && petsc_vec_set_value(p.b, me, rhs[0]) == 0;
        else
          ok = ok && petsc_vec_set_block(p.b, me, rhs) == 0;
      }
    }
    return ok;
  }

  // Largest error of the solution of sub-system k against x*.
  double solution_error(int k, int bs)
  {
    const petsc_system_t& p = sys.petsc_system[k];
    const double* x = nullptr;
    EXPECT_EQ(VecGetArrayRead(p.x, &x), 0);
    double worst = 0.0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const uns_grid_t& g = zone_zone(z)->grid.uns;
      for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c)
        for (int i = 0; i < bs; ++i) {
          const double got = x[g.cell.data[c].petsc_local * static_cast<std::uint32_t>(bs) + static_cast<std::uint32_t>(i)];
          worst = std::max(worst, std::fabs(got - solution(g.cell.data[c].orig, i + k)));
        }
    }
    EXPECT_EQ(VecRestoreArrayRead(p.x, &x), 0);
    double all = 0.0;
    MPI_Allreduce(&worst, &all, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
    return all;
  }

  struct settings_t {
    double rtol, atol, dtol;
    PetscInt max_it;
    std::string ksp, pc, mat;
    PetscInt bs;
  };
  static settings_t settings_of(const petsc_system_t& p)
  {
    settings_t s{};
    KSPType ksp = nullptr;
    PCType pc = nullptr;
    MatType mat = nullptr;
    PC precond = nullptr;
    EXPECT_EQ(KSPGetTolerances(p.ksp, &s.rtol, &s.atol, &s.dtol, &s.max_it), 0);
    EXPECT_EQ(KSPGetType(p.ksp, &ksp), 0);
    EXPECT_EQ(KSPGetPC(p.ksp, &precond), 0);
    EXPECT_EQ(PCGetType(precond, &pc), 0);
    EXPECT_EQ(MatGetType(p.A, &mat), 0);
    EXPECT_EQ(MatGetBlockSize(p.A, &s.bs), 0);
    s.ksp = ksp ? ksp : "";
    s.pc = pc ? pc : "";
    s.mat = mat ? mat : "";
    return s;
  }

  static double mallocs(Mat A)
  {
    double m = -1.0;
    EXPECT_EQ(petsc_mat_mallocs(A, &m), 0);
    return m;
  }
};

// Every own and halo cell has a distinct global number in [0, N), the halo
// copies the owner's; ghosts have none; the row counts are the distinct
// neighbours on and off the rank.
TEST_F(Petsc, RowsAreNumberedOnceAndCountedExactly)
{
  for (int parts : {1, 2}) {
    TearDown();
    SetUp();
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    add_system(5, system_petsc_alloc_block, "");
    ASSERT_EQ(read_and_number(parts), 1);
    const solver_petsc_t& rows = g_solver.solver[PARALLEL_SOLVER_FV].petsc;
    std::vector<std::uint32_t> owned_number;  // global number of every own cell, by input-grid number
    std::uint32_t idx = 0;
    int wrong = 0;
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t c = 0; c < g.cell.nelements; ++c) {
        const uns_cell_t& cell = g.cell.data[c];
        if (c >= g.build.idx_last_neig) {
          wrong += cell.petsc_global != UNS_PETSC_NONE || cell.petsc_local != UNS_PETSC_NONE;
          continue;
        }
        wrong += cell.petsc_global >= rows.N;
        if (c >= g.build.idx_last_own) continue;
        wrong += cell.petsc_local != idx;
        std::int32_t diag = 1, off = 0;
        for (std::uint32_t n : neighbours(zone, c)) (g.cell.data[n].owner_rank == cell.owner_rank ? diag : off) += 1;
        wrong += rows.rank_diag[idx] != diag || rows.rank_off_diag[idx] != off;
        ++idx;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(idx, rows.n);
    // The numbers of all ranks: a permutation of 0 .. N - 1, and a halo
    // copy carries the number its owner gave the cell.
    std::vector<std::uint32_t> pairs;  // (orig, global) of own cells
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const uns_grid_t& g = zone_zone(z)->grid.uns;
      for (std::uint32_t c = 0; c < g.build.idx_last_own; ++c) {
        pairs.push_back(g.cell.data[c].orig);
        pairs.push_back(g.cell.data[c].petsc_global);
      }
    }
    const std::vector<std::uint32_t> all = solver_test::gather_all(pairs);
    ASSERT_EQ(all.size(), 2u * rows.N);
    std::vector<std::uint32_t> number_of(rows.N, UNS_PETSC_NONE);
    std::set<std::uint32_t> numbers;
    for (std::size_t i = 0; i < all.size(); i += 2) {
      number_of[all[i]] = all[i + 1];
      numbers.insert(all[i + 1]);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(rows.N));
    EXPECT_EQ(*numbers.rbegin(), rows.N - 1);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const uns_grid_t& g = zone_zone(z)->grid.uns;
      for (std::uint32_t c = g.build.idx_last_own; c < g.build.idx_last_neig; ++c)
        wrong += g.cell.data[c].petsc_global != number_of[g.cell.data[c].orig];
    }
    EXPECT_EQ(wrong, 0);
  }
}

struct system_case {
  const char* name;
  system_op_f alloc;
  std::uint32_t neq;
  int bs;          // block size of a sub-system
  int subsystems;  // active sub-systems
  const char* prefix;
};

// I + L through PETSc to the known solution, every kind of system, both
// kinds of march, with no allocation during assembly.
TEST_F(Petsc, SolvesToTheKnownSolution)
{
  const system_case cases[] = {
      {"block", system_petsc_alloc_block, 5, 5, 1, ""},
      {"block of four", alloc_block_of<4>, 4, 4, 1, ""},
      {"block of seven", alloc_block_of<7>, 7, 7, 1, ""},
      {"scalar", system_petsc_alloc_scalar, 2, 1, 2, "lap_"},
  };
  for (const system_case& t : cases)
    for (time_march_e march : {TIME_MARCH_IMPLICIT_PETSC, TIME_MARCH_IMPLICIT_SP_PETSC}) {
      TearDown();
      SetUp();
      g_time_march = march;
      const bool sp = march == TIME_MARCH_IMPLICIT_SP_PETSC;
      add_system(t.neq, t.alloc, t.prefix);
      ASSERT_EQ(read_and_number(march == TIME_MARCH_IMPLICIT_PETSC ? 2 : 1), 1);
      ASSERT_EQ(run(system_petsc_alloc, &sys), 1) << t.name;
      EXPECT_EQ(sys.petsc_active, 1);
      if (sp) { ASSERT_EQ(run(system_petsc_single_pass_init, &sys), 1); }
      for (int k = 0; k < t.subsystems; ++k) {
        ASSERT_EQ(sys.petsc_system[k].active, 1) << t.name;
        // The user's options, under the sub-system's prefix, replace the settings.
        const settings_t given = settings_of(sys.petsc_system[k]);
        EXPECT_EQ(given.rtol, 1e-12) << t.name;
        EXPECT_EQ(given.max_it, 200) << t.name;
        if (sp) { EXPECT_EQ(sys.b_loc[k], sys.petsc_system[k].b_loc); }
        ASSERT_EQ(mpi_and_reduce_own(assemble(k, t.bs, sp)), 1) << t.name;
      }
      EXPECT_EQ(sys.petsc_system[t.subsystems].active, 0);
      sys.log_petsc_residual = 1;
      sys.test_linear_solver = 1;
      ASSERT_EQ(run(system_petsc_solve_finite_volume, &sys), 1) << t.name;
      EXPECT_GT(sys.petsc_iters, 0);
      EXPECT_LT(sys.petsc_residual, 1e-11);
      for (int k = 0; k < t.subsystems; ++k) {
        EXPECT_EQ(mallocs(sys.petsc_system[k].A), 0.0) << t.name;
        EXPECT_LT(solution_error(k, t.bs), 1e-9) << t.name << (sp ? " single pass" : "");
        EXPECT_EQ(sys.petsc_system[k].nrows, static_cast<int>(g_solver.solver[PARALLEL_SOLVER_FV].petsc.N));
        if (sp) { EXPECT_TRUE(sys.petsc_system[k].x_loc != nullptr || g_solver.solver[PARALLEL_SOLVER_FV].petsc.n == 0); }
      }
      if (sp) { EXPECT_GT(sys.petsc_rhs2, 0.0); }
      EXPECT_EQ(sys.b_loc, nullptr);
      ASSERT_EQ(run(system_petsc_dealloc, &sys), 1);
      for (const petsc_system_t& p : sys.petsc_system) EXPECT_EQ(p.active, 0);
      // A second release has nothing left to destroy.
      ASSERT_EQ(run(system_petsc_dealloc, &sys), 1);
    }
}

// Without options for its prefix a sub-system keeps the settings it is
// given: fgmres with additive Schwarz, 30 iterations, the relative tolerance
// of its kind.
TEST_F(Petsc, SettingsWithoutOptions)
{
  const struct {
    system_op_f alloc;
    std::uint32_t neq;
    double rtol;
    PetscInt bs;
  } cases[] = {{system_petsc_alloc_block, 5, 0.01, 5}, {alloc_block_of<4>, 4, 0.01, 4},
               {system_petsc_alloc_scalar, 1, 0.001, 1}};
  for (const auto& t : cases) {
    TearDown();
    SetUp();
    g_time_march = TIME_MARCH_IMPLICIT_PETSC;
    add_system(t.neq, t.alloc, "plain_");
    ASSERT_EQ(read_and_number(1), 1);
    ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
    const settings_t s = settings_of(sys.petsc_system[0]);
    EXPECT_EQ(s.rtol, t.rtol);
    EXPECT_EQ(s.atol, 1e-14);
    EXPECT_EQ(s.dtol, 1e5);
    EXPECT_EQ(s.max_it, 30);
    EXPECT_EQ(s.ksp, KSPFGMRES);
    EXPECT_EQ(s.pc, PCASM);
    EXPECT_EQ(s.bs, t.bs);
    if (g_world_size == 1) { EXPECT_EQ(s.mat, t.bs > 1 ? MATSEQBAIJ : MATSEQAIJ); }
    else { EXPECT_EQ(s.mat, t.bs > 1 ? MATMPIBAIJ : MATMPIAIJ); }
  }
}

// A zero right-hand side is solved by the zero update, and its relative
// residual is 0, not 0/0; a non-finite one fails on every rank.
TEST_F(Petsc, ZeroAndNonFiniteRightHandSides)
{
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  add_system(5, system_petsc_alloc_block, "");
  ASSERT_EQ(read_and_number(1), 1);
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false, true)), 1);
  sys.log_petsc_residual = 1;
  ASSERT_EQ(run(system_petsc_solve_finite_volume, &sys), 1);
  EXPECT_EQ(sys.petsc_residual, 0.0);
  double xnorm = -1.0;
  EXPECT_EQ(petsc_vec_norm(sys.petsc_system[0].x, &xnorm), 0);
  EXPECT_EQ(xnorm, 0.0);

  // A non-finite right-hand side is no failed call: the solve succeeds and
  // its increment is not-a-number in every entry of every rank, which the
  // positivity control then rejects.
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false, false, true)), 1);
  testing::internal::CaptureStderr();
  const int solved = run(system_petsc_solve_finite_volume, &sys);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(solved, 1);
  EXPECT_EQ(err.find("err 0043"), std::string::npos) << err;
  const petsc_system_t& p = sys.petsc_system[0];
  PetscInt n = 0;
  ASSERT_EQ(VecGetLocalSize(p.x, &n), 0);
  const PetscScalar* x = nullptr;
  ASSERT_EQ(VecGetArrayRead(p.x, &x), 0);
  int finite = 0;
  for (PetscInt i = 0; i < n; ++i) finite += std::isfinite(x[i]) ? 1 : 0;
  EXPECT_EQ(VecRestoreArrayRead(p.x, &x), 0);
  EXPECT_GT(n, 0);
  EXPECT_EQ(finite, 0);
}

// Without a PETSc march nothing is created or destroyed.
TEST_F(Petsc, OtherMarchesCreateNothing)
{
  g_time_march = TIME_MARCH_EXPLICIT_RK3;
  add_system(5, system_petsc_alloc_block, "");
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  for (const petsc_system_t& p : sys.petsc_system) EXPECT_EQ(p.active, 0);
  EXPECT_EQ(sys.petsc_active, 0);
  ASSERT_EQ(run(system_petsc_dealloc, &sys), 1);
}

// The master's DUMPPETSC names the dumps of every rank, with the step,
// iteration, system and sub-system in the name.
TEST_F(Petsc, DumpsFollowTheMastersSetting)
{
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  add_system(5, system_petsc_alloc_block, "");
  ASSERT_EQ(read_and_number(1), 1);
  const std::string prefix = dir + "/d";
  if (g_world_rank == 0) setenv("DUMPPETSC", prefix.c_str(), 1);
  else unsetenv("DUMPPETSC");
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  unsetenv("DUMPPETSC");
  EXPECT_EQ(std::string(system_petsc_dump_prefix()), prefix);
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false)), 1);
  zone_worker_t w{};
  system_petsc_stamp_t stamp{0, 12};
  w.user = &stamp;
  ASSERT_EQ(mpi_and_reduce_own(system_petsc_solve_finite_volume(&w, &sys)), 1);
  MPI_Barrier(MPI_COMM_WORLD);
  for (const char* what : {"b", "A", "x"}) {
    const std::string file = prefix + "-" + what + "-0-12-flow-0";
    EXPECT_EQ(access(file.c_str(), R_OK), 0) << file;
  }
}

// A dump that cannot be written names its file (message 17) and fails the
// solve on every rank.
TEST_F(Petsc, UnwritableDumpStopsTheSolve)
{
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  add_system(5, system_petsc_alloc_block, "");
  ASSERT_EQ(read_and_number(1), 1);
  const std::string prefix = dir + "/no-such-directory/d";
  if (g_world_rank == 0) setenv("DUMPPETSC", prefix.c_str(), 1);
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  unsetenv("DUMPPETSC");
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false)), 1);
  const std::string err = failed_solve();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("err 0017: unable to write file:'" + prefix + "-b-0-0-flow-0'"), std::string::npos) << err;
  }
}

// A dump is written inside a new folder "<file>.tmp" and renamed into place:
// whatever someone planted under the folder's name (a link to a file or to
// a folder, a folder of other files) stops it on every rank with message 14
// naming the folder, and leaves what was planted as it was; a link under
// the dump's own name or its ".info" is replaced by the dump; what a killed
// dump left (its folder, a plain file) is replaced. The dump in place loads
// back as the vector it was written from.
TEST_F(Petsc, DumpsNeverWriteThroughALink)
{
  namespace fs = std::filesystem;
  g_time_march = TIME_MARCH_IMPLICIT_PETSC;
  add_system(5, system_petsc_alloc_block, "");
  ASSERT_EQ(read_and_number(1), 1);
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false)), 1);
  const petsc_system_t& p = sys.petsc_system[0];
  ASSERT_EQ(petsc_assemble_Vec(p.b), 0);
  const std::string precious = dir + "/precious", text = "results of last night's run\n";
  const std::string elsewhere = dir + "/elsewhere";
  enum plant_e { LINK_TO_FILE, LINK_TO_FOLDER, FOLDER_OF_OTHERS, LEFT_FOLDER, LEFT_FILE };
  const struct {
    const char* what;
    const char* suffix;  // planted under "<file><suffix>"
    plant_e plant;
    bool written;
  } cases[] = {
      {"link to a file under the folder's name", ".tmp", LINK_TO_FILE, false},
      {"link to a folder under the folder's name", ".tmp", LINK_TO_FOLDER, false},
      {"a folder of other files under its name", ".tmp", FOLDER_OF_OTHERS, false},
      {"link under the dump's name", "", LINK_TO_FILE, true},
      {"link under the dump's .info", ".info", LINK_TO_FILE, true},
      {"the folder of a killed dump", ".tmp", LEFT_FOLDER, true},
      {"a plain file a killed dump left", ".tmp", LEFT_FILE, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir + "/dump" + std::to_string(n++), planted = file + c.suffix;
    if (g_world_rank == 0) {
      fs::remove_all(elsewhere);
      fs::create_directories(elsewhere);
      std::ofstream(precious) << text;
      if (c.plant == LINK_TO_FILE) fs::create_symlink(precious, planted);
      if (c.plant == LINK_TO_FOLDER) fs::create_symlink(elsewhere, planted);
      if (c.plant == FOLDER_OF_OTHERS || c.plant == LEFT_FOLDER) {
        fs::create_directories(planted);
        std::ofstream(planted + (c.plant == LEFT_FOLDER ? "/dump" : "/notes")) << text;
      }
      if (c.plant == LEFT_FILE) std::ofstream(planted) << text;
    }
    MPI_Barrier(MPI_COMM_WORLD);
    testing::internal::CaptureStderr();
    const PetscErrorCode rc = petsc_dump_Vec(p.b, file.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc == 0, c.written) << err;
    if (g_world_rank == 0) {
      std::ifstream kept(precious);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), text) << "written through the link";
      EXPECT_TRUE(fs::is_empty(elsewhere));
      EXPECT_EQ(fs::exists(file), c.written);
      EXPECT_FALSE(fs::is_symlink(file));
      if (c.written) {
        EXPECT_EQ(err, "");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file + ".info")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
      } else {
        EXPECT_NE(err.find("err 0014: unable to open file:'" + file + ".tmp'"), std::string::npos) << err;
        EXPECT_TRUE(fs::exists(fs::symlink_status(planted)));
        if (c.plant == FOLDER_OF_OTHERS) {
          std::ifstream notes(planted + "/notes");
          EXPECT_EQ(std::string((std::istreambuf_iterator<char>(notes)), {}), text);
        }
      }
    }
    if (c.written) {
      PetscViewer viewer = nullptr;
      Vec loaded = nullptr;
      PetscBool same = PETSC_FALSE;
      ASSERT_EQ(PetscViewerBinaryOpen(PETSC_COMM_WORLD, file.c_str(), FILE_MODE_READ, &viewer), 0);
      ASSERT_EQ(VecDuplicate(p.b, &loaded), 0);
      EXPECT_EQ(VecLoad(loaded, viewer), 0);
      EXPECT_EQ(VecEqual(loaded, p.b, &same), 0);
      EXPECT_TRUE(same);
      VecDestroy(&loaded);
      PetscViewerDestroy(&viewer);
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
  // Through the solve: the link stops it on every rank.
  const std::string prefix = dir + "/s";
  if (g_world_rank == 0) {
    setenv("DUMPPETSC", prefix.c_str(), 1);
    fs::create_symlink(precious, prefix + "-b-0-0-flow-0.tmp");
  }
  ASSERT_EQ(run(system_petsc_dealloc, &sys), 1);
  ASSERT_EQ(run(system_petsc_alloc, &sys), 1);
  unsetenv("DUMPPETSC");
  ASSERT_EQ(mpi_and_reduce_own(assemble(0, 5, false)), 1);
  const std::string err = failed_solve();
  if (g_world_rank == 0) {
    EXPECT_NE(err.find("err 0014: unable to open file:'" + prefix + "-b-0-0-flow-0.tmp'"), std::string::npos) << err;
    std::ifstream kept(precious);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), text);
  }
}

// The "--petsc" help: the preconditioner and Krylov sections and the note on
// the turbulence prefix, line for line at the places users look.
TEST(PetscHelp, Sections)
{
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  system_petsc_help(stream);
  std::fclose(stream);
  std::vector<std::string> lines;
  std::string all(text, size);
  std::free(text);
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    lines.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 44u);
  EXPECT_EQ(lines[0], "----------------------------------------");
  EXPECT_EQ(lines[1], "Preconditioner (PC) options:");
  EXPECT_EQ(lines[12], "\t    -sub_pc_factor_levels <2>: ILU levels");
  EXPECT_EQ(lines[15], "");
  EXPECT_EQ(lines[17], "Krylov Method (KSP) options:");
  EXPECT_EQ(lines[26], "  Specific options for GMRES krylov solver:");
  EXPECT_EQ(lines[37], "  Specific options for Flexible GMRES (FGMRES) krylov solver:");
  EXPECT_EQ(lines[43],
            "Prepend sys_trb_ to any of the options listed above to control the corresponding petsc parameter used in "
            "the solution of the turbulence model system of equations. For example: sys_trb_ksp_type gmres ");
}

TEST(PetscStart, OnlySolverRanksStartPetsc)
{
  const int designation = g_designation;
  g_designation = PARALLEL_OVERSET;
  char name[] = "kavex";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(petsc_init(1, argv), 0);
  EXPECT_EQ(petsc_started(), 0);
  EXPECT_EQ(petsc_finalize(), 0);
  g_designation = designation;
}

}  // namespace
