#pragma once
// The k-omega systems ("turbulent.kw.tnt", "turbulent.kw.sst",
// "turbulent.kw.sst.sas"): two equations, rho k and rho omega, solved
// segregated beside their flow system, whose state they read (density,
// velocity and its gradient, molecular viscosity, wall distance, the local
// time step at unit CFL) and to which they give back the eddy viscosity
// and turbulent kinetic energy of every cell and the wall shear stress and
// heat flux of wall-function cells.
//
// The kernels of this folder serve the k-omega systems of every flow
// model; the flow's mass flux through each face reaches them through the
// face slot ZONE_FACE_MASS_FLUX, which the flow's convective fluxes fill.
#include <cstdint>

#include "core/system_list.h"
#include "zone/zone.h"

// Cell slots of the k-omega systems.
enum trb_kw_slot_e : std::uint32_t {
  TRB_KW_SLOT_Q = 440,               // rho k, rho omega
  TRB_KW_SLOT_MU_T = 443,            // eddy viscosity
  TRB_KW_SLOT_WALL_SHEAR = 444,      // wall-function cells: wall shear stress
  TRB_KW_SLOT_WALL_HEAT_FLUX = 445,  // and wall heat flux
  TRB_KW_SLOT_GRAD_K = 446,          // 446-448
  TRB_KW_SLOT_GRAD_W = 449,          // 449-451
  TRB_KW_SLOT_LIMITER = 455,         // k, omega
  TRB_KW_SLOT_OMEGA_FLOOR = 458,     // realizability bound of omega
  TRB_KW_SLOT_RHS = 494,
  TRB_KW_SLOT_DQ = 497,
  TRB_KW_SLOT_JACOBI = 500,
  TRB_KW_SLOT_RKN = 503,
  TRB_KW_SLOT_DT0 = 506,
  TRB_KW_SLOT_DT1 = 509,
  TRB_KW_SLOT_LINRES = 512,
  TRB_KW_SLOT_K = 527,
  TRB_KW_SLOT_OMEGA = 528,
};
// Node slots: k and omega at the nodes.
enum trb_kw_node_slot_e : std::uint32_t {
  TRB_KW_NODE_K = 7,
  TRB_KW_NODE_OMEGA = 8,
};

inline constexpr std::uint32_t TRB_KW_EQUATIONS = 2;

// The model words of a k-omega system: viscous model 2 (TNT) or 3 (SST
// family), variant 2 (TNT), 3 (SST) or 4 (SST-SAS).
enum trb_kw_variant_e : std::int32_t {
  TRB_KW_TNT = 2,
  TRB_KW_SST = 3,
  TRB_KW_SST_SAS = 4,
};

// The run's k-omega values shared by the kernels: the realizability mode,
// the production limiter
// of the SST sources ("-source.mpk", 10 by default) and the floors of rho k
// and rho omega, 1e-20 times the free stream's (1e-20 until the free stream
// is set).
struct trb_kw_run_t {
  std::int32_t realizability;  // 1: rho omega >= rho times the strain bound of omega
  double production_limit;
  double floor_k;
  double floor_w;
};
extern trb_kw_run_t g_trb_kw;
