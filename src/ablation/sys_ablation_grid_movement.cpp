/*
 * Moves the grid with a three-component displacement per node, solved with PETSc in increments.
 * Boundary faces supply the motion: in the solid, receding walls push their nodes inward and
 * symmetry faces add a penalty to the matrix, while on the flow's ranks given boundaries follow a
 * prescribed factor. Components held at a boundary are marked first, the face kernels then write
 * their displacement, and the element stiffness carries it to the free nodes. The step
 * displacement finally yields the grid velocity. Which of these paths a rank takes depends on its
 * designation, and whether a flow exists is decided once, when the constructor runs.
 */
#include "ablation/sys_ablation_grid_movement.h"

#include <cstdio>
#include <cstring>

#include "ablation/ablation_element.h"
#include "ablation/ablation_slots.h"
#include "ablation/bc_ablation_energy_eq.h"
#include "ablation/sys_ablation_common.h"
#include "ablation/sys_ablation_energy_eq.h"
#include "core/bc_list.h"
#include "grid/cluster.h"
#include "numerics/axis.h"
#include "core/global.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "core/petsc_hooks.h"
#include "core/solver_state.h"
#include "solver/system_petsc.h"
#include "system/sys_uns_fe.h"
#include "system/sys_uns_flags.h"
#include "system/sys_uns_funcs.h"
#include "zone/fe.h"
#include "zone/zone_fptr.h"
#include "zone/zone_slots.h"
#include "zone/zone_stack.h"

// The same storage is reached under two sets of names, the ablation slots here and the zone's own.
// The checks stop the build if one numbering is changed without the other, which would otherwise
// make the two sides use different fields.
static_assert(std::uint32_t{ABLATION_NODE_DISPLACEMENT} == std::uint32_t{ZONE_NODE_DISPLACEMENT_INCREMENT});
static_assert(std::uint32_t{ABLATION_NODE_GRID_FIXED} == std::uint32_t{ZONE_NODE_RECESSION_MASK});
static_assert(std::uint32_t{ABLATION_NODE_GRID_TOTAL} == std::uint32_t{ZONE_NODE_DISPLACEMENT});

namespace {

int g_declared = 0;

// The penalty factor that holds a symmetry face's normal displacement.
constexpr double kSymmetryPenalty = 1e10;

// The system has no items, but C++ allows no array of length zero; the constructor passes this one
// with a count of 0, so the dummy entry is not read.
const ablation_item_t kNoItems[] = {{"", -1, nullptr, nullptr}};

// At a restart beside a flow the movement starts anew from the grid as its
// files place it, instead of the grid the save left.
const char* const kResetWord = "-reset";

int refuse(const char* text)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 3, text);
  return 0;
}

int internal_error(long line)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, line);
  return 0;
}

// Tells the two uses apart at run time: on the flow's ranks boundaries take prescribed motion, on
// the solid's they recede or slide.
bool flow_ranks() { return g_designation == PARALLEL_SOLVER_FV; }

// ---- storage ------------------------------------------------------------------------------------

void claim(std::int32_t* table, std::uint32_t first, std::uint32_t count, std::int32_t kind = -1)
{
  for (std::uint32_t k = first; k < first + count; ++k) table[k] = kind;
}

