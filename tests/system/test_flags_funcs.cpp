// Flag words and kernel choice on real ranks: the boundary bits of every
// kind of boundary condition on ghost, halo and own cells, the faces and
// nodes that inherit them, the batches a test system's selectors fill, the
// refusal of an unsupported combination on every rank, and the cell sweep
// groups.
#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"
#include "system/sys_uns_flags.h"
#include "system_env.h"

using namespace system_env;
using grid_fixture::shape;

namespace {

// One kind per row: the bits its ghost cells carry with and without a given
// temperature, and whether the ghost is a boundary cell.
struct kind_case {
  bc_type_e type;
  std::uint64_t bits;
  bool takes_t_given;
};
const kind_case kKinds[] = {
    {BC_IMPERMEABLE_WALL, BCF_IMPERMEABLE, true},
    {BC_NOSLIP_WALL, BCF_NOSLIP, true},
    {BC_AUTOMATIC_WALL_FUNCTION, BCF_NOSLIP | BCF_AUTOMATIC_WF, true},
    {BC_NICHOLS_WALL_FUNCTION, BCF_NOSLIP | BCF_NICHOLS_WF, true},
    {BC_RIEMANN, BCF_RIEMANN, false},
    {BC_RIEMANN_OUTLET, BCF_RIEMANN_OUTLET, false},
    {BC_RIEMANN_INLET, BCF_RIEMANN_INLET, false},
    {BC_TURKEL, BCF_TURKEL, false},
    {BC_TURKEL_OUTLET, BCF_TURKEL_OUTLET, false},
    {BC_TURKEL_INLET, BCF_TURKEL_INLET, false},
    {BC_INOUT, BCF_INOUT, false},
    {BC_OUTLET, BCF_OUTLET, false},
    {BC_INLET, BCF_INLET, false},
    {BC_EXTRAP, BCF_EXTRAP, false},
    {BC_FIXED, BCF_FIXED, false},
    {BC_SYMMETRY, BCF_SYMMETRY, false},
    {BC_2D, BCF_2D_AXIS, false},
    {BC_AXIS, BCF_2D_AXIS, false},
    {BC_STAGNATION_INLET, BCF_STAGNATION_INLET, false},
    {BC_OVERSET, 0, false},
    {BC_CONNECTOR, BCF_CONNECTOR, false},
    {BC_SOLID_WALL, BCF_IMPERMEABLE, false},
};

// Kernels told apart by address.
template <int Tag>
success_t tagged(zone_worker_t*, std::uint32_t, std::uint32_t)
{
  return 1;
}
constexpr zone_kernel_f kOwn = tagged<0>, kHalo = tagged<1>, kInterior = tagged<2>, kBoundary = tagged<3>;
constexpr zone_kernel_f kLeft = tagged<4>, kRight = tagged<5>, kNode = tagged<6>;
constexpr zone_kernel_f kPatch[6] = {tagged<10>, tagged<11>, tagged<12>, tagged<13>, tagged<14>, tagged<15>};

zone_kernel_f select_source(zone_worker_t*, std::uint64_t flags, std::uint32_t)
{
  if (!(flags & CELL_FLAG_ACTIVE)) return ZONE_KERNEL_NONE;
  return (flags & BCF_NEIG) ? kHalo : kOwn;
}
zone_kernel_f select_conv(zone_worker_t*, std::uint64_t flags)
{
  return (flags & FACE_FLAG_BOUNDARY) ? kBoundary : kInterior;
}
zone_kernel_f select_bc(zone_worker_t*, std::uint64_t flags, std::uint32_t type, int bc, int)
{
  if (!(flags & CELL_FLAG_BOUNDARY) || type != CELL_TYPE_GHOST) return ZONE_KERNEL_NONE;
  return kPatch[bc];
}
// The own side of a boundary face is never the ghost.
zone_kernel_f select_pair(zone_worker_t*, std::uint64_t, std::uint64_t own, std::uint32_t own_type, std::uint64_t,
                          std::uint32_t)
{
  return own_type == CELL_TYPE_GHOST || !(own & CELL_FLAG_ACTIVE) ? kRight : kLeft;
}
zone_kernel_f select_node(zone_worker_t*, std::uint32_t flags) { return (flags & BCF_IMPERMEABLE) ? kNode : ZONE_KERNEL_NONE; }
zone_kernel_f select_refuse_walls(zone_worker_t*, std::uint64_t flags)
{
  return (flags & BCF_NOSLIP) ? SYS_UNS_UNSUPPORTED : kInterior;
}

class Flags : public SystemEnv {};

TEST_F(Flags, EveryKindSetsItsBits)
{
  for (const kind_case& k : kKinds) {
    bc_get(0)->type = k.type;
    for (int t = 0; t < 2; ++t) {
      bc_get(0)->param.T.given = t;
      const std::uint64_t want = k.bits | (t && k.takes_t_given ? BCF_T_GIVEN : 0);
      EXPECT_EQ(sys_uns_bc_bits(0), want) << "kind " << k.type << " T given " << t;
    }
  }
}

// Ghosts of a no-slip wall with its temperature given, of a symmetry, of a
// wall function, of an axis, of an overset and of a connector; own and halo
// cells; the faces and nodes next to them.
TEST_F(Flags, CellsFacesAndNodesOfABox)
{
  const bc_type_e kinds[6] = {BC_NOSLIP_WALL, BC_SYMMETRY, BC_AUTOMATIC_WALL_FUNCTION, BC_AXIS, BC_OVERSET, BC_CONNECTOR};
  for (int p = 0; p < 6; ++p) bc_get(static_cast<std::uint32_t>(p))->type = kinds[p];
  bc_get(0)->param.T.given = 1;
  add_system();
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(4, 3, 3, shape::hexa), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  int halo_seen = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    const flag_word_t* words = cell_words(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const std::uint64_t bits = words[c].flags;
      SCOPED_TRACE(c);
      if (c < g.build.idx_last_own) {
        EXPECT_EQ(bits, CELL_FLAG_ACTIVE);
        EXPECT_EQ(words[c].type, CELL_TYPE_HEXA);
      } else if (c < g.build.idx_last_neig) {
        ++halo_seen;
        EXPECT_EQ(bits, BCF_NEIG | CELL_FLAG_BOUNDARY | CELL_FLAG_ACTIVE);
        EXPECT_EQ(words[c].type, CELL_TYPE_HEXA);
      } else {
        EXPECT_EQ(words[c].type, CELL_TYPE_GHOST);
        const int bc = g.cell.data[c].bc_index;
        const std::uint64_t expect[6] = {
            BCF_NOSLIP | BCF_T_GIVEN | CELL_FLAG_BOUNDARY,
            BCF_SYMMETRY | CELL_FLAG_BOUNDARY,
            BCF_NOSLIP | BCF_AUTOMATIC_WF | CELL_FLAG_BOUNDARY | CELL_FLAG_WALL_FUNCTION,
            BCF_2D_AXIS | CELL_FLAG_BOUNDARY,
            CELL_FLAG_ACTIVE,  // overset ghosts look like own cells
            BCF_CONNECTOR | CELL_FLAG_BOUNDARY | CELL_FLAG_ACTIVE};
        EXPECT_EQ(bits, expect[bc]) << "patch " << bc;
      }
    }
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const std::uint64_t w = face_word(zone, f);
      const std::uint32_t c1 = zone->stack.face_cell_1[f];
      const bool ghost = c1 >= g.build.idx_last_neig;
      const std::uint64_t ghost_bits = ghost ? words[c1].flags : 0;
      const bool boundary = ghost && (ghost_bits & CELL_FLAG_BOUNDARY);
      EXPECT_EQ((w & FACE_FLAG_BOUNDARY) != 0, boundary) << f;
      EXPECT_EQ((w & FACE_FLAG_GHOST_IS_CELL_1) != 0, boundary) << f;
      EXPECT_EQ(w & BCF_ALL, boundary ? (ghost_bits & BCF_ALL) : 0) << f;
      EXPECT_EQ((w & FACE_FLAG_T_GIVEN) != 0, (ghost_bits & BCF_T_GIVEN) != 0) << f;
      EXPECT_TRUE(w & FACE_FLAG_QUAD);
      EXPECT_FALSE(w & (FACE_FLAG_SKEWED | FACE_FLAG_MOVING)) << f;
    }
    // The node at the xmin, ymin, zmin corner touches the wall, the wall
    // function and the overset patch (which adds nothing).
    const auto* nodes = static_cast<const std::uint32_t*>(zone->node_flags.data);
    for (std::uint32_t v = 0; v < zone->nnodes; ++v) {
      const double* x = zone_node_xyz(zone, v);
      if (x[0] == 0.0 && x[1] == 0.0 && x[2] == 0.0) 
        EXPECT_EQ(nodes[v] & ~BCF_NEIG, BCF_NOSLIP | BCF_T_GIVEN | BCF_AUTOMATIC_WF);
    }
  }
  if (g_world_size > 1) EXPECT_GT(halo_seen, 0);
}

