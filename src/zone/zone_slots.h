#pragma once
// The slot map: every cell, face and node slot of the zone storage that more
// than one file reads, by name. The persistent per-cell arrays (the stack,
// the solver's cell-slot table) and the kernels' per-entity scratch (the
// work-slot table) share one numbering; the node and face slots have their
// own. Kernels name slots only through this map: the names of a block (a
// gradient, a state, a species list) count from the block's first slot,
// and the assertions below tie every name to the layout the storage tables,
// the restart files and the plot bindings use.
#include <cstdint>

// ---- cell slots -----------------------------------------------------------------------------

enum : std::uint32_t {
  // Geometry.
  ZONE_CELL_X = 0,  // cell centroid x, y, z
  ZONE_CELL_Y = 1,
  ZONE_CELL_Z = 2,
  ZONE_CELL_VOLUME = 3,
  ZONE_CELL_WALL_DISTANCE = 4,
  ZONE_CELL_VOLUME_WEIGHT = 5,  // radius of the centroid in axisymmetric runs, else 1
  ZONE_CELL_DT_FACTOR = 6,      // local time step

  // The conserved mean-flow state r, r u, r v, r w, r E; its first value
  // is also the density work slot.
  ZONE_SLOT_Q = 7,
  ZONE_SLOT_R = ZONE_SLOT_Q,
  ZONE_SLOT_MU = 12,  // molecular viscosity

  // Cell gradients, three components each (the velocity's: du/dx, du/dy,
  // du/dz, then dv/dx ... dw/dz).
  ZONE_SLOT_GRAD_R = 13,
  ZONE_SLOT_GRAD_U = ZONE_SLOT_GRAD_R + 3,
  ZONE_SLOT_GRAD_V = ZONE_SLOT_GRAD_U + 3,
  ZONE_SLOT_GRAD_W = ZONE_SLOT_GRAD_V + 3,
  ZONE_SLOT_GRAD_P = ZONE_SLOT_GRAD_W + 3,
  ZONE_SLOT_GRAD_T = ZONE_SLOT_GRAD_P + 3,
  ZONE_SLOT_GRAD_EPSILON = ZONE_SLOT_GRAD_T + 3,  // the equilibrium gas's internal energy

  // The gradients of the multi-component gas's partial densities, three
  // per species (x, y, z side by side).
  ZONE_SLOT_GRAD_SPECIES = 34,

  // Limiter values of r, u, v, w, p, then one per species of the
  // multi-component gas.
  ZONE_SLOT_LIMITER = 334,
  ZONE_SLOT_LIMITER_SPECIES = 340,

  // Turbulence: the conserved r k and r omega, the eddy viscosity, the wall
  // values of the wall functions, the gradients of k, omega and nu~, the
  // limiters of k, omega and nu~ and the realizability bound.
  ZONE_SLOT_RHO_K = 440,
  ZONE_SLOT_RHO_OMEGA = ZONE_SLOT_RHO_K + 1,
  ZONE_SLOT_RHO_NU = ZONE_SLOT_RHO_K + 2,  // rho nu~ of the Spalart-Allmaras model
  ZONE_SLOT_MU_T = 443,
  ZONE_SLOT_WALL_SHEAR = 444,
  ZONE_SLOT_WALL_HEAT_FLUX = ZONE_SLOT_WALL_SHEAR + 1,
  ZONE_SLOT_GRAD_K = 446,
  ZONE_SLOT_GRAD_OMEGA = ZONE_SLOT_GRAD_K + 3,
  ZONE_SLOT_GRAD_NU = ZONE_SLOT_GRAD_OMEGA + 3,
  // The Spalart-Allmaras model's own gradient of the density (its sources
  // read it; the flow's reconstruction keeps its own): the first triple of
  // the block, the k-omega models' gradient of k (one turbulence system per
  // run).
  ZONE_SLOT_TRB_GRAD_R = ZONE_SLOT_GRAD_K,
  ZONE_SLOT_TRB_LIMITER = ZONE_SLOT_GRAD_NU + 3,
  ZONE_SLOT_TRB_LIMITER_NU = ZONE_SLOT_TRB_LIMITER + 2,
  ZONE_SLOT_REALIZABILITY = ZONE_SLOT_TRB_LIMITER + 3,

