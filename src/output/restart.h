#pragma once
// Restarts of the finite-volume run: the header that carries the counter,
// the physical time and each system's reference residual and pseudo time,
// the save of the whole set (header and the field sets of restart_field.h),
// and the load task that reads it back, renumbering the cells when the set
// was saved on another number of ranks.
//
// Header "<save path>[<S>]restart" (S the save sequence when not 0), native
// binary: uint32 counter, sequence, ranks, designation (0 finite volume),
// reserved 0; double physical time, four reserved 0.0; then per
// finite-volume system in registry order: double res_ref, time, three
// reserved 0.0. A save with a sequence S writes the header twice, under S
// and under no number, so that the latest set is always found without one.
//
// Save: every file is written under "<name>.tmp"; only when every rank wrote
// every file are they renamed, the field data first, then the ranges files,
// the headers last. A failed save leaves the previous set whole.
//
// Load: the header of the load sequence names the sequence of the field
// files (a "-save.sequential" run restarted from its un-numbered header reads
// the latest numbered set). With another rank count the saved cell numbers
// go through the saved and the current ".cnv" of the cluster's grid.
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

struct cluster_t;
struct zone_worker_t;

inline constexpr std::uint32_t RESTART_HEADER_WORDS = 5;
inline constexpr std::uint32_t RESTART_HEADER_REALS = 5;
inline constexpr std::uint32_t RESTART_SYSTEM_REALS = 5;

struct restart_system_values_t {
  double res_ref;
  double time;
};

struct restart_header_t {
  std::uint32_t counter;
  std::uint32_t sequence;
  std::uint32_t ranks;
  std::uint32_t designation;
  double dualtime;
  std::vector<restart_system_values_t> systems;
};

// "<prefix>[<sequence>]restart"; the finite-element run's header is
// "<prefix>[<sequence>]restart.fe", so that a flow and a solid run side by
// side under one save path keep headers of their own.
std::string restart_header_name(const char* prefix, unsigned sequence);
std::string restart_header_name_fe(const char* prefix, unsigned sequence);

// Writes the header (native binary). 0 after message 14 or 17.
int restart_header_write(const std::string& path, const restart_header_t& header);

enum restart_header_read_e : int {
  RESTART_HEADER_BAD = 0,      // reported: 16 cut short, 18 not a header of this run
  RESTART_HEADER_READ = 1,
  RESTART_HEADER_MISSING = 2,  // no file; nothing reported
};
// Reads a header of nsystems systems. A file shorter than that, or one that
// is not a regular file, is message 16;
// one of another length, a designation word other than 0 or a physical time
// that is not finite is message 18 (with the length or the word). A reference
// residual or pseudo time that is negative or not finite reads as 0.
// The designation word must be the expected one (0 finite volume, 1 finite
// elements).
int restart_header_read(const std::string& path, std::uint32_t nsystems, restart_header_t* header,
                        std::uint32_t designation = 0);

// The header of the current state: the counter and sequence given, the
// report's physical time, the finite-volume systems' res_ref and time.
restart_header_t restart_header_of_run(unsigned sequence, long counter);

// Collective over the finite-volume designation: saves the header(s) of the
// counter, every cluster's field sets of every finite-volume system under
// the sequence (0: un-numbered), with dual their time levels, the grid set
// ("+grid") of every cluster that the grid movement beside the flow moves
// and the motion histories of moving clusters, all one set (renamed into
// place together and listed in the save's record), then message 138 with
// the counter. The agreed flag.
int solver_restart_save(unsigned sequence, long counter, int dual);

// The renumbering tables of a set saved on saved_ranks ranks: the saved
// ".cnv" found through the grid cache's candidates (with the sum the set
// records, the first of them or of the conversions of any other key in
// their folders that has that sum), the current one beside the cluster's
// grid. 0 after message 73 on the master (and 14 or 16).
struct restart_numbering_sum_t;
int restart_numbering_build(const cluster_t* cluster, std::uint32_t saved_ranks, const restart_numbering_sum_t* saved_sum,
                            std::vector<std::uint32_t>* saved_input, std::vector<std::uint32_t>* input_current);

// The restart load task of the finite-volume set-up (a cluster task for
// cluster_worker_run_setup): header, field sets, time levels (from the state
// when their files are missing), the grid set of a grid movement beside the
// flow (which such a restart needs, message 14 and the way to start anew
// without it, unless the movement's line says "-reset"; its node numbers
// are the grid's, so it loads on any rank count), motion history (which a
// moving cluster needs, of the header's time, unless its input starts the
// motion anew: movement_restart); sets the report's physical
// time, the systems' res_ref and time, and g_run.loaded_iteration (the
// counter the set-up makes the load sequence). Without a load path only the
// sister-solver mapping runs. Not collective itself; the pass agrees.
success_t solver_cluster_load_restart(zone_worker_t* w);

// The restart load of the set-up: the load task over every cluster of the
// finite-volume designation, then the loaded counter becomes the load
// sequence. Collective; the agreed flag.
int solver_restart_load();

// ---- the finite-element run -------------------------------------------------------------------
// Header "restart.fe" (designation 1, per finite-element system its res_ref
// and time) and per cluster and finite-element system the node set of its
// solution (RESTART_NODES): node numbers are the grid's, so a set loads on
// any rank count. The step's start level is the loaded solution, except for
// a system that keeps its start-of-step set (model.fe.restart_step_level): that
// set is saved and loaded too (RESTART_UNSTEADY).
// Collective over the designation; the agreed flag; message 138 after a save.
int solver_restart_save_fe(unsigned sequence, long counter);
// The load task of one cluster (cluster_worker_run_setup): the header when
// there is one (its counter, physical time, res_ref and time; without one
// the node sets of the load sequence), then every system's node set. Not
// collective; the pass agrees.
success_t solver_cluster_load_restart_fe(zone_worker_t* w);
// The load pass of the finite-element set-up; the loaded counter becomes the
// load sequence. Collective; the agreed flag.
int solver_restart_load_fe();