// In the tables of the solid's ranks, and of the flow's when flows exist:
// a flow's boundaries move inside its own loop.
void claim_in(solver_t& t, const system_t* s)
{
  // Each name is the first of three consecutive slots, one per axis, which is why the kernels add
  // 0, 1 or 2 to it.
  for (std::uint32_t slot : {ABLATION_NODE_DISPLACEMENT, ABLATION_NODE_STEP_DISPLACEMENT, ABLATION_NODE_GRID_DQ,
                             ABLATION_NODE_GRID_FIXED, ABLATION_NODE_GRID_VELOCITY, ABLATION_NODE_GRID_TOTAL})
    claim(t.node_slots, slot, 3);
  for (std::uint32_t k = 0; k < 3; ++k)
    t.node_slots[ABLATION_NODE_GRID_JACOBI + k] =
        s->implicit_jacobi == 1 ? -1 : static_cast<std::int32_t>(ABLATION_NODE_GRID_DQ + k);
  for (std::uint32_t k : {ZONE_CELL_X, ZONE_CELL_Y, ZONE_CELL_Z, ZONE_CELL_VOLUME, ZONE_CELL_VOLUME_WEIGHT})
    t.cell_slots[k] = -2;
  for (std::uint32_t k = 0; k < ZONE_FACE_GEOMETRY_SLOTS; ++k) t.face_slots[k] = -2;
  // The recession rate is one value per face, not per node; face_recession shares it out among the
  // face's nodes.
  t.work_slots[ABLATION_WORK_RECESSION] = SLOT_WORK_PER_FACE;
}

int request_storage(system_t* s)
{
  claim_in(g_solver.solver[PARALLEL_SOLVER_FE], s);
  // This asks for the flow systems that exist now, so they have to be constructed before this one;
  // otherwise the flow's tables would lack the movement's slots.
  if (system_count(PARALLEL_SOLVER_FV) > 0) claim_in(g_solver.solver[PARALLEL_SOLVER_FV], s);
  // Three unknowns per node, matching the 3 * row + component numbering that face_symmetry uses
  // for its matrix rows.
  s->neq = 3;
  // Clears the sets from the fixed marks onwards, so that a set not assigned below stays at -1
  // instead of pointing at a slot from elsewhere. It has to come before the assignments.
  for (int k = 0; k < SYSTEM_VARIABLE_SETS; ++k)
    if (k >= SYSTEM_NODE_SET_FIXED) s->sets[k] = -1;
  s->sets[SYSTEM_NODE_SET_FIXED] = ABLATION_NODE_GRID_FIXED;
  s->sets[SYSTEM_NODE_SET_Q] = ABLATION_NODE_DISPLACEMENT;
  s->sets[SYSTEM_NODE_SET_QN] = ABLATION_NODE_STEP_DISPLACEMENT;
  s->sets[SYSTEM_NODE_SET_RHS] = ABLATION_NODE_GRID_RHS;
  s->sets[SYSTEM_NODE_SET_LINRES] = ABLATION_NODE_GRID_NONE;
  s->sets[SYSTEM_NODE_SET_DQ] = ABLATION_NODE_GRID_DQ;
  s->sets[SYSTEM_NODE_SET_JACOBI] = ABLATION_NODE_GRID_JACOBI;
  s->sets[SYSTEM_NODE_SET_AUX] = ABLATION_NODE_GRID_FIXED;
  s->node_slot = ABLATION_NODE_DISPLACEMENT;
  // The three components are held independently of one another, so each mark is exchanged as a
  // slot of its own; the first failure ends the constructor.
  for (std::uint32_t k = 0; k < 3; ++k)
    if (!ablation_exchange_node_slot(ABLATION_NODE_GRID_FIXED + k)) return 0;
  return 1;
}

// Calls f for range.count indices, range.stride apart: first 4, count 3 and stride 2 visit 4, 6
// and 8. An empty range calls nothing.
template <class F>
void each(zone_range_t range, F&& f)
{
  std::uint32_t n = range.first;
  for (std::uint32_t i = 0; i < range.count; ++i, n += static_cast<std::uint32_t>(range.stride)) f(n);
}

// ---- nodes --------------------------------------------------------------------------------------

success_t node_init(zone_worker_t* w, zone_range_t range)
{
  const zone_pack_record_t& s = w->zone->stack;
  for (std::uint32_t slot : {ABLATION_NODE_DISPLACEMENT, ABLATION_NODE_STEP_DISPLACEMENT, ABLATION_NODE_GRID_FIXED,
                             ABLATION_NODE_GRID_VELOCITY, ABLATION_NODE_GRID_TOTAL})
    for (std::uint32_t k = 0; k < 3; ++k)
      if (const zone_field_t f = s.node[slot + k]) each(range, [&](std::uint32_t n) { f[n] = 0.0; });
  return 1;
}

