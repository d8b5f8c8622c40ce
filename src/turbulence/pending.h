#pragma once
// Help printers of the k-omega systems that the help texts call before the
// k-omega module is built: each says that the types are not available in
// this build.
#include <cstdio>
#include <span>

#include "core/system_type.h"

int sys_uns_compressible_fluid_trb_kw_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* stream);

// The k-omega system types, refused with message 12 until their model is built.
std::span<const system_type_t> turbulence_pending_system_types();
