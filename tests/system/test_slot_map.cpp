// The slot map of the zone storage against its published numbers: every
// block that a system's slot header names (its first slot and its width, as
// the storage tables, the restart files and the plot bindings use them), and
// that no two blocks of systems that can share a zone overlap in one table.
// The gases exclude one another (a zone carries one flow system), the
// turbulence system and the grid movement of the flow ranks go beside any of
// them; the solid's systems keep their values in the finite-element tables,
// where no flow system claims a slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ablation/ablation_slots.h"
#include "core/solver_state.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_flow_slots.h"
#include "system/sys_mcg_slots.h"
#include "system/sys_mf_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"
#include "zone/zone_slots.h"

namespace {

// Who keeps a block. Blocks of the same owner never overlap either.
enum class owner_e { zone, flow, five_equations, eqb, mcg, turbulence, grid_movement, solid };

// The tables of one designation's storage: cells (the packed values and the
// kernels' per-cell values share one numbering), the kernels' per-face
// values, the face and the node arrays; the finite-element ranks have their
// own.
enum class table_e { cell, face_work, face, node, fe_cell, fe_work, fe_node };

struct block_t {
  const char* name;
  owner_e owner;
  table_e table;
  std::uint32_t first;      // as the header names it
  std::uint32_t published;  // the design's number
  std::uint32_t count;
};

constexpr std::uint32_t kSpecies = MCG_SPECIES_LIMIT;
constexpr std::uint32_t kMcgSet = 105;  // the width of a multi-component set: room for 4 + 100 equations, and one

using enum owner_e;
using enum table_e;

const std::vector<block_t> kBlocks = {
    // Every zone.
    {"cell geometry and local step", zone, cell, ZONE_CELL_X, 0, 7},
    {"face geometry", zone, face, ZONE_FACE_X, 0, 8},
    {"node motion backup", zone, node, ZONE_NODE_BACKUP, 182, 3},
    // Every flow system.
    {"conserved state", flow, cell, ZONE_SLOT_Q, 7, 5},
    {"molecular viscosity", flow, cell, ZONE_SLOT_MU, 12, 1},
    {"gradients of r, u, v, w, p, T", flow, cell, ZONE_SLOT_GRAD_R, 13, 18},
    {"limiters of r, u, v, w, p", flow, cell, ZONE_SLOT_LIMITER, 334, 5},
    {"expanded p, T, u, v, w, E, H, c", flow, cell, ZONE_SLOT_EXPANDED, 516, ZONE_EXPANDED_VALUES},
    {"moving faces' sum", flow, cell, ZONE_SLOT_FACE_SUM, 530, 1},
    {"face viscosities", flow, face_work, ZONE_SLOT_FACE_MU_T, 858, 3},
    {"face grid velocity", flow, face_work, ZONE_SLOT_FACE_GRID_U, 862, 3},
    {"first side r .. c", flow, face_work, ZONE_SLOT_FACE_LEFT, 865, 9},
    {"second side r .. c", flow, face_work, ZONE_SLOT_FACE_RIGHT, 978, 9},
    {"face mass flux", flow, face, ZONE_FACE_MASS_FLUX, 8, 1},
    {"node r, p, T, u, v, w", flow, node, ZONE_NODE_R, 0, ZONE_NODE_VALUES},
    // The mean flow and the equilibrium gas.
    {"five-equation sets", five_equations, cell, ZONE_SLOT_RHS, 459, 7 * 5},
    {"relaxation map", five_equations, cell, ZONE_SLOT_RELAX_MAP, 1482, 1},
    {"shock sensor", five_equations, cell, ZONE_SLOT_SHOCK, 1483, 1},
    // The equilibrium gas.
    {"gradient of epsilon", eqb, cell, ZONE_SLOT_GRAD_EPSILON, 31, 3},
    {"epsilon, dp/dr, dp/d(rE)", eqb, cell, ZONE_SLOT_EPSILON, 524, 3},
    {"node epsilon", eqb, node, ZONE_NODE_EPSILON, 6, 1},
    // The multi-component gas.
    {"species gradients", mcg, cell, ZONE_SLOT_GRAD_SPECIES, 34, 3 * kSpecies},
    {"species limiters", mcg, cell, ZONE_SLOT_LIMITER_SPECIES, 340, kSpecies},
    {"mass fractions", mcg, cell, ZONE_SLOT_Y, 531, kSpecies},
    {"time-split rates", mcg, cell, ZONE_SLOT_TIME_SPLIT_RATE, 636, kSpecies},
    {"multi-component sets", mcg, cell, ZONE_SLOT_MCG_RHS, 737, 6 * kMcgSet + MCG_EQUATIONS_LIMIT},
    {"multi-component conserved set", mcg, cell, ZONE_SLOT_MCG_Q, 1484, MCG_EQUATIONS_LIMIT},
    {"first side mass fractions", mcg, face_work, ZONE_SLOT_FACE_Y_LEFT, 878, kSpecies},
    {"second side mass fractions", mcg, face_work, ZONE_SLOT_FACE_Y_RIGHT, 991, kSpecies},
    {"node partial densities", mcg, node, ZONE_NODE_SPECIES, 10, kSpecies},
    // The turbulence system.
    {"r k, r omega, r nu~", turbulence, cell, ZONE_SLOT_RHO_K, 440, 3},
    {"eddy viscosity", turbulence, cell, ZONE_SLOT_MU_T, 443, 1},
    {"wall shear and heat flux", turbulence, cell, ZONE_SLOT_WALL_SHEAR, 444, 2},
    {"gradients of k, omega, nu~", turbulence, cell, ZONE_SLOT_GRAD_K, 446, 9},
    {"turbulence limiters", turbulence, cell, ZONE_SLOT_TRB_LIMITER, 455, 3},
    {"realizability bound", turbulence, cell, ZONE_SLOT_REALIZABILITY, 458, 1},
    {"k-omega sets", turbulence, cell, ZONE_SLOT_TRB_RHS, 494, 7 * 3},
    {"expanded k, omega, nu~", turbulence, cell, ZONE_SLOT_K, 527, 3},
    {"first side k, omega, nu~", turbulence, face_work, ZONE_SLOT_FACE_TRB_LEFT, 875, 3},
    {"second side k, omega, nu~", turbulence, face_work, ZONE_SLOT_FACE_TRB_RIGHT, 988, 3},
    {"face viscosities of k-omega", turbulence, face, ZONE_FACE_TRB_MU, 9, 2},
    {"node k, omega, nu~", turbulence, node, ZONE_NODE_K, 7, 3},
    // The grid movement, in the tables of the flow ranks and of the solid's.
    {"grid displacement", grid_movement, node, ABLATION_NODE_DISPLACEMENT, 157, 6},
    {"grid right-hand side, increment, Jacobi set", grid_movement, node, ABLATION_NODE_GRID_RHS, 163, 9},
    {"grid fixed marker", grid_movement, node, ABLATION_NODE_GRID_FIXED, 172, 3},
    {"grid velocity", grid_movement, node, ABLATION_NODE_GRID_VELOCITY, 175, 3},
    {"grid total", grid_movement, node, ABLATION_NODE_GRID_TOTAL, 178, 3},
    {"recession rate", grid_movement, face_work, ABLATION_WORK_RECESSION, 861, 1},
    {"grid movement (solid)", grid_movement, fe_node, ABLATION_NODE_DISPLACEMENT, 157, 24},
    {"recession rate (solid)", grid_movement, fe_work, ABLATION_WORK_RECESSION, 861, 1},
    // The solid's systems: the finite-element tables only.
    {"surface heat flux, flux weight, fixed T", solid, fe_node, ABLATION_NODE_HEAT_FLUX, 108, 3},
    {"fixed markers, receding faces", solid, fe_node, ABLATION_NODE_FIXED_RHO, 111, 3},
    {"energy equation", solid, fe_node, ABLATION_NODE_T, 114, 7},
    {"decomposition", solid, fe_node, ABLATION_NODE_SOLID_DENSITY, 121, 28},
    {"pyrolysis gas", solid, fe_node, ABLATION_NODE_GAS_PRESSURE, 149, 7},
    {"porosity", solid, fe_node, ABLATION_NODE_POROSITY, 156, 1},
    {"solid kinetics and mixture", solid, fe_work, ABLATION_WORK_RATE, 844, 14},
    {"element properties", solid, fe_cell, ABLATION_CELL_KAPPA, 1471, 11},
};

std::uint32_t table_size(table_e t)
{
  switch (t) {
    case cell:
    case fe_cell: return SOLVER_CELL_SLOTS;
    case face_work:
    case fe_work: return SOLVER_WORK_SLOTS;
    case face: return SOLVER_FACE_SLOTS;
    case node:
    case fe_node: return SOLVER_NODE_SLOTS;
  }
  return 0;
}

// One flow system per zone: the gases' own blocks never meet.
bool can_share_a_zone(owner_e a, owner_e b)
{
  auto gas = [](owner_e o) { return o == five_equations || o == eqb || o == mcg; };
  if (!gas(a) || !gas(b) || a == b) return true;
  return a != mcg && b != mcg;  // the mean flow's sets serve the equilibrium gas too
}

TEST(SlotMap, EveryBlockHasItsPublishedNumberAndFitsItsTable)
{
  for (const block_t& b : kBlocks) {
    EXPECT_EQ(b.first, b.published) << b.name;
    EXPECT_LE(b.first + b.count, table_size(b.table)) << b.name;
  }
}

TEST(SlotMap, NoTwoBlocksOfSystemsSharingAZoneOverlap)
{
  for (std::size_t i = 0; i < kBlocks.size(); ++i)
    for (std::size_t j = i + 1; j < kBlocks.size(); ++j) {
      const block_t &a = kBlocks[i], &b = kBlocks[j];
      if (a.table != b.table || !can_share_a_zone(a.owner, b.owner)) continue;
      const bool apart = a.first + a.count <= b.first || b.first + b.count <= a.first;
      EXPECT_TRUE(apart) << a.name << " [" << a.first << ", " << a.first + a.count << ") and " << b.name << " ["
                         << b.first << ", " << b.first + b.count << ")";
    }
}

// The zone's names of its nodes' displacement increment, recession mask and
// accumulated displacement are the grid movement's blocks: the flow loop
// moves the nodes by what that system solved for.
TEST(SlotMap, TheZoneNamesTheGridMovementsNodes)
{
  EXPECT_EQ(ZONE_NODE_DISPLACEMENT_INCREMENT, ABLATION_NODE_DISPLACEMENT);
  EXPECT_EQ(ZONE_NODE_RECESSION_MASK, ABLATION_NODE_GRID_FIXED);
  EXPECT_EQ(ZONE_NODE_DISPLACEMENT, ABLATION_NODE_GRID_TOTAL);
}

// The species limit is what the blocks hold: 100 species, 104 equations.
// The node partial densities of 100 species reach node slot 109, the numbers
// of the solid's surface heat flux and flux weight (108, 109); the two never
// share a table, since the solid's systems run on the finite-element ranks
// alone and only the grid movement claims node slots on the flow's.
TEST(SlotMap, SpeciesLimitAndTheSolidsNodes)
{
  EXPECT_EQ(MCG_SPECIES_LIMIT, 100u);
  EXPECT_EQ(MCG_EQUATIONS_LIMIT, 104u);
  EXPECT_EQ(ZONE_NODE_SPECIES + MCG_SPECIES_LIMIT - 1, 109u);
  for (const block_t& b : kBlocks) {
    if (b.owner != solid) continue;
    EXPECT_TRUE(b.table == fe_node || b.table == fe_work || b.table == fe_cell) << b.name;
  }
}

// The expanded values in the order every gas reads them, and the
// multi-component gas's names on the flow's slots.
TEST(SlotMap, ExpandedOrderAndTheMixturesNames)
{
  EXPECT_EQ(ZONE_SLOT_R, ZONE_SLOT_Q);
  EXPECT_EQ(ZONE_SLOT_C - ZONE_SLOT_P, 7u);
  EXPECT_EQ(ZONE_EQB_EXPANDED_VALUES, ZONE_EXPANDED_VALUES + 3);
  EXPECT_EQ(ZONE_NODE_EQB_VALUES, ZONE_NODE_VALUES + 1);
  EXPECT_EQ(MCG_CELL_RU, ZONE_SLOT_Q + 1);
  EXPECT_EQ(MCG_CELL_K, ZONE_SLOT_K);
  EXPECT_EQ(MCG_CELL_INTERNAL_ENERGY, ZONE_SLOT_EPSILON);  // state records only: no cell keeps it
  EXPECT_EQ(ZONE_SLOT_FACE_TRB_LEFT, ZONE_SLOT_FACE_LEFT + 10);
  EXPECT_EQ(ZONE_SLOT_FACE_Y_LEFT + kSpecies, ZONE_SLOT_FACE_RIGHT);
  EXPECT_EQ(ZONE_FACE_GEOMETRY_SLOTS, 8u);
}

}  // namespace
