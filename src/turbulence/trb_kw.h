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

// The k-omega slots are those of the zone's slot map: the conserved
// ZONE_SLOT_RHO_K, ZONE_SLOT_RHO_OMEGA, the sets from ZONE_SLOT_TRB_RHS, the
// expanded ZONE_SLOT_K, ZONE_SLOT_OMEGA, the nodes' ZONE_NODE_K, ZONE_NODE_OMEGA.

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
