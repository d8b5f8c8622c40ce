#include "high/high.h"

// Two layers down, through mid: allowed.
#include "low/low.h"
#include "mid/mid.h"

int high_value() { return mid_value() + low_value(); }
