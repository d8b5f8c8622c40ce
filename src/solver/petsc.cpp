#include "solver/petsc.h"

#include <petscsys.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "system/sys_uns_implicit.h"

namespace {

// PETSc keeps the argument vector it was started with for the whole run.
struct petsc_arguments_t {
  std::vector<std::string> words;
  std::vector<char*> pointers;
  int argc = 0;
  char** argv = nullptr;
};

petsc_arguments_t g_petsc_arguments;
bool g_petsc_started = false;

void keep_arguments(int argc, char** argv)
{
  auto& a = g_petsc_arguments;
  a.words.assign(argv, argv + argc);
  a.pointers.clear();
  for (auto& w : a.words) a.pointers.push_back(w.data());
  a.pointers.push_back(nullptr);
  a.argc = argc;
  a.argv = a.pointers.data();
}

// PETSc's own handler ends every rank but the first of an object's
// communicator (exit status 0 after a ten-second sleep, MPI not finalised),
// leaving the first to wait for ranks that are gone. This one prints the
// same trace once per communicator and hands the code back on every rank,
// whose caller reports message 43 and stops with the others.
bool g_trace_quiet = false;

PetscErrorCode trace_without_exit(MPI_Comm comm, int line, const char* function, const char* file,
                                  PetscErrorCode code, PetscErrorType kind, const char* message, void* context)
{
  if (kind == PETSC_ERROR_INITIAL) {
    int rank = 0;
    if (comm != PETSC_COMM_SELF && MPI_Comm_rank(comm, &rank) != MPI_SUCCESS) rank = 0;
    g_trace_quiet = rank != 0;
  }
  if (g_trace_quiet) return code;
  return PetscTraceBackErrorHandler(PETSC_COMM_SELF, line, function, file, code, kind, message, context);
}

}  // namespace

int petsc_init(int argc, char** argv)
{
  if (g_designation != PARALLEL_SOLVER_FV && g_designation != PARALLEL_SOLVER_FE) return 0;
  if (g_petsc_started) return 0;
  keep_arguments(argc, argv);
  PETSC_COMM_WORLD = g_designated_comm;
  PetscErrorCode rc = PetscInitialize(&g_petsc_arguments.argc, &g_petsc_arguments.argv, nullptr, "");
  if (rc != 0) return static_cast<int>(rc);
  g_petsc_started = true;
  // A handler asked for in PETSc's options (to abort, or to start a debugger) holds.
  PetscBool chosen = PETSC_FALSE;
  for (const char* option : {"-on_error_abort", "-on_error_attach_debugger", "-on_error_emacs"}) {
    PetscBool given = PETSC_FALSE;
    rc = PetscOptionsHasName(nullptr, nullptr, option, &given);
    if (rc != 0) return static_cast<int>(rc);
    chosen = given ? PETSC_TRUE : chosen;
  }
  if (!chosen) rc = PetscPushErrorHandler(trace_without_exit, nullptr);
  return static_cast<int>(rc);
}

int petsc_finalize()
{
  if (!g_petsc_started) return 0;
  g_petsc_started = false;
  const PetscErrorCode rc = PetscFinalize();
  g_petsc_arguments = petsc_arguments_t{};
  return static_cast<int>(rc);
}

int petsc_started() { return g_petsc_started ? 1 : 0; }

int petsc_report_error(PetscErrorCode code, const std::source_location& where)
{
  const char* text = nullptr;
  char* specific = nullptr;
  if (PetscErrorMessage(static_cast<int>(code), &text, &specific) != 0) text = nullptr, specific = nullptr;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, where.file_name(), static_cast<int>(where.line()),
             text ? text : "unknown PETSc error", specific ? specific : "");
  return 0;
}

namespace {

// The settings both kinds of sub-system share, after the matrix exists:
// vectors, the solver on the matrix with its tolerances, fgmres with an
// additive-Schwarz preconditioner, then the options under the prefix.
PetscErrorCode finish_system(Mat A, KSP* ksp, Vec* b, Vec* x, double rtol, const char* prefix)
{
  PC pc = nullptr;
  PetscCall(MatCreateVecs(A, x, b));
  PetscCall(KSPCreate(PETSC_COMM_WORLD, ksp));
  PetscCall(KSPSetOperators(*ksp, A, A));
  PetscCall(KSPSetTolerances(*ksp, rtol, 1e-14, 1e5, 30));
  PetscCall(KSPSetType(*ksp, KSPFGMRES));
  PetscCall(KSPGetPC(*ksp, &pc));
  PetscCall(PCSetType(pc, PCASM));
  PetscCall(KSPSetOptionsPrefix(*ksp, prefix ? prefix : ""));
  PetscCall(KSPSetFromOptions(*ksp));
  return 0;
}

}  // namespace