// The selectors' choices, as batches: every own and halo cell in the source
// role by its kind, every face in the convective role by its class, the
// boundary role per boundary condition, the two sides of the Jacobian roles
// swapped, the wall nodes.
TEST_F(Flags, SelectorsFillTheBatchesOfTheRoles)
{
  add_system();
  sys.select.cell[FPTR_CELL_RHS_SORC] = select_source;
  sys.select.face[FPTR_FACE_RHS_CONV] = select_conv;
  sys.select.boundary = select_bc;
  sys.select.face_pair_conv = select_pair;
  sys.select.node[FPTR_NODE_PACK] = select_node;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3, 3, 3, shape::prism), g_world_size);
  ASSERT_EQ(read_and_choose(dir + "/box"), 1);
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    const uns_grid_t& g = zone->grid.uns;
    const kernel_array_set_t* set = set_of(zone);
    for (std::uint32_t c = 0; c < zone->ncells; ++c) {
      const zone_kernel_f want = c < g.build.idx_last_own ? kOwn : c < g.build.idx_last_neig ? kHalo : ZONE_KERNEL_NONE;
      EXPECT_EQ(zone_batch_kernel_of(&set->cell[FPTR_CELL_RHS_SORC], c), want) << c;
    }
    const std::uint32_t nb = g.faces.first_boundary;
    // Interior faces first, then one batch per boundary condition that has faces.
    EXPECT_EQ(set->face[FPTR_FACE_RHS_CONV].data[0].kernel, kInterior);
    EXPECT_EQ(set->face[FPTR_FACE_RHS_CONV].data[0].count, nb);
    std::uint32_t bcs_with_faces = 0;
    for (std::uint32_t b = 0; b < g.faces.nbc; ++b) bcs_with_faces += g.faces.bc[b].count > 0;
    EXPECT_EQ(set->face[FPTR_FACE_BOUNDARY_CONDITION].count, bcs_with_faces);
    for (std::uint32_t f = 0; f < zone->nfaces; ++f) {
      const bool boundary = f >= nb;
      EXPECT_EQ(zone_batch_kernel_of(&set->face[FPTR_FACE_RHS_CONV], f), boundary ? kBoundary : kInterior);
      const zone_kernel_f bc =
          boundary ? kPatch[g.cell.data[zone->stack.face_cell_1[f]].bc_index] : ZONE_KERNEL_NONE;
      EXPECT_EQ(zone_batch_kernel_of(&set->face[FPTR_FACE_BOUNDARY_CONDITION], f), bc) << f;
      EXPECT_EQ(zone_batch_kernel_of(&set->face[FPTR_FACE_DIG_ODG_CONV_L], f), kLeft) << f;
      EXPECT_EQ(zone_batch_kernel_of(&set->face[FPTR_FACE_DIG_ODG_CONV_R], f), boundary ? kRight : kLeft) << f;
    }
    // No selector, no batch: the finite-element roles and the unset ones.
    for (int r : {FPTR_CELL_PACK, FPTR_CELL_RHS_DUAL, FPTR_CELL_STIFFNESS_MATRIX_AB}) EXPECT_EQ(set->cell[r].count, 0u);
    EXPECT_EQ(set->face[FPTR_FACE_RHS_DIFF].count, 0u);
    for (std::uint32_t v = 0; v < zone->nnodes; ++v) {
      const bool wall = static_cast<const std::uint32_t*>(zone->node_flags.data)[v] & BCF_IMPERMEABLE;
      EXPECT_EQ(zone_batch_kernel_of(&set->node[FPTR_NODE_PACK], v), wall ? kNode : ZONE_KERNEL_NONE);
    }
  }
  // A second set-up chooses afresh instead of appending.
  const std::uint64_t before = zone_batch_entities(&set_of(zone_zone(0))->cell[FPTR_CELL_RHS_SORC]);
  ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr), 1);
  EXPECT_EQ(zone_batch_entities(&set_of(zone_zone(0))->cell[FPTR_CELL_RHS_SORC]), before);
}

