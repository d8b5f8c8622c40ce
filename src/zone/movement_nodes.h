#pragma once
// Node work of the grid-motion zone tasks on plain arrays: the saved node
// coordinates of a moving cluster and their placement in the current state,
// and the displacement steps of the finite-element grid movement. The zone
// tasks hand each zone's arrays to these.
#include <cstddef>

#include "zone/movement.h"

// Node coordinates are read and written as x, y, z at xyz + stride * i.
void movement_backup_points(std::size_t n, const double* xyz, std::size_t stride, double* bx, double* by,
                            double* bz);
// Every node anew from its saved coordinates and states[0]: the backups are
// never changed, so the grid is a pure function of them and of the state.
void movement_place_points(const movement_t* movement, std::size_t n, const double* bx, const double* by,
                           const double* bz, double* xyz, std::size_t stride);

// Displacement steps of the finite-element grid movement; inc and acc are
// the three per-axis arrays of increments and accumulated displacements.
void fe_grid_zero(std::size_t n, double* const inc[3]);
void fe_grid_load(std::size_t n, double* xyz, std::size_t stride, double* const inc[3], double* const acc[3]);
void fe_grid_update(std::size_t n, double* xyz, std::size_t stride, double* const inc[3], double* const acc[3]);
// Clears the increment of every node and axis whose recession mask is 1.0.
void fe_grid_apply_masks(std::size_t n, const double* const mask[3], double* const inc[3]);
