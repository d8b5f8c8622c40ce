/*
 * Fills parameter blocks with defaults, the flag beside each value telling a default from an
 * input. bc_param_init resets a caller's block and reads the global free stream, which must
 * therefore be set first; bc_param_freestream_defaults builds a new block from constants alone.
 */
#include "core/bc_param.h"

#include <initializer_list>

#include "core/global_settings.h"

namespace {

constexpr bc_value_t kNotGiven{0.0, 0};

bc_value_t given(double value) { return bc_value_t{value, 1}; }
bc_value_t not_given(double value) { return bc_value_t{value, 0}; }

}  // namespace

void bc_param_init(bc_param_t* param)
{
  bc_param_t& b = *param;
  for (bc_value_t* v : {&b.velocity_magnitude, &b.mach, &b.alpha, &b.beta, &b.p, &b.T, &b.u, &b.v, &b.w, &b.mass_flow,
                        &b.trb_intensity, &b.trb_mt, &b.trb_dnu, &b.Ts, &b.qs, &b.emissivity, &b.conv, &b.Hr,
                        &b.lambda, &b.T_inf, &b.Pg, &b.node_x, &b.node_y, &b.node_z})
    *v = kNotGiven;
  b.relax = given(1.0);
  // Copied at this moment: a later change of the free stream does not reach the block. It stays
  // flagged as not given although it holds a usable value.
  b.reference_pressure = not_given(g_freestream.p.value);
  b.R_Ts = given(1e-5);
  b.R_Pg = not_given(1e-5);
  b.species_given = 0;
  for (double& y : b.Y) y = 0.0;
  b.cy_eq = 0;
  b.thermal_mode = BC_THERMAL_TS;
  b.from_file = 0;
  b.wall_rows = 0;
  // Drops the pointers without freeing them, so columns a block already owns must be released
  // before.
  for (double*& column : b.wall_columns) column = nullptr;
}

bc_param_t bc_param_freestream_defaults()
{
  // Zeroes the whole block; the direction components and fields not set below rely on it.
  bc_param_t b{};
  b.velocity_magnitude = not_given(0.0);
  b.mach = given(0.6);
  b.alpha = given(0.0);
  b.beta = given(0.0);
  b.p = given(101325.0);
  b.T = given(288.0);
  b.u = not_given(23.0);
  b.v = not_given(0.0);
  b.w = not_given(0.0);
  b.mass_flow = not_given(0.0);
  b.relax = given(1.0);
  b.trb_intensity = not_given(0.001);
  b.trb_mt = not_given(0.01);
  b.trb_dnu = not_given(3.0);
  b.reference_mach = not_given(0.0);
  b.reference_velocity = not_given(23.0);
  b.reference_pressure = not_given(101325.0);
  b.reference_mach_trb = not_given(0.0);
  b.reference_velocity_trb = not_given(0.0);
  b.reference_area = given(1.0);
  b.reference_longitudinal = given(1.0);
  for (auto& l : b.reference_length) l = given(1.0);
  for (auto& p : b.reference_point) p = given(0.0);
  b.c = 340.0;
  b.q = 6125.0;
  b.mu = 1.789e-5;
  b.drag_direction[0] = 1.0;
  // Drag (1,0,0) x lift (0,0,1) = (0,-1,0), so the three directions must be changed together.
  b.side_direction[1] = -1.0;  // drag x lift
  b.lift_direction[2] = 1.0;
  b.thermal_mode = BC_THERMAL_TS;
  b.Ts = not_given(0.0);
  b.Pg = not_given(0.0);
  b.R_Ts = given(1e-5);
  b.R_Pg = not_given(1e-5);
  return b;
}