PetscErrorCode petsc_alloc_block(Mat* A, KSP* ksp, Vec* b, Vec* x, PetscInt n, PetscInt N, PetscInt bs,
                                 const PetscInt* in_rank, const PetscInt* out_rank, const char* prefix)
{
  PetscCall(MatCreate(PETSC_COMM_WORLD, A));
  PetscCall(MatSetType(*A, MATBAIJ));
  PetscCall(MatSetSizes(*A, n * bs, n * bs, N * bs, N * bs));
  PetscCall(MatSetBlockSize(*A, bs));
  PetscCall(MatSetFromOptions(*A));
  PetscCall(MatMPIBAIJSetPreallocation(*A, bs, 0, in_rank, 0, out_rank));
  PetscCall(MatSeqBAIJSetPreallocation(*A, bs, 0, in_rank));
  return finish_system(*A, ksp, b, x, 0.01, prefix);
}

PetscErrorCode petsc_alloc_scalar(Mat* A, KSP* ksp, Vec* b, Vec* x, PetscInt n, PetscInt N, const PetscInt* in_rank,
                                  const PetscInt* out_rank, const char* prefix)
{
  for (PetscInt i = 0; i < n; ++i) {
    kavex_assert_msg(in_rank[i] >= 1, "in_rank[i] >= 1");
    kavex_assert_msg(out_rank[i] >= 0, "out_rank[i] >= 0");
  }
  PetscCall(MatCreate(PETSC_COMM_WORLD, A));
  PetscCall(MatSetType(*A, MATAIJ));
  PetscCall(MatSetSizes(*A, n, n, N, N));
  PetscCall(MatSetFromOptions(*A));
  PetscCall(MatMPIAIJSetPreallocation(*A, 0, in_rank, 0, out_rank));
  PetscCall(MatSeqAIJSetPreallocation(*A, 0, in_rank));
  return finish_system(*A, ksp, b, x, 0.001, prefix);
}

PetscErrorCode petsc_set_tolerances(KSP ksp, double rtol, double atol, int max_iterations)
{
  PetscCall(KSPSetTolerances(ksp, rtol, atol, 1e5, max_iterations));
  PetscCall(KSPSetFromOptions(ksp));
  return 0;
}

PetscErrorCode petsc_dealloc(Mat* A, KSP* ksp, Vec* b, Vec* x)
{
  PetscCall(KSPDestroy(ksp));
  PetscCall(VecDestroy(x));
  PetscCall(VecDestroy(b));
  PetscCall(MatDestroy(A));
  return 0;
}

PetscErrorCode petsc_solve(Mat, KSP ksp, Vec b, Vec x, double* rnorm, int* its, KSPConvergedReason* reason)
{
  PetscReal norm = 0.0;
  PetscInt iterations = 0;
  PetscCall(KSPSolve(ksp, b, x));
  PetscCall(KSPGetResidualNorm(ksp, &norm));
  PetscCall(KSPGetIterationNumber(ksp, &iterations));
  PetscCall(KSPGetConvergedReason(ksp, reason));
  *rnorm = norm;
  *its = static_cast<int>(iterations);
  // The iteration limit leaves a usable, if partial, update; the other
  // divergences do not. Their update becomes not-a-number everywhere, so
  // that the positivity control rejects it and the caller may retry with a
  // smaller step instead of stopping the run.
  if (*reason < 0 && *reason != KSP_DIVERGED_ITS) PetscCall(VecSet(x, std::numeric_limits<PetscScalar>::quiet_NaN()));
  return 0;
}

PetscErrorCode petsc_constant_response(Mat A, Vec x, double* ratio)
{
  Vec ones = nullptr, response = nullptr;
  PetscCall(VecDuplicate(x, &ones));
  PetscCall(VecDuplicate(x, &response));
  PetscCall(VecSet(ones, 1.0));
  PetscCall(MatMult(A, ones, response));
  PetscReal sum = 0.0, size = 0.0;
  PetscCall(VecNorm(response, NORM_INFINITY, &sum));
  PetscCall(MatNorm(A, NORM_INFINITY, &size));
  PetscCall(VecDestroy(&ones));
  PetscCall(VecDestroy(&response));
  *ratio = size > 0.0 ? sum / size : 0.0;
  return 0;
}

