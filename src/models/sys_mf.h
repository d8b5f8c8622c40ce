#pragma once
// The perfect-gas mean-flow system (r, ru, rv, rw, re): its constructor,
// which reads the system's words from its "--system" line, checks them
// against the schemes, requests the storage it needs and fills the record,
// and its summary and help texts.
#include <cstdio>
#include <string>
#include <vector>

#include "core/system_list.h"
#include "system/sys_flow_slots.h"
#include "zone/zone_slots.h"

// The expanded values from ZONE_SLOT_EXPANDED on, in this order.
enum mf_expanded_e : int { MF_X_P = 0, MF_X_T, MF_X_U, MF_X_V, MF_X_W, MF_X_E, MF_X_H, MF_X_C };
static_assert(int{ZONE_SLOT_EXPANDED} + int{MF_X_T} == int{ZONE_SLOT_T} && int{ZONE_SLOT_EXPANDED} + int{MF_X_U} == int{ZONE_SLOT_U});
static_assert(int{ZONE_SLOT_EXPANDED} + int{MF_X_E} == int{ZONE_SLOT_E} && int{ZONE_SLOT_EXPANDED} + int{MF_X_C} == int{ZONE_SLOT_C});

inline constexpr int MF_EQUATIONS = 5;

// Viscous models of the mean flow.
enum mf_viscous_model_e : int {
  MF_INVISCID = 0,
  MF_LAMINAR = 1,
  MF_KW_TNT = 2,
  MF_KW_SST = 3,
  MF_SA = 5,
};

// The reference state of the mean flow, from the free stream once the
// equation of state is bound: density, pressure, temperature, sound speed
// and its square, viscosity and length.
struct mf_reference_t {
  double rho;
  double p;
  double T;
  double c;
  double c2;
  double mu;
  double length;
};
extern mf_reference_t g_mf_reference;

// The model constructor handed to system_ctor by the "--system" parser: the
// words are the line's own words, without "-type" and "-name", the model
// word of the type last. 1, or 0 after a reported error (every rank).
int sys_uns_compressible_fluid_mf_ctor(system_t* system, const char* line, const std::vector<std::string>& args);

// The help block of the mean-flow options and the list of its plot items.
int sys_uns_compressible_fluid_mean_flow_help(std::FILE* stream);
int sys_uns_compressible_fluid_mean_flow_plot_names(std::FILE* stream);

// The run summary of a mean-flow system.
int sys_uns_compressible_fluid_mean_flow_print_summary(const system_t* system, void* stream);
// The summary of a five-equation flow system: message `header`, the
// completed free stream `state` (the mean flow's state entries), the free
// stream's speed of sound, dynamic pressure, viscosity and directions, then
// the system's Jacobi, wall-diagonal, cell- and face-gradient settings.
int sys_flow_print_summary(const system_t* system, void* stream, int header, const double* state);

// The operations that follow the time march (the positivity check of the
// update's candidate state, the linear-residual norm, the point-implicit or
// matrix-free solve and the update operations). The constructor
// installs them; the finite-volume set-up installs them again once the
// march of an explicit time-accurate run is settled.
void sys_mf_install_march_operations(system_t* system);
