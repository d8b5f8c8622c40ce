#include "models/sys_mf_2d.h"

#include "core/global_settings.h"
#include "numerics/axis.h"
#include "system/sys_uns_explicit.h"
#include "zone/zone_fptr.h"

int sys_uns_2d_missing_axis()
{
  for (int a = 0; a < 3; ++a)
    if (!g_axis_active.axis[a]) return a;
  return -1;
}

void sys_uns_compressible_fluid_mf_2d(system_t* system)
{
  const int axis = sys_uns_2d_missing_axis();
  if (axis < 0) return;
  // The implicit marches bring their own block forms with their solvers; an
  // explicit increment drops the missing momentum. A system that computes
  // no increment (frozen) keeps the no-op.
  if (system_time_march_is_implicit(g_time_march)) return;
  system_op_f& dq = system->ops[FPTR_SYSTEM_CELL_CALC_EXPLICIT_DQ];
  dq = sys_uns_explicit_increment_in_plane(dq, axis);
}
