#pragma once
// Help printers of the turbulence systems that the help texts call before the
// turbulence modules are built. Until its module replaces it, each says
// that the types are not available in this build.
#include <cstdio>
#include <span>

#include "core/system_type.h"

int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* stream);

// The Spalart-Allmaras system types (and the Spalart-Allmaras mean flow),
// refused with message 4 until their model is built.
std::span<const system_type_t> turbulence_pending_system_types();
