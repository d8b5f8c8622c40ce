#pragma once
// The boundary kinds, one row each: the code a condition keeps, the word of
// its "-type", the name the conditions' list prints, the line of the help
// that lists it, the boundary bits of its ghost cells, the ghost its faces
// take and what it means for the wall distance and a closed domain. The
// parser, the help, the printer, the flag words and the ghost kernels read
// this table and nothing else about a kind.
#include <cstdint>
#include <string_view>

// The kinds of boundary condition (a condition keeps the code).
enum bc_type_e : std::int32_t {
  BC_IMPERMEABLE_WALL = 0,
  BC_NOSLIP_WALL = 1,
  BC_AUTOMATIC_WALL_FUNCTION = 2,
  BC_NICHOLS_WALL_FUNCTION = 3,
  BC_RIEMANN = 4,
  BC_RIEMANN_OUTLET = 5,
  BC_RIEMANN_INLET = 6,
  BC_TURKEL = 7,
  BC_TURKEL_OUTLET = 8,
  BC_TURKEL_INLET = 9,
  BC_INOUT = 10,
  BC_OUTLET = 11,
  BC_INLET = 12,
  BC_EXTRAP = 13,
  BC_FIXED = 14,
  BC_SYMMETRY = 15,
  BC_2D = 16,
  BC_STAGNATION_INLET = 17,
  BC_OVERSET = 18,
  BC_CONNECTOR = 19,
  BC_AXIS = 20,
  BC_SOLID_WALL = 21,
};

// The boundary bits of the flag words (bits 0 to 21): which kind of boundary
// a ghost cell closes, with two modifiers (temperature or species given) and
// two partition bits (halo cell, connector).
inline constexpr std::uint64_t BCF_IMPERMEABLE = 1ull << 0;  // impermeable or solid wall
inline constexpr std::uint64_t BCF_NOSLIP = 1ull << 1;       // no-slip wall and both wall-function kinds
inline constexpr std::uint64_t BCF_T_GIVEN = 1ull << 2;      // wall or wall function whose temperature is given
inline constexpr std::uint64_t BCF_SPECIES_GIVEN = 1ull << 3;
inline constexpr std::uint64_t BCF_AUTOMATIC_WF = 1ull << 4;
inline constexpr std::uint64_t BCF_NICHOLS_WF = 1ull << 5;
inline constexpr std::uint64_t BCF_RIEMANN = 1ull << 6;
inline constexpr std::uint64_t BCF_RIEMANN_OUTLET = 1ull << 7;
inline constexpr std::uint64_t BCF_RIEMANN_INLET = 1ull << 8;
inline constexpr std::uint64_t BCF_TURKEL = 1ull << 9;
inline constexpr std::uint64_t BCF_TURKEL_OUTLET = 1ull << 10;
inline constexpr std::uint64_t BCF_TURKEL_INLET = 1ull << 11;
inline constexpr std::uint64_t BCF_INOUT = 1ull << 12;
inline constexpr std::uint64_t BCF_OUTLET = 1ull << 13;
inline constexpr std::uint64_t BCF_INLET = 1ull << 14;
inline constexpr std::uint64_t BCF_EXTRAP = 1ull << 15;
inline constexpr std::uint64_t BCF_FIXED = 1ull << 16;
inline constexpr std::uint64_t BCF_STAGNATION_INLET = 1ull << 17;
inline constexpr std::uint64_t BCF_SYMMETRY = 1ull << 18;
inline constexpr std::uint64_t BCF_2D_AXIS = 1ull << 19;  // "2d" and "axis" share it
inline constexpr std::uint64_t BCF_NEIG = 1ull << 20;     // halo cell
inline constexpr std::uint64_t BCF_CONNECTOR = 1ull << 21;
inline constexpr std::uint64_t BCF_ALL = (1ull << 22) - 1;
// The bits that make a cell a boundary cell: every kind, not the modifiers.
inline constexpr std::uint64_t BCF_KINDS =
    BCF_ALL & ~(BCF_T_GIVEN | BCF_SPECIES_GIVEN | BCF_AUTOMATIC_WF | BCF_NICHOLS_WF);

// The boundary kinds as their ghosts see them: the wall functions ghost as
// no-slip walls, a solid wall as an impermeable one, 2d and axis faces
// extrapolate. BC_GHOST_KINDS: the kinds that fill no ghost (overset,
// connector). Each gas's ghost table has one entry per ghost kind, in this
// order.
enum bc_ghost_kind_e : int {
  BC_GHOST_NOSLIP = 0,
  BC_GHOST_IMPERMEABLE,
  BC_GHOST_RIEMANN,
  BC_GHOST_RIEMANN_OUTLET,
  BC_GHOST_RIEMANN_INLET,
  BC_GHOST_TURKEL,
  BC_GHOST_TURKEL_OUTLET,
  BC_GHOST_TURKEL_INLET,
  BC_GHOST_INOUT,
  BC_GHOST_OUTLET,
  BC_GHOST_INLET,
  BC_GHOST_FIXED,
  BC_GHOST_STAGNATION_INLET,
  BC_GHOST_SYMMETRY,
  BC_GHOST_EXTRAP,
  BC_GHOST_KINDS,
};

// The line of the "-type" help that lists a keyword (the walls of an
// ablating solid on a line of their own, after the four of the flow).
enum class bc_help_line_e { walls, far_field, flow, other, solid, none };

