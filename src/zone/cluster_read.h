#pragma once
// The start-up read of the clusters: the whole-cluster counts ("Cluster
// Read"), the division of every cluster into parts over the ranks of its
// designation and the read of each rank's parts into zones with the owners
// of their halo and ghost cells numbered ("Cluster Read Distributed").
#include <cstdint>

#include "grid/cluster.h"

// Each acts on the calling rank's designation and returns 1 or 0; the
// argument is the runner's and is not read.
int cluster_read(void* unused);
int cluster_split(void* unused);
int cluster_read_parts(void* unused);

// Position in the cluster's parts of the part holding the cell (the parts are
// stored in increasing order of their first cell and cover every cell).
std::uint32_t cluster_part_of_cell(const cluster_t* cluster, std::uint32_t cell);

// Halo layers the reader adds around a part: 4 for the single-pass PETSc
// march, 3 when finite-element systems exist, else 2.
std::uint32_t cluster_halo_levels();
