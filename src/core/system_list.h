#pragma once
// The record of a system of equations and the lists of declared systems, by
// designation. The zones and the solver read them; the models fill them.
#include <cstddef>
#include <cstdint>

#include "core/kernel_forms.h"
#include "core/system_model.h"

struct bc_param_t;
struct eos_t;
struct system_type_t;
struct system_t;

// Number of operation slots of a system; the zone layer numbers them.
inline constexpr int SYSTEM_OPERATION_SLOTS = 55;

inline constexpr int SYSTEM_VARIABLE_SETS = 18;

// The variable sets of a finite-volume system in the order of the system
// record (`system_t::sets`): the record order. The kernels read the sets of
// the zone's per-system kernel-array set, whose order differs (the increment
// and the Jacobi set change places there): that is the kernel order,
// `zone_set_e` of zone/zone_stack.h. Index the record by these names only.
enum system_set_e : int {
  SYSTEM_SET_Q = 0,       // conserved state
  SYSTEM_SET_RHS = 1,     // right-hand side
  SYSTEM_SET_LINRES = 2,  // linear residual
  SYSTEM_SET_JACOBI = 3,  // the neighbours' increments the sweeps read: the increment itself unless separate
  SYSTEM_SET_DQ = 4,      // increment
  SYSTEM_SET_RKN = 5,     // Runge-Kutta start state
  SYSTEM_SET_DT0 = 6,     // state at the last physical time level
  SYSTEM_SET_DT1 = 7,     // state one physical time level earlier
};

// Reconstruction settings of a system: the limiter kind (its entry of the
// limiter table) and the coefficients of the MLP and Venkatakrishnan
// limiters. Kernels receive a pointer to it.
struct limiter_settings_t {
  std::int32_t kind;
  double k1;
  double k2;
  double venka_k;
};

// Reference scales a system can hand to its limiter, one per limited variable.
inline constexpr int SYSTEM_REFERENCE_SCALES = 64;

