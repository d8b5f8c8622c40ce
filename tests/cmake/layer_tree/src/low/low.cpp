/*
 * Bottom layer: its constant 1 feeds both mid_value() and high_value().
 */
#include "low/low.h"

int low_value() { return 1; }
