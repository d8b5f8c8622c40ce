#pragma once
// Input-language passes the spine runs before the input modules are built.
// Each takes its runner argument, does nothing and succeeds until its module
// replaces it here.
#include <cstdio>

int global_parse_material_lines(void* unused);