struct bc_kind_row_t {
  bc_type_e type;
  const char* keyword;  // the "-type" word; null: no input line names the kind
  const char* name;     // as the conditions' list prints it
  bc_help_line_e help;
  std::uint64_t bits;  // the kind's boundary bits, without the modifiers
  bc_ghost_kind_e ghost;
  bool wall_distance;  // the faces count as walls for the wall distance unless the line says otherwise
  bool closed;         // lets no gas through
};

// In the order the parser tries the keywords and the help lists them.
inline constexpr bc_kind_row_t kBcKinds[] = {
    {BC_IMPERMEABLE_WALL, "impermeable.wall", "impermeable.wall", bc_help_line_e::walls, BCF_IMPERMEABLE,
     BC_GHOST_IMPERMEABLE, false, true},
    {BC_NOSLIP_WALL, "noslip.wall", "noslip.wall", bc_help_line_e::walls, BCF_NOSLIP, BC_GHOST_NOSLIP, true, true},
    {BC_AUTOMATIC_WALL_FUNCTION, "automatic.wall.function", "automatic.wall.function", bc_help_line_e::walls,
     BCF_NOSLIP | BCF_AUTOMATIC_WF, BC_GHOST_NOSLIP, true, true},
    {BC_NICHOLS_WALL_FUNCTION, "nichols.wall.function", "nichols.wall.function", bc_help_line_e::walls,
     BCF_NOSLIP | BCF_NICHOLS_WF, BC_GHOST_NOSLIP, true, true},
    {BC_RIEMANN, "riemann", "riemann", bc_help_line_e::far_field, BCF_RIEMANN, BC_GHOST_RIEMANN, false, false},
    {BC_RIEMANN_OUTLET, "riemann.outlet", "riemann.outlet", bc_help_line_e::far_field, BCF_RIEMANN_OUTLET,
     BC_GHOST_RIEMANN_OUTLET, false, false},
    {BC_RIEMANN_INLET, "riemann.inlet", "riemann.inlet", bc_help_line_e::far_field, BCF_RIEMANN_INLET,
     BC_GHOST_RIEMANN_INLET, false, false},
    {BC_TURKEL, "turkel", "turkel", bc_help_line_e::far_field, BCF_TURKEL, BC_GHOST_TURKEL, false, false},
    {BC_TURKEL_OUTLET, "turkel.outlet", "turkel.outlet", bc_help_line_e::far_field, BCF_TURKEL_OUTLET,
     BC_GHOST_TURKEL_OUTLET, false, false},
    {BC_TURKEL_INLET, "turkel.inlet", "turkel.inlet", bc_help_line_e::far_field, BCF_TURKEL_INLET,
     BC_GHOST_TURKEL_INLET, false, false},
    {BC_INOUT, "inout", "inout", bc_help_line_e::flow, BCF_INOUT, BC_GHOST_INOUT, false, false},
    {BC_OUTLET, "outlet", "outlet", bc_help_line_e::flow, BCF_OUTLET, BC_GHOST_OUTLET, false, false},
    {BC_INLET, "inlet", "inlet", bc_help_line_e::flow, BCF_INLET, BC_GHOST_INLET, false, false},
    {BC_EXTRAP, "extrap", "extrap", bc_help_line_e::flow, BCF_EXTRAP, BC_GHOST_EXTRAP, false, false},
    {BC_FIXED, "fixed", "fixed", bc_help_line_e::flow, BCF_FIXED, BC_GHOST_FIXED, false, false},
    // Printed without its dot.
    {BC_STAGNATION_INLET, "stagnation.inlet", "stagnation inlet", bc_help_line_e::flow, BCF_STAGNATION_INLET,
     BC_GHOST_STAGNATION_INLET, false, false},
    {BC_SYMMETRY, "symmetry", "symmetry", bc_help_line_e::other, BCF_SYMMETRY, BC_GHOST_SYMMETRY, false, true},
    {BC_2D, "2d", "2d", bc_help_line_e::other, BCF_2D_AXIS, BC_GHOST_EXTRAP, false, true},
    {BC_AXIS, "axis", "axis", bc_help_line_e::other, BCF_2D_AXIS, BC_GHOST_EXTRAP, false, true},
    // The ablation coupling's wall: its ghost and bits are an impermeable
    // wall's, without the modifiers.
    {BC_SOLID_WALL, "solid.wall", "solid.wall", bc_help_line_e::solid, BCF_IMPERMEABLE, BC_GHOST_IMPERMEABLE, false,
     true},
    {BC_OVERSET, nullptr, "overset", bc_help_line_e::none, 0, BC_GHOST_KINDS, false, false},
    {BC_CONNECTOR, nullptr, "connector", bc_help_line_e::none, BCF_CONNECTOR, BC_GHOST_KINDS, false, true},
};

// The row of a kind code, or null.
constexpr const bc_kind_row_t* bc_kind_of(std::int32_t type)
{
  for (const bc_kind_row_t& k : kBcKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// The row whose "-type" word is `word`, or null.
constexpr const bc_kind_row_t* bc_kind_of_keyword(std::string_view word)
{
  for (const bc_kind_row_t& k : kBcKinds)
    if (k.keyword && word == k.keyword) return &k;
  return nullptr;
}

