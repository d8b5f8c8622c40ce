#pragma once
// The Spalart-Allmaras system types: "turbulent.sa" and "turbulent.sa.comp"
// (the model words "-sa" and "-sa.comp"), and the Spalart-Allmaras mean flow
// "ideal.gas.mf.sa" whose eddy viscosity the system would give. Each is
// refused where it is declared, on every rank, with message 4 naming the
// line: the model is not implemented, and no system is made. The help texts
// are the model's own.
//
// What a constructor of the system would bind (the kernels and selectors are
// those of turbulence/trb_sa_kernels.h):
//   free-stream operation (system_state_f): for a parameter block and its
//     state record, the turbulence reference velocity and Mach number of the
//     block ("-reference.velocity.trb", else "-reference.mach.trb" times the
//     block's speed of sound, else the block's speed); nu~ = r mu / rho with r
//     = "-trb.dnu" (3 by default) and mu, rho of the state; the k-omega
//     options "-trb.intensity" and "-trb.mt" are refused (message 9). The
//     free stream (own 1) also sets the floor of rho nu~ to 1e-20 rho nu~.
//   completion hook: the reference scales once the equation of state is
//     bound: reference_scale[0] the kinematic viscosity (the limiter's scale
//     of nu~), [1] the density, [2] the pressure, [3] the temperature, [4] the
//     speed of sound, and the reference length.
//   summary: "kw-model", the free stream's nu~, the Jacobi flag and the
//     gradient methods.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/bc_param.h"
#include "core/system_list.h"
#include "core/system_type.h"

struct eos_t;

// Reports that the model is not implemented (message 4 with the line, every
// rank) and returns 0; nothing of the record is set (it may be null).
int sys_uns_compressible_fluid_trb_dnu_ctor(system_t* system, const char* line, const std::vector<std::string>& args);

success_t sys_uns_compressible_fluid_trb_dnu_init_freestream(zone_worker_t* w, bc_param_t* block, double* state,
                                                             double* second, int own);
int sys_trb_sa_complete_reference(system_t* system, const eos_t* eos, bc_param_t* block, double* state,
                                  int reference);
int sys_uns_compressible_fluid_trb_dnu_print_summary(const system_t* system, void* stream);

// The eddy-viscosity law at one point: mu_t = rho nu~ fv1, k_t = cp mu_t / 0.9.
void sys_uns_compressible_fluid_trb_dnu_eddy_viscosity(double rho, double dnu, double mu, double cp, double* mu_t,
                                                       double* kappa_t);

int sys_uns_compressible_fluid_trb_dnu_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_dnu_help_log(std::FILE* stream);

// The registry entries of the three types.
std::span<const system_type_t> turbulence_sa_system_types();
