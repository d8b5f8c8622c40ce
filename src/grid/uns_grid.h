#pragma once
// The grid of an unstructured zone: its cells (own, then halo, then ghost
// cells), its nodes and the connectivity lists in compressed-row form. The
// per-face table (orig, cell_0, cell_1, node_first, node_count) lives in the
// zone's stack beside the face arrays the kernels read.
#include <cstdint>
#include <cstdio>

inline constexpr std::uint32_t UNS_NO_OWNER = 0xFFFFFFFFu;
inline constexpr std::int16_t UNS_BC_NONE = -2;  // bc_index of own and halo cells

struct uns_cell_t {
  std::uint32_t orig;         // record in ".cel+32"; ncells + boundary face for a ghost
  std::uint32_t owner_index;  // index in the owner zone's numbering
  std::uint32_t owner_zone;
  std::uint32_t owner_rank;
  std::uint32_t petsc_local;
  std::uint32_t petsc_global;
  std::int16_t bc_index;  // ghost cells: boundary condition of their patch
  std::uint32_t cell_cell_first, cell_cell_count;
  std::uint32_t cell_face_first, cell_face_count;
  std::uint32_t cell_node_first, cell_node_count;
};

// Node flag bits.
inline constexpr std::uint8_t UNS_NODE_COMPLETE = 2;  // every cell around the node is in the zone
inline constexpr std::uint8_t UNS_NODE_OWNED = 4;     // the zone owns the node (finite elements)

struct uns_node_t {
  std::uint32_t orig;  // record in ".vrt+32"
  std::uint32_t owner_index;
  std::uint32_t owner_zone;
  std::uint32_t owner_rank;
  std::uint32_t fe_index;
  std::uint8_t flags;
  std::int32_t fe_owned_row;
  std::int32_t fe_global_row;
  std::uint32_t node_face_first, node_face_count;
  std::uint32_t node_cell_first, node_cell_count;
};

// The run [first, first + count) of entity e in a list with offsets.
struct uns_run_t {
  std::uint32_t first, count;
};
inline uns_run_t uns_run_of(const std::uint32_t* offset, std::uint32_t e) { return {offset[e], offset[e + 1] - offset[e]}; }

template <typename T>
struct uns_array_t {
  std::uint64_t nelements;
  std::uint64_t elem_size;
  T* data;
};

// A connectivity list in compressed-row form. Each entity's run is named by
// the (first, count) pair of its record; the lists the sweeps read per
// entity (cell_face, node_cell) also keep the runs' bounds on their own:
// the entries of entity e are data[offset[e] .. offset[e + 1]), so a loop
// over the cells or nodes reads four bytes per entity instead of its whole
// record. offset is null in the other lists.
struct uns_list_t {
  std::uint64_t nelements;
  std::uint32_t* data;
  std::uint32_t* offset;  // one entry per entity and one more
};

// A run of faces [first, first + count).
struct uns_face_range_t {
  std::uint32_t first;
  std::uint32_t count;
};

// How the zone's faces are ordered for the sweeps: interior faces (two own
// or halo cells) come first, [0, first_boundary): those between two own
// cells by their lower cell and then the other, then those with a halo cell
// in the same order; the boundary faces follow, grouped by the boundary
// condition of their ghost cell in increasing condition index, each group
// by its own cell. bc[b] is the range of condition b (count 0 when the zone
// has no face of it); the ranges tile [first_boundary, number of faces).
// Ghost cells are numbered in the order of their boundary faces. Halo
// cells follow the own cells, so the interior faces between two halo cells
// are the last halo_pairs faces before first_boundary: no own cell reads
// their fluxes.
struct uns_face_classes_t {
  std::uint32_t first_boundary;
  std::uint32_t nbc;  // entries of bc: the boundary conditions known at the read
  uns_face_range_t* bc;
  std::uint32_t halo_pairs;
};

struct uns_grid_t {
  struct {
    std::uint32_t idx_last_own;   // own cells: [0, idx_last_own)
    std::uint32_t idx_last_neig;  // halo cells up to here, then ghost cells
  } build;
  uns_array_t<uns_cell_t> cell;
  uns_array_t<uns_node_t> node;
  // Coordinates of node n at node_xyz[3n .. 3n + 2], after the cluster's
  // transform; grid motion moves them. One array, so the geometry and the
  // motion read them as packed points.
  double* node_xyz;
  uns_list_t cell_cell;  // vertex neighbours, only with least-squares gradients
  uns_list_t cell_face;
  uns_list_t cell_node;
  uns_list_t face_node;
  uns_list_t node_face;
  uns_list_t node_cell;
  uns_face_classes_t faces;
  double span_min[3];  // bounding box of the own cells' centroids
  double span_max[3];
};

int uns_zone_grid_init(uns_grid_t* grid);
// The offsets of cell_face (by cell) and node_cell (by node), from the
// records' pairs, built once the lists are complete. The offsets need each
// list's runs one after the other in entity order, as the reader stores
// them; a list stored otherwise is first rewritten in that order (the
// records' first entries follow, every run keeps its entries' order).
// 0 when memory runs out (the grid keeps its lists, without offsets).
int uns_grid_offsets(uns_grid_t* grid);
void uns_zone_grid_free(uns_grid_t* grid);
