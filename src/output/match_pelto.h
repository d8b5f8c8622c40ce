#pragma once
// Starting a cluster from a flow field of the sister solver pelto, computed
// on its own structured, vertex-based grid blocks ("-pelto.prefix" of the
// cluster, once per block in block order). Every own cell of every zone of
// the cluster takes the state of the nearest pelto grid point to its centre
// (no interpolation).
//
// Grid file "<prefix>.xyz" (native binary): int32 ni, nj, nk; then x, y, z,
// each ni nj nk doubles, point (i, j, k) at (k nj + j) ni + i.
// Flow file "<prefix>.load": uint64 (unused), uint64 NI, NJ, NK (= ni + 4,
// nj + 4, nk + 4: two layers around the grid), 4 doubles (unused), then the
// arrays r, u, v, w, p and, for the equilibrium gas, et (total energy per
// unit volume), for the multi-component gas T and the mass fraction of every
// species of the mixture (cy, species by species), with a k-omega system k
// and omega, each N = NI NJ NK doubles; point (i, j, k) at
// ((k + 2) NJ + (j + 2)) NI + (i + 2). Both files must have exactly the size
// their counts give, so a count read from a damaged file never sizes a read.
//
// Search per cell: the points around the previous cell's match first (a
// window of two points each way), taken at once when closer than 1e-12;
// otherwise every block and point in storage order; the first of equal
// distances wins. In a two-dimensional case z is left out of the distance.
// The matches of a zone are kept in a cache file under the save path named
// by the CRC-32 of the pelto grids and of the zone's cell centres, so a later
// start on the same grids skips the search and a cache never serves other
// grids. A cache that cannot be read or written is reported as a warning and
// the search runs.
//
// State: the first finite-volume system's Q set (r, ru, rv, rw, re) gets
// rho, rho u, rho v, rho w (axisymmetric: rho w and rho v exchanged) and
// rho E from the equation of state (equilibrium gas: et as it is). The
// multi-component set (r u, r v, r w, r E, r_s) is built at the density of
// the point's p, T and mass fractions, r = p / (R(Y) T), with E = e(Y, T) +
// |u|^2 / 2 (+ k with a k-omega system) and r_s = r Y_s. A k-omega system's
// Q set gets rho k and rho omega at the density of the flow's state.
#include <cstdint>
#include <string>
#include <vector>

struct cluster_t;
struct eos_t;
struct system_t;

struct pelto_block_t {
  std::int32_t ni = 0, nj = 0, nk = 0;
  std::vector<double> x, y, z;
  std::uint64_t NI = 0, NJ = 0, NK = 0;
  std::vector<double> r, u, v, w, p, et, T, k, omega;
  std::vector<std::vector<double>> cy;  // mass fractions, species by species
  std::string flow_path;
};

// Reads both files of a block. 0 after message 14 (a file missing), 16 (a
// read failed) or 18 (a size or count that does not fit).
// `species` is the number of mass-fraction arrays (0 without a mixture);
// `k_omega` adds the arrays of k and omega.
int pelto_read_block(const std::string& prefix, bool equilibrium, std::uint32_t species, bool k_omega,
                     pelto_block_t* block);

// The match of one cell: block and flow-array position.
struct pelto_point_t {
  std::int32_t block;
  std::int32_t position;
};

// Matches cells of the given centres (one after the other, as a zone's own
// cells in local order); *exact counts those closer than 1e-12.
std::vector<pelto_point_t> pelto_match(const std::vector<pelto_block_t>& blocks, const double* x, const double* y,
                                       const double* z, std::uint32_t ncells, bool three_dimensional,
                                       std::uint32_t* exact);

struct pelto_options_t {
  bool three_dimensional;
  bool axisymmetric;
  bool equilibrium;
  bool mixture;              // the multi-component gas of mcg_get(0)
  const eos_t* eos;         // the run's equation of state
  const char* cache_prefix;  // where match caches go (the save path); null: no cache
  const system_t* k_omega = nullptr;  // the run's k-omega system, if any
};

// Maps the blocks of the cluster's "-pelto.prefix" list onto the own cells of
// this rank's zones of the cluster, into the system's Q set. 0 after a
// message: a block that cannot be read, a state that is not finite or has a
// density or pressure not above 0, or k below 0 or omega not above 0
// (message 18 with the flow file and the position). Not collective: the caller agrees the flag.
int match_pelto_to_kavex(const cluster_t* cluster, const system_t* flow, const pelto_options_t& options);
