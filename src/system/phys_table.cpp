#include "system/phys_table.h"

#include "gas/eos.h"
#include "gas/molecular.h"

double sys_uns_phys_zero(double* const*, uint_t) { return 0.0; }
double sys_uns_hoop_zero(double, double) { return 0.0; }
double sys_uns_area_scale_unit(double) { return 1.0; }

phys_table_t g_phys_table = {
    eos_cell_p_cons,   eos_cell_cp, eos_face_cp, molecular_cell_mu, sys_uns_phys_zero, nullptr, nullptr,
    sys_uns_hoop_zero, sys_uns_area_scale_unit,
};
