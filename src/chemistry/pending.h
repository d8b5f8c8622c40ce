#pragma once
// Multi-component gas services still to come. Each refuses what it cannot do
// yet, so that no run reports success for work it did not do.
#include "chemistry/mcg.h"

// The reaction file of "-kinetics laminar": refused with message 12 until the
// finite-rate chemistry is built.
int mcg_read_reactions(mcg_t* gas);
