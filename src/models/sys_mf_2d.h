#pragma once
// Two-dimensional specialisation of the mean-flow system. A two-dimensional
// case runs on a grid one cell thick whose thickness direction is switched
// off (g_axis_active); the kernels stay the three-dimensional ones, and the
// hook replaces, once, the operations whose result must drop the momentum
// of the missing direction. Called in three-dimensional cases too, where it
// changes nothing.
#include "core/system_list.h"

// The switched-off axis of the case (0 x, 1 y, 2 z), the first in that
// order when several are; -1 in three dimensions.
int sys_uns_2d_missing_axis();

// The dimension hook of the mean-flow system: under the explicit marches
// the increment of the missing momentum is kept at exactly 0.
void sys_uns_compressible_fluid_mf_2d(system_t* system);
