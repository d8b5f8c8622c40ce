#pragma once
// Help printers of the turbulence systems that the help texts call before the
// turbulence modules are built. Each prints nothing and succeeds until its
// module replaces it.
#include <cstdio>

int sys_uns_compressible_fluid_trb_kw_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* stream);
