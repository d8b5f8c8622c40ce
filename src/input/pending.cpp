#include "input/pending.h"

int global_scan_system_types(void*) { return 1; }
int global_parse_material_lines(void*) { return 1; }
int global_parse_bc_lines(void*) { return 1; }
int global_parse_table_lines(void*) { return 1; }
int global_parse_plot_lines(void*) { return 1; }
int global_parse_pcd_lines(void*) { return 1; }
int global_parse_system_lines(void*) { return 1; }

int global_parse_init_lines(void*) { return 1; }
int global_parse_domain_lines(void*) { return 1; }
