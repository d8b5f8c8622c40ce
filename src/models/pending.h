#pragma once
// Help printers of the multi-component flow systems that the help texts call
// before the system module is built. Until its module replaces them, each
// says that the types are not available in this build.
#include <cstdio>
#include <span>

#include "core/system_type.h"

int sys_uns_compressible_fluid_mcg_help(std::FILE* stream);
int sys_uns_compressible_fluid_mcg_plot_names(std::FILE* stream);

// The multi-component system types, refused with message 12 until their
// model is built.
std::span<const system_type_t> models_pending_system_types();
