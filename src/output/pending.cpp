/*
 * Reports success from set-up and from adding variables, while finding no plot at any index.
 */
#include "output/pending.h"

int plot_init() { return 1; }
void plot_free() {}
int pcd_init() { return 1; }
void pcd_free() {}
plot_t* plot_get(unsigned) { return nullptr; }
int plot_add_variable(plot_t*, int, int, const char*, const char*) { return 1; }
