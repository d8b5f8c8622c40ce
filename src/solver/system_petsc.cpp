/*
 * Runs the PETSc linear systems of a system of equations from creation to release. Allocation
 * fills the slots of petsc_system, one block system in slot 0 or one scalar system per equation,
 * and a slot's active flag decides whether later steps touch it. In the single pass,
 * system_petsc_single_pass_init zeroes and maps the right-hand sides, the caller fills them
 * through b_loc, and system_petsc_solve_finite_volume unmaps them, solves and leaves the solution
 * mapped in x_loc. Model layers reach slot 0 through the installed hooks instead. Failures come
 * back as PETSc codes inside and as a success flag outside.
 */
#include "solver/system_petsc.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>

#include "core/global_settings.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/petsc_hooks.h"
#include "core/solver_state.h"
#include "solver/petsc.h"
#include "solver/system_petsc_dump.h"
#include "zone/zone.h"

namespace {

// Start of every dump file name; while it is empty, system_petsc_dump does nothing.
std::string g_dump_prefix;

bool petsc_march() { return system_time_march_is_petsc(g_time_march) != 0; }
bool single_pass() { return system_time_march_is_petsc_single_pass(g_time_march) != 0; }

// Row counts and per-row nonzero counts of the finite-volume problem, shared by the block and the
// scalar allocation.
const solver_petsc_t& fv_rows() { return g_solver.solver[PARALLEL_SOLVER_FV].petsc; }

// Clears flags and array pointers only. The PETSc handles are not released, so a system that still
// holds live ones has to go through system_petsc_dealloc first.
void reset(system_t* s)
{
  s->petsc_active = 0;
  for (petsc_system_t& p : s->petsc_system) {
    p.active = 0;
    p.b_loc = nullptr;
    p.x_loc = nullptr;
  }
}

// The designated master's DUMPPETSC, the same on every rank.
int agree_dump_prefix()
{
  // Only rank 0 of the designated communicator reads the environment; the other ranks start from
  // an empty string and receive the value.
  std::string value;
  if (mpi_designated_comm_rank() == 0)
    if (const char* env = std::getenv("DUMPPETSC")) value = env;
  int length = static_cast<int>(value.size());
  // The length travels first so that the receivers can size their buffer before the characters
  // arrive.
  if (MPI_Bcast(&length, 1, MPI_INT, 0, g_designated_comm) != MPI_SUCCESS) return 0;
  value.resize(static_cast<std::size_t>(length));
  // The length is already agreed here, so all ranks skip this broadcast together when it is 0 and
  // none waits for a partner.
  if (length > 0 && MPI_Bcast(value.data(), length, MPI_CHAR, 0, g_designated_comm) != MPI_SUCCESS) return 0;
  g_dump_prefix = value;
  return 1;
}

// Releases whatever a failed creation left in the handles.
void discard(petsc_system_t* p) { (void)petsc_dealloc(&p->A, &p->ksp, &p->b, &p->x); }

// Makes one linear system with blocks of bs by bs in slot 0. Under a march without PETSc it still
// succeeds, leaving the slot inactive.
int alloc_block(zone_worker_t* w, PetscInt bs)
{
  system_t* s = w->system;
  reset(s);
  if (!petsc_march()) return 1;
  const solver_petsc_t& rows = fv_rows();
  petsc_system_t& p = s->petsc_system[0];
  const PetscErrorCode rc = petsc_alloc_block(&p.A, &p.ksp, &p.b, &p.x, static_cast<PetscInt>(rows.n),
                                              static_cast<PetscInt>(rows.N), bs, rows.rank_diag.data(),
                                              rows.rank_off_diag.data(), p.prefix);
  if (rc != 0) {
    // The slot stays inactive after a failure and system_petsc_dealloc skips inactive slots, so
    // the partial handles must be released here.
    discard(&p);
    return petsc_report_error(rc);
  }
  // Set only once all handles exist, since the solve and the release both trust this flag.
  p.active = 1;
  return 1;
}

std::string dump_name(const char* what, const zone_worker_t* w, const system_t* s, int k)
{
  // The user argument of the pass is read as a stamp without a check, so a pass that reaches a
  // dump must carry a system_petsc_stamp_t or null; null gives step and iteration 0.
  const auto* stamp = static_cast<const system_petsc_stamp_t*>(w ? w->user : nullptr);
  char name[4096];
  // With prefix run, a right-hand side of system flow at step 3, iteration 2, slot 0 becomes
  // run-b-3-2-flow-0. Longer names are cut to the buffer.
  std::snprintf(name, sizeof name, "%s-%s-%u-%u-%s-%d", g_dump_prefix.c_str(), what, stamp ? stamp->step : 0u,
                stamp ? stamp->iteration : 0u, s->name ? s->name : "", k);
  return name;
}

}  // namespace