// The node grid velocity: the last step's displacement over the step; 0
// without physical steps.
success_t node_velocity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_pack_record_t& s = w->zone->stack;
  const double dt = g_fe_steps > 0 ? g_solver.report.dt : 0.0;
  // With dt = 1e-3 s a step displacement of 2e-6 m becomes 2e-3 m/s. A run without physical steps,
  // or a step size of 0, gives rate 0 and so a grid at rest, not a division by zero.
  const double rate = dt > 0.0 ? 1.0 / dt : 0.0;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const zone_field_t step = s.node[ABLATION_NODE_STEP_DISPLACEMENT + k], v = s.node[ABLATION_NODE_GRID_VELOCITY + k];
    if (!step || !v) return internal_error(__LINE__);
    for (std::uint32_t n = first; n < first + count; ++n) v[n] = step[n] * rate;
  }
  return 1;
}

zone_kernel_f select_velocity(zone_worker_t*, std::uint32_t) { return node_velocity; }

// ---- faces --------------------------------------------------------------------------------------

const bc_t* bc_of(const zone_t* zone, std::uint32_t face)
{
  // A negative boundary number becomes a null pointer, which the face loops test for to skip the
  // face.
  const int bc = bc_ablation_energy_eq_face_bc(zone, face);
  return bc < 0 ? nullptr : bc_get(static_cast<std::uint32_t>(bc));
}

// The components a boundary face holds at its nodes.
void held_components(const bc_t* bc, bool held[3])
{
  const bool given[3] = {bc->param.node_x.given != 0, bc->param.node_y.given != 0, bc->param.node_z.given != 0};
  for (int k = 0; k < 3; ++k) held[k] = false;
  // On the flow's ranks an axis that is not active is held whatever the boundary gives. With x and
  // y active and only "-node_y" given, x is free, y is held at its prescribed value, and z is
  // held.
  if (flow_ranks()) {
    for (int k = 0; k < 3; ++k) held[k] = !g_axis_active.axis[k] || given[k];
    return;
  }
  // In the solid, symmetry faces mark nothing, since the penalty of face_symmetry governs them and
  // a mark would also stop the sliding.
  if (g_designation != PARALLEL_SOLVER_FE || bc->type == BC_SYMMETRY || bc->type == BC_CONNECTOR) return;
  // Apart from the 2D kind, which holds just the components given, a solid boundary holds all
  // three: the recession has already placed its nodes, and the solve must not move them again.
  for (int k = 0; k < 3; ++k) held[k] = bc->type == BC_2D ? given[k] : true;
}

success_t face_init(zone_worker_t* w, zone_range_t range)
{
  zone_t* zone = w->zone;
  // Structured clusters pass with success and without marks, as do zones that do not keep the mark
  // fields.
  if (zone->grid_kind != CLUSTER_UNSTRUCTURED) return 1;
  zone_field_t fixed[3];
  for (std::uint32_t k = 0; k < 3; ++k)
    if (!(fixed[k] = zone->stack.node[ABLATION_NODE_GRID_FIXED + k])) return 1;
  each(range, [&](std::uint32_t f) {
    const bc_t* bc = bc_of(zone, f);
    if (!bc) return;
    bool held[3];
    held_components(bc, held);
    const std::uint32_t n = zone_face_node_count(zone->stack, f), first = zone_face_node_first(zone->stack, f);
    for (std::uint32_t i = 0; i < n; ++i)
      for (std::uint32_t k = 0; k < 3; ++k)
        if (held[k]) fixed[k][zone->face_node_list[first + i]] = 1.0;
  });
  return 1;
}

