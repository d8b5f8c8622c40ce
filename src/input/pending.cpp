#include "input/pending.h"

int global_parse_tabulate_lines(void*) { return 1; }
int global_parse_material_lines(void*) { return 1; }
int global_parse_table_lines(void*) { return 1; }
int global_parse_plot_lines(void*) { return 1; }
int global_parse_pcd_lines(void*) { return 1; }

