#pragma once
// Restart flow fields: per cluster and system one ranges file, saying which
// saved rank held which cluster cell numbers, and one data file per saved
// rank with a record per owned cell: the cell's cluster number (uint32) and
// its values (doubles). Records carry cluster numbers, not local indices, so
// a run on another rank count finds its cells by number.
//
// Ranges file:  uint32 tag 32, uint32 V (values per cell), uint32 R (saved
//               ranks), then per rank r < R the pair (smallest first, largest
//               last) cluster cell number of its parts; (2147483647, 0) for a
//               rank without a part.
// Data file r:  records uint32 number, V doubles; zone by zone in the rank's
//               zone order, own cells in zone order.
// Native byte order, no record markers. The dual-time set ("+dual") holds
// 2V values per cell: the last physical time level, then the one before.
// Node sets (finite-element systems) have the same form with cluster node
// numbers: ranges from the parts' node spans, a record per node the zone
// owns, read into every node of a zone (shared ones included) by number; the
// node fields of a level are the slots from the system's set number on, one
// per equation.
//
// A save writes every file under "<name>.tmp" and renames the whole set only
// after every rank wrote its part, so a failed save leaves the previous set
// as it was.
#include <cstdint>
#include <span>
#include <string>

struct system_t;
struct cluster_t;

inline constexpr std::uint32_t RESTART_TAG = 32;
inline constexpr std::uint32_t RESTART_NO_FIRST = 2147483647u;

enum restart_kind_e : int {
  RESTART_SOLUTION = 0,  // cells: the current state
  RESTART_DUAL = 1,      // cells: the two earlier physical time levels ("+dual")
  RESTART_NODES = 2,     // finite-element nodes: the current node solution
  RESTART_UNSTEADY = 3,  // finite-element nodes: the previous time level ("+unsteady")
};

// "<prefix><cluster>[%%<sequence>]-<system>[+<kind>][@<n>]": n 0 names the
// ranges file, r + 1 the data file of rank r. Every separator is always
// written, so cluster "a" at sequence 2 and cluster "a2" never share a name.
std::string restart_file_name(const char* prefix, const char* cluster, unsigned sequence, const char* system,
                              int kind, unsigned n);

// Collective over the own designation: saves the set of one cluster and
// system under the save path. 1 on every rank, or 0 on every rank after
// message 14 (open) or 17 (write) on the rank that failed.
int restart_save_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind);

// Saves the current solution (and with dual the time levels) of every
// cluster and finite-volume system, then message 138 with the counter.
// Collective; the agreed flag.
int restart_save_all(unsigned sequence, long counter, int dual);

// Loads the set of one cluster and system from the load path and the load
// sequence into the own cells (or all nodes) of this rank's zones of the cluster. Reads only
// the data files whose ranges overlap a zone's numbers. 0 after message 14
// (ranges file missing), 16 (short read), 18 (not a ranges file, other V or a
// damaged record) or 22 (a cell or node found in no data file). The dual set reports
// 14, 16 and 18 as warnings: the caller then starts the time levels from the
// current state. Not collective: the caller agrees the flag.
int restart_load_cluster(const system_t* system, const cluster_t* cluster, int kind);

// As restart_load_cluster for a changed decomposition: every data file is
// read and each record's number n becomes into_current[through[n]] before it
// is matched; a number outside either table is a damaged record (message 18).
int restart_load_cluster_mapped(const system_t* system, const cluster_t* cluster,
                                std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through);
