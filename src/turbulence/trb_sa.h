#pragma once
// The Spalart-Allmaras system ("turbulent.sa", "turbulent.sa.comp"): one
// equation, rho nu~, solved segregated beside its flow system, whose state it
// reads (density, velocity and its gradient, molecular viscosity, wall
// distance) and to which it gives the eddy viscosity of every cell and the
// eddy viscosity and turbulent conductivity of every face. The types are
// declared and refused at set-up (turbulence/sys_trb_sa.h); the kernel
// library of this folder is complete, for a constructor to bind.
//
// Its slots are those of the zone's slot map: the conserved ZONE_SLOT_RHO_NU,
// the eddy viscosity ZONE_SLOT_MU_T, the gradient of nu~ ZONE_SLOT_GRAD_NU and
// its limiter ZONE_SLOT_TRB_LIMITER_NU, the model's own gradient of the
// density ZONE_SLOT_TRB_GRAD_R, the expanded ZONE_SLOT_NU, the face sides
// ZONE_SLOT_FACE_NU_LEFT, ZONE_SLOT_FACE_NU_RIGHT, the face values
// ZONE_SLOT_FACE_MU_T, ZONE_SLOT_FACE_K_T and the node value ZONE_NODE_NU.
#include <cstdint>

#include "system/sys_ctor.h"
#include "system/sys_trb_slots.h"
#include "zone/zone_slots.h"

inline constexpr std::uint32_t TRB_SA_EQUATIONS = 1;

// The slots of the system's variable sets: rho nu~, then the third slot of
// each of the turbulence systems' set triples (r k, r omega, r nu~); the
// local time step is the flow's.
inline constexpr sys_set_slots_t TRB_SA_SETS{ZONE_SLOT_RHO_NU,        ZONE_CELL_DT_FACTOR,     ZONE_SLOT_TRB_RHS + 2,
                                             ZONE_SLOT_TRB_LINRES + 2, ZONE_SLOT_TRB_DQ + 2,    ZONE_SLOT_TRB_JACOBI + 2,
                                             ZONE_SLOT_TRB_RKN + 2,    ZONE_SLOT_TRB_DT0 + 2,   ZONE_SLOT_TRB_DT1 + 2};

// The model words of the system: viscous model 5, variant 5 (the plain
// model) or 6 (with the compressibility correction).
inline constexpr std::int32_t TRB_SA_VISCOUS_MODEL = 5;
enum trb_sa_variant_e : std::int32_t {
  TRB_SA_PLAIN = 5,
  TRB_SA_COMP = 6,
};

// The run's values the kernels share: the floor of rho nu~ (1e-20 times the
// free stream's; 1e-20 until the free stream is set) and the free stream's
// nu~. The model keeps its own floor: a k-omega system's floors are its own.
struct trb_sa_run_t {
  double floor;
  double freestream_nu;
};
extern trb_sa_run_t g_trb_sa;
