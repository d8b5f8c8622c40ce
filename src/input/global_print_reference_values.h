#pragma once
// The "Reference Values" summary printed before the solver starts: the
// reference values that scale forces and moments, and the reference pressure
// of every wall.
#include <cstdint>
#include <cstdio>

struct bc_param_t;
struct bc_t;

// Prints the summary of g_freestream and the boundary-condition registry on
// the master rank; returns 1.
int global_print_reference_values(std::FILE* stream);

// The same for a given free stream and list of conditions.
using reference_bc_f = const bc_t* (*)(std::uint32_t index);
int global_print_reference_summary(std::FILE* stream, const bc_param_t& freestream, std::uint32_t bc_count,
                                   reference_bc_f bc_get);
