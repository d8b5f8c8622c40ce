#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/bc_kinds.h"

namespace {

// Every kind code has exactly one row, and a row's code finds that row.
TEST(bc_kinds_test, EveryCodeHasOneRow)
{
  std::set<std::int32_t> codes;
  for (const bc_kind_row_t& k : kBcKinds) {
    EXPECT_TRUE(codes.insert(k.type).second) << "code " << k.type << " twice";
    EXPECT_EQ(bc_kind_of(k.type), &k) << k.name;
  }
  for (std::int32_t code = BC_IMPERMEABLE_WALL; code <= BC_SOLID_WALL; ++code)
    EXPECT_TRUE(codes.count(code)) << "code " << code << " has no row";
  EXPECT_EQ(bc_kind_of(-1), nullptr);
  EXPECT_EQ(bc_kind_of(BC_SOLID_WALL + 1), nullptr);
}

// Keywords and printed names are unique; a keyword finds its row, and no
// prefix or unknown word finds one.
TEST(bc_kinds_test, KeywordsAndNamesAreUnique)
{
  std::set<std::string> keywords, names;
  for (const bc_kind_row_t& k : kBcKinds) {
    ASSERT_NE(k.name, nullptr);
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    if (!k.keyword) {
      EXPECT_EQ(k.help, bc_help_line_e::none) << k.name << ": the help lists no kind without a keyword";
      continue;
    }
    EXPECT_TRUE(keywords.insert(k.keyword).second) << k.keyword;
    EXPECT_EQ(bc_kind_of_keyword(k.keyword), &k) << k.keyword;
  }
  for (const char* word : {"", "riemann.", "stagnation inlet", "overset", "connector", "Riemann", "wall"})
    EXPECT_EQ(bc_kind_of_keyword(word), nullptr) << "'" << word << "'";
}

// A kind's bits are boundary bits: at least one bit that makes a boundary
// cell (overset has none), never the given-temperature or given-species
// modifiers, never the halo bit. Each ghost kind is reached by some kind, so
// every entry of a gas's ghost table is in use.
TEST(bc_kinds_test, BitsAndGhostsAreConsistent)
{
  std::set<int> ghosts;
  for (const bc_kind_row_t& k : kBcKinds) {
    EXPECT_EQ(k.bits & ~BCF_ALL, 0u) << k.name;
    EXPECT_EQ(k.bits & (BCF_T_GIVEN | BCF_SPECIES_GIVEN | BCF_NEIG), 0u) << k.name;
    if (k.type == BC_OVERSET) {
      EXPECT_EQ(k.bits, 0u);
    } else {
      EXPECT_NE(k.bits & BCF_KINDS, 0u) << k.name;
    }
    EXPECT_GE(k.ghost, BC_GHOST_NOSLIP) << k.name;
    EXPECT_LE(k.ghost, BC_GHOST_KINDS) << k.name;
    ghosts.insert(k.ghost);
    // Kinds that fill no ghost: no keyword names them.
    if (k.ghost == BC_GHOST_KINDS) {
      EXPECT_EQ(k.keyword, nullptr) << k.name;
    }
  }
  for (int g = BC_GHOST_NOSLIP; g <= BC_GHOST_KINDS; ++g) EXPECT_TRUE(ghosts.count(g)) << "ghost kind " << g;
}

// Walls and the planes of symmetry close the domain; the far field, inflow
// and outflow kinds let gas through; only the walls that take the no-slip
// ghost count for the wall distance by default.
TEST(bc_kinds_test, ClosedKindsAndWallDistance)
{
  for (const bc_kind_row_t& k : kBcKinds) {
    const bool lets_gas_through = (k.bits & (BCF_IMPERMEABLE | BCF_NOSLIP | BCF_SYMMETRY | BCF_2D_AXIS |
                                             BCF_CONNECTOR)) == 0;
    EXPECT_EQ(k.closed, !lets_gas_through) << k.name;
    EXPECT_EQ(k.wall_distance, k.ghost == BC_GHOST_NOSLIP) << k.name;
  }
}

}  // namespace