// Walls only on the xmin patch: every rank refuses at set-up, those that
// meet a wall face name the system and the role once.
TEST_F(Flags, AnUnsupportedCombinationIsRefusedOnEveryRank)
{
  bc_get(0)->type = BC_NOSLIP_WALL;
  for (std::uint32_t p = 1; p < 6; ++p) bc_get(p)->type = BC_SYMMETRY;
  add_system(5, "refusing");
  sys.select.face[FPTR_FACE_RHS_CONV] = select_refuse_walls;
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(2 * g_world_size, 2, 2, shape::hexa), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  testing::internal::CaptureStderr();
  const int ok = ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ok, 0);
  const std::size_t at = err.find("unimplemented: system 'refusing' has no kernel for role FPTR_FACE_RHS_CONV");
  // Once per rank, not once per face or zone.
  if (at != std::string::npos) EXPECT_EQ(err.find("unimplemented", at + 1), std::string::npos) << err;
  int told = at != std::string::npos, ranks_told = 0;
  MPI_Allreduce(&told, &ranks_told, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  EXPECT_GT(ranks_told, 0);
  status_clear();
}

// Group 0 always exists; odd groups run the same cells backwards.
TEST_F(Flags, SweepGroupsForOneThreeAndNoSweeps)
{
  add_system();
  zone_env::write_shared(dir + "/box", grid_fixture::make_box(3, 2, 2, shape::tetra), g_world_size);
  ASSERT_EQ(read(dir + "/box"), 1);
  struct group_case {
    time_march_e march;
    std::uint32_t sweeps;
    std::uint32_t groups;
  };
  for (const group_case& c : {group_case{TIME_MARCH_EXPLICIT_EULER, 6, 1}, group_case{TIME_MARCH_IMPLICIT_PGS, 3, 3},
                              group_case{TIME_MARCH_IMPLICIT_LGS, 6, 1}, group_case{TIME_MARCH_IMPLICIT_PETSC, 4, 1}}) {
    g_time_march = c.march;
    g_sweeps = c.sweeps;
    ASSERT_EQ(ZONE_WORKER_RUN(PARALLEL_ALL, zone_initialize_flags_and_funcs, nullptr), 1);
    const zone_t* zone = zone_zone(0);
    ASSERT_EQ(zone->cell_groups.count, c.groups);
    const std::uint32_t own = zone->grid.uns.build.idx_last_own;
    for (std::uint32_t k = 0; k < c.groups; ++k) {
      const auto* group = static_cast<const global_array_t*>(zone->cell_groups.data) + k;
      ASSERT_EQ(group->count, own > 0 ? 1u : 0u);
      const auto* r = static_cast<const zone_cell_range_t*>(global_array_at(group, 0));
      const zone_cell_range_t want = k % 2 ? zone_cell_range_t{own - 1, 0, own, -1} : zone_cell_range_t{0, own - 1, own, 1};
      EXPECT_EQ(r->first, want.first);
      EXPECT_EQ(r->last, want.last);
      EXPECT_EQ(r->count, want.count);
      EXPECT_EQ(r->stride, want.stride);
    }
  }
  g_sweeps = 6;
}

}  // namespace
