/*
 * Adds 1 to the layer directly below, so mid_value() is 2.
 */
#include "mid/mid.h"

#include "low/low.h"

int mid_value() { return low_value() + 1; }
