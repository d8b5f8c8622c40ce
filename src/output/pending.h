#pragma once
// Output services the spine calls before the output modules are built.
int plot_init();
void plot_free();
int pcd_init();
void pcd_free();
