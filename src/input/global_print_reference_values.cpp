/*
 * Prints the reference values of a free stream on the master rank, then walks a list of boundary
 * conditions by index, printing a line for the wall types it knows and warning where a condition's
 * pressure departs from the global one. The list comes through a function pointer, so the same
 * summary serves the registry and a list handed in by a caller.
 */
#include "input/global_print_reference_values.h"

#include <cmath>

#include "bc/bc.h"
#include "core/bc_param.h"
#include "core/global_settings.h"
#include "core/log.h"

namespace {

// Boundary pressures closer to the global one than this are taken as equal.
constexpr double kPressureTolerance = 1e-6;

void value(std::FILE* s, const char* name, double v) { log_fprintf_local(s, LOG_LEVEL_INF, 115, name, v); }

void vector(std::FILE* s, const char* name, const bc_value_t (&v)[3])
{
  log_fprintf_local(s, LOG_LEVEL_INF, 116, name, v[0].value, v[1].value, v[2].value);
}

void optional_value(std::FILE* s, const char* name, const bc_value_t& v)
{
  if (v.given == 1) value(s, name, v.value);
}

// Null for a type outside these three; print_bc handles the impermeable wall itself and prints no
// line for the rest.
const char* wall_name(std::int32_t type)
{
  switch (type) {
    case BC_NOSLIP_WALL: return "noslip.wall";
    case BC_AUTOMATIC_WALL_FUNCTION: return "automatic.wall.function";
    case BC_NICHOLS_WALL_FUNCTION: return "nichols.wall.function";
    default: return nullptr;
  }
}

void print_bc(std::FILE* s, long number, const bc_t& bc, double global_pressure)
{
  const double pressure = bc.param.reference_pressure.value;
  if (bc.type == BC_IMPERMEABLE_WALL) {
    log_fprintf_local(s, LOG_LEVEL_INF, 117, number, bc.name, static_cast<long>(bc.id), "impermeable.wall");
    value(s, "reference.pressure (for boundary force calculation)", pressure);
  } else if (const char* name = wall_name(bc.type)) {
    log_fprintf_local(s, LOG_LEVEL_INF, 117, number, bc.name, static_cast<long>(bc.id), name);
  }
  // Checked for every condition, wall or not. The tolerance is absolute: 101325.0 against 101325.5
  // differs by 0.5 and warns, while a gap of 1e-7 stays quiet.
  if (std::fabs(pressure - global_pressure) > kPressureTolerance)
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 173, "bc reference.pressure is different from global reference.pressure");
}

const bc_t* registry_bc(std::uint32_t index) { return bc_get(index); }

}  // namespace

int global_print_reference_summary(std::FILE* s, const bc_param_t& f, std::uint32_t count, reference_bc_f get)
{
  // The other ranks leave here with success, having written nothing.
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, s, LOG_LEVEL_INF, "Reference Values");
  log_fprintf_local(s, LOG_LEVEL_INF, 114);
  vector(s, "reference.len", f.reference_length);
  value(s, "reference.area", f.reference_area.value);
  vector(s, "reference.point", f.reference_point);
  value(s, "reference.pressure", f.reference_pressure.value);
  optional_value(s, "reference.velocity", f.reference_velocity);
  optional_value(s, "reference.mach", f.reference_mach);
  optional_value(s, "reference.mach.trb", f.reference_mach_trb);
  optional_value(s, "reference.velocity.trb", f.reference_velocity_trb);
  // The printed number is the index plus one, and a null lookup is skipped without closing the
  // gap: if index 1 is null, the numbers run 1, 3.
  for (std::uint32_t i = 0; i < count; ++i)
    if (const bc_t* bc = get(i)) print_bc(s, static_cast<long>(i) + 1, *bc, f.reference_pressure.value);
  std::fflush(s);
  return 1;
}

int global_print_reference_values(std::FILE* stream)
{
  return global_print_reference_summary(stream, g_freestream, bc_count(), registry_bc);
}
