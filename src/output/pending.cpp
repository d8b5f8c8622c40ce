#include "output/pending.h"

int plot_init() { return 1; }
void plot_free() {}
int pcd_init() { return 1; }
void pcd_free() {}