namespace {

// Per equation of the blocks, the sum of v's local values (bs each block)
// added into sums.
PetscErrorCode add_block_sums(Vec v, PetscInt bs, double* sums)
{
  const PetscScalar* a = nullptr;
  PetscInt local = 0;
  PetscCall(VecGetLocalSize(v, &local));
  PetscCall(VecGetArrayRead(v, &a));
  for (PetscInt i = 0; i < local; ++i) sums[i % bs] += a[i];
  PetscCall(VecRestoreArrayRead(v, &a));
  return 0;
}

// v := 1 in equation c of every block, 0 elsewhere.
PetscErrorCode set_equation(Vec v, PetscInt bs, PetscInt c)
{
  PetscScalar* a = nullptr;
  PetscInt local = 0;
  PetscCall(VecGetLocalSize(v, &local));
  PetscCall(VecGetArray(v, &a));
  for (PetscInt i = 0; i < local; ++i) a[i] = i % bs == c ? 1.0 : 0.0;
  PetscCall(VecRestoreArray(v, &a));
  return 0;
}

// The totals' delta of petsc_correct_block_totals into sums (bs values,
// then the bs x bs block sum, row-major), summed over every rank.
PetscErrorCode block_totals(Mat A, Vec b, Vec x, PetscInt bs, std::vector<double>& sums)
{
  Vec r = nullptr, column = nullptr;
  PetscCall(VecDuplicate(x, &r));
  PetscCall(VecDuplicate(x, &column));
  PetscCall(MatMult(A, x, r));
  PetscCall(VecAYPX(r, -1.0, b));
  PetscCall(add_block_sums(r, bs, sums.data()));
  std::vector<double> row(static_cast<std::size_t>(bs));
  for (PetscInt c = 0; c < bs; ++c) {
    PetscCall(set_equation(column, bs, c));
    PetscCall(MatMult(A, column, r));
    std::fill(row.begin(), row.end(), 0.0);
    PetscCall(add_block_sums(r, bs, row.data()));
    for (PetscInt a = 0; a < bs; ++a) sums[static_cast<std::size_t>(bs + a * bs + c)] = row[a];
  }
  PetscCall(VecDestroy(&column));
  PetscCall(VecDestroy(&r));
  PetscCallMPI(MPI_Allreduce(MPI_IN_PLACE, sums.data(), static_cast<int>(sums.size()), MPI_DOUBLE, MPI_SUM,
                             PETSC_COMM_WORLD));
  return 0;
}

}  // namespace

PetscErrorCode petsc_correct_block_totals(Mat A, Vec b, Vec x, std::uint32_t m)
{
  PetscInt bs = 0;
  PetscCall(MatGetBlockSize(A, &bs));
  if (bs < 1) return 0;
  const auto n = static_cast<std::uint32_t>(bs);
  std::vector<double> sums(std::size_t{n} * (n + 1), 0.0), delta(n, 0.0);
  PetscCall(block_totals(A, b, x, bs, sums));
  if (!sys_uns_implicit_totals_delta(n, m, sums.data(), delta.data())) return 0;
  PetscScalar* a = nullptr;
  PetscInt local = 0;
  PetscCall(VecGetLocalSize(x, &local));
  PetscCall(VecGetArray(x, &a));
  for (PetscInt i = 0; i < local; ++i) a[i] += delta[static_cast<std::size_t>(i % bs)];
  PetscCall(VecRestoreArray(x, &a));
  return 0;
}

PetscErrorCode petsc_assemble_Mat(Mat A)
{
  PetscCall(MatAssemblyBegin(A, MAT_FINAL_ASSEMBLY));
  PetscCall(MatAssemblyEnd(A, MAT_FINAL_ASSEMBLY));
  return 0;
}

PetscErrorCode petsc_assemble_Vec(Vec v)
{
  PetscCall(VecAssemblyBegin(v));
  PetscCall(VecAssemblyEnd(v));
  return 0;
}

PetscErrorCode petsc_getarray(Vec v, double** array) { return VecGetArray(v, array); }

PetscErrorCode petsc_restorearray(Vec v, double** array)
{
  double* held = *array;
  PetscCall(VecRestoreArray(v, &held));
  *array = nullptr;
  return 0;
}

PetscErrorCode petsc_vec_norm(Vec v, double* norm)
{
  PetscReal value = 0.0;
  PetscCall(VecNorm(v, NORM_2, &value));
  *norm = value;
  return 0;
}

