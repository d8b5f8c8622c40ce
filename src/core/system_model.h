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

// The hooks are empty here: the registry gives a new system the defaults
// of system/phys_table.h before its constructor runs.
struct system_model_t {
  system_gas_e gas = SYSTEM_GAS_NONE;  // the flow constructors set their own
  phys_table_t phys{};
};


// The gas of the run's flow systems: that of the last declared
// finite-volume system that solves one; the perfect gas when none does.
[[nodiscard]] system_gas_e system_flow_gas();