// The face's outward unit normal: s n, s = +1 when the ghost is its second cell.
void outward_normal(const zone_t* zone, std::uint32_t f, double m[3])
{
  const std::uint64_t word = static_cast<const std::uint64_t*>(zone->face_flags.data)[f];
  // The stored normal is reversed when the ghost is not the second cell: (0, 1, 0) then becomes
  // (0, -1, 0). Both the recession and the prescription of the inward direction depend on this
  // sign.
  const double s = (word & FACE_FLAG_GHOST_IS_CELL_1) ? 1.0 : -1.0;
  const double* n = zone_face_geometry(zone).of(f) + ZONE_FACE_NX;
  for (int k = 0; k < 3; ++k) m[k] = s * n[k];
}

// Every node of a receding face moves into the solid by its share of the
// face's recession, r dt over the number of receding faces at the node (a
// node no receding face counted is left alone).
success_t face_recession(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const zone_pack_record_t& s = zone->stack;
  const zone_field_t rate = s.work[ABLATION_WORK_RECESSION], faces = s.node[ABLATION_NODE_RECEDING];
  const zone_field_t* u = &s.node[ABLATION_NODE_DISPLACEMENT];
  if (!u[0] || !u[1] || !u[2]) return internal_error(__LINE__);
  // Without a rate or a count of receding faces there is nothing to apply, which is a success; a
  // missing displacement field, tested before, is an internal error.
  if (!rate || !faces) return 1;
  const double dt = g_solver.report.dt;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const bc_t* bc = bc_of(zone, f);
    // The range may contain faces of several boundaries, so the "-conv" condition of the selector
    // is tested again for each face.
    if (!bc || !bc->param.conv.given) continue;
    double m[3];
    outward_normal(zone, f, m);
    const double step = rate[f] * dt;
    const std::uint32_t n = zone_face_node_count(s, f), at = zone_face_node_first(s, f);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t node = zone->face_node_list[at + i];
      const double c = faces[node];
      // Written as a negation so that a count of 0 and a NaN both skip the node before the
      // division below.
      if (!(c > 0.0)) continue;
      // A rate of 1e-4 m/s over dt = 0.01 s is a step of 1e-6 m. A node inside a flat wall with
      // four receding faces gets 2.5e-7 m from each, in total the full step along the inward
      // normal. On an edge between two perpendicular faces it moves half a step along each normal.
      for (int k = 0; k < 3; ++k) u[k][node] -= m[k] * step / c;
    }
  }
  return 1;
}

// u_k := factor_k y at the nodes of the face, for every component it gives.
success_t face_prescribed(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_t* zone = w->zone;
  const zone_pack_record_t& s = zone->stack;
  const zone_field_t* u = &s.node[ABLATION_NODE_DISPLACEMENT];
  if (!u[0] || !u[1] || !u[2]) return internal_error(__LINE__);
  for (std::uint32_t f = first; f < first + count; ++f) {
    const bc_t* bc = bc_of(zone, f);
    if (!bc) continue;
    const bc_value_t* factor[3] = {&bc->param.node_x, &bc->param.node_y, &bc->param.node_z};
    const std::uint32_t n = zone_face_node_count(s, f), at = zone_face_node_first(s, f);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t node = zone->face_node_list[at + i];
      // The factor multiplies the node's y coordinate for all three components, not the coordinate
      // of the component itself.
      const double y = zone_node_xyz(zone, node)[1];
      // With "-node_x" 0.1 a node at y = 2 gets a displacement of 0.2 in x, and one at y = 0
      // stays. The value is assigned, not added, so faces of one boundary that share a node agree;
      // where boundaries with different factors meet, the last face visited decides. face_init
      // marks these same components, so the solve keeps them.
      for (int k = 0; k < 3; ++k)
        if (factor[k]->given) u[k][node] = factor[k]->value * y;
    }
  }
  return 1;
}

