/*
 * Fills the ghost cells of structured boundary faces by handing each face to the boundary kernels
 * shared with the unstructured mean flow, and chooses which of the kernels here a face gets. At
 * set-up the selector at the end turns a face's flag bits into one range kernel. When that kernel
 * runs, it takes the face direction from the context, orients each face so the normal leaves the
 * domain, looks up the ghost's condition and calls the cell kernel with both cells, the normal and
 * the state. The ghost's condition index and the context's cluster must therefore be set before a
 * range is run.
 */
#include "structured/sys_str_bc.h"

#include "core/bc_list.h"
#include "core/log.h"
#include "models/bc_mf.h"
#include "structured/str_grid.h"
#include "system/sys_uns_flags.h"

namespace {

// A face's boundary roles: its ghost and interior cells and the normal out
// of the domain.
struct boundary_face_t {
  std::uint32_t interior, ghost;
  double n[3];
};

// The stored normal points from cell_0 to cell_1, so it already leaves the domain when the ghost
// is cell_1 and is negated otherwise. With the ghost in cell_0 and n = (1, 0, 0), the result is
// interior = cell_1, ghost = cell_0 and n = (-1, 0, 0). The length of n is kept.
boundary_face_t oriented(const str_face_t& f)
{
  const bool ghost_second = (f.word.flags & FACE_FLAG_GHOST_IS_CELL_1) != 0;
  const double s = ghost_second ? 1.0 : -1.0;
  return {ghost_second ? f.cell_0 : f.cell_1, ghost_second ? f.cell_1 : f.cell_0, {s * f.n[0], s * f.n[1], s * f.n[2]}};
}

// The condition of a ghost cell and its state in the context's cluster,
// read once per run of faces of one condition.
struct condition_t {
  // Starts at -1, which together with found = false makes a ghost without a condition (-1) report
  // unbound straight away.
  std::int32_t index = -1;
  bool found = false;
  bc_mf_state_t state{};
  bool isothermal = false;

  // Returns whether state and isothermal are valid for bc. Ghost conditions 3, 3, 3, 5 along a
  // range cost two lookups, while 3, 5, 3 costs three, since just the last condition is
  // remembered.
  bool bind(const zone_worker_t* ctx, std::int32_t bc)
  {
    if (bc == index) return found;
    // The index is stored before the checks so that a failed lookup is remembered too, and found
    // is cleared so that the state left over from the previous condition is not taken for this
    // one.
    index = bc;
    found = false;
    if (bc < 0 || static_cast<std::uint32_t>(bc) >= bc_count()) return false;
    const double* record = bc_mf_cluster_record(ctx->cluster, static_cast<std::uint32_t>(bc));
    if (!record) return false;
    state = bc_mf_state_of_record(record);
    // A wall counts as isothermal when its condition was given a temperature; this later picks the
    // wall's table entry.
    isothermal = bc_get(static_cast<std::uint32_t>(bc))->param.T.given != 0;
    found = true;
    return true;
  }
};

// The kernel of a face: the kind's own, or by the condition for the walls.
template <class Pick>
success_t boundary_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count, bool needs_state, Pick&& pick)
{
  str_grid_t* g = ctx->zone->str;
  const str_array_t<str_face_t>& faces = g->faces[ctx->face_direction];
  // Local to the call, so a condition's state is read afresh from the cluster record each time a
  // range is run.
  condition_t condition;
  int ok = 1;
  for (std::uint32_t f = first; f < first + count; ++f) {
    const boundary_face_t b = oriented(faces[f]);
    const bool bound = condition.bind(ctx, g->cells[b.ghost].bc);
    // Kinds that need no state go on without one and their kernel receives a null state. The
    // others log, mark the range as failed and leave this ghost untouched, but the remaining faces
    // are still processed.
    if (needs_state && !bound) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      ok = 0;
      continue;
    }
    ctx->face = f;
    const bc_mf_cell_f kernel = pick(condition);
    // The kernel call stands before "&& ok" on purpose: the other way round, short-circuiting
    // would skip every face after the first failure.
    ok = kernel(ctx, b.n, b.interior, b.ghost, bound ? &condition.state : nullptr) && ok;
  }
  return ok;
}

