/*
 * Gives the grid import calls their bodies: the three reading and splitting calls succeed at once,
 * while cluster_add registers a cluster and fills it from the parsed input.
 */
#include "grid/pending.h"

#include <cstdlib>
#include <cstring>

#include "core/parallel.h"
#include "core/unique.h"

int cluster_read(void*) { return 1; }
int cluster_split(void*) { return 1; }
int cluster_read_parts(void*) { return 1; }

cluster_t* cluster_add(std::uint32_t id, const char* name, const char* path, const char* key, int type,
                       const transform_t* transform, const cluster_list_t* load_paths, const movement_t* movement,
                       const ablation_material_t*, int designation)
{
  // The id is claimed before registration, so a refused id adds no cluster.
  if (!unique_add(id, cluster_count_of(PARALLEL_ALL), UNIQUE_CLUSTER, name)) return nullptr;
  cluster_t* c = cluster_register(designation);
  if (!c) return nullptr;
  c->id = id;
  c->name = strdup(name);
  c->path = strdup(path && *path ? path : "./");
  c->key = key && *key ? strdup(key) : nullptr;
  c->type = type;
  c->transform = *transform;
  // A null list counts as empty.
  for (std::uint64_t i = 0; load_paths && i < load_paths->count; ++i) {
    if (c->load_paths.count >= c->load_paths.capacity) {
      void* data = std::realloc(c->load_paths.data, (c->load_paths.capacity + c->load_paths.step) * sizeof(char*));
      if (!data) return nullptr;
      c->load_paths.data = data;
      c->load_paths.capacity += c->load_paths.step;
    }
    // The strings are duplicated, so the caller keeps its own list.
    static_cast<char**>(c->load_paths.data)[c->load_paths.count++] = strdup(static_cast<char**>(load_paths->data)[i]);
  }
  // The laws are copied first because state 0 is initialised from the cluster's own copy.
  if (movement && movement->ismovement) {
    if (!movement_copy_laws(&c->movement, movement)) return nullptr;
    movement_init_state0(&c->movement);
  }
  return c;
}

