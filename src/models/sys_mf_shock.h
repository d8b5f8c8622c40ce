#pragma once
// The shock sensor of the mean flow's HLLC and AUSM+-up runs ("hllc.roe",
// "hllc.davis", "ausm", not preconditioned) in steady runs of the implicit
// marches: per cell its largest relative pressure jump to a face
// neighbour where the cell is compressed,
//   s = max over the cell's faces of |p_n - p| / min(p_n, p)  where the mean
//   face velocities (u + u_n) / 2 . n flow into the cell on balance, else 0
//   (an expansion, such as the fan around a blunt body's shoulder, keeps
//   HLLC in its boundary layer),
// taken in the pack from the expanded pressures (the ghosts' set by their
// boundary kernels, ghosts themselves 0) and exchanged with the halos like
// the gradients; the HLLC and AUSM+-up face fluxes give way to HLL (of the
// HLLC flux's own wave speeds, Roe-Einfeldt's for AUSM+-up) by the larger
// sensor of their two cells (flux/flx_mf_hllc.h). AUSM+-up, too, lets the
// shock's cells of a grid aligned with a strong shock decouple along it: a
// Mach 8 cylinder of 61 x 48 cells settled with its stagnation pressure 15 %
// below the pitot pressure and two heat-flux peaks 20 degrees off the
// stagnation line, and finer grids limit-cycled 2.4 decades down.
//
// At second order the same weight takes a cell of such a shock towards first
// order: after the pack (its limiter and the lag of its values) the five
// limiter values of every own cell are multiplied by 1 - w(s), w the HLL
// weight of the cell's own sensor: wholly first order from a pressure ratio
// of 9 on, untouched below 5, so that smooth flow, boundary layers and
// weaker shocks keep their reconstruction bit for bit. The reconstruction
// inside a captured shock is no more accurate than first order, and there
// the limited increments kept the shock moving: on a Mach 8 cylinder the cells of the
// bow shock's front, their fluxes wholly HLL, swung slowly (a period of
// about 50 iterations) with their limiter values and the run cycled 3 to 3.6
// decades down (61 x 48 cells with "ausm", 81 x 48 with hllc.roe, K = 500,
// CFL 200); with the shock at first order every grid of 61 x 48 to 121 x 128
// cells converged ten decades with either flux, mirrored to 1e-11. Holding
// the sensor still once the set of cells at weight 1/2 or more had stopped
// changing (50 iterations) converged 61 x 48 with "ausm" but left 81 x 48
// with hllc.roe cycling, and made 81 x 48 with "ausm" cycle: the sensor is
// not what swings.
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
// The sensor after a second-order pack of the range's cells (above).
success_t sys_mf_shock_sensor_reconstructed(zone_worker_t* w, std::uint32_t first, std::uint32_t count);

// After the system's selectors are installed: requests the sensor's storage
// (and its halo exchange) and takes the sensed twins of the pack selector's
// kernels, for a run whose flux takes the sensor. 0 (message 6) when memory
// runs out.
int sys_mf_install_shock_sensor(system_t* system);

