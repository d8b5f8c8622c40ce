#include "input/pending.h"

int global_parse_material_lines(void*) { return 1; }

