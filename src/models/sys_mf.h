#pragma once
// The perfect-gas mean-flow system (r, ru, rv, rw, re): its constructor,
// which reads the system's words from its "--system" line, checks them
// against the schemes, requests the storage it needs and fills the record,
// and its summary and help texts.
#include <cstdio>
#include <string>
#include <vector>

#include "core/system_list.h"

// Cell-storage slots the system requests.
enum mf_cell_slot_e : int {
  MF_SLOT_Q = 7,               // r, ru, rv, rw, re
  MF_SLOT_GRAD_R = 13,         // 13-15
  MF_SLOT_GRAD_U = 16,         // 16-24: du/dx ... dw/dz
  MF_SLOT_GRAD_P = 25,         // 25-27
  MF_SLOT_GRAD_T = 28,         // 28-30
  MF_SLOT_LIMITER = 334,       // 334-338: r, u, v, w, p
  MF_SLOT_DT = 6,              // local time step
  MF_SLOT_RHS = 459,           // 459-463
  MF_SLOT_LINRES = 464,        // 464-468
  MF_SLOT_DQ = 469,            // 469-473
  MF_SLOT_JACOBI = 474,        // 474-478
  MF_SLOT_RKN = 479,           // 479-483
  MF_SLOT_DT0 = 484,           // 484-488
  MF_SLOT_DT1 = 489,           // 489-493
  MF_SLOT_RELAX_MAP = 1482,    // adaptive relaxation map (single pass)
  MF_SLOT_NODE_VALUES = 1484,  // the first six node slots
};

// Work slots: the expanded cell state and the viscous and grid-motion words.
enum mf_work_slot_e : int {
  MF_WORK_R = 7,
  MF_WORK_MU = 12,
  MF_WORK_EXPANDED = 516,  // 516-523: p, T, u, v, w, E, H, c
  MF_WORK_GRID_FLUX = 530,
  MF_WORK_VISCOUS_FACE = 860,
  MF_WORK_FACE_GRID_VELOCITY = 862,  // 862-864
  MF_WORK_FACE_STATES = 865,         // 865-873
};

// The expanded values from MF_WORK_EXPANDED on, in this order.
enum mf_expanded_e : int { MF_X_P = 0, MF_X_T, MF_X_U, MF_X_V, MF_X_W, MF_X_E, MF_X_H, MF_X_C };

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

// The operations that follow the time march (the positivity check of the
// update's candidate state and the update operations). The constructor
// installs them; the finite-volume set-up installs them again once the
// march of an explicit time-accurate run is settled.
void sys_mf_install_march_operations(system_t* system);
