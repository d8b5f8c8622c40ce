#include "turbulence/pending.h"

int sys_uns_compressible_fluid_trb_kw_help(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_trb_dnu_help(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE*) { return 1; }
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE*) { return 1; }