PetscErrorCode system_petsc_dump(const zone_worker_t* w, const system_t* s, int k, const char* what, Vec v, Mat A)
{
  if (g_dump_prefix.empty()) return 0;
  const std::string name = dump_name(what, w, s, k);
  // A matrix takes precedence; the vector is used only when A is null.
  return A ? petsc_dump_Mat(A, name.c_str()) : petsc_dump_Vec(v, name.c_str());
}

namespace {

// Steps of one solve; each returns PETSc's code.
PetscErrorCode dump(const zone_worker_t* w, const system_t* s, int k, const char* what, Vec v, Mat A = nullptr)
{
  return system_petsc_dump(w, s, k, what, v, A);
}

// Solves slot k, with sp telling whether the arrays are held mapped between the steps. PetscCall
// returns at the first error, so the steps after a failure do not run and arrays may be left as
// they were.
PetscErrorCode solve_one(const zone_worker_t* w, system_t* s, int k, bool sp)
{
  petsc_system_t& p = s->petsc_system[k];
  // The array has been out since prepare_one for the caller to fill; PETSc must have it back
  // before it assembles or takes a norm of the vector.
  if (sp) PetscCall(petsc_restorearray(p.b, &p.b_loc));
  PetscCall(petsc_assemble_Mat(p.A));
  PetscCall(petsc_assemble_Vec(p.b));
  PetscCall(dump(w, s, k, "b", p.b));
  PetscCall(dump(w, s, k, "A", nullptr, p.A));
  double bnorm = 0.0;
  PetscCall(petsc_vec_norm(p.b, &bnorm));
  // Squares add up over the slots: right-hand sides of norm 3 and 4 leave 25, which the single
  // pass later reports as the residual sum.
  if (sp) s->petsc_rhs2 += bnorm * bnorm;
  // PETSc is about to use both vectors, so neither may still be mapped. prepare_one returned x,
  // and the lines above returned b.
  kavex_assert_msg(p.b_loc == nullptr, "((void*)0) == system->petsc_system[sys].b_loc");
  kavex_assert_msg(p.x_loc == nullptr, "((void*)0) == system->petsc_system[sys].x_loc");
  double r = 0.0;
  int its = 0;
  KSPConvergedReason reason = KSP_CONVERGED_ITERATING;
  PetscCall(petsc_solve(p.A, p.ksp, p.b, p.x, &r, &its, &reason));
  // A zero right-hand side is solved exactly by the zero update.
  if (s->log_petsc_residual == 1) s->petsc_residual = std::max(s->petsc_residual, bnorm > 0.0 ? r / bnorm : 0.0);
  // The system reports its slowest slot: 12 and 30 iterations give 30.
  s->petsc_iters = std::max(s->petsc_iters, its);
  if (s->closed_totals > 0)
    PetscCall(petsc_correct_block_totals(p.A, p.b, p.x, static_cast<std::uint32_t>(s->closed_totals)));
  // Comes after the correction of the block totals, so that the dump and the mapped array show the
  // corrected solution.
  PetscCall(petsc_assemble_Vec(p.x));
  PetscCall(dump(w, s, k, "x", p.x));
  // The solution stays mapped after the solve for the update to read; prepare_one returns it at
  // the next pass, or release_one at the end.
  if (sp) PetscCall(petsc_getarray(p.x, &p.x_loc));
  if (s->test_linear_solver == 1) p.res2 = r * r;
  return 0;
}

// Readies slot k for a new assembly: matrix and right-hand side are zeroed, since contributions
// are added onto them.
PetscErrorCode prepare_one(system_t* s, int k)
{
  petsc_system_t& p = s->petsc_system[k];
  PetscCall(petsc_mat_zero(p.A));
  kavex_assert_msg(p.b_loc == nullptr, "((void*)0) == system->petsc_system[sys].b_loc");
  PetscCall(petsc_vec_zero(p.b));
  // Mapped only after the zeroing above, because PETSc operations on the vector need its array
  // returned.
  PetscCall(petsc_getarray(p.b, &p.b_loc));
  // The table is what system->b_loc points to, so the writers find the array by slot number.
  s->b_loc_table[k] = p.b_loc;
  // At the first pass no solution is mapped yet, hence the test.
  if (p.x_loc) PetscCall(petsc_restorearray(p.x, &p.x_loc));
  return 0;
}

// Mapped arrays go back before the objects are destroyed; an error on the way leaves the rest
// unreleased.
PetscErrorCode release_one(petsc_system_t* p)
{
  if (p->b_loc) PetscCall(petsc_restorearray(p->b, &p->b_loc));
  if (p->x_loc) PetscCall(petsc_restorearray(p->x, &p->x_loc));
  PetscCall(petsc_dealloc(&p->A, &p->ksp, &p->b, &p->x));
  return 0;
}

}  // namespace

