/*
 * Supplies the default physics hooks of a system, the gravity source with its Jacobian, and the
 * completion of an initial state from a cell's values. Kernels reach the hooks through the table
 * built in sys_uns_model_defaults, while the gravity kernels come in through selectors that test
 * the global acceleration.
 */
#include "system/phys_table.h"

#include <cmath>

#include "chemistry/mcg.h"
#include "core/global_settings.h"
#include "core/init_registry.h"
#include "core/log.h"
#include "core/system_list.h"
#include "core/system_model.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "zone/zone_stack.h"
#include "zone/zone_tasks.h"

double sys_uns_phys_zero(double* const*, uint_t) { return 0.0; }
double sys_uns_hoop_zero(double, double) { return 0.0; }
// The test compares function addresses, so another hook that happens to return zero still counts
// as carrying the energy.
bool sys_uns_carries_tke(const system_t* system) { return system && system->model.phys.tke != sys_uns_phys_zero; }
double sys_uns_area_scale_unit(double) { return 1.0; }
// A face on the axis (r = 0) has no hoop strain: its radial velocity mean is
// zero by symmetry and the ratio would be 0 / 0.
double sys_uns_axisymmetric_ratio(double w, double r) { return r == 0.0 ? 0.0 : w / r; }
// A width of 0.1 and a factor of 1 give about 62.83.
double sys_uns_axisymmetric_scale(double radial_factor)
{
  return radial_factor * 6.283185307179586 / g_zone_2d_width;
}

void sys_uns_kw_face_diffusion_unbound(zone_worker_t*, uint_t, uint_t, uint_t, const double*, const double*, double,
                                       const double*, const double*, double out[2])
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "k-omega face diffusion of this gas model");
  out[0] = out[1] = std::nan("");
}

double sys_uns_kw_face_wall_distance_unbound(const zone_worker_t*, uint_t, uint_t)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, "k-omega face wall distance of this gas model");
  return std::nan("");
}

double sys_uns_tke_kw(double* const* values, uint_t cell)
{
  return values[PHYS_VALUE_RK][cell] / values[PHYS_VALUE_R][cell];
}

system_model_t sys_uns_model_defaults()
{
  const bool axisymmetric = g_axisymmetric != 0;
  system_model_t model;
  // The entries are positional, so their order must follow the hook numbering in the header.
  model.phys = {
      eos_cell_p_cons,
      eos_cell_cp,
      eos_face_cp,
      molecular_cell_mu,
      sys_uns_phys_zero,
      sys_uns_kw_face_diffusion_unbound,
      sys_uns_kw_face_wall_distance_unbound,
      axisymmetric ? sys_uns_axisymmetric_ratio : sys_uns_hoop_zero,
      axisymmetric ? sys_uns_axisymmetric_scale : sys_uns_area_scale_unit,
  };
  return model;
}

double sys_uns_divergence(phys_hoop_f hoop, double dudx, double dvdy, double dwdz, double w, double z)
{
  // Floating-point sums depend on their order, so regrouping the terms can change the last bits.
  return ((hoop(w, z) + dudx) + dvdy) + dwdz;
}

double g_gravity[3] = {0.0, 0.0, 0.0};

success_t sys_uns_cell_rhs_sorc_gravity(zone_worker_t* w, std::uint32_t first, std::uint32_t count)
{
  const zone_set_view_t q = zone_set_view(w, ZONE_SET_Q);
  const double gx = g_gravity[0], gy = g_gravity[1], gz = g_gravity[2];
  double* out = w->out_cell;
  for (std::uint32_t c = first; c < first + count; ++c, out += q.n) {
    // With density 1.2, r w = 2.4 and gz = -9.81, the z momentum entry is -11.772 and the energy
    // entry -23.544.
    const double* s = q.of(c);
    out[1] = s[0] * gx;
    out[2] = s[0] * gy;
    out[3] = s[0] * gz;
    out[4] = s[1] * gx + s[2] * gy + s[3] * gz;
  }
  return 1;
}

success_t sys_uns_cell_lhs_sorc_gravity(zone_worker_t* w, std::uint32_t, std::uint32_t count)
{
  double* block = w->out_cell;
  for (std::uint32_t i = 0; i < count; ++i, block += 25)
    for (int k = 0; k < 3; ++k) {
      // For k = 2 these are entries 15 and 23, that is (3,0) and (4,3).
      block[(1 + k) * 5 + 0] = -g_gravity[k];
      block[4 * 5 + 1 + k] = -g_gravity[k];
    }
  return 1;
}

namespace {
// Squares cannot cancel as a plain sum would: (1, -1, 0) gives 2.
bool gravity_on() { return g_gravity[0] * g_gravity[0] + g_gravity[1] * g_gravity[1] + g_gravity[2] * g_gravity[2] != 0.0; }
}  // namespace

zone_kernel_f sys_uns_select_gravity_rhs(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  // The acceleration is read when the selector is called, so setting it later does not bring the
  // kernel in.
  return gravity_on() ? sys_uns_cell_rhs_sorc_gravity : ZONE_KERNEL_NONE;
}
zone_kernel_f sys_uns_select_gravity_lhs(zone_worker_t*, std::uint64_t, std::uint32_t)
{
  return gravity_on() ? sys_uns_cell_lhs_sorc_gravity : ZONE_KERNEL_NONE;
}

namespace {
void fill_when_absent(bc_value_t* pair, double value)
{
  if (pair->given) return;
  pair->value = value;
  pair->given = 1;
}
}  // namespace

// Filled values become given, so a second call with another cell would keep the first cell's
// values. Each cell therefore needs its own copy of the record.
void sys_uns_cell_state_fill(init_registry_t* record, double* const* values, uint_t cell)
{
  bc_param_t* s = &record->param;
  const double r = values[PHYS_VALUE_R][cell];
  fill_when_absent(&s->p, values[PHYS_VALUE_P][cell]);
  fill_when_absent(&s->T, values[PHYS_VALUE_T][cell]);
  fill_when_absent(&s->u, values[PHYS_VALUE_RU][cell] / r);
  fill_when_absent(&s->v, values[PHYS_VALUE_RV][cell] / r);
  fill_when_absent(&s->w, values[PHYS_VALUE_RW][cell] / r);
  const mcg_t* gas = mcg_get(0);
  if (s->species_given || system_flow_gas() != SYSTEM_GAS_MIXTURE || !gas) return;
  // The mass fractions are the partial densities over their sum.
  double sum = 0.0;
  // The sum runs over all species of the gas, while the copy also stops at BC_SPECIES_MAX.
  for (std::uint32_t i = 0; i < gas->ns; ++i) sum += values[PHYS_VALUE_SPECIES + i][cell];
  for (std::uint32_t i = 0; i < gas->ns && i < BC_SPECIES_MAX; ++i) s->Y[i] = values[PHYS_VALUE_SPECIES + i][cell] / sum;
  s->species_given = 1;
}