PetscErrorCode petsc_mat_zero(Mat A) { return MatZeroEntries(A); }
PetscErrorCode petsc_vec_zero(Vec v) { return VecZeroEntries(v); }

PetscErrorCode petsc_add_blocks(Mat A, std::uint32_t count, const std::int32_t* rows, const std::int32_t* cols,
                                const double* blocks)
{
  PetscInt bs = 0;
  PetscCall(MatGetBlockSize(A, &bs));
  const std::size_t b2 = static_cast<std::size_t>(bs) * static_cast<std::size_t>(bs);
  for (std::uint32_t k = 0; k < count; ++k) {
    const PetscInt row = rows[k], col = cols[k];
    PetscCall(MatSetValuesBlocked(A, 1, &row, 1, &col, blocks + k * b2, ADD_VALUES));
  }
  return 0;
}

PetscErrorCode petsc_mat_mallocs(Mat A, double* mallocs)
{
  MatInfo info;
  PetscCall(MatGetInfo(A, MAT_GLOBAL_SUM, &info));
  *mallocs = info.mallocs;
  return 0;
}

double petsc_memory_usage()
{
  PetscLogDouble bytes = 0.0;
  return PetscMemoryGetCurrentUsage(&bytes) == 0 ? bytes : 0.0;
}

double petsc_malloc_usage()
{
  PetscLogDouble bytes = 0.0;
  return PetscMallocGetCurrentUsage(&bytes) == 0 ? bytes : 0.0;
}

namespace {

// A dump is written into a folder of its own, "<file>.tmp", and renamed
// into place when complete. PETSc opens its files by name on the first rank
// (a binary dump writes "<file>.info" beside it): in a new folder of mode
// 0700 nobody else can have planted a link under those names.
struct dump_paths_t {
  std::string file;    // where the dump goes
  std::string folder;  // "<file>.tmp"
  std::string inside;  // the dump as PETSc writes it
};

const std::string kDumpNames[] = {"dump", "dump.info"};

dump_paths_t dump_paths(const char* file)
{
  const std::string folder = std::string(file) + ".tmp";
  return {file, folder, folder + "/" + kDumpNames[0]};
}

// The folder and whatever PETSc wrote into it removed.
void discard_dump_folder(const dump_paths_t& p)
{
  for (const std::string& name : kDumpNames) std::remove((p.folder + "/" + name).c_str());
  ::rmdir(p.folder.c_str());
}

// On the first rank: the folder made, or message 14 naming it (something
// was planted there) or 17 naming the dump; 1 when made.
int make_dump_folder(const dump_paths_t& p)
{
  if (file_mkdir_new(p.folder.c_str(), kDumpNames)) return 1;
  const bool planted = errno == ELOOP || errno == EEXIST;
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, planted ? 14 : 17, planted ? p.folder.c_str() : p.file.c_str());
  return 0;
}

// On the first rank, once every rank wrote its share: the dump (and its
// ".info") renamed into place and the folder removed; 1, or 0 after
// message 17.
int publish_dump(const dump_paths_t& p)
{
  const std::string info = p.inside + ".info";
  int ok = std::rename(p.inside.c_str(), p.file.c_str()) == 0;
  if (ok && ::access(info.c_str(), F_OK) == 0) ok = std::rename(info.c_str(), (p.file + ".info").c_str()) == 0;
  discard_dump_folder(p);
  if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, p.file.c_str());
  return ok;
}

// The first rank's answer on every rank (every step of a dump is
// collective: no rank may leave before the others know).
PetscErrorCode agree_with_first(int* value)
{
  PetscCallMPI(MPI_Bcast(value, 1, MPI_INT, 0, PETSC_COMM_WORLD));
  return 0;
}

template <class Object>
PetscErrorCode dump(Object object, const char* file, PetscErrorCode (*view)(Object, PetscViewer))
{
  PetscMPIInt rank = 0;
  PetscCallMPI(MPI_Comm_rank(PETSC_COMM_WORLD, &rank));
  const dump_paths_t p = dump_paths(file);
  int ready = rank == 0 ? make_dump_folder(p) : 1;
  PetscCall(agree_with_first(&ready));
  if (!ready) return PETSC_ERR_FILE_OPEN;
  PetscViewer viewer = nullptr;
  PetscErrorCode rc = std::getenv("DUMPPETSC_ASCII")
                          ? PetscViewerASCIIOpen(PETSC_COMM_WORLD, p.inside.c_str(), &viewer)
                          : PetscViewerBinaryOpen(PETSC_COMM_WORLD, p.inside.c_str(), FILE_MODE_WRITE, &viewer);
  if (rc == 0) rc = view(object, viewer);
  const PetscErrorCode destroyed = PetscViewerDestroy(&viewer);
  if (rc == 0) rc = destroyed;
  int written = rc == 0 ? 1 : 0;
  PetscCallMPI(MPI_Allreduce(MPI_IN_PLACE, &written, 1, MPI_INT, MPI_MIN, PETSC_COMM_WORLD));
  int published = 0;
  if (rank == 0) {
    if (written)
      published = publish_dump(p);
    else {
      discard_dump_folder(p);
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, p.file.c_str());
    }
  }
  PetscCall(agree_with_first(&published));
  if (rc != 0) return rc;
  return published ? 0 : PETSC_ERR_FILE_WRITE;
}

}  // namespace

