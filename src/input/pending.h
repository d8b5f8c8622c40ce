#pragma once
// Input-language passes whose modules are not built. Each refuses the lines
// it would read (message 12), so that no input is silently ignored.
#include <cstdio>

int global_parse_material_lines(void* unused);

