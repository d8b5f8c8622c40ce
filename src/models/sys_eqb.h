#pragma once
// The equilibrium-gas flow system (r, ru, rv, rw, re) on the property tables
// of its equation of state: its constructor, which reads the system's words
// from its "--system" line, refuses what the model does not support,
// requests the storage it needs and fills the record, and its summary, help
// and plot-name texts.
//
// The gas is whatever record "-eos" names, reached through its operations
// only: a tabulated gas ("eos.table") or a perfect gas on its closed forms.
// Five equations; every cell stores the conserved set and, expanded from it,
// p, T, u, v, w, E, H, c, epsilon and the pressure's derivatives dp/dr and
// dp/d(r E) (the Jacobians read them).
#include <cstdio>
#include <string>
#include <vector>

#include "core/system_list.h"
#include "models/sys_mf.h"
#include "system/sys_eqb_slots.h"
#include "system/sys_trb_slots.h"
#include "zone/zone.h"
#include "zone/zone_slots.h"

inline constexpr int EQB_EQUATIONS = 5;

// The model constructor handed to system_ctor by the "--system" parser: the
// words are the line's own words, without "-type" and "-name", the model
// word of the type last. 1, or 0 after a reported error (every rank).
int sys_uns_compressible_fluid_eqb_ctor(system_t* system, const char* line, const std::vector<std::string>& args);

// The run summary of an equilibrium-gas system (a rank without zones prints
// nothing).
int sys_uns_compressible_fluid_eqb_print_summary(const system_t* system, void* stream);

// The help block of the equilibrium-gas options and the list of its plot
// items.
int sys_uns_compressible_fluid_eqb_help(std::FILE* stream);
int sys_uns_compressible_fluid_eqb_plot_names(std::FILE* stream);

// The operations that follow the time march: the positivity check of the
// update's candidate state, the linear-residual norm, the point-implicit or
// PETSc solve and the update operations. The constructor installs them; the
// finite-volume set-up installs them again once the march is settled.
void sys_eqb_install_march_operations(system_t* system);

// A k-omega flow (viscous models 2 and 3) carries the turbulent kinetic
// energy in its total energy, E = epsilon + |V|^2 / 2 + k, with k = (rho k)
// / rho of its turbulence system's conserved set; the other models carry
// none.
inline bool sys_eqb_carries_tke(const system_t* system)
{
  return system && (system->viscous_model == MF_KW_TNT || system->viscous_model == MF_KW_SST);
}

// The cells' rho k the kernels of the context's flow system read: the
// turbulence system's conserved field when the flow carries k, else none
// (k = 0).
struct sys_eqb_tke_t {
  zone_field_t rho_k;
  static sys_eqb_tke_t of(const zone_worker_t* w)
  {
    return {sys_eqb_carries_tke(w->system) ? w->pack->cell[ZONE_SLOT_RHO_K] : zone_field_t{}};
  }
  // k of cell c of density r.
  double k(std::uint32_t c, double r) const { return rho_k ? rho_k[c] / r : 0.0; }
};