// A penalty 1e10 M_ij m m^T (M the face mass matrix, m the outward normal)
// on the displacement of the face's nodes: it holds the normal displacement
// near 0 and leaves the tangential one free. Added while the movement solve
// runs, to the rows of the nodes this rank owns.
success_t face_symmetry(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  system_t* sys = w->system;
  // With the movement solve switched off there is no matrix to add to, and the kernel succeeds
  // without doing anything.
  if (sys->model.fe.solve_subsystem[0] != 1) return 1;
  const zone_t* zone = w->zone;
  const uns_grid_t& g = zone->grid.uns;
  zone_field_t u[3], fixed[3];
  for (std::uint32_t k = 0; k < 3; ++k) {
    u[k] = zone->stack.node[ABLATION_NODE_DISPLACEMENT + k];
    fixed[k] = zone->stack.node[ABLATION_NODE_GRID_FIXED + k];
    if (!u[k]) return internal_error(__LINE__);
  }
  const petsc_fe_hooks_t& petsc = petsc_fe_hooks();
  ablation_face_t face;
  for (std::uint32_t f = first; f < first + count; ++f) {
    ablation_face_integrals(w, f, &face);
    double m[3];
    outward_normal(zone, f, m);
    // Room for a face of up to four nodes with three components each, the same layout as values
    // below.
    std::int32_t cols[12];
    for (std::uint32_t j = 0; j < face.n; ++j)
      for (std::uint32_t l = 0; l < 3; ++l) {
        const std::uint32_t node = face.nodes[j];
        // Row 5 and component 2 give column 17. A held component gets -1, an index that PETSc's
        // matrix insertion ignores, so its coupling drops out of the matrix; its displacement
        // still enters the right-hand side below.
        cols[3 * j + l] = sys_uns_fe_grid_fixed(fixed[l], node) ? -1 : 3 * g.node.data[node].fe_global_row + static_cast<std::int32_t>(l);
      }
    for (std::uint32_t i = 0; i < face.n; ++i) {
      const uns_node_t& node = g.node.data[face.nodes[i]];
      // Each row is filled by the rank that owns the node. Without this test a face present on two
      // ranks would add its penalty to the same row twice.
      if (!(node.flags & UNS_NODE_OWNED)) continue;
      for (std::uint32_t k = 0; k < 3; ++k) {
        // A held component keeps its displacement, so its row takes no penalty.
        if (sys_uns_fe_grid_fixed(fixed[k], face.nodes[i])) continue;
        const std::int32_t row = 3 * node.fe_global_row + static_cast<std::int32_t>(k);
        double values[12], rhs = 0.0;
        for (std::uint32_t j = 0; j < face.n; ++j)
          for (std::uint32_t l = 0; l < 3; ++l) {
            // For a normal (1, 0, 0) only k = l = 0 is non-zero, so y and z stay free. For an
            // oblique normal (0.6, 0.8, 0) the x row also couples to y, with 0.48e10 times the
            // mass entry, which holds the combination along the normal and not each axis.
            const double p = kSymmetryPenalty * face.mass[i][j] * m[k] * m[l];
            values[3 * j + l] = p;
            // The unknown is the increment, so the penalty acts on the displacement already there:
            // if that is 1e-6 m along the normal, the balance asks for an increment of -1e-6 m.
            rhs -= p * u[l][face.nodes[j]];
          }
        if (!petsc.add_values(sys, 0, 1, &row, static_cast<int>(3 * face.n), cols, values) ||
            !petsc.add_rhs(sys, 0, 1, &row, &rhs))
          return 0;
      }
    }
  }
  return 1;
}