// Kernel selectors: called once per entity at set-up with the entity's flag
// words, they return the kernel of one role for that entity (the no-op when
// the role has nothing to do there). A null selector chooses the no-op.
using select_cell_f = zone_kernel_f (*)(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
using select_node_f = zone_kernel_f (*)(zone_worker_t* w, std::uint32_t flags);
using select_face_f = zone_kernel_f (*)(zone_worker_t* w, std::uint64_t flags);
// The boundary cell of the face (its word, type and boundary-condition index)
// and whether the face moves.
using select_boundary_f = zone_kernel_f (*)(zone_worker_t* w, std::uint64_t flags, std::uint32_t type, int bc,
                                            int moving);
// The face, the cell whose side is assembled and the other cell.
using select_face_pair_f = zone_kernel_f (*)(zone_worker_t* w, std::uint64_t face, std::uint64_t own,
                                             std::uint32_t own_type, std::uint64_t other, std::uint32_t other_type);

inline constexpr int SYSTEM_CELL_ROLES = 20;
inline constexpr int SYSTEM_FACE_ROLES = 12;
inline constexpr int SYSTEM_NODE_ROLES = 6;

// The selectors of a system, by kernel role. Face roles 3 (boundary
// condition) and 8 to 11 (Jacobian blocks of either side) take the
// boundary and the face-pair forms; their entries of `face` are not read.
struct system_selectors_t {
  select_cell_f cell[SYSTEM_CELL_ROLES];
  select_node_f node[SYSTEM_NODE_ROLES];
  select_face_f face[SYSTEM_FACE_ROLES];
  select_boundary_f boundary;
  select_face_pair_f face_pair_conv;
  select_face_pair_f face_pair_diff;
  // The convective face selector of a frozen flow, whose convective role
  // stays empty: a system that rides on the flow's face mass flux puts it
  // into the role (sys_ctor_carry_riders).
  select_face_f face_conv_frozen;
  // A kernel the implicit operator's assembly runs after each convective
  // face-block kernel, on the same blocks and faces (the AUSM+-up pressure
  // diffusion's part, models/sys_flow_ausm_signal.h). Null: none.
  zone_kernel_f face_conv_jacobian_extra;
  // The node packs read the zone's stored inverse-distance weights
  // (zone/zone_node_weights.h): the set-up computes them for every geometry.
  bool node_weights;
  // Which kernels may run in the pack's windows (zone/zone_pack_windows.h)
  // the selectors say with each choice (zone_choose_windowed); the hooks
  // below declare the system's operations that the windows run. With
  // `whole_zone_pack` the zones of the system keep the whole-zone pack
  // (whose results the windows give bit for bit).
  bool whole_zone_pack;
  // Whether the system's local time step (FPTR_SYSTEM_CELL_DT) of a cell
  // reads, of what the pack writes, that cell's own expanded values alone,
  // so that the pack's windows may take it right after the cell's expansion.
  // Null: never.
  bool (*timestep_windowed)(const system_t* system);
  // Whether the right-hand side of the own faces may run in the pack's
  // windows, each face once its two cells are packed, where every
  // convective kernel of the faces was chosen for them: the system's
  // FPTR_SYSTEM_CELL_INIT_RHS only clears the right-hand sides of a range's
  // cells (the windows clear each cell's right before its first face) and
  // its FPTR_SYSTEM_FACE_RHS adds each face's fluxes of a range to its two
  // cells in face order. Null: never.
  bool (*rhs_windowed)(const system_t* system);
  // Whether the operations that end an explicit stage over the cells
  // (FPTR_SYSTEM_CELL_RHS, _RHS_TRANSFORM, _CALC_EXPLICIT_DQ,
  // _CALC_RESIDUAL, _LHS_TRANSFORM, _ADAPTIVE_DQ, _POSITIVITY, _FORWARD_DQ,
  // _REALIZABILITY) each compute a cell from that cell's own values alone,
  // write that cell's values alone and keep their sums in cell order, so
  // that they may run one after the other over windows of cells
  // (zone_stage_cells). Null: never.
  bool (*stage_cells_windowed)(const system_t* system);
  // How the boundary ghost of a face moves with the own cell on the face's
  // other side, for the implicit operator: writes B = dQ_ghost / dQ_own
  // (neq x neq, row-major) at the current states, n the unit normal out of
  // the own cell, and returns true; false when the ghost does not move with
  // the cell (a prescribed state, or a kind the system leaves out), whose
  // coupling the operator then leaves out. Null: no ghost moves.
  bool (*ghost_response)(zone_worker_t* w, std::uint32_t face, std::uint32_t own, std::uint32_t ghost,
                         const double n[3], double* B);
};

struct bc_param_t;

// Hooks of a system outside its operation slots, filled by its constructor;
// a null hook has nothing to do and succeeds.
// - Free-stream operation: turns a parameter block (the free stream, a
//   boundary condition's or an initial state's) into the system's part of
//   two expanded states (element k of a state is stack slot k); `own` is 1
//   for the cluster's free stream, 0 for a boundary condition. It may write
//   the derived quantities back into the block.
// - Cluster set-up: once per cluster of the designation, at set-up.
// - Per-iteration hook: once per iteration of the time loop.
using system_state_f = success_t (*)(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own);
using system_cluster_hook_f = success_t (*)(zone_worker_t* w);
using system_iteration_hook_f = success_t (*)();

// The pseudo-time step ramp of a system: from `start` to `end` over `steps`
// iterations by `law` (0 cfl.linear, 1 cfl.exponential, 2 cfl.tangential,
// 3 dt.linear, 4 dt.exponential, 5 dt.tangential).
struct system_ramp_t {
  std::int32_t steps;
  double start;
  double end;
  std::int32_t law;
};

// Relaxation of the update: the factor, and the adaptive law's switch,
// coefficients and the residual drop (orders of magnitude) it spans.
struct system_relax_t {
  double omega;
  std::int32_t adaptive;
  double a;
  double b;
  std::int32_t orders;
};

// PETSc objects of a sub-system, declared opaquely here: the solver layer
// creates and reads them.
struct _p_Mat;
struct _p_Vec;
struct _p_KSP;

inline constexpr int SYSTEM_PETSC_SYSTEMS = 10;

// One linear system of a system: a block matrix for a coupled system, or one
// scalar matrix per equation. b_loc and x_loc are the mapped local arrays of
// b and x while a single-pass stage has them out, else null.
struct petsc_system_t {
  int active;
  _p_Vec* x;
  _p_Vec* b;
  _p_Mat* A;
  _p_KSP* ksp;
  double* b_loc;
  double* x_loc;
  double res2;   // squared final residual of the last solve (with "-test.linear.solver")
  int nrows;     // global rows at the last solve
  const char* prefix;  // PETSc options prefix; null counts as empty
};

struct system_t {
  // The registered type the system was made of (core/system_type.h), or null
  // for a system made from a constructor no type names.
  const system_type_t* type;
  // What the constructor chose of the physics (core/system_model.h).
  system_model_t model;
  // After-input hook: run once the dimension of the case is known.
  void (*dimension_hook)(system_t* system);
  system_state_f init_state;
  system_cluster_hook_f cluster_setup;
  system_iteration_hook_f update_iteration;
  std::uint32_t neq;
  const char* name;
  std::int32_t designation;    // PARALLEL_SOLVER_FV or PARALLEL_SOLVER_FE
  std::uint32_t global_index;  // position among all systems: its kernel set in a zone
  system_op_f ops[SYSTEM_OPERATION_SLOTS];
  std::int32_t sets[SYSTEM_VARIABLE_SETS];  // first slots of the variable sets s0 .. s17 (system_set_e)
  std::int32_t implicit_jacobi;
  std::int32_t test_linear_solver;
  // The count of its last equations whose totals a closed domain keeps (a
  // mixture's energy and partial densities): the increments of its implicit
  // stages keep the sums of those equations' linear residuals at zero, as
  // the exact solution does (system/sys_uns_implicit.h); 0: none.
  std::int32_t closed_totals;

  // Second-order reconstruction: the cell-gradient method (entry of the
  // gradient table), the limiter and its coefficients, the reference
  // magnitude of every limited variable and the reference length.
  std::int32_t cell_gradient;
  limiter_settings_t limiter;
  double reference_scale[SYSTEM_REFERENCE_SCALES];
  double reference_length;
  // Unstructured-system core: kernel choice and single-pass destinations.
  system_selectors_t select;
  // While a single PETSc pass runs: the mapped local arrays of the
  // right-hand sides, entry 0 for a coupled system or one per equation.
  double** b_loc;
  // Factor of the face terms of the matrix-free and point-implicit sweeps
  // ("-damp.convection", 1 by default).
  double damp_convection;

  // Numerical words of the flow systems, set by their constructors from the
  // "--system" line.
  std::int32_t frozen;                    // state kept, no residual or update, not in the convergence test
  std::int32_t viscous_model;             // 0 inviscid, 1 laminar, 2 k-omega tnt, 3 sst, 5 SA
  std::int32_t turbulence_variant;        // 2 tnt, 3 sst, 4 sst-sas, 5 "-sa", 6 "-sa.comp"
  std::int32_t face_gradient;             // 0 hasselbacher, 1 diamond, 2 thin layer
  double damp_diffusion;
  system_relax_t relax;
  double convergence;  // residual threshold that ends the iterations
  double res_ref;      // reference residual of the convergence test (kept by restarts)
  double time;         // accumulated pseudo time (kept by restarts)
  system_ramp_t ramp;
  double ramp_value;  // the ramp's value of the current iteration (CFL, or the step under a "dt." law)
  std::int32_t log_petsc_residual;
  // The PETSc linear systems and the statistics of the last solve: the
  // largest Krylov iteration count and (with "petsc.residual" logged) the
  // largest final residual relative to the right-hand side.
  petsc_system_t petsc_system[SYSTEM_PETSC_SYSTEMS];
  std::int32_t petsc_active;
  std::int32_t petsc_iters;
  double petsc_residual;
  double petsc_rhs2;  // single pass: sum of |b|^2 over the active sub-systems of the last solve
  double* b_loc_table[SYSTEM_PETSC_SYSTEMS];  // what b_loc points to while a single pass runs
  std::int32_t first_slot;  // cell slot of the first conserved variable
  std::int32_t node_slot;   // first slot of a node system (SOLVER_NODE_SLOTS: none)
  // The names of the variables whose order the model chooses (a mixture's
  // species, in the mixture's order), separated by blanks: a restart
  // records them and loads only into a system of the same names in the same
  // order. Null: the equations alone say what the values are.
  const char* (*variable_names)(const system_t* system);
  std::int32_t relax_map_slot;
  // Hooks outside the operation slots: the run summary and the completion of
  // the free-stream and reference state (once the equation of state is bound).
  int (*print_summary)(const system_t* system, void* stream);
  int (*complete_state)(system_t* system, const eos_t* eos, bc_param_t* block, double* state, int reference);

  // What the time loop gathers each iteration over the rank's designation:
  // the residual (first the sum of squared cell residuals, then its root
  // over the cell count), its largest and smallest cell residual with their
  // places (cell, input-grid cell, cluster), and the linear residual.
  double dt;  // pseudo-time step of the iteration (global minimal step runs)
  double res;
  std::int64_t res_count;
  double res_max;
  std::int32_t res_max_where[3];
  double res_min;
  std::int32_t res_min_where[3];
  double linres;
  std::int64_t linres_count;
  // Adaptive relaxation of the iteration: lowest factor and residual span.
  double relax_adaptive_floor;
  double relax_adaptive_span;
  std::uint32_t designation_index;  // position in the list of its designation
};

// The designation that writes an output (a plot, table or log) whose values
// belong to these systems (global indices; a negative one: a value of no
// system): their designation when they agree; -2 when a flow's and a
// solid's are mixed; with no system at all the flow's when flow systems
// exist, else the solid's, and -1 (any) in a run without systems. So every
// output is written once, by one group.
int system_output_owner(const int* systems, std::size_t n);
std::uint32_t system_count_designated();
// Declared systems of a list (0 finite volume, 1 finite elements, 4 both, 5 all).
std::uint32_t system_count(int list);
system_t* system_get(int list, std::uint32_t index);
system_t* system_get_designated(std::uint32_t index);
// Until the system registry exists: enters a filled record in the lists of
// its designation and of 4 and 5, sets its global index; the caller keeps it.
void system_pending_add(system_t* system);
// Fills every operation slot with the no-op and marks every set absent.
void system_pending_defaults(system_t* system);
// Empties every list; the records stay with their owners.
void system_list_clear();
