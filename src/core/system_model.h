#pragma once
// The model block of a system: what its constructor chose of the physics,
// for the readers outside the model (outputs, restarts, the gas tables and
// the model-independent kernels), which ask the system rather than the run.
#include <cstdint>

#include "core/kavex.h"

struct eos_t;
struct molecular_t;
struct zone_worker_t;

// The gas a flow system solves. The values are those the restart and the
// gas options use.
enum system_gas_e : std::int32_t {
  SYSTEM_GAS_NONE = -1,        // a system of no gas of its own (turbulence, a solid)
  SYSTEM_GAS_PERFECT = 0,      // the mean flow of a perfect gas
  SYSTEM_GAS_EQUILIBRIUM = 1,  // the equilibrium gas on property tables
  SYSTEM_GAS_MIXTURE = 2,      // the multi-component gas
};

// The physics hooks through which the model-independent kernels reach the
// gas properties of a cell or face and the axisymmetric modifications
// (their defaults and their owners: system/phys_table.h).
using phys_cell_pressure_f = double (*)(const eos_t* eos, double* const* values, uint_t cell, double k);
using phys_cell_cp_f = double (*)(const eos_t* eos, double* const* values, uint_t cell);
using phys_face_cp_f = double (*)(const eos_t* eos, double* const* values, uint_t cell0, uint_t cell1);
using phys_viscosity_f = double (*)(const eos_t* eos, const molecular_t* m, double* const* values, uint_t index);
using phys_tke_f = double (*)(double* const* values, uint_t cell);
using phys_kw_face_diffusion_f = void (*)(zone_worker_t* ctx, uint_t cell0, uint_t cell1, uint_t face,
                                          const double grad_k[3], const double grad_omega[3], double blend,
                                          const double n[3], const double dx[3], double out[2]);
using phys_kw_face_wall_distance_f = double (*)(const zone_worker_t* ctx, uint_t cell0, uint_t cell1);
using phys_hoop_f = double (*)(double w, double z);
using phys_area_scale_f = double (*)(double radial_factor);

// The nine hooks, in entry order.
struct phys_table_t {
  phys_cell_pressure_f cell_pressure;
  phys_cell_cp_f cell_cp;
  phys_face_cp_f face_cp;
  phys_viscosity_f viscosity;
  phys_tke_f tke;
  phys_kw_face_diffusion_f kw_face_diffusion;          // empty until a k-omega mixture model binds it
  phys_kw_face_wall_distance_f kw_face_wall_distance;  // likewise
  phys_hoop_f hoop;
  phys_area_scale_f area_scale;
};

// The physical range of a finite-element system's node solution: finite,
// and above `floor` (or at it too, when `floor_reached` is 1: a density of
// 0). `quantity` and `unit` name the values when a state leaves the range;
// without a quantity any finite value is physical.
struct system_node_range_t {
  const char* quantity;
  const char* unit;
  double floor;
  std::int32_t floor_reached;
};

// What a finite-element system's constructor chooses of its solve; zero for
// the finite-volume systems.
struct system_fe_model_t {
  // 1 when its PETSc operations assemble and solve (0 leaves the system out
  // of the finite-element solve pass); per PETSc sub-system 1 when that pass
  // runs its Krylov solve; 1 when every node of a cluster whose material
  // does not decompose is an identity row.
  std::int32_t petsc;
  std::int32_t solve_subsystem[3];
  std::int32_t decomposing_only;
  // 1 for a system that moves the grid: solve_subsystem[0] is then its
  // movement switch, which the finite-element run turns on and off, and the
  // run leaves it out of the convergence test of the other systems.
  std::int32_t grid_movement;
  // 1 when its restart also keeps its start-of-step set
  // (SYSTEM_NODE_SET_QN), which is not its solution.
  std::int32_t restart_step_level;
  // 1 when a restart starts its grid movement anew ("-reset"): beside a
  // flow the saved grid set is not read and the grid stays where its files
  // place it.
  std::int32_t restart_anew;
  // Where the values of the solution set (neq per node) are physical; the
  // finite-element run stops at a state that leaves it.
  system_node_range_t range;
};

// What a flow system's constructor chooses of its numerics; the record's
// defaults (core/system_list.cpp) set them for every system; only the flow
// kernels read them.
struct system_flow_model_t {
  std::int32_t wall_convection_diagonal;  // 0 normal, 1 implicit on no-slip, 2 analytic
  double rossow_delta;                    // delta of the low-Mach Rossow blocks (flux/jac_mf.h)
  std::int32_t energy_component;          // of rho E in the conserved set; -1 for a system of no flow
};

// Where a flow system's conserved set holds its densities: the density of
// a single gas, or the partial densities of a mixture, values k = first ..
// first + count - 1. None is below 0 in a state the system takes (a restart
// that holds one is refused). count 0 for a system without densities.
struct system_densities_t {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// The hooks are empty here: the registry gives a new system the defaults
// of system/phys_table.h before its constructor runs.
struct system_model_t {
  system_gas_e gas = SYSTEM_GAS_NONE;  // the flow constructors set their own
  system_densities_t densities{};      // likewise
  phys_table_t phys{};
  system_fe_model_t fe{};
  system_flow_model_t flow{};
};


// The gas of the run's flow systems: that of the last declared
// finite-volume system that solves one; the perfect gas when none does.
[[nodiscard]] system_gas_e system_flow_gas();