// Both arguments are compile-time constants, so each kind becomes a plain function that fits a
// kernel entry, and the condition plays no part in the choice of kernel.
template <bc_mf_cell_f Kernel, bool NeedsState>
success_t kind_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  return boundary_faces(ctx, first, count, NeedsState, [](const condition_t&) { return Kernel; });
}

// The walls: table entry group + form + 1 for the isothermal wall.
template <int Group, int Form>
success_t wall_faces(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)
{
  return boundary_faces(ctx, first, count, true, [](const condition_t& c) {
    // Relies on the table keeping the isothermal entry directly after its plain counterpart for
    // each group and form: if Group + Form were 4, entry 4 would serve a wall without a given
    // temperature and entry 5 one with it. The choice is made per face, so one range may mix both.
    return g_bc_mf_table[Group + Form + (c.isothermal ? 1 : 0)].cell;
  });
}

}  // namespace

// Defines a pair per kind, sys_str_bc_mf_ for the fixed form and sys_str_dof_bc_mf_ for the moving
// one, differing just in the cell kernel they pass on.
#define SYS_STR_DEFINE_BC(name, fixed, moving, needs_state)                                        \
  success_t sys_str_bc_mf_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)     \
  {                                                                                                \
    return kind_faces<fixed, needs_state>(ctx, first, count);                                      \
  }                                                                                                \
  success_t sys_str_dof_bc_mf_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count) \
  {                                                                                                \
    return kind_faces<moving, needs_state>(ctx, first, count);                                     \
  }
// The last argument tells whether a face without a bound condition is an error; extrap, symmetry
// and neig can do without one.
SYS_STR_DEFINE_BC(extrap, bc_mf_extrap_, bc_mf_extrap_dof_, false)
SYS_STR_DEFINE_BC(symmetry, bc_mf_symmetry_, bc_mf_symmetry_dof_, false)
SYS_STR_DEFINE_BC(neig, bc_mf_none_, bc_mf_none_, false)
SYS_STR_DEFINE_BC(riemann, bc_mf_riemann_, bc_mf_riemann_dof_, true)
SYS_STR_DEFINE_BC(turkel, bc_mf_turkel_, bc_mf_turkel_dof_, true)
SYS_STR_DEFINE_BC(inout, bc_mf_inout_, bc_mf_inout_dof_, true)
SYS_STR_DEFINE_BC(fixed, bc_mf_fixed_, bc_mf_fixed_dof_, true)
SYS_STR_DEFINE_BC(stagnation_inlet, bc_mf_stagnation_inlet_, bc_mf_stagnation_inlet_dof_, true)
#undef SYS_STR_DEFINE_BC

#define SYS_STR_DEFINE_FIXED_BC(name, kernel)                                                   \
  success_t sys_str_bc_mf_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count) \
  {                                                                                             \
    return kind_faces<kernel, true>(ctx, first, count);                                         \
  }
SYS_STR_DEFINE_FIXED_BC(riemann_outlet, bc_mf_riemann_outlet_)
SYS_STR_DEFINE_FIXED_BC(riemann_inlet, bc_mf_riemann_inlet_)
SYS_STR_DEFINE_FIXED_BC(turkel_outlet, bc_mf_turkel_outlet_)
SYS_STR_DEFINE_FIXED_BC(turkel_inlet, bc_mf_turkel_inlet_)
SYS_STR_DEFINE_FIXED_BC(outlet, bc_mf_outlet_)
SYS_STR_DEFINE_FIXED_BC(inlet, bc_mf_inlet_)
#undef SYS_STR_DEFINE_FIXED_BC

#define SYS_STR_DEFINE_WALL(name, group)                                                           \
  success_t sys_str_bc_mf_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count)     \
  {                                                                                                \
    return wall_faces<group, BC_MF_FORM_CELL>(ctx, first, count);                                  \
  }                                                                                                \
  success_t sys_str_dof_bc_mf_##name(zone_worker_t* ctx, std::uint32_t first, std::uint32_t count) \
  {                                                                                                \
    return wall_faces<group, BC_MF_FORM_CELL_DOF>(ctx, first, count);                              \
  }
