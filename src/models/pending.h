#pragma once
// Help printers of the equilibrium-gas systems that the help texts call
// before the system module is built. Until its module replaces them, they
// say that the types are not available in this build.
#include <cstdio>
#include <span>

#include "core/system_type.h"

int sys_uns_compressible_fluid_eqb_help(std::FILE* stream);
int sys_uns_compressible_fluid_eqb_plot_names(std::FILE* stream);

// The equilibrium-gas system types, refused with
// message 12 until their models are built.
std::span<const system_type_t> models_pending_system_types();
