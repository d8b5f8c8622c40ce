#pragma once
// The periodic outputs as the time loop reaches them. The writers live in
// the output layer, above the solver; the output layer installs them here
// when it creates its lists, so the loop calls them without depending on it.
//
// Each call returns the agreed flag of a collective step (the loads: this
// rank's flag, which the caller agrees); before an output layer installed
// them they fail with message 12.
#include <cstdint>
#include <span>

struct system_t;
struct cluster_t;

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
  int (*restart_save)(unsigned sequence, long counter, int dual);
  int (*restart_load)(const system_t* system, const cluster_t* cluster, int kind);
  int (*restart_load_mapped)(const system_t* system, const cluster_t* cluster, std::span<const std::uint32_t> into_current,
                             std::span<const std::uint32_t> through);
};

void output_hooks_install(const output_hooks_t& hooks);

// Binds every plot item and table column, once at set-up.
int output_bind(int moving_grid, int spatial_order);
// The plots and tables due at the request's counter.
int output_print_and_table(output_request_t* request);
// The point clouds, once at the end of a finite-volume run.
int output_point_clouds();
// Restart flow fields (the kinds and file sets of output/restart_field.h):
// the save of every cluster and finite-volume system, collective, message
// 138 at the end; the load of one cluster and system on this rank, on the
// saved decomposition or through the maps of a changed one.
int output_restart_save(unsigned sequence, long counter, int dual);
int output_restart_load(const system_t* system, const cluster_t* cluster, int kind);
int output_restart_load_mapped(const system_t* system, const cluster_t* cluster,
                               std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through);
