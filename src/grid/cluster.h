#pragma once
// Clusters: the grid blocks named on "--uns" lines. One growable array of
// records keeps every cluster at a fixed position; six position lists, one
// per designation, give each rank group its own clusters; a list of
// (id, text) pairs carries the cache key of every converted grid from world
// rank 0 to the other ranks.
#include <cstdint>
#include <cstdio>

#include "core/global.h"
#include "core/kernel_forms.h"
#include "grid/movement.h"
#include "numerics/numutil_affine.h"

struct ablation_material_t;

inline constexpr int CLUSTER_NAME_SIZE = 4096;  // characters of a name entry, terminating zero included

struct cluster_name_t {
  std::uint32_t id;
  char name[CLUSTER_NAME_SIZE];
};

// The length the start-up broadcasts of each name entry.
inline constexpr int CLUSTER_NAME_LENGTH = CLUSTER_NAME_SIZE;

enum cluster_type_e : std::int32_t { CLUSTER_UNIFORM = 0, CLUSTER_STRUCTURED = 1, CLUSTER_UNSTRUCTURED = 2 };

struct cluster_list_t {
  std::uint64_t capacity;
  std::uint64_t count;
  std::uint64_t step;
  void* data;
};

struct cluster_counted_t {
  std::uint64_t count;
  std::uint64_t elem_size;
  void* data;
};

struct cluster_part_t {
  std::int32_t rank;
  std::int32_t zone;
  std::uint32_t first;
  std::uint32_t last;
  std::int32_t node_min;
  std::int32_t node_max;
};

struct zone_worker_t;
// The zone tasks a cluster keeps: its flag builders and grid-motion hooks.
// Flag builders run once per entity at set-up (task form, the entity in the
// context); the grid-motion hooks run on every right-hand side, as kernels
// over batches of cells and faces.
using cluster_task_f = zone_task_f;
using cluster_kernel_f = zone_kernel_f;

struct cluster_state_t {
  double* values;
};

struct cluster_t {
  char* name;
  std::uint32_t id;
  std::uint32_t index;
  char* path;
  char* key;
  char* source;  // the grid it was converted from (STAR-CD or CGNS prefix), null when given converted
  std::int32_t type;
  transform_t transform;
  cluster_list_t actions;     // int32
  cluster_list_t domains;     // int32
  cluster_list_t load_paths;  // char*
  cluster_counted_t bc_states;
  cluster_task_f cell_flags_task;
  cluster_task_f node_flags_task;
  cluster_task_f face_flags_task;
  cluster_kernel_f face_sum_clear_task;
  cluster_kernel_f face_sum_task;
  cluster_state_t freestream[2];
  std::uint32_t ncells;
  std::uint32_t nghosts;
  std::uint32_t nnodes;
  std::uint32_t nfaces;
  cluster_counted_t rank_starts;  // uint32
  global_array_t parts;           // cluster_part_t
  std::int32_t designation;
  std::uint32_t position;
  movement_t movement;
  ablation_material_t* material;
};

int cluster_init();
void cluster_free();

std::uint32_t cluster_count();
std::uint32_t cluster_count_of(int designation);
cluster_t* cluster_cluster(std::uint32_t i);
cluster_t* cluster_of(int designation, std::uint32_t i);

// Appends a zeroed record for designation d and enters its position in the
// lists of d, PARALLEL_SOLVER_ANY and PARALLEL_ALL; null after message 6.
cluster_t* cluster_register(int designation);

int cluster_name_set(std::uint32_t id, const char* text);
std::uint32_t cluster_name_count();
const cluster_name_t* cluster_name_entry(std::uint32_t index);
// Copies the text stored for id into buffer (CLUSTER_NAME_SIZE bytes); null when unknown.
char* cluster_name_get(std::uint32_t id, char* buffer);

int cluster_table(std::FILE* stream);

// Registers a cluster whose grid was converted and partitioned under path
// ("./" when none): name, id, grid prefix, key (kept when not empty), type,
// transform, sister-solver prefixes (char*), motion template, material and
// designation. Reads the partition file "%s.rnk+32" and checks it against
// the ranks of the cluster's designation: message 61 when its part
// count is no multiple of them, warning 69 when it is another multiple.
// Null after a message.
// A named material gives the cluster a copy of its own (the material
// operations below make it; without them a material is an internal error).
cluster_t* cluster_add(std::uint32_t id, const char* name, const char* path, const char* key, int type,
                       const transform_t* transform, const cluster_list_t* load_paths, const movement_t* movement,
                       const ablation_material_t* material, int designation);

// The cluster's copy of its ablation material is made and released by the
// layer that knows the record, which installs these operations at its
// initialisation. copy returns null after a reported failure.
struct cluster_material_ops_t {
  ablation_material_t* (*copy)(const ablation_material_t* material);
  void (*release)(ablation_material_t* material);
};
void cluster_set_material_ops(const cluster_material_ops_t& ops);
cluster_material_ops_t cluster_material_ops();
