#pragma once
// The periodic outputs as the time loop reaches them. The writers live in
// the output layer, above the solver; the output layer installs them here
// when it creates its lists, so the loop calls them without depending on it.
//
// Each call is collective over the own designation and returns the agreed
// flag; before an output layer installed them they fail with message 12.

// The loop's output state: the interval counter (iterations, or physical
// steps in dual-time runs, counted on from the loaded sequence) and the
// requests of the end of the run or of the control file. A step clears both
// requests.
struct output_request_t {
  long counter;
  int plot_pending;
  int table_pending;
};

struct output_hooks_t {
  int (*bind)(int moving_grid, int spatial_order);
  int (*print_and_table)(output_request_t* request);
  int (*point_clouds)();
};

void output_hooks_install(const output_hooks_t& hooks);

// Binds every plot item and table column, once at set-up.
int output_bind(int moving_grid, int spatial_order);
// The plots and tables due at the request's counter.
int output_print_and_table(output_request_t* request);
// The point clouds, once at the end of a finite-volume run.
int output_point_clouds();