  // The mean flow's variable sets, five slots each: right-hand side, linear
  // residual, increment (the Gauss-Seidel set the sweeps write), the Jacobi
  // set the sweeps read with "-implicit.jacobi", the Runge-Kutta start
  // state and the two earlier physical time levels.
  ZONE_SLOT_RHS = 459,
  ZONE_SLOT_LINRES = ZONE_SLOT_RHS + 5,
  ZONE_SLOT_DQ = ZONE_SLOT_LINRES + 5,
  ZONE_SLOT_JACOBI = ZONE_SLOT_DQ + 5,
  ZONE_SLOT_RKN = ZONE_SLOT_JACOBI + 5,
  ZONE_SLOT_DT0 = ZONE_SLOT_RKN + 5,
  ZONE_SLOT_DT1 = ZONE_SLOT_DT0 + 5,

  // The k-omega system's variable sets, three slots apart (r k, r omega):
  // right-hand side, increment, Jacobi set, Runge-Kutta start state, the
  // two earlier physical time levels and the linear residual.
  ZONE_SLOT_TRB_RHS = ZONE_SLOT_DT1 + 5,
  ZONE_SLOT_TRB_DQ = ZONE_SLOT_TRB_RHS + 3,
  ZONE_SLOT_TRB_JACOBI = ZONE_SLOT_TRB_DQ + 3,
  ZONE_SLOT_TRB_RKN = ZONE_SLOT_TRB_JACOBI + 3,
  ZONE_SLOT_TRB_DT0 = ZONE_SLOT_TRB_RKN + 3,
  ZONE_SLOT_TRB_DT1 = ZONE_SLOT_TRB_DT0 + 3,
  ZONE_SLOT_TRB_LINRES = ZONE_SLOT_TRB_DT1 + 3,

  // The expanded state every kernel reads across faces: p, T, u, v, w, the
  // total specific energy E and enthalpy H and the speed of sound c.
  ZONE_SLOT_EXPANDED = 516,
  ZONE_SLOT_P = ZONE_SLOT_EXPANDED,
  ZONE_SLOT_T = ZONE_SLOT_P + 1,
  ZONE_SLOT_U = ZONE_SLOT_P + 2,
  ZONE_SLOT_V = ZONE_SLOT_P + 3,
  ZONE_SLOT_W = ZONE_SLOT_P + 4,
  ZONE_SLOT_E = ZONE_SLOT_P + 5,
  ZONE_SLOT_H = ZONE_SLOT_P + 6,
  ZONE_SLOT_C = ZONE_SLOT_P + 7,
  // The equilibrium gas's internal energy per unit mass and the pressure's
  // derivatives dp/dr (r u, r v, r w, r E held) and dp/d(r E) (r, r u, r v,
  // r w held) that its expansion stores for the Jacobians.
  ZONE_SLOT_EPSILON = ZONE_SLOT_C + 1,
  ZONE_SLOT_DPDR = ZONE_SLOT_EPSILON + 1,
  ZONE_SLOT_DPDRE = ZONE_SLOT_EPSILON + 2,
  // The expanded turbulence variables k, omega, nu~.
  ZONE_SLOT_K = 527,
  ZONE_SLOT_OMEGA = ZONE_SLOT_K + 1,
  ZONE_SLOT_NU = ZONE_SLOT_K + 2,
  // The sum of the moving faces' normal grid fluxes of a cell.
  ZONE_SLOT_FACE_SUM = ZONE_SLOT_NU + 1,
  // Species s of the mixture: its mass fraction and its time-split rate [1/s].
  ZONE_SLOT_Y = ZONE_SLOT_FACE_SUM + 1,
  ZONE_SLOT_TIME_SPLIT_RATE = 636,
  // The multi-component gas's variable sets, room for 100 species each:
  // right-hand side, linear residual, increment, Jacobi set, stage start
  // state and the two earlier physical time levels.
  ZONE_SLOT_MCG_RHS = 737,
  ZONE_SLOT_MCG_LINRES = ZONE_SLOT_MCG_RHS + 105,
  ZONE_SLOT_MCG_DQ = ZONE_SLOT_MCG_LINRES + 105,
  ZONE_SLOT_MCG_JACOBI = ZONE_SLOT_MCG_DQ + 105,
  ZONE_SLOT_MCG_RKN = ZONE_SLOT_MCG_JACOBI + 105,
  ZONE_SLOT_MCG_DT0 = ZONE_SLOT_MCG_RKN + 105,
  ZONE_SLOT_MCG_DT1 = ZONE_SLOT_MCG_DT0 + 105,
  // The adaptive relaxation factors of the single pass.
  ZONE_SLOT_RELAX_MAP = 1482,
  // The multi-component gas's conserved set r u, r v, r w, r E, r_1 .. r_ns;
  // the last slots of the table (the slots of the mean flow's state above
  // are shared with its first four, and its mass fractions sit at ZONE_SLOT_Y).
  ZONE_SLOT_MCG_Q = 1484,
};

