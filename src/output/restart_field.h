#pragma once
// Restart flow fields: per cluster and system one ranges file, saying which
// saved rank held which cluster cell numbers, and one data file per saved
// rank with a record per owned cell: the cell's cluster number (uint32) and
// its values (doubles). Records carry cluster numbers, not local indices, so
// a run on another rank count finds its cells by number.
//
// Ranges file:  uint32 tag 32, uint32 E (the system's equation count),
//               uint32 R (saved ranks), then per rank r < R the pair
//               (smallest first, largest last) cluster cell number of its
//               parts; (2147483647, 0) for a rank without a part; then
//               records of a uint32 tag, a uint32 length B and B bytes:
//               tag 33, for a system whose model names its variables (a
//               mixture's species), the names separated by blanks; tag 34,
//               for a flow system, its gas (uint32: 0 perfect, 1
//               equilibrium, 2 multi-component); tag 35, for cell sets of a
//               grid the run converted, the uint32 CRC-32 and the uint64
//               length of the numbering of the partition the cells follow
//               (its ".cnv"), by which a run on another rank count finds
//               that numbering among the conversions of any key. A set is loaded only into a system of
//               the same gas and the same names in the same order (message
//               22, with what the set holds and what the run has,
//               otherwise). A ranges file without them (earlier versions)
//               loads as the equation count allows, except into a mixture
//               of one species, which refuses a set that records neither
//               gas nor species (message 22): a perfect or equilibrium gas
//               saves as many values.
// Data file r:  records uint32 number, E doubles; zone by zone in the rank's
//               zone order, own cells in zone order.
// Native byte order, no record markers. The dual-time set ("+dual") holds
// 2E values per record: the last physical time level, then the one before
// (earlier versions wrote 2E in its ranges file's count too; such files load).
// Node sets (finite-element systems) have the same form with cluster node
// numbers: ranges from the parts' node spans, a record per node the zone
// owns, read into every node of a zone (shared ones included) by number; the
// node fields of a level are the slots from the system's set number on, one
// per equation. The grid set ("+grid") of a grid movement beside a flow
// holds per node its displacement (the solution, 3 values), then its
// coordinates x, y, z, so that a restart puts every node back bit for bit.
// A record that is not finite is damaged (message 18): none is ever saved.
//
// A save writes every file under "<name>.tmp" and renames the whole set only
// after every rank wrote its part, so a failed save leaves the previous set
// as it was. The renames of one save cannot happen at once: before the
// first, the master records every file of the save, one name per line
// relative to the save path, in "<save path>restart.pending" (for the
// finite-element designation "<save path>restart.fe.pending"; itself
// written under a temporary name), and removes the record after the last.
// A run killed between the renames leaves the record: a load then takes
// each listed file from its "<name>.tmp" while that still exists, so it
// reads the new save whole, never a mix of two; the next save into the
// folder first completes the renames of such a record. A record names only
// files of a save set under the save path (headers "[n]restart[.fe]", sets
// "<cluster>[%%n]-<system>[+kind][@n]" and motion histories
// "<cluster>[%%n]-grid_movement[_ascii]", no component "." or ".."): one
// that lists anything else renames nothing and stops the save (message 18
// with the record and the line).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct system_t;
struct cluster_t;

inline constexpr std::uint32_t RESTART_TAG = 32;
inline constexpr std::uint32_t RESTART_NO_FIRST = 2147483647u;
inline constexpr std::uint32_t RESTART_NAMES_TAG = 33;
inline constexpr std::uint32_t RESTART_GAS_TAG = 34;
inline constexpr std::uint32_t RESTART_NUMBERING_TAG = 35;

enum restart_kind_e : int {
  RESTART_SOLUTION = 0,  // cells: the current state
  RESTART_DUAL = 1,      // cells: the two earlier physical time levels ("+dual")
  RESTART_NODES = 2,     // finite-element nodes: the current node solution
  RESTART_UNSTEADY = 3,  // finite-element nodes: the previous time level ("+unsteady")
  RESTART_GRID = 4,      // the nodes of a flow's grid movement: displacement and coordinates ("+grid")
};

// "<prefix><cluster>[%%<sequence>]-<system>[+<kind>][@<n>]": n 0 names the
// ranges file, r + 1 the data file of rank r. Every separator is always
// written, so cluster "a" at sequence 2 and cluster "a2" never share a name.
std::string restart_file_name(const char* prefix, const char* cluster, unsigned sequence, const char* system,
                              int kind, unsigned n);

// Collective over the own designation: saves the set of one cluster and
// system under the save path. 1 on every rank, or 0 on every rank after
// message 14 (open), 17 (write) or 54 (a value that is not finite: nothing
// non-finite is ever saved) on the rank that failed.
int restart_save_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind);

