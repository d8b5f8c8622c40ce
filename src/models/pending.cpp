#include "models/pending.h"

int sys_uns_compressible_fluid_eqb_help(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_eqb_plot_names(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_mcg_help(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_mcg_plot_names(std::FILE*) { return 1; }
