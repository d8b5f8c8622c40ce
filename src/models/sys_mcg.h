#pragma once
// The multi-component gas system (r u, r v, r w, r E, r_1 .. r_ns; 4 + ns
// equations, the density the sum of the partial densities) of the one
// mixture: its constructor, which reads the system's words from its
// "--system" line, checks them against the schemes, the boundary
// conditions, the equation of state and the mixture, requests the storage
// it needs (system/sys_mcg_slots.h) and fills the record; the operations
// that follow the time march; its summary and help texts.
//
// Refused at construction, each with its message on every rank:
//   a convective flux other than "ausm", "ausm.dv" or "steger" (10), a
//   Jacobian other than "steger" (11), no boundary condition (3), a Riemann
//   or Turkel boundary condition (38), no mixture, two mixtures (4) or more
//   than 100 species (67), an equation of state that is not "eos.mcg" (4),
//   "-relax.adaptive" with "implicit.sp.petsc", "-coupling time.split" in a
//   time-accurate explicit run (its rates would never be written), the
//   marches without sweeps ("implicit.lgs", "implicit.ddadi"), and a setting
//   whose kernels the model does not have (12).
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel_forms.h"
#include "core/system_list.h"

// The model constructor of the "mcg.*" types: the line's own words without
// "-type" and "-name", the type's model word last. 1, or 0 after a reported
// error (every rank).
int sys_uns_compressible_fluid_mcg_ctor(system_t* system, const char* line, const std::vector<std::string>& args);

// The operations that follow the run's time march (once it is settled):
// positivity, updates, realizability and the implicit solves.
void sys_mcg_install_march_operations(system_t* system);

// Slot 37 of the single pass: the block rows of 4 + ns without the
// right-hand side (the pass has added it into the mapped b).
success_t sys_uns_petsc_fill_row_jac_mcg(zone_worker_t* w, zone_range_t range);
// The matrix-free sweep of the multi-component system (vector kernels of
// 4 + ns values); installed nowhere, since the system's only Jacobian is
// Steger-Warming's.
success_t sys_uns_solve_matrixfree_mcg(zone_worker_t* w, zone_range_t range);

int sys_uns_compressible_fluid_mcg_print_summary(const system_t* system, void* stream);
// The help block of the system's options and the list of its plot items
// (while the model's kernels are not built, lines saying so).
int sys_uns_compressible_fluid_mcg_help(std::FILE* stream);
int sys_uns_compressible_fluid_mcg_plot_names(std::FILE* stream);
