#pragma once
// The shock sensor of the mean flow's HLLC runs ("hllc.roe", "hllc.davis",
// not preconditioned) in steady runs of the implicit marches: per cell its largest relative pressure jump to a face
// neighbour where the cell is compressed,
//   s = max over the cell's faces of |p_n - p| / min(p_n, p)  where the mean
//   face velocities (u + u_n) / 2 . n flow into the cell on balance, else 0
//   (an expansion, such as the fan around a blunt body's shoulder, keeps
//   HLLC in its boundary layer),
// taken in the pack from the expanded pressures (the ghosts' set by their
// boundary kernels, ghosts themselves 0) and exchanged with the halos like
// the gradients; the HLLC face fluxes give way to HLL by the larger sensor
// of their two cells (flux/flx_mf_hllc.h).
//
// The pack kernels the selectors chose are kept and the sensor taken after
// them: the inviscid and viscous packs of own cells (and of the halo cells
// that pack themselves under the single pass), the ghost packs; where no
// kernel packs a cell (first order), the sensor alone.
#include "core/system_list.h"
#include "zone/zone.h"

// Whether the run's flux takes the sensor.
bool sys_mf_shock_sensed();

success_t sys_mf_shock_sensor(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// After the system's selectors are installed: requests the sensor's storage
// (and its halo exchange) and takes the sensed twins of the pack selector's
// kernels, for a run whose flux takes the sensor. 0 (message 6) when memory
// runs out.
int sys_mf_install_shock_sensor(system_t* system);