// Saves the current solution (and with dual the time levels) of every
// cluster and finite-volume system, then message 138 with the counter.
// Nothing is renamed into place before every set of every rank is written.
// Collective; the agreed flag.
int restart_save_all(unsigned sequence, long counter, int dual);

// The pieces of a save, for a writer that adds files of its own to the set
// (the restart header): a stage writes "<name>.tmp" files and lists the
// final names; publish records the set, renames the lists in the order
// data, ranges, last, agreeing after each list, and removes the record;
// discard removes the staged files of a failed save.
struct restart_staged_t {
  std::vector<std::string> data;    // every rank's own files
  std::vector<std::string> ranges;  // the master's ranges files
  std::vector<std::string> last;    // renamed after everything else (motion histories, then headers)
};
// Collective (node sets gather their spans); the local flag, not agreed.
int restart_stage_cluster(const system_t* system, const cluster_t* cluster, unsigned sequence, int kind,
                          restart_staged_t* staged);
// Every unstructured cluster and finite-volume system, and with dual their
// time levels. Collective; the local flag, not agreed.
int restart_stage_all(unsigned sequence, int dual, restart_staged_t* staged);
// Collective; the agreed flag. A failed rename is message 17. A save that
// fails before its record is in place is discarded; one that fails after
// keeps its record and its staged files, which loads then read.
int restart_publish(const restart_staged_t& staged);
void restart_discard(const restart_staged_t& staged);

// "<prefix>restart.pending" ("<prefix>restart.fe.pending" on the
// finite-element designation).
std::string restart_pending_name(const char* prefix);
// Collective: completes the renames of a save interrupted in the save
// folder (the master renames every listed "<name>.tmp" still there, then
// removes the record). The agreed flag (0 after message 17, or 18 for a
// record that lists a name of no save set, which stays as it was).
int restart_pending_complete();
// The file a load reads for path (a name under the load path): "<path>.tmp"
// when the load folder's record lists it and it still exists, else path.
std::string restart_load_source(const std::string& path);
// Forgets the record read for restart_load_source (a new load reads it again).
void restart_pending_forget();

// Loads the set of one cluster and system from the load path and the load
// sequence into the own cells (or all nodes) of this rank's zones of the cluster. Reads only
// the data files whose ranges overlap a zone's numbers. 0 after message 14
// (ranges file missing), 16 (short read, or a file that is not regular), 18
// (not a ranges file, another equation count, a damaged record, or a record
// that holds a value that is not finite or a density of the system's below
// 0: with the data file and the number) or 22 (a set saved from a grid of
// another cell or node count, by another gas or for other species, or a cell
// or node found in no data file; a line names the file: the data file that is
// missing, or the ranges file). The dual set reports 14, 16, 18 and the count
// of 22 as warnings, a cell found in no data file as an error: the caller then
// starts the time levels from the current state. Not collective: the caller agrees the flag.
int restart_load_cluster(const system_t* system, const cluster_t* cluster, int kind);

// As restart_load_cluster for a changed decomposition: every data file is
// read and each record's number n becomes into_current[through[n]] before it
// is matched; a number outside either table is a damaged record (message 18).
int restart_load_cluster_mapped(const system_t* system, const cluster_t* cluster,
                                std::span<const std::uint32_t> into_current, std::span<const std::uint32_t> through);

// The renumbering of a set saved on another number of ranks (see above).
struct restart_numbering_t {
  std::span<const std::uint32_t> into_current;
  std::span<const std::uint32_t> through;
};

// The general load: any kind, the files of the given sequence (the one the
// restart header names), renumbered when a numbering is given. Besides the
// failures above, a number beyond the cluster's cells (or nodes) and a
// second record of one entity are damaged records (message 18 with the data
// file and the number).
int restart_load_set(const system_t* system, const cluster_t* cluster, int kind, unsigned sequence,
                     const restart_numbering_t* numbering);

// The numbering of the cells of a converted grid's partition (its ".cnv"
// file): its CRC-32 and its length in bytes.
struct restart_numbering_sum_t {
  std::uint32_t crc;
  std::uint64_t bytes;
  bool operator==(const restart_numbering_sum_t&) const = default;
};
// The sum of a file; 0 when it cannot be read.
int restart_numbering_sum(const std::string& path, restart_numbering_sum_t* sum);

// The number of ranks that saved the set of the sequence, from its ranges
// file, and the sum of the numbering its cells follow (*recorded false when
// the set does not record it: sets of earlier versions, grids given
// ready-converted); 0 after message 14, 16, 18 or 22.
int restart_saved_numbering(const system_t* system, const cluster_t* cluster, int kind, unsigned sequence,
                            std::uint32_t* ranks, restart_numbering_sum_t* sum, bool* recorded);
