#pragma once
// The stage bookkeeping of the finite-volume loop over the march table of
// core/march.h (which also answers every other question about a march).
#include "core/march.h"

// Enters stage `stage` of the march g_time_march: the report's stage index,
// and the stage context the passes hand to the update operations (the
// stage's coefficients and ramp factor; a stage past the march's last keeps
// the coefficients it had, with the factor 1).
void system_time_march_stage_coefficients(int stage);
