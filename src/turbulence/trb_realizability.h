#pragma once
// Realizability bounds of the k-omega systems: a lower bound of the specific
// dissipation rate omega per cell, from the deviatoric strain rate
//   S = (grad u + grad u^T) / 2 - D / 3 I,  D = div u (with the hoop strain
//   H = w / r added to S_yy and to D in axisymmetric runs, else 0),
// written to ZONE_SLOT_REALIZABILITY, which the realizability operation of those
// systems enforces (rho omega >= rho times the bound). Selected by the
// system's realizability mode:
//   0 off:    nothing;
//   1 eigen:  3 max(0, S_xx, S_yy, S_zz, the eigenvalues of the 2x2
//             principal blocks (xy, xz, yz) of S) - three times a lower
//             estimate of the largest eigenvalue of S, never negative;
//   2 strain: sqrt(3) 24/23 sqrt(2 S:S).
// The velocity gradients are read from ZONE_SLOT_GRAD_U on (du/dx, du/dy,
// du/dz, dv/dx, ... dw/dz), w from ZONE_SLOT_W and the centroid z.
#include "core/kernel_forms.h"
#include "core/system_model.h"

// The bounds of one velocity gradient (row-major, du/dx first) with the
// third velocity component w, the centroid coordinate z and the hoop hook of
// the system's physics table (the operations take their system's).
double trb_realizability_eigen_bound(const double gradient[9], double w, double z, phys_hoop_f hoop);
double trb_realizability_strain_bound(const double gradient[9], double w, double z, phys_hoop_f hoop);

// The per-cell operations (the context's current cell); a zone without the
// gradient or bound fields is left alone.
success_t trb_realizability_off(zone_worker_t* worker);
success_t trb_realizability_eigen(zone_worker_t* worker);
success_t trb_realizability_strain(zone_worker_t* worker);

// Indexed by the system's realizability mode.
extern const zone_task_f g_trb_realizability_table[3];
