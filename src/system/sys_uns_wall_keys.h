#pragma once
// Wall-distance key files: the distances of a cluster saved under the input
// numbering of its grid, so that a later run of the same grid loads them on
// any number of ranks. Header key + cluster name + "-wall.distance" (uint32
// 32, 1 real per record, N parts, per saving rank the smallest first and
// largest last global cell of its parts); part k = rank k - 1 of the saving
// run, records (uint32 input number, double distance).
//
// The numbering comes from the ".cnv" file of the cluster's converted grid
// in the save directory, checked against the cluster's cell count; without
// a valid one nothing is loaded or saved: the load names the missing or bad
// file (message 14, 16 or 18) and the distance is computed.
#include <string>

struct cluster_t;
struct zone_t;

// Copies the distance of each boundary face's inner cell to its ghost cell.
void sys_uns_wall_distance_to_ghosts(zone_t* zone);

// The ".cnv" file of the cluster's grid for its current number of parts.
std::string sys_uns_key_cnv_path(const cluster_t* cluster);
// The header file (part 0) or part file k of the cluster's wall distance.
std::string sys_uns_wall_key_name(const cluster_t* cluster, long part);

// Collective over the rank's designation. 1 when every rank found every own
// cell of its zones of the cluster in the files (message 146 by the master);
// otherwise every rank computes: those that failed give 23, 24 or 25 for
// the causes met and warning 70, and the zones keep no loaded value.
int sys_uns_wall_distance_load(cluster_t* cluster);

// Collective: every rank writes its part under a temporary name, the master
// the header; only when every rank succeeded are the parts renamed, then the
// header (message 147), so a failed save leaves the previous set intact.
// Without a numbering file nothing is saved and the result is 1.
int sys_uns_wall_distance_save(cluster_t* cluster);
