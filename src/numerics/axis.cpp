/*
 * Defines the one shared axis record, initially fully three-dimensional.
 */
#include "numerics/axis.h"

axis_active_t g_axis_active = {{1, 1, 1}, {1.0, 1.0, 1.0}, {1, 1, 1}, 1, 1, 1};