// A physical boundary face gets: on the flow's ranks the prescribed
// displacement; in the solid the recession on walls (and on the kinds other
// than symmetry), the sliding penalty on symmetry faces.
zone_kernel_f select_face(zone_worker_t* w, std::uint64_t flags, std::uint32_t, int bc, int)
{
  if (!(flags & CELL_FLAG_BOUNDARY) || (flags & (BCF_NEIG | BCF_CONNECTOR))) return ZONE_KERNEL_NONE;
  // The number is checked against the list before bc_get is asked for its entry.
  if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return ZONE_KERNEL_NONE;
  const bc_param_t& p = bc_get(static_cast<std::uint32_t>(bc))->param;
  if (flow_ranks())
    return p.node_x.given || p.node_y.given || p.node_z.given ? face_prescribed : ZONE_KERNEL_NONE;
  if (g_designation != PARALLEL_SOLVER_FE) return ZONE_KERNEL_NONE;
  // The wall flags take precedence: a face that carries both a wall flag and the symmetry flag is
  // treated as a wall and recedes if it has "-conv".
  if (!(flags & (BCF_IMPERMEABLE | BCF_NOSLIP)) && (flags & BCF_SYMMETRY)) return face_symmetry;
  return p.conv.given ? face_recession : ZONE_KERNEL_NONE;
}

// ---- elements -----------------------------------------------------------------------------------

success_t element_stiffness(zone_worker_t* w, std::uint32_t, std::uint32_t)
{
  ablation_grid_stiffness(w->fe);
  return 1;
}

zone_kernel_f select_element(zone_worker_t*, std::uint64_t, std::uint32_t type)
{
  // Real element shapes get the stiffness whatever the cluster's material, for the grid has to
  // follow in all of the solid; ghost types get none.
  return type < static_cast<std::uint32_t>(FE_SHAPE_GHOST) ? element_stiffness : ZONE_KERNEL_NONE;
}

// ---- the line -----------------------------------------------------------------------------------

int summary(const system_t*, void* stream)
{
  if (log_rank_match(LOG_RANK_MSTR) && zone_count() > 0) log_fprintf_local(static_cast<std::FILE*>(stream), LOG_LEVEL_INF, 169);
  return 1;
}

void fill_operations(system_t* s)
{
  sys_uns_install_selection(s);
  system_op_f* ops = s->ops;
  ops[FPTR_SYSTEM_NODE_INIT] = node_init;
  // The increment is cleared every iteration: an iteration whose movement
  // solve does not run must not add the last solve's increment again.
  ops[FPTR_SYSTEM_NODE_INIT_DQ] = system_node_zero_dq;
  ops[FPTR_SYSTEM_NODE_COPY_SOLUTION_RKN] = system_node_copy_Q_to_RKn;
  ops[FPTR_SYSTEM_PETSC_ALLOC] = system_petsc_alloc_finite_elements_grid;
  ops[FPTR_SYSTEM_PETSC_DEALLOC] = system_petsc_dealloc;
  // Assembly, like the allocation above and the fetch below, uses the grid variants, and all are
  // installed here rather than in the march installer because they do not depend on the march.
  ops[FPTR_SYSTEM_FE_ASSEMBLE] = sys_uns_fe_petsc_assemble_grid;
  ops[FPTR_SYSTEM_GET_SOLUTION] = sys_uns_fe_petsc_get_solution_grid;
  s->model.fe.petsc = 1;
  s->model.fe.grid_movement = 1;
  s->model.fe.restart_step_level = 1;
  s->model.fe.decomposing_only = 0;
  // Beside a flow the movement solves in every sub-solve; in a solid alone
  // the finite-element run switches it on.
  s->model.fe.solve_subsystem[0] = system_count(PARALLEL_SOLVER_FV) > 0 ? 1 : 0;
  s->print_summary = summary;
  system_selectors_t& sel = s->select;
  sel.cell[FPTR_CELL_ASSEMBLE_ELEMENT_MATRIX] = select_element;
  // The velocity is recomputed from the step displacement in the node pack, so that field must be
  // up to date by then.
  sel.node[FPTR_NODE_PACK] = select_velocity;
}

}  // namespace

