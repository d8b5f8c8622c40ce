#pragma once
// The parameter block of a boundary condition, of an initial state and of
// the free stream: prescribed values, each with a flag that tells whether the
// input gave it, the derived free-stream quantities, the species composition
// and the thermal data of ablating walls.
#include <cstdint>

struct bc_value_t {
  double value;
  std::int32_t given;  // 1 when the input gave the value
};

// How the energy balance of an ablating wall is closed.
enum bc_thermal_e : std::int32_t {
  BC_THERMAL_TS = 0,          // given wall temperature
  BC_THERMAL_TS_FILE = 1,     // wall temperature from a file
  BC_THERMAL_QS = 2,          // given heat flux
  BC_THERMAL_QS_FILE = 3,     // heat flux from a file
  BC_THERMAL_ROBIN = 4,       // A * T + kappa * grad(T) = g
  BC_THERMAL_ROBIN_FILE = 5,  // the same with g from a file
  BC_THERMAL_RAD_EQ = 6,      // radiative equilibrium
  BC_THERMAL_CONV = 7,        // convective
};

inline constexpr int BC_SPECIES_MAX = 100;
inline constexpr int BC_PATH_LENGTH = 4096;
inline constexpr int BC_WALL_COLUMNS = 6;

struct bc_param_t {
  bc_value_t velocity_magnitude;  // [m/s]
  bc_value_t mach;
  bc_value_t alpha;  // angle of attack [deg]
  bc_value_t beta;   // side-slip angle [deg]
  bc_value_t p;      // [Pa]
  bc_value_t T;      // [K]
  bc_value_t u, v, w;  // [m/s]
  bc_value_t mass_flow;  // [kg/s]
  bc_value_t relax;
  bc_value_t trb_intensity;
  bc_value_t trb_mt;
  bc_value_t trb_dnu;
  bc_value_t reference_mach;
  bc_value_t reference_velocity;  // [m/s]
  bc_value_t reference_pressure;  // [Pa]
  bc_value_t reference_mach_trb;
  bc_value_t reference_velocity_trb;  // [m/s]
  bc_value_t reference_area;          // [m^2]
  bc_value_t reference_longitudinal;  // [m]
  bc_value_t reference_length[3];     // [m]
  bc_value_t reference_point[3];      // [m]
  // Derived free-stream quantities, written by the flow models.
  double c;   // speed of sound [m/s]
  double q;   // dynamic pressure [Pa]
  double mu;  // molecular viscosity [Pa s]
  double lift_direction[3];
  double drag_direction[3];
  double side_direction[3];
  // Composition, by species of the gas mixture.
  std::int32_t species_given;
  double Y[BC_SPECIES_MAX];
  std::int32_t cy_eq;
  // Thermal data of ablating walls.
  std::int32_t thermal_mode;  // bc_thermal_e
  bc_value_t Ts;              // also A of the Robin condition
  bc_value_t qs;              // also g of the Robin condition
  bc_value_t emissivity;
  bc_value_t conv;
  bc_value_t Hr;
  bc_value_t lambda;
  bc_value_t T_inf;
  bc_value_t R_Ts;
  bc_value_t Pg;
  bc_value_t R_Pg;
  bc_value_t node_x, node_y, node_z;
  char wall_file[BC_PATH_LENGTH];
  std::int32_t wall_rows;
  std::int32_t from_file;
  double* wall_columns[BC_WALL_COLUMNS];
};

// Sets a block to the defaults of a boundary condition: nothing given, except
// the relaxation (1) and the wall resistance (1e-5); the reference pressure is
// the free-stream pressure of the moment. The reference values other than the
// pressure, the derived quantities and the wall file name stay as they were.
void bc_param_init(bc_param_t* param);

// The free-stream block before any "--solve" line: the values of a standard
// case that every boundary condition falls back on.
bc_param_t bc_param_freestream_defaults();