inline constexpr std::uint32_t ZONE_EXPANDED_VALUES = ZONE_SLOT_C - ZONE_SLOT_EXPANDED + 1;
// The equilibrium gas's expanded values: the mean flow's, then epsilon and
// the two pressure derivatives.
inline constexpr std::uint32_t ZONE_EQB_EXPANDED_VALUES = ZONE_SLOT_DPDRE - ZONE_SLOT_EXPANDED + 1;

static_assert(ZONE_SLOT_GRAD_U == 16 && ZONE_SLOT_GRAD_P == 25 && ZONE_SLOT_GRAD_T + 2 == 30);
static_assert(ZONE_SLOT_RHO_OMEGA == 441 && ZONE_SLOT_RHO_NU == 442 && ZONE_SLOT_WALL_HEAT_FLUX == 445);
static_assert(ZONE_SLOT_TRB_GRAD_R == 446 && ZONE_SLOT_TRB_LIMITER_NU == 457);
static_assert(ZONE_SLOT_GRAD_OMEGA == 449 && ZONE_SLOT_GRAD_NU == 452 && ZONE_SLOT_TRB_LIMITER == 455);
static_assert(ZONE_SLOT_REALIZABILITY == 458 && ZONE_SLOT_REALIZABILITY < ZONE_SLOT_RHS);
static_assert(ZONE_SLOT_LINRES == 464 && ZONE_SLOT_DQ == 469 && ZONE_SLOT_JACOBI == 474);
static_assert(ZONE_SLOT_RKN == 479 && ZONE_SLOT_DT0 == 484 && ZONE_SLOT_DT1 + 5 == 494);
static_assert(ZONE_SLOT_TRB_RHS == 494 && ZONE_SLOT_TRB_DT1 == 509 && ZONE_SLOT_TRB_LINRES + 2 < ZONE_SLOT_EXPANDED);
static_assert(ZONE_SLOT_T == 517 && ZONE_SLOT_U == 518 && ZONE_SLOT_W == 520 && ZONE_SLOT_C == 523);
static_assert(ZONE_SLOT_EPSILON == 524 && ZONE_SLOT_DPDRE == 526 && ZONE_SLOT_NU == 529);
static_assert(ZONE_SLOT_GRAD_EPSILON == 31);
static_assert(ZONE_SLOT_FACE_SUM == 530 && ZONE_SLOT_Y == 531);
// The cell blocks do not overlap, and the last fits the cell-slot table.
static_assert(ZONE_CELL_DT_FACTOR < ZONE_SLOT_Q && ZONE_SLOT_Q + 5 <= ZONE_SLOT_MU && ZONE_SLOT_MU < ZONE_SLOT_GRAD_R);
static_assert(ZONE_SLOT_GRAD_EPSILON + 3 <= ZONE_SLOT_LIMITER && ZONE_SLOT_LIMITER + 5 <= ZONE_SLOT_RHO_K);
static_assert(ZONE_SLOT_RHO_OMEGA < ZONE_SLOT_MU_T && ZONE_SLOT_MU_T < ZONE_SLOT_WALL_SHEAR);
static_assert(ZONE_SLOT_WALL_HEAT_FLUX < ZONE_SLOT_GRAD_K && ZONE_SLOT_DT1 + 5 <= ZONE_SLOT_EXPANDED);
static_assert(ZONE_SLOT_DPDRE < ZONE_SLOT_K && ZONE_SLOT_RELAX_MAP < ZONE_SLOT_MCG_Q);
// The species blocks of the multi-component gas hold 100 species.
static_assert(ZONE_SLOT_GRAD_EPSILON + 3 <= ZONE_SLOT_GRAD_SPECIES && ZONE_SLOT_GRAD_SPECIES + 300 <= ZONE_SLOT_LIMITER);
static_assert(ZONE_SLOT_LIMITER + 5 <= ZONE_SLOT_LIMITER_SPECIES && ZONE_SLOT_LIMITER_SPECIES + 100 <= ZONE_SLOT_RHO_K);
static_assert(ZONE_SLOT_Y + 100 <= ZONE_SLOT_TIME_SPLIT_RATE && ZONE_SLOT_TIME_SPLIT_RATE + 100 <= ZONE_SLOT_MCG_RHS);
static_assert(ZONE_SLOT_MCG_DT1 + 104 <= ZONE_SLOT_RELAX_MAP && ZONE_SLOT_MCG_Q + 104 == 1588);

