#pragma once
// Node motion of moving clusters: the saved node coordinates of every zone
// and their placement in the current state, as zone tasks and on plain
// arrays; and the displacement steps of the finite-element grid movement.
#include <cstddef>
#include <cstdint>

#include "grid/movement.h"
#include "zone/zone.h"

struct zone_worker_t;

// Asks for the node backup arrays when the run has moving grids: their slots
// of the finite-volume layout get arrays of their own. Returns 1.
int movement_prepare();

// Zone tasks. The backups are saved at start-up only; every step places the
// nodes anew from them, so the grid is a pure function of them and of the
// cluster's current state.
success_t movement_backup_nodes(zone_worker_t* worker);
// Keeps the cell-centre arrays where the moving-grid kernels look for them.
success_t movement_backup_cells(zone_worker_t* worker);
// Places the nodes of a moving cluster's zone in states[0]; the state must be
// that of the solver's physical time (message 0 and 0 otherwise).
success_t movement_update_nodes(zone_worker_t* worker);

// Node coordinates are read and written as x, y, z at xyz + stride * i; the
// backups are per-axis stack fields.
void movement_backup_points(std::size_t n, const double* xyz, std::size_t stride, zone_field_t bx, zone_field_t by,
                            zone_field_t bz);
void movement_place_points(const movement_t* movement, std::size_t n, zone_field_t bx, zone_field_t by,
                           zone_field_t bz, double* xyz, std::size_t stride);

// Displacement steps of the finite-element grid movement; inc and acc are
// the three per-axis fields of increments and accumulated displacements.
void fe_grid_zero(std::uint32_t n, const zone_field_t inc[3]);
void fe_grid_load(std::uint32_t n, double* xyz, std::size_t stride, const zone_field_t inc[3],
                  const zone_field_t acc[3]);
void fe_grid_update(std::uint32_t n, double* xyz, std::size_t stride, const zone_field_t inc[3],
                    const zone_field_t acc[3]);
// Clears the increment of every node and axis whose recession mask is 1.0.
void fe_grid_apply_masks(std::uint32_t n, const zone_field_t mask[3], const zone_field_t inc[3]);
