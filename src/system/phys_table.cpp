#include "system/phys_table.h"

#include "gas/eos.h"
#include "gas/molecular.h"
#include "zone/zone_tasks.h"

double sys_uns_phys_zero(double* const*, uint_t) { return 0.0; }
double sys_uns_hoop_zero(double, double) { return 0.0; }
double sys_uns_area_scale_unit(double) { return 1.0; }
// A face on the axis (r = 0) has no hoop strain: its radial velocity mean is
// zero by symmetry and the ratio would be 0 / 0.
double sys_uns_axisymmetric_ratio(double w, double r) { return r == 0.0 ? 0.0 : w / r; }
double sys_uns_axisymmetric_scale(double radial_factor)
{
  return radial_factor * 6.283185307179586 / g_zone_2d_width;
}

phys_table_t g_phys_table = {
    eos_cell_p_cons,   eos_cell_cp, eos_face_cp, molecular_cell_mu, sys_uns_phys_zero, nullptr, nullptr,
    sys_uns_hoop_zero, sys_uns_area_scale_unit,
};