PetscErrorCode petsc_dump_Mat(Mat A, const char* file) { return dump(A, file, MatView); }

PetscErrorCode petsc_dump_Vec(Vec v, const char* file) { return dump(v, file, VecView); }

PetscErrorCode petsc_mat_set_block(Mat A, PetscInt row, PetscInt col, const double* values)
{
  return MatSetValuesBlocked(A, 1, &row, 1, &col, values, INSERT_VALUES);
}
PetscErrorCode petsc_mat_add_block(Mat A, PetscInt row, PetscInt col, const double* values)
{
  return MatSetValuesBlocked(A, 1, &row, 1, &col, values, ADD_VALUES);
}
PetscErrorCode petsc_mat_set_value(Mat A, PetscInt row, PetscInt col, double value)
{
  return MatSetValues(A, 1, &row, 1, &col, &value, INSERT_VALUES);
}
PetscErrorCode petsc_mat_add_value(Mat A, PetscInt row, PetscInt col, double value)
{
  return MatSetValues(A, 1, &row, 1, &col, &value, ADD_VALUES);
}
PetscErrorCode petsc_vec_set_block(Vec v, PetscInt i, const double* values)
{
  return VecSetValuesBlocked(v, 1, &i, values, INSERT_VALUES);
}
PetscErrorCode petsc_vec_add_block(Vec v, PetscInt i, const double* values)
{
  return VecSetValuesBlocked(v, 1, &i, values, ADD_VALUES);
}
PetscErrorCode petsc_vec_set_value(Vec v, PetscInt i, double value) { return VecSetValues(v, 1, &i, &value, INSERT_VALUES); }
PetscErrorCode petsc_vec_add_value(Vec v, PetscInt i, double value) { return VecSetValues(v, 1, &i, &value, ADD_VALUES); }

PetscErrorCode petsc_vec_get_block(Vec v, PetscInt i, PetscInt n, double* values)
{
  std::vector<PetscInt> rows(static_cast<std::size_t>(n));
  for (PetscInt k = 0; k < n; ++k) rows[static_cast<std::size_t>(k)] = i * n + k;
  return VecGetValues(v, n, rows.data(), values);
}
PetscErrorCode petsc_vec_get_value(Vec v, PetscInt i, double* value) { return VecGetValues(v, 1, &i, value); }

void petsc_block_row_t::add(PetscInt col, const double* block)
{
  const std::size_t b2 = static_cast<std::size_t>(bs_) * static_cast<std::size_t>(bs_);
  std::size_t k = 0;
  while (k < cols_.size() && cols_[k] != col) ++k;
  if (k == cols_.size()) {
    cols_.push_back(col);
    if (blocks_.size() < cols_.size() * b2) blocks_.resize(cols_.size() * b2);
    std::copy(block, block + b2, blocks_.begin() + static_cast<std::ptrdiff_t>(k * b2));
    return;
  }
  double* sum = blocks_.data() + k * b2;
  for (std::size_t e = 0; e < b2; ++e) sum[e] += block[e];
}

PetscErrorCode petsc_block_row_t::insert(Mat A)
{
  const std::size_t bs = static_cast<std::size_t>(bs_), m = cols_.size();
  if (values_.size() < m * bs * bs) values_.resize(m * bs * bs);
  // Row-major over the block row: entry (r, k * bs + c) is (r, c) of block k.
  for (std::size_t k = 0; k < m; ++k)
    for (std::size_t r = 0; r < bs; ++r)
      for (std::size_t c = 0; c < bs; ++c) values_[r * m * bs + k * bs + c] = blocks_[k * bs * bs + r * bs + c];
  return MatSetValuesBlocked(A, 1, &row_, static_cast<PetscInt>(m), cols_.data(), values_.data(), INSERT_VALUES);
}
