#pragma once
// Binding of plot items and table columns to where their values live, and
// their values at the grid nodes.
//
// The items this layer evaluates by itself are the geometric and generic
// ones: rank (45), part (46), owner (47), orig (48), the wall distance (15),
// the residual (13) and relaxation factor (14) of a system, and the
// cell-table items (limiters 28..35, velocity gradients 36..44), read from
// the zone's cell fields. The flow-state items of a model (codes 0..5,
// 16..23 of the mean flow) are bound by that model's binder, registered by
// plot_init (plot_mean_flow_bind); the codes of a model with no binder are
// refused at binding with a message naming the code and the missing model,
// so a run never writes a column of zeros in their place.
#include <cstdint>

#include "output/plot.h"

struct zone_worker_t;
struct zone_t;

// A model's binder: fills location and slots of an item of one of its
// codes; 1 when bound, 0 after a message.
using plot_binder_f = int (*)(plot_variable_t* item, int moving_grid);
// The mean-flow system registers its binder when it is built (codes 0..5 and 16..23).
void plot_set_mean_flow_binder(plot_binder_f binder);

// The ablation systems register theirs (codes 49..62) when they are built,
// and the evaluation of the codes their binder leaves derived.
void plot_set_ablation_binder(plot_binder_f binder);
using plot_value_f = double (*)(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item);
void plot_set_ablation_value(plot_value_f value);

// The mean-flow binder: codes 0..5 and 16..23. Velocity components bind to
// the grid-velocity location on a moving grid.
int plot_mean_flow_bind(plot_variable_t* item, int moving_grid);
// Registers the mean-flow binder and the point-cloud criteria of the mean
// flow (Mach number, pressure, density, speed). plot_init calls it.
void plot_mean_flow_register();

// The multi-component binder: the wall heat flux (25) and its species
// diffusion part (26), derived, and the mass fraction of the species the item
// names (27); refused without a multi-component system.
int plot_mixture_bind(plot_variable_t* item);
// The equilibrium gas's species mass fraction (24): refused (message 66)
// when the species the item names has no mass-fraction table.
int plot_equilibrium_species_bind(plot_variable_t* item);

// Binds one item. spatial_order 2 allows the limiter and gradient items.
// 1 when bound, 0 after message 4 (unavailable in the spatial order) or 3
// (a code of a model that is not built, naming both).
int uns_plot_variable_bind(plot_variable_t* item, int moving_grid, int spatial_order);
// Binds every item of every plot; tries all, the AND of the results.
int plot_bind_all(int moving_grid, int spatial_order);

// The value of a state-location item at a node (mean over the node's cells
// but the 2-D/axis ghosts; velocities 0 at no-slip wall nodes; the grid
// velocity over every cell, and at no-slip wall nodes the velocity of the
// cluster's rigid-body motion), and of the mean flow's derived items 16..23.
double plot_state_value(const zone_t* zone, std::uint32_t node, const plot_variable_t& item);
double plot_flow_value(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item);
// Code 24 of the equilibrium gas: the mass fraction of the item's species
// (its variable names it) from the species' (pressure, temperature) table
// at the mean pressure and temperature of the node's cells (2d and axis
// ghosts left out); 0 without the table.
double plot_species_mass_fraction(const zone_t* zone, std::uint32_t node, const plot_variable_t& item);

// Whether an item reads its system's right-hand side (code 13, the
// residual): the loop then leaves the right-hand side of an iteration's
// last stage in place until the outputs after it.
bool plot_item_reads_residual(const plot_variable_t& item);

// The value of a bound item at node n of the worker's zone.
double uns_node_value(const zone_worker_t* worker, std::uint32_t node, const plot_variable_t& item);
