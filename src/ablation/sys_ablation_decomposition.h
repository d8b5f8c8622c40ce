#pragma once
// The decomposition of an ablating solid, "ablation.decomposition": the
// densities of up to three components of the cluster's material at the
// nodes, decomposing from virgin (rv) towards char (rc) by
//
//   d rho_e / dt = S_e = -A rv ((rho_e - rc) / rv)^psi exp(-T_a / T)   above T_react,
//
// with the mixture the other systems of the solid read: the total solid
// density, the porosity, the gas generation rate mdot_g = sum gamma_e S_e
// (1 - phi) and, between virgin (beta = 1) and char (beta = 0) by the
// virgin fraction beta = (rho_s - rho_char) / (rho_virgin - rho_char), the
// conductivities and volumetric heat capacity of the solid tables, the
// permeability and the porosity.
//
// Two forms, by the recession setting of the run: without recession each
// node advances its densities alone, implicit Euler in increment form
// (drho = (rho^n - rho + dt S) / (1 - dt dS)); with recession (the grid
// follows the receding surface) they are finite-element equations in the
// frame of the moving grid, one scalar PETSc system per decomposing
// component: (M / dt)(rho - rho^n) - C rho = M S linearised in rho, with M
// the mass matrix (lumped with the energy system's "-lumped.mass") and C_ij
// = int N_i v . grad N_j the grid-velocity term.
//
// Its words: the common options of the solid's systems; "-component" blocks
// (ablation/ablation_material.h), "-perm.v", "-perm.c", "-porosity",
// "-virgin", "-char", which fill what the cluster's material lacks. The plot
// and table items "rs" (codes 51-55: total, solid, component densities),
// "h_bar" (56, the decomposition enthalpy) and "mc" (61, the normal char
// flow rate); the plot items "residual", "relax" and "Cp".
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel_forms.h"
#include "core/system_list.h"

struct ablation_material_t;
struct cluster_t;

// The model constructor (the words of its line, "-ablation" last). 1, or 0
// after message 4 or 5.
int sys_uns_ablation_decomposition_ctor(system_t* system, const char* line, const std::vector<std::string>& args);
// The operations that follow the recession setting and the march.
void sys_uns_ablation_decomposition_install_march(system_t* system);
// The decomposition has no boundary terms: no face kernel, no face set-up.
void sys_uns_ablation_decomposition_install_boundary(system_t* system);
// Forgets the declared systems and the module's options (global initialisation, tests).
void ablation_decomposition_reset();
// The help of the system's own options, and its one-line plot item. 1.
int sys_uns_ablation_decomposition_help(std::FILE* stream);
int sys_uns_ablation_decomposition_help_plot(std::FILE* stream);
// Whether a decomposition system was declared.
int ablation_decomposition_declared();

// The rates of one component at density rho and temperature T: S and dS/drho
// (both 0 at or below the char density, and below T_react).
struct ablation_rate_t {
  double S;
  double dS;
};
struct ablation_component_t;
ablation_rate_t ablation_decomposition_rate(const ablation_component_t& c, double rho, double T);

// The mixture at the nodes of a material: rho_s from the densities and the
// porosity, then beta and the mixed values. kx, ky, kz, rho_cp, K, phi.
struct ablation_mixture_t {
  double k[3];
  double rho_cp;
  double permeability;
  double porosity;
};
ablation_mixture_t ablation_decomposition_mixture(const ablation_material_t* m, double rho_s, double T);

// The decomposition enthalpy (rho_virgin h_v - rho_char h_c) / (rho_virgin
// - rho_char) at T, 0 unless both solid tables are loaded.
double ablation_decomposition_enthalpy(const ablation_material_t* m, double T);
