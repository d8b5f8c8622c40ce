#pragma once
// Kernels of a zero flux or source, in the calling form of the face kernels.
#include <cstdint>

#include "zone/zone.h"

// out[0 .. neq-1] = 0 for the context's current system. The cell arguments
// are not read.
void numutil_zero_equations(zone_worker_t* context, std::uint32_t cell_0, std::uint32_t cell_1, double* out);

// out[0 .. 1] = 0. Neither the context nor the cell arguments are read.
void numutil_zero_two(zone_worker_t* context, std::uint32_t cell_0, std::uint32_t cell_1, double* out);
