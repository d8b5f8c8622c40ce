#pragma once
// The pyrolysis gas of an ablating solid, "ablation.gas" (also
// "ablation.gas.typeI"): the pressure P of the gas that the decomposition
// releases (ablation/sys_ablation_decomposition.h), flowing through the
// porous solid by Darcy's law without storage,
//
//   -div(lambda grad P) = -mdot_g,   lambda = K / nu,
//
// with the permeability K of the decomposing solid and the kinematic
// viscosity nu of the gas table at (T, P), so that m = -lambda grad P is the
// gas mass flux [kg/(m2 s)]. Walls that give "-Pg" hold the pressure there;
// other boundaries let no gas through. Each iteration solves the linearised
// equation for the increment of P; the mobility follows P and T at every
// pass. Rows and load carry one scale per cluster, s = nu(Ts, Pg) /
// K_virgin, so that the matrix entries are of order one.
//
// Its words: the common options of the solid's systems and "-gas" (the
// gas table of the materials that name none). The plot and table items "Pg"
// (57), "mg.x", "mg.y", "mg.z" (58-60, the element mass flux averaged to
// the nodes), "hg" (62, the gas enthalpy); "residual" on plots.
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel_forms.h"
#include "core/system_list.h"

struct fe_element_work_t;
struct zone_t;

int sys_uns_ablation_gas_typeI_ctor(system_t* system, const char* line, const std::vector<std::string>& args);
void sys_uns_ablation_gas_typeI_install_boundary(system_t* system);
void sys_uns_ablation_gas_typeI_install_march(system_t* system);
void ablation_gas_reset();
int ablation_gas_declared();
// The help of the system's own options, and its one-line plot item. 1.
int sys_uns_ablation_gas_typeI_help(std::FILE* stream);
int sys_uns_ablation_gas_typeI_help_plot(std::FILE* stream);

// The gas mass flux of an element (its values gathered in e) from the node
// pressures and mobilities of the zone, and its element mobility: on a
// tetrahedron the node mean of lambda times -grad P; else the
// volume-weighted mean of lambda times the volume mean of -grad P. False
// when the zone keeps no pressure or mobility.
bool ablation_gas_mass_flux(const zone_t* zone, const fe_element_work_t* e, double m[3], double* lambda);
