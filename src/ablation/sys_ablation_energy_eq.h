#pragma once
// The energy equation of an ablating solid, "ablation.energy.eq": the
// temperature T of the nodes of the finite-element clusters from
//
//   rho c dT/dt = div(K grad T) + s,   K = diag(kx, ky, kz),
//
// by linear finite elements (closed forms on tetrahedra, eight Gauss points
// on the other shapes), implicit Euler in increment form iterated within
// each physical step (no heat-capacity term in a steady run), with the
// thermal boundary kinds of ablation/bc_ablation_energy_eq.h. The properties
// come from the cluster's material: its conductivity and heat-capacity
// curves (or constants), the system's "-kappa", "-rcp" and "-vol.source"
// standing in for values the material does not give. PETSc solves each
// iteration (one scalar system, options prefix "sys_ablation_energy_eq_");
// with "-lumped.mass" the step is explicit with the lumped heat capacity.
//
// Its plot and table items: "Ts" (code 49, the temperature) and "qs" (code
// 50, the surface heat flux into the solid: at a node of flux walls the
// w-weighted mean of its faces' fluxes, at a node of fixed temperature the
// heat its row needs divided by its faces' weight).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/kernel_forms.h"
#include "core/system_list.h"

struct bc_param_t;
struct cluster_t;
struct ablation_material_t;

// The help of its own words and items, after the common head.
int sys_uns_ablation_energy_eq_help(std::FILE* stream);

// The run-wide settings of the energy system.
struct ablation_energy_settings_t {
  std::int32_t declared;
  std::int32_t lumped_heat;
  std::int32_t lumped_mass;
  double kappa;
  std::int32_t kappa_given;
  double rcp;
  std::int32_t rcp_given;
  double vol_source;
  std::int32_t vol_source_given;
};
const ablation_energy_settings_t& ablation_energy_settings();
// Forgets the declared energy system (global initialisation, tests).
void ablation_energy_reset();

// Set by the grid-movement system of the solid: the grid follows the
// receding surface, and the energy equation advects with its velocity.
extern std::int32_t g_ablation_grid_movement;

// The model constructor of "ablation.energy.eq" (the words of its line, the
// model word "-ablation" last). 1, or 0 after message 3, 4 or 5.
int sys_uns_ablation_energy_eq_ctor(system_t* system, const char* line, const std::vector<std::string>& args);
// The installers of the type: the thermal boundary selector and face set-up;
// the operations that follow the march and "-lumped.mass" (PETSc rows, the
// explicit node update, or point-implicit node sweeps under a march without
// PETSc, which the constructor refuses to users), the forward update and the
// common flags.
void sys_uns_ablation_energy_eq_install_boundary(system_t* system);
void sys_uns_ablation_energy_eq_install_march(system_t* system);
// Message 166 on the designated master.
int sys_uns_ablation_energy_eq_summary(const system_t* system, void* stream);

// The material of a cluster of the solid, or null.
ablation_material_t* ablation_material_of(const cluster_t* cluster);

// Hooks: the completion of a finite-element cluster's material at set-up
// (fallback values and constant curves; a cluster without material is
// refused); the check of its material and walls (the free-stream hook);
// the initial temperatures; the surface heat flux after each iteration.
success_t sys_uns_ablation_energy_eq_setup_material(zone_worker_t* w);
success_t sys_uns_ablation_energy_eq_check_material(zone_worker_t* w, bc_param_t* param, double* first,
                                                    double* second, int own);
success_t sys_uns_ablation_energy_eq_node_init(zone_worker_t* w, zone_range_t range);
success_t sys_uns_ablation_energy_eq_heat_flux();

// Every finite-element cluster of the run has a material, and there is one;
// message 3 on the designated master otherwise.
int sys_uns_ablation_energy_eq_check_clusters();

// The element properties from the material at the node temperatures.
success_t sys_uns_ablation_energy_eq_cell_properties(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// Selectors of the element kernels (cell flag word, element type).
zone_kernel_f sys_uns_ablation_energy_eq_select_mass_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_ablation_energy_eq_select_stiffness_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_ablation_energy_eq_select_movement_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_ablation_energy_eq_select_source_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
zone_kernel_f sys_uns_ablation_energy_eq_select_pack_(zone_worker_t* w, std::uint64_t flags, std::uint32_t type);
