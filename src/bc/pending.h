#pragma once
// Boundary-condition services the spine calls before the boundary-condition
// module is built. Each does nothing and succeeds until it replaces them here.
#include <cstdio>

#include "core/bc_list.h"

int bc_init();
void bc_free();
int bc_print(std::FILE* stream);
