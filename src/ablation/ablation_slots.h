#pragma once
// Where the systems of an ablating solid keep their values in a zone: node
// slots (one double per node), cell slots (one per element) and the slots
// other systems of the solid fill. Every file of the subsystem names them
// here.
#include <cstdint>

// Node slots.
enum ablation_node_slot_e : std::uint32_t {
  ABLATION_NODE_HEAT_FLUX = 108,     // surface heat flux into the solid (plot and table code 50)
  ABLATION_NODE_FLUX_WEIGHT = 109,   // the node's share of its thermal boundary faces
  ABLATION_NODE_FIXED_T = 110,       // 1.0 where the temperature is imposed
  ABLATION_NODE_RECEDING = 113,      // receding faces at the node
  ABLATION_NODE_T = 114,             // temperature
  ABLATION_NODE_T_STEP = 115,        // temperature at the start of the physical step
  ABLATION_NODE_RHS = 116,           // right-hand side of the node updates
  ABLATION_NODE_RESIDUAL = 117,
  ABLATION_NODE_LINRES = 118,
  ABLATION_NODE_DT = 119,            // temperature increment
  ABLATION_NODE_DT_JACOBI = 120,     // its Jacobi copy (the increment itself unless separate)
  ABLATION_NODE_SOLID_DENSITY = 121,   // of the decomposition system
  ABLATION_NODE_GAS_PRESSURE = 149,    // of the pyrolysis-gas system
  ABLATION_NODE_GRID_VELOCITY = 175,   // 175-177, of the grid-movement system
};

// Cell slots of the elements.
enum ablation_cell_slot_e : std::uint32_t {
  ABLATION_CELL_KAPPA = 1471,     // 1471-1473: conductivities along x, y, z [W/(m K)]
  ABLATION_CELL_SOURCE = 1474,    // volume heat source [W/m3]
  ABLATION_CELL_RHO_CP = 1475,    // volumetric heat capacity [J/(m3 K)]
  ABLATION_CELL_GAS_FLUX = 1479,  // 1479-1481: pyrolysis-gas mass flux, of the gas system
};
