#pragma once
// Where the systems of an ablating solid keep their values in a zone: node
// slots (one double per node), cell slots (one per element), work slots (one
// per node, or per face where said) and the slots other systems of the solid
// fill. Every file of the subsystem names them here.
#include <cstdint>

// Node slots.
enum ablation_node_slot_e : std::uint32_t {
  ABLATION_NODE_HEAT_FLUX = 108,     // surface heat flux into the solid (plot and table code 50)
  ABLATION_NODE_FLUX_WEIGHT = 109,   // the node's share of its thermal boundary faces
  ABLATION_NODE_FIXED_T = 110,       // 1.0 where the temperature is imposed
  ABLATION_NODE_FIXED_RHO = 111,     // fixed marker of the decomposition (never set)
  ABLATION_NODE_FIXED_P = 112,       // 1.0 where the gas pressure is imposed
  ABLATION_NODE_RECEDING = 113,      // receding faces at the node
  ABLATION_NODE_T = 114,             // temperature
  ABLATION_NODE_T_STEP = 115,        // temperature at the start of the physical step
  ABLATION_NODE_RHS = 116,           // right-hand side of the node updates
  ABLATION_NODE_RESIDUAL = 117,
  ABLATION_NODE_LINRES = 118,
  ABLATION_NODE_DT = 119,            // temperature increment
  ABLATION_NODE_DT_JACOBI = 120,     // its Jacobi copy (the increment itself unless separate)
  // The decomposition system: three of each, one per decomposing component.
  ABLATION_NODE_SOLID_DENSITY = 121,   // total solid density
  ABLATION_NODE_RHO = 122,             // 122-124 component densities
  ABLATION_NODE_RHO_STEP = 125,        // 125-127 at the start of the physical step
  ABLATION_NODE_RHO_RHS = 128,         // 128-130
  ABLATION_NODE_RHO_RESIDUAL = 131,    // 131-133
  ABLATION_NODE_RHO_LINRES = 134,      // 134-136
  ABLATION_NODE_RHO_DQ = 137,          // 137-139 increments
  ABLATION_NODE_RHO_JACOBI = 140,      // 140-142
  ABLATION_NODE_RATE = 143,            // 143-145 decomposition rates S
  ABLATION_NODE_RATE_DERIV = 146,      // 146-148 dS / d rho
  // The pyrolysis-gas system.
  ABLATION_NODE_GAS_PRESSURE = 149,
  ABLATION_NODE_GAS_PRESSURE_STEP = 150,
  ABLATION_NODE_GAS_RHS = 151,
  ABLATION_NODE_GAS_RESIDUAL = 152,
  ABLATION_NODE_GAS_LINRES = 153,
  ABLATION_NODE_GAS_DQ = 154,
  ABLATION_NODE_GAS_JACOBI = 155,
  ABLATION_NODE_POROSITY = 156,        // of the decomposition system
  // The grid movement, three of each (x, y, z).
  ABLATION_NODE_DISPLACEMENT = 157,       // of the step while it runs, the accumulated one between steps
  ABLATION_NODE_STEP_DISPLACEMENT = 160,  // the last step's displacement
  ABLATION_NODE_GRID_RHS = 163,
  ABLATION_NODE_GRID_DQ = 166,
  ABLATION_NODE_GRID_JACOBI = 169,
  ABLATION_NODE_GRID_FIXED = 172,         // 1.0 where that component is held
  ABLATION_NODE_GRID_VELOCITY = 175,
  ABLATION_NODE_GRID_TOTAL = 178,         // accumulated since the start of the run
  ABLATION_NODE_GRID_NONE = 181,          // the linear residual the grid movement never keeps
};

// Work slots per node (the decomposition's kinetics and mixture, the gas
// mobility) and per face (the recession rate).
enum ablation_work_slot_e : std::uint32_t {
  ABLATION_WORK_RATE = 844,         // 844-846 decomposition rates S
  ABLATION_WORK_RATE_DERIV = 847,   // 847-849 dS / d rho
  ABLATION_WORK_KAPPA = 850,        // 850-852 mixed conductivities
  ABLATION_WORK_RHO_CP = 853,       // mixed volumetric heat capacity
  ABLATION_WORK_PERMEABILITY = 854,
  ABLATION_WORK_GAS_RATE = 855,     // gas generation rate (negative while the solid decomposes)
  ABLATION_WORK_MOBILITY = 856,     // gas mobility K / nu
  ABLATION_WORK_POROSITY = 857,     // mixed porosity
  ABLATION_WORK_RECESSION = 861,    // per face: surface recession rate [m/s]
};

// Cell slots of the elements.
enum ablation_cell_slot_e : std::uint32_t {
  ABLATION_CELL_KAPPA = 1471,        // 1471-1473: conductivities along x, y, z [W/(m K)]
  ABLATION_CELL_SOURCE = 1474,       // volume heat source [W/m3]
  ABLATION_CELL_RHO_CP = 1475,       // volumetric heat capacity [J/(m3 K)]
  ABLATION_CELL_PERMEABILITY = 1476,
  ABLATION_CELL_GAS_RATE = 1477,     // element gas generation rate [kg/(m3 s)]
  ABLATION_CELL_MOBILITY = 1478,     // element gas mobility
  ABLATION_CELL_GAS_FLUX = 1479,     // 1479-1481: pyrolysis-gas mass flux, of the gas system
};