SYS_STR_DEFINE_WALL(automatic_wf, BC_MF_WALL_NOSLIP)
SYS_STR_DEFINE_WALL(nichols_wf, BC_MF_WALL_NOSLIP)
SYS_STR_DEFINE_WALL(noslip, BC_MF_WALL_NOSLIP)
SYS_STR_DEFINE_WALL(impermeable, BC_MF_WALL_IMPERMEABLE)
#undef SYS_STR_DEFINE_WALL

namespace {

// One row of the choice: the flag bit of a kind and its two kernels. The one-sided kinds, such as
// BCF_RIEMANN_OUTLET, have a fixed kernel of their own but share the moving kernel of their
// general kind.
struct kind_entry_t {
  std::uint64_t bit;
  zone_kernel_f fixed;
  zone_kernel_f moving;
};

// The kinds bound to a condition, in the order of the choice.
const kind_entry_t kKinds[] = {
    {BCF_AUTOMATIC_WF, sys_str_bc_mf_automatic_wf, sys_str_dof_bc_mf_automatic_wf},
    {BCF_NICHOLS_WF, sys_str_bc_mf_nichols_wf, sys_str_dof_bc_mf_nichols_wf},
    {BCF_NOSLIP, sys_str_bc_mf_noslip, sys_str_dof_bc_mf_noslip},
    {BCF_IMPERMEABLE, sys_str_bc_mf_impermeable, sys_str_dof_bc_mf_impermeable},
    {BCF_RIEMANN, sys_str_bc_mf_riemann, sys_str_dof_bc_mf_riemann},
    {BCF_RIEMANN_OUTLET, sys_str_bc_mf_riemann_outlet, sys_str_dof_bc_mf_riemann},
    {BCF_RIEMANN_INLET, sys_str_bc_mf_riemann_inlet, sys_str_dof_bc_mf_riemann},
    {BCF_TURKEL, sys_str_bc_mf_turkel, sys_str_dof_bc_mf_turkel},
    {BCF_TURKEL_OUTLET, sys_str_bc_mf_turkel_outlet, sys_str_dof_bc_mf_turkel},
    {BCF_TURKEL_INLET, sys_str_bc_mf_turkel_inlet, sys_str_dof_bc_mf_turkel},
    {BCF_INOUT, sys_str_bc_mf_inout, sys_str_dof_bc_mf_inout},
    {BCF_OUTLET, sys_str_bc_mf_outlet, sys_str_dof_bc_mf_inout},
    {BCF_INLET, sys_str_bc_mf_inlet, sys_str_dof_bc_mf_inout},
    {BCF_FIXED, sys_str_bc_mf_fixed, sys_str_dof_bc_mf_fixed},
    {BCF_STAGNATION_INLET, sys_str_bc_mf_stagnation_inlet, sys_str_dof_bc_mf_stagnation_inlet},
};

}  // namespace

// The results differ in meaning: ZONE_KERNEL_NONE says that the face needs no boundary kernel,
// while nullptr reports a failure that has already been logged.
zone_kernel_f sys_str_compressible_fluid_mean_flow_face_boundary_condition_(zone_worker_t*, std::uint64_t flags,
                                                                            std::uint32_t, int, int moving)
{
  if (!(flags & FACE_FLAG_BOUNDARY)) return ZONE_KERNEL_NONE;
  // Tested ahead of the kinds, so a connector face is refused even if it also carries the bit of a
  // kind listed below.
  if (flags & BCF_CONNECTOR) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "connector faces of the structured mean-flow system");
    return nullptr;
  }
  const bool m = moving != 0;
  if (flags & BCF_EXTRAP) return m ? sys_str_dof_bc_mf_extrap : sys_str_bc_mf_extrap;
  if (flags & BCF_SYMMETRY) return m ? sys_str_dof_bc_mf_symmetry : sys_str_bc_mf_symmetry;
  if (flags & BCF_NEIG) return m ? sys_str_dof_bc_mf_neig : sys_str_bc_mf_neig;
  // The first matching row wins, so the row order decides when a face carries several kind bits:
  // with BCF_NOSLIP and BCF_FIXED both set, the no-slip wall is taken.
  for (const kind_entry_t& k : kKinds)
    if (flags & k.bit) return m ? k.moving : k.fixed;
  return ZONE_KERNEL_NONE;
}
