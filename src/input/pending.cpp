#include "input/pending.h"

int global_scan_system_types(void*) { return 1; }
int global_parse_material_lines(void*) { return 1; }
int global_parse_system_lines(void*) { return 1; }

