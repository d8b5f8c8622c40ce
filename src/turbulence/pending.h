#pragma once
// Help printers of the turbulence systems that the help texts call before the
// turbulence modules are built. Until its module replaces it, each says
// that the types are not available in this build.
#include <cstdio>
#include <span>

#include "core/system_type.h"

int sys_uns_compressible_fluid_trb_kw_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* stream);

// The turbulence system types, refused until their models are built: the
// k-omega systems with message 12, the Spalart-Allmaras ones (and the
// Spalart-Allmaras mean flow) with message 4.
std::span<const system_type_t> turbulence_pending_system_types();
