#pragma once
// The periodic outputs of the time loop: the plots and tables of one output
// step, and the binding of their items before the first one.
//
// A plot is due when the counter is a multiple of its interval or a plot is
// pending, and the counter is above the counter it was last written at; a
// table (one with a sampling method) is due when a table is pending, or the
// counter is a multiple of its interval and above its last counter. So a
// plot is never written twice at one counter, and a pending table is
// written again even at a counter it was written at.
#include "core/output_hooks.h"
#include "core/status.h"

struct zone_worker_t;
struct plot_t;
struct output_table_t;

// The loop reaches these through core/output_hooks.h, installed by
// plot_init (output_step_install).
void output_step_install();

// Collective over the own designation, once at set-up: binds every item of
// every plot, then every column of every table; every item is tried and
// every refusal reported. The agreed flag.
int solver_output_bind(int moving_grid, int spatial_order);

// Collective over the own designation, after an iteration: when a plot or a
// table is due, one zone pass expands every zone's values through the
// systems' print sweeps and samples the due tables ("solver_zone_table"
// when only tables are due); with plots due it also lends the plot values
// of the nodes other zones hold only through their halo
// ("solver_zone_lend", output/plot_node_share.h), and a second pass writes
// the due plots' zone files ("solver_zone_print"); then the master writes
// the layouts of the due plots and the due tables' files. Records the
// counter of each written output. The agreed flag; 1 when nothing was due.
int solver_print_and_table(output_request_t* request);

bool solver_plot_due(const plot_t& plot, const output_request_t& request);
bool solver_table_due(const output_table_t& table, const output_request_t& request);

// The zone tasks of the step; their user value is the output_request_t.
success_t solver_zone_lend(zone_worker_t* worker);
success_t solver_zone_print(zone_worker_t* worker);
success_t solver_zone_table(zone_worker_t* worker);
