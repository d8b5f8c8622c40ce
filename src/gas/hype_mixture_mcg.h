#pragma once
// The multi-component gas as the source of property tables: the operation
// table of gas/hype_mixture.h over mixture 0, its equilibrium solvers and its
// state callbacks, and the rebuild of the mixture from stored tables.
#include "gas/hype_mixture.h"

const hype_mixture_ops_t* hype_mixture_mcg_ops();
