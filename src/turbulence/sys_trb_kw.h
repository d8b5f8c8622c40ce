#pragma once
// The k-omega system types, "turbulent.kw.tnt", "turbulent.kw.sst" and
// "turbulent.kw.sst.sas": their constructor, the installers of their
// boundary kernels and march operations, their free-stream state, summary
// and help texts.
//
// A k-omega system follows its flow system ("ideal.gas.mf.tnt" or
// "ideal.gas.mf.sst", declared on an earlier line; one turbulence system per
// run). Its options are those every flow system shares (with "-relax"
// positive and the limiter coefficients k1 = k2 = 0.5), and
//   -realizability.trb.w   rho omega >= rho times the strain bound of omega
//                          (always with TNT);
//   -source.mpk c          the production limiter of the SST sources
//                          (positive; 10 by default);
//   -tnt, -sst, -sst.sas   accepted and ignored: the type decides the model.
// Plot and table items "mt", "yplus", "trb.k", "trb.w", "wall.distance",
// "residual", "relax", "trb.lim.k", "trb.lim.w"; log items those of every
// system and "max(mt)", "cell(mt)", "orig(mt)", "zone(mt)".
//
// Free-stream state of a parameter block (the free stream, a condition's,
// an initial domain's): the turbulence speed U is "-reference.velocity.trb",
// else "-reference.mach.trb" times the free stream's speed of sound, else
// the block's speed, and where that is 0 the free stream's; k = 1.5 (I U)^2,
// mu_t = r mu, omega = rho k / mu_t with I = "-trb.intensity" and r =
// "-trb.mt", both positive; a free stream at rest without a turbulence
// reference is refused. The free stream sets the floors of rho k and rho
// omega to 1e-20 times its own.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/system_list.h"
#include "core/system_type.h"

int sys_uns_compressible_fluid_trb_kw_ctor(system_t* system, const char* line, const std::vector<std::string>& args);
void sys_trb_kw_install_boundary(system_t* system);
void sys_trb_kw_install_march(system_t* system);

// The free-stream operation (system_state_f) and the reference completion.
success_t sys_trb_kw_state_record(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own);

int sys_uns_compressible_fluid_trb_kw_print_summary(const system_t* system, void* stream);
int sys_uns_compressible_fluid_trb_kw_help(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_plot(std::FILE* stream);
int sys_uns_compressible_fluid_trb_kw_help_log(std::FILE* stream);

// The registry entries of the three types.
std::span<const system_type_t> turbulence_system_types();