// ---- face work slots ------------------------------------------------------------------------

// Per face, in the work-slot numbering: the face's eddy viscosity,
// turbulent heat conductivity and molecular viscosity, its grid velocity
// x, y, z, and the reconstructed states of its two sides. A side holds
// r, p, T, u, v, w, E, H, c, then k, omega, nu~, then one mass fraction per
// species; the second cell's side follows the first's at a fixed stride.
enum : std::uint32_t {
  ZONE_SLOT_FACE_MU_T = 858,
  ZONE_SLOT_FACE_K_T = ZONE_SLOT_FACE_MU_T + 1,
  ZONE_SLOT_FACE_MU = ZONE_SLOT_FACE_MU_T + 2,
  ZONE_SLOT_FACE_GRID_U = 862,
  ZONE_SLOT_FACE_LEFT = 865,
  ZONE_SLOT_FACE_TRB_LEFT = ZONE_SLOT_FACE_LEFT + 10,
  ZONE_SLOT_FACE_NU_LEFT = ZONE_SLOT_FACE_TRB_LEFT + 2,  // nu~ of the first cell's side
  ZONE_SLOT_FACE_Y_LEFT = ZONE_SLOT_FACE_TRB_LEFT + 3,
  ZONE_FACE_SIDE_STRIDE = 113,
  ZONE_SLOT_FACE_RIGHT = ZONE_SLOT_FACE_LEFT + ZONE_FACE_SIDE_STRIDE,
  ZONE_SLOT_FACE_TRB_RIGHT = ZONE_SLOT_FACE_TRB_LEFT + ZONE_FACE_SIDE_STRIDE,
  ZONE_SLOT_FACE_NU_RIGHT = ZONE_SLOT_FACE_NU_LEFT + ZONE_FACE_SIDE_STRIDE,
  ZONE_SLOT_FACE_Y_RIGHT = ZONE_SLOT_FACE_Y_LEFT + ZONE_FACE_SIDE_STRIDE,
};

