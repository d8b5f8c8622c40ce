#pragma once
// Output services the spine calls before the output modules are built.
int plot_init();
void plot_free();
int pcd_init();
void pcd_free();

// Plot objects of "--plot", to which "--solve" adds columns. Until the plot
// module is built no plot exists.
struct plot_t;
plot_t* plot_get(unsigned index);
int plot_add_variable(plot_t* plot, int number, int subject_index, const char* label, const char* system_name);