success_t system_petsc_rhs_norm(system_t* system, double* norm)
{
  // Reads slot 0 only, so for a scalar allocation this is the norm of the first equation alone.
  const petsc_system_t& p = system->petsc_system[0];
  if (!p.active || !p.b) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const PetscErrorCode rc = petsc_vec_norm(p.b, norm);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

namespace {

// ---- the operations the model layers reach through core/petsc_hooks.h ----

success_t hook_insert_row(system_t* system, std::int32_t row, std::span<const std::int32_t> cols, const double* blocks)
{
  Mat A = system->petsc_system[0].A;
  PetscInt bs = 0;
  PetscErrorCode rc = MatGetBlockSize(A, &bs);
  if (rc != 0) return petsc_report_error(rc);
  // Kept from row to row: its memory is reused while the block size stays.
  static petsc_block_row_t gathered(1);
  // Starts equal to the constructor argument above, so that the first row of block size 1 needs no
  // rebuild.
  static PetscInt gathered_bs = 1;
  if (bs != gathered_bs) {
    gathered = petsc_block_row_t(bs);
    gathered_bs = bs;
  }
  gathered.begin(row);
  // Blocks lie one after another with bs * bs values each: for bs = 5 the third block, k = 2,
  // begins at value 50.
  for (std::size_t k = 0; k < cols.size(); ++k) gathered.add(cols[k], blocks + k * static_cast<std::size_t>(bs * bs));
  rc = gathered.insert(A);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t hook_zero_matrix(system_t* system)
{
  const PetscErrorCode rc = petsc_mat_zero(system->petsc_system[0].A);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t hook_add_blocks(system_t* system, std::uint32_t count, const std::int32_t* rows, const std::int32_t* cols,
                          const double* blocks)
{
  const PetscErrorCode rc = petsc_add_blocks(system->petsc_system[0].A, count, rows, cols, blocks);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

// Any selector other than PETSC_VECTOR_B means the solution.
Vec vector_of(system_t* system, petsc_vector_e which)
{
  return which == PETSC_VECTOR_B ? system->petsc_system[0].b : system->petsc_system[0].x;
}

// The mapped pointer goes to the caller and not into b_loc or x_loc, so it must be returned
// through hook_unmap_vector before a solve; the asserts in solve_one do not see it.
success_t hook_map_vector(system_t* system, petsc_vector_e which, double** array)
{
  const PetscErrorCode rc = petsc_getarray(vector_of(system, which), array);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

success_t hook_unmap_vector(system_t* system, petsc_vector_e which, double** array)
{
  const PetscErrorCode rc = petsc_restorearray(vector_of(system, which), array);
  return rc == 0 ? 1 : petsc_report_error(rc);
}

void install_hooks()
{
  // The entries are matched by position to the hook table, so their order matters; the type of the
  // field picks the overload of system_petsc_dealloc.
  petsc_hooks_install({system_petsc_alloc_block_of, system_petsc_dealloc, hook_insert_row, hook_zero_matrix,
                       hook_add_blocks, hook_map_vector, hook_unmap_vector, system_petsc_solve_finite_volume});
}

}  // namespace

// The reduction is an AND, so a single rank with zero or two zones makes the answer 0 everywhere.
// All ranks have to call it.
int system_petsc_every_rank_one_zone(int zones_here) { return mpi_and_reduce_own(zones_here == 1 ? 1 : 0); }

success_t system_petsc_alloc(zone_worker_t* w, system_t* system)
{
  // Without a PETSc march nothing is touched here, neither the hooks nor the dump prefix nor the
  // system.
  if (!petsc_march()) return 1;
  if (!agree_dump_prefix()) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "MPI_Bcast");
    return 0;
  }
  // In place before the allocation operation runs, since a model's own operation may allocate
  // through the hooks.
  install_hooks();
  reset(system);
  // The allocation operation receives only the context and takes the system from it.
  w->system = system;
  // A system whose linear systems could not be made cannot run: the pass
  // fails, so the set-up stops on every rank.
  if (!system->ops[FPTR_SYSTEM_PETSC_ALLOC](w, ZONE_RANGE_NONE)) return 0;
  // Becomes nonzero as soon as one slot is active.
  for (const petsc_system_t& p : system->petsc_system) system->petsc_active |= p.active;
  return 1;
}

success_t system_petsc_alloc_block(zone_worker_t* w, zone_range_t)
{
  return alloc_block(w, static_cast<PetscInt>(w->system->neq));
}

// For models whose block size is not the system's neq.
success_t system_petsc_alloc_block_of(zone_worker_t* w, std::uint32_t bs)
{
  return alloc_block(w, static_cast<PetscInt>(bs));
}

// One scalar system per equation, up to the number of slots: neq = 2 fills slots 0 and 1, both
// with the same row layout.
success_t system_petsc_alloc_scalar(zone_worker_t* w, zone_range_t)
{
  system_t* s = w->system;
  reset(s);
  if (!petsc_march()) return 1;
  const solver_petsc_t& rows = fv_rows();
  for (std::uint32_t k = 0; k < s->neq && k < static_cast<std::uint32_t>(SYSTEM_PETSC_SYSTEMS); ++k) {
    petsc_system_t& p = s->petsc_system[k];
    const PetscErrorCode rc =
        petsc_alloc_scalar(&p.A, &p.ksp, &p.b, &p.x, static_cast<PetscInt>(rows.n), static_cast<PetscInt>(rows.N),
                           rows.rank_diag.data(), rows.rank_off_diag.data(), p.prefix);
    if (rc != 0) {
      // Slots made before the failing one stay active and are released by system_petsc_dealloc.
      discard(&p);
      return petsc_report_error(rc);
    }
    p.active = 1;
  }
  return 1;
}

// Must precede the assembly of each single pass. A failing slot is reported and the remaining ones
// are still prepared.
success_t system_petsc_single_pass_init(zone_worker_t*, system_t* system)
{
  int ok = 1;
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    if (!system->petsc_system[k].active) continue;
    const PetscErrorCode rc = prepare_one(system, k);
    if (rc != 0) ok = petsc_report_error(rc);
  }
  // Set last, once the table entries of the active slots point to freshly zeroed arrays.
  system->b_loc = system->b_loc_table;
  return ok;
}

success_t system_petsc_solve_finite_volume(zone_worker_t* w, system_t* system)
{
  const bool sp = single_pass();
  // These three are accumulated over the slots in solve_one, as a sum and two maxima, so they
  // restart at every solve.
  system->petsc_rhs2 = 0.0;
  system->petsc_iters = 0;
  system->petsc_residual = 0.0;
  for (int k = 0; k < SYSTEM_PETSC_SYSTEMS; ++k) {
    petsc_system_t& p = system->petsc_system[k];
    p.res2 = 0.0;
    // Set for inactive slots too; N is the row count of the whole problem, while n is this rank's
    // share.
    p.nrows = static_cast<int>(fv_rows().N);
    if (!p.active) continue;
    // A rank that owns no rows may rightly have a null array.
    if (sp) kavex_assert_msg(p.b_loc != nullptr || fv_rows().n == 0, "system->petsc_system[sys].b_loc");
    const PetscErrorCode rc = solve_one(w, system, k, sp);
    if (rc != 0) {
      // The arrays may already be back with PETSc, so the way to them is closed on failure as
      // well.
      system->b_loc = nullptr;
      return petsc_report_error(rc);
    }
    // The array was returned during the solve and the table entry would dangle.
    system->b_loc_table[k] = nullptr;
  }
  system->b_loc = nullptr;
  // The single pass keeps no per-cell residual: the system's residual is
  // that of its right-hand sides, over every row of the problem.
  if (sp) {
    // Left as a sum of squares because solver_statistics_finish takes the root and divides by the
    // count: 25 over 10 rows is shown as 0.5.
    system->res = system->petsc_rhs2;
    system->res_count = static_cast<std::int64_t>(fv_rows().N);
  }
  return 1;
}

success_t system_petsc_dealloc(zone_worker_t*, system_t* system)
{
  // Only what was made is released (the grid movement makes its system
  // whatever the march).
  for (petsc_system_t& p : system->petsc_system) {
    // Makes a repeated call harmless, as released slots have lost their flag.
    if (!p.active) continue;
    const PetscErrorCode rc = release_one(&p);
    // The failing slot and those after it keep their flags, so they still count as made.
    if (rc != 0) return petsc_report_error(rc);
    p.active = 0;
  }
  system->petsc_active = 0;
  system->b_loc = nullptr;
  return 1;
}

// The form with a zone range, for callers that dispatch on the context alone.
success_t system_petsc_dealloc(zone_worker_t* w, zone_range_t) { return system_petsc_dealloc(w, w->system); }

// Points into g_dump_prefix, so it holds only until the prefix is agreed again at the next
// allocation.
const char* system_petsc_dump_prefix() { return g_dump_prefix.c_str(); }

void system_petsc_help(std::FILE* stream)
{
  // The defaults in angle brackets are plain text, not read from the solver set-up, so a changed
  // default has to be changed here too.
  static const char* const kLines[] = {
      "----------------------------------------",
      "Preconditioner (PC) options:",
      "  -pc_type <asm>: Preconditioner (one of) none jacobi pbjacobi vpbjacobi bjacobi sor lu shell mg eisenstat ilu "
      "icc cholesky asm gasm ksp composite redundant nn mat fieldsplit galerkin exotic cp lsc redistribute svd gamg "
      "kaczmarz telescope patch hmg tfs bddc lmvm deflation",
      "  -pc_use_amat <FALSE>: use Amat (instead of Pmat) to define preconditioner in nested inner solves",
      "\t  Specific options for Additive Schwarz (ASM) preconditioner:",
      "\t    -pc_asm_dm_subdomains <FALSE>: Use DMCreateDomainDecomposition() to define subdomains "
      "(PCASMSetDMSubdomains)",
      "\t    -pc_asm_blocks <-1>: Number of subdomains (PCASMSetTotalSubdomains)",
      "\t    -pc_asm_local_blocks <-1>: Number of local subdomains (PCASMSetLocalSubdomains)",
      "\t    -pc_asm_overlap <1>: Number of grid points overlap (PCASMSetOverlap)",
      "\t    -pc_asm_type <RESTRICT> Type of restriction/extension (choose one of) NONE RESTRICT INTERPOLATE BASIC "
      "(PCASMSetType)",
      "\t    -pc_asm_local_type <ADDITIVE> Type of local solver composition (choose one of) ADDITIVE MULTIPLICATIVE "
      "SYMMETRIC_MULTIPLICATIVE SPECIAL SCHUR GKB (PCASMSetLocalType)",
      "\t    -sub_pc_type <ilu>: select method used to invert the sub-matrices created by the additive schwartz "
      "preconditioner (may be any one of the preconditioners listed above)",
      "\t    -sub_pc_factor_levels <2>: ILU levels",
      "\t    -sub_pc_factor_fill <2>: Levels of fill in factorized matrix",
      "\t    -sub_ksp_type <preonly>: krylov solver used to invert the sub-matrices created by the additive schwartz "
      "preconditioner (may be any one of the solvers listed above, but usually unnecessary)",
      "",
      "----------------------------------------",
      "Krylov Method (KSP) options:",
      "  -ksp_type <fgmres>: Krylov method (one of) cg groppcg pipecg pipecgrr pipelcg pipeprcg pipecg2 cgne nash stcg "
      "gltr richardson chebyshev gmres tcqmr fcg pipefcg bcgs ibcgs fbcgs pipebcgs fbcgsr bcgsl cgs tfqmr cr pipecr "
      "lsqr preonly qcg bicg fgmres pipefgmres minres symmlq lgmres lcd gcr pipegcr pgmres dgmres tsirm cgls fetidp "
      "(KSPSetType)",
      "  -ksp_view: activate to view internal krylov solver iterations",
      "  -ksp_monitor_true_residual: activate to monitor true (unpreconditioned) residual",
      "  -ksp_norm_type: select type of norm used to determine convergence of krylov solver "
      "<none,preconditioned,unpreconditioned,natural>",
      "  -ksp_max_it <100>: maximum number of krylov solver iterations",
      "  -ksp_rtol <1e-2>: relative tolerance threshold for convergence (reduction in orders of magnitude)",
      "  -ksp_atol <1e-30>: absolute tolerance threshold for convergence (absolute size of residual, use when "
      "residuals approach machine accuracy)",
      "",
      "  Specific options for GMRES krylov solver:",
      "\t  -ksp_gmres_restart <30>: Number of Krylov search directions (increase to improve convergence on account of "
      "memory and cpu time",
      "\t  -ksp_gmres_haptol <1e-30>: Tolerance for exact convergence (happy ending)",
      "\t  -ksp_gmres_breakdown_tolerance <0.>: Divergence breakdown tolerance during GMRES restart",
      "\t  -ksp_gmres_preallocate: <FALSE> Preallocate Krylov vectors",
      "\t  Pick at most one of -------------",
      "\t    -ksp_gmres_classicalgramschmidt: Classical (unmodified) Gram-Schmidt (fast)",
      "\t    -ksp_gmres_modifiedgramschmidt: Modified Gram-Schmidt (slow,more stable)",
      "\t  -ksp_gmres_cgs_refinement_type <REFINE_NEVER> Type of iterative refinement for classical (unmodified) "
      "Gram-Schmidt (choose one of) REFINE_NEVER REFINE_IFNEEDED REFINE_ALWAYS",
      "\t  -ksp_gmres_krylov_monitor: <FALSE> Plot the Krylov directions",
      "",
      "  Specific options for Flexible GMRES (FGMRES) krylov solver:",
      "\t  Pick at most one of -------------",
      "\t    -ksp_fgmres_modifypcnochange: do not vary the preconditioner",
      "\t    -ksp_fgmres_modifypcksp: vary the KSP based preconditioner",
      "",
      "----------------------------------------",
      "Prepend sys_trb_ to any of the options listed above to control the corresponding petsc parameter used in the "
      "solution of the turbulence model system of equations. For example: sys_trb_ksp_type gmres ",
  };
  // Each line is passed as an argument and not as the format, so a percent sign in the text would
  // print as it is.
  for (const char* line : kLines) std::fprintf(stream, "%s\n", line);
}