static_assert(ZONE_SLOT_FACE_MU == 860 && ZONE_SLOT_FACE_TRB_LEFT == 875 && ZONE_SLOT_FACE_Y_LEFT == 878);
static_assert(ZONE_SLOT_FACE_RIGHT == 978 && ZONE_SLOT_FACE_TRB_RIGHT == 988 && ZONE_SLOT_FACE_Y_RIGHT == 991);
static_assert(ZONE_SLOT_FACE_NU_LEFT == 877 && ZONE_SLOT_FACE_NU_RIGHT == 990);

// ---- face geometry slots --------------------------------------------------------------------

enum : std::uint32_t {
  ZONE_FACE_X = 0,  // face centroid
  ZONE_FACE_Y = 1,
  ZONE_FACE_Z = 2,
  ZONE_FACE_NX = 3,  // unit normal from the first cell to the second
  ZONE_FACE_NY = 4,
  ZONE_FACE_NZ = 5,
  ZONE_FACE_AREA = 6,
  ZONE_FACE_AREA_WEIGHT = 7,
  // The mass flux of the flow's convective flux through the face (per unit
  // area along the normal), where a turbulence system carries its variables
  // on it: the flow's convective kernels fill it when a system requested it.
  ZONE_FACE_MASS_FLUX = 8,
  // The molecular and eddy viscosities of the face of a k-omega flow, where
  // its turbulence system requested them: the flow's diffusive fluxes fill
  // them, the turbulence system's diffusive fluxes of the same pass read
  // them.
  ZONE_FACE_TRB_MU = 9,
  ZONE_FACE_TRB_MU_T = 10,
};

// ---- node slots -----------------------------------------------------------------------------

enum : std::uint32_t {
  // The values averaged to the nodes: r, p, T, u, v, w, and the
  // equilibrium gas's internal energy.
  ZONE_NODE_R = 0,
  ZONE_NODE_P = 1,
  ZONE_NODE_T = 2,
  ZONE_NODE_U = 3,
  ZONE_NODE_V = 4,
  ZONE_NODE_W = 5,
  ZONE_NODE_EPSILON = 6,  // the equilibrium gas's internal energy
  // k and omega of the k-omega systems.
  ZONE_NODE_K = 7,
  ZONE_NODE_OMEGA = 8,
  // nu~ of the Spalart-Allmaras model.
  ZONE_NODE_NU = 9,
  // The partial densities of the multi-component gas, one per species.
  ZONE_NODE_SPECIES = 10,
  // The grid movement, x, y, z from each: the displacement increment, the
  // recession mask (1.0: the node does not move along that axis), the
  // displacement accumulated since the start, and the saved coordinates of
  // the node motion of moving clusters.
  ZONE_NODE_DISPLACEMENT_INCREMENT = 157,
  ZONE_NODE_RECESSION_MASK = 172,
  ZONE_NODE_DISPLACEMENT = 178,
  ZONE_NODE_BACKUP = 182,
};

inline constexpr std::uint32_t ZONE_NODE_VALUES = ZONE_NODE_W - ZONE_NODE_R + 1;
inline constexpr std::uint32_t ZONE_NODE_EQB_VALUES = ZONE_NODE_EPSILON - ZONE_NODE_R + 1;

// The node blocks do not overlap, and the last fits the node-slot table.
static_assert(ZONE_NODE_EQB_VALUES <= ZONE_NODE_K && ZONE_NODE_SPECIES + 100 <= ZONE_NODE_DISPLACEMENT_INCREMENT);
static_assert(ZONE_NODE_OMEGA < ZONE_NODE_NU && ZONE_NODE_NU < ZONE_NODE_SPECIES);
static_assert(ZONE_NODE_DISPLACEMENT_INCREMENT + 3 <= ZONE_NODE_RECESSION_MASK);
static_assert(ZONE_NODE_RECESSION_MASK + 3 <= ZONE_NODE_DISPLACEMENT && ZONE_NODE_DISPLACEMENT + 3 <= ZONE_NODE_BACKUP);
static_assert(ZONE_NODE_BACKUP + 3 == 185);