int sys_uns_ablation_grid_movement_help(std::FILE* stream)
{
  std::fputs("#########################################\n", stream);
  std::fputs("The following options are explicitly for:\n", stream);
  std::fprintf(stream, "\t%s\n", "ablation.grid.movement");
  std::fputs("\tno plot or table items; in a solid the faces of -conv walls recede by their char consumption\n", stream);
  std::fputs("\tand the grid follows; beside a flow the boundaries with -node_x, -node_y or -node_z (--bc) move\n",
             stream);
  std::fputs("\tby the factor times y; with -no.recession (--solve) it makes no system\n", stream);
  std::fprintf(stream, "%s\n", kResetWord);
  std::fputs("\tbeside a flow, at a restart: start the movement anew from the grid as its files place it (the "
             "saved grid is not read)\n",
             stream);
  return 1;
}

void ablation_grid_movement_reset() { g_declared = 0; }
int ablation_grid_movement_declared() { return g_declared; }

int sys_uns_ablation_grid_movement_ctor(system_t* system, const char* line, const std::vector<std::string>& args)
{
  if (g_declared) return refuse("there must be a single ablation.grid.movement system");
  // Decided from the systems present at this moment, as in request_storage and fill_operations; a
  // flow constructed later would not be seen by any of the three.
  const bool flows = system_count(PARALLEL_SOLVER_FV) > 0;
  // Beside a flow the movement runs inside the flow's loop, on its ranks.
  if (!flows) g_solver.solver[PARALLEL_SOLVER_FE].in_use = 1;
  system->frozen = system->implicit_jacobi = system->test_linear_solver = 0;
  system->petsc_system[0].prefix = "sys_ablation_grid_movement_";
  // The solid's recession is a rate times a time step, so a steady run of the solid alone has
  // nothing to move by. Beside a flow the displacement is prescribed and needs no step, hence the
  // exception.
  if (g_fe_steps == 0 && !flows)
    return option_error_reason(line, "grid movement model can only be used with unsteady simulation");
  ablation_words_t words(line, args);
  while (const char* w = words.next()) {
    // Tested before the common reader sees the word, so "-reset" is taken here in any case.
    if (std::strcmp(w, kResetWord) == 0) {
      system->model.fe.restart_anew = 1;
      continue;
    }
    int read = ablation_read_common(words, w, system, {kNoItems, 0}, false);
    if (read < 0) read = option_error_word(line, w, "unknown token");
    if (!read) return 0;
  }
  // Comes after the words because the Jacobi slots depend on implicit_jacobi, which an option may
  // have changed.
  if (!request_storage(system)) return 0;
  fill_operations(system);
  sys_uns_ablation_grid_movement_install_march(system);
  // Tells the energy equation to advect with the grid velocity. Like g_declared it is set last, so
  // a refused line does not switch the advection on.
  g_ablation_grid_movement = 1;
  g_declared = 1;
  return 1;
}

void sys_uns_ablation_grid_movement_install_boundary(system_t* s)
{
  s->select.boundary = select_face;
  // face_init relies on marks that node_init has cleared, so the nodes must be initialised before
  // the faces.
  s->ops[FPTR_SYSTEM_FACEF_INIT_BC] = face_init;
}

void sys_uns_ablation_grid_movement_install_march(system_t* s)
{
  // The movement always solves with PETSc, whatever the march; its update
  // adds the relaxed increment.
  s->ops[FPTR_SYSTEM_NODE_FORWARD_DQ] = system_node_forward;
  const bool jacobi = s->implicit_jacobi == 1;
  // The copy is needed only when the Jacobi set has storage of its own; otherwise its slots name
  // the increment's, and the entry is cleared.
  s->select.node[FPTR_NODE_COPY_GAUSS_TO_JACOBI] = jacobi ? system_node_select_copy_gauss_to_jacobi : nullptr;
  if (s->test_linear_solver == 1) s->ops[FPTR_SYSTEM_NODE_SUM_LINRES] = system_node_linres;
}
