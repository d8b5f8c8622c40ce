#pragma once
// The help texts of the flow families (the perfect gas, the equilibrium gas,
// the mixture): the options of their five type keywords (inviscid, viscous,
// tnt, sst, sa) and their plot items. With `species`, the item "cy" after
// "mach"; without `derivatives`, none of the velocity derivatives' items
// (the mixture keeps none).
#include <cstdio>

int sys_flow_help(std::FILE* stream, const char* const types[5], bool species, bool derivatives = true);
int sys_flow_plot_names(std::FILE* stream, bool species, bool derivatives = true);
