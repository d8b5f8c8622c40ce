/*
 * Keeps the registry of clusters as records in one array, plus lists of uint32 positions into it,
 * indexed by designation. cluster_register grows the array and enters the new position in three
 * lists; lookups then go from a designation and an index through its list to the record. A
 * separate array pairs cluster ids with texts. cluster_init must run before anything else here,
 * and cluster_free walks the PARALLEL_ALL list to release what the records own before it drops the
 * lists and arrays.
 */
#include "grid/cluster.h"

#include <cstdlib>
#include <cstring>

#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"

namespace {

// Designations index g_cluster_lists directly, so this must not be smaller than PARALLEL_MAX.
constexpr int kLists = 6;

global_array_t g_clusters;
cluster_list_t g_cluster_lists[kLists];
global_array_t g_cluster_names;
// Both pointers are null until cluster_set_material_ops is called; release_record then skips the
// material, and cluster_add refuses one.
cluster_material_ops_t g_material_ops{};

void list_setup(cluster_list_t* l, std::uint64_t step)
{
  l->capacity = 0;
  l->count = 0;
  l->step = step;
  l->data = nullptr;
}

void list_release(cluster_list_t* l)
{
  std::free(l->data);
  l->data = nullptr;
  l->capacity = 0;
  l->count = 0;
}

// Only for lists of uint32 positions, as the element size is fixed here. Capacity starts at step
// and then doubles: with step 5 it goes 5, 10, 20. When realloc fails the old block and the count
// stay valid, and 0 is returned.
int list_push_position(cluster_list_t* l, std::uint32_t position)
{
  if (l->count >= l->capacity) {
    const std::uint64_t capacity = l->capacity ? 2 * l->capacity : l->step;
    void* data = std::realloc(l->data, capacity * sizeof(std::uint32_t));
    if (!data) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                 static_cast<std::size_t>(capacity * sizeof(std::uint32_t)));
      return 0;
    }
    l->data = data;
    l->capacity = capacity;
  }
  static_cast<std::uint32_t*>(l->data)[l->count++] = position;
  return 1;
}

std::uint32_t list_position(const cluster_list_t* l, std::uint32_t i) { return static_cast<std::uint32_t*>(l->data)[i]; }

cluster_t* at(std::uint32_t position) { return static_cast<cluster_t*>(global_array_at(&g_clusters, position)); }

// Works on a partly filled record too: cluster_register zeroes it and sets up its lists, so fields
// not yet reached are null or empty.
void release_record(cluster_t* c)
{
  global_array_release(&c->parts);
  // list_release frees only the array of pointers, so the strings it points to have to go first.
  for (std::uint64_t i = 0; i < c->load_paths.count; ++i) std::free(static_cast<char**>(c->load_paths.data)[i]);
  list_release(&c->load_paths);
  std::free(c->bc_states.data);
  c->bc_states.data = nullptr;
  c->bc_states.count = 0;
  std::free(c->path);
  std::free(c->key);
  std::free(c->source);
  std::free(c->name);
  c->path = c->key = c->name = nullptr;
  list_release(&c->actions);
  list_release(&c->domains);
  std::free(c->rank_starts.data);
  c->rank_starts.data = nullptr;
  c->rank_starts.count = 0;
  movement_free(&c->movement);
  if (c->material && g_material_ops.release) g_material_ops.release(c->material);
  c->material = nullptr;
}

// Null for a value outside the three types, which cluster_table uses to pass over the record.
const char* type_text(std::int32_t type)
{
  switch (type) {
    case CLUSTER_UNIFORM: return "uniform";
    case CLUSTER_STRUCTURED: return "structured";
    case CLUSTER_UNSTRUCTURED: return "unstructured";
    default: return nullptr;
  }
}

}  // namespace

int cluster_init()
{
  global_array_setup(&g_clusters, sizeof(cluster_t), 5);
  global_array_setup(&g_cluster_names, sizeof(cluster_name_t), 5);
  for (cluster_list_t& l : g_cluster_lists) list_setup(&l, 5);
  return 1;
}

void cluster_free()
{
  // PARALLEL_ALL names each record whatever its group. Its positions are read here, so the lists
  // and g_clusters can only be released after this loop. The material operations must still be
  // installed at this point.
  const cluster_list_t& all = g_cluster_lists[PARALLEL_ALL];
  for (std::uint64_t i = 0; i < all.count; ++i) release_record(at(list_position(&all, static_cast<std::uint32_t>(i))));
  for (cluster_list_t& l : g_cluster_lists) list_release(&l);
  global_array_release(&g_clusters);
  global_array_release(&g_cluster_names);
}

void cluster_set_material_ops(const cluster_material_ops_t& ops) { g_material_ops = ops; }

cluster_material_ops_t cluster_material_ops() { return g_material_ops; }

std::uint32_t cluster_count() { return cluster_count_of(parallel_designation()); }

std::uint32_t cluster_count_of(int designation)
{
  return static_cast<std::uint32_t>(g_cluster_lists[designation].count);
}

// Here i counts within the calling rank's own designation; it is not the record's index in the
// whole registry.
cluster_t* cluster_cluster(std::uint32_t i) { return cluster_of(parallel_designation(), i); }

// No range check: i must be below cluster_count_of(designation).
cluster_t* cluster_of(int designation, std::uint32_t i) { return at(list_position(&g_cluster_lists[designation], i)); }

cluster_t* cluster_register(int designation)
{
  kavex_assert(designation >= 0 && designation < PARALLEL_MAX);
  // Every list has room before anything is appended, so a failure leaves
  // the registry as it was.
  for (int d : {designation, static_cast<int>(PARALLEL_SOLVER_ANY), static_cast<int>(PARALLEL_ALL)}) {
    // Pushing a dummy 0 and taking it back leaves the count unchanged but forces any growth now,
    // so the real pushes at the end have room.
    cluster_list_t& l = g_cluster_lists[d];
    if (!list_push_position(&l, 0)) return nullptr;
    --l.count;
  }
  auto* c = static_cast<cluster_t*>(global_array_grow(&g_clusters));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  const std::uint32_t position = static_cast<std::uint32_t>(g_clusters.count - 1);
  // index is the place in the whole registry, position the place in the designation's own list.
  // The fifth cluster registered, if it is the second of its group, gets index 4 and position 1.
  c->index = position;
  c->designation = designation;
  c->position = static_cast<std::uint32_t>(g_cluster_lists[designation].count);
  global_array_setup(&c->parts, sizeof(cluster_part_t), 64);
  list_setup(&c->actions, 5);
  list_setup(&c->domains, 5);
  list_setup(&c->load_paths, 5);
  c->rank_starts.elem_size = sizeof(std::uint32_t);
  global_array_setup(&c->movement.laws, sizeof(movement_law_t), 5);
  global_array_setup(&c->movement.inits, sizeof(movement_law_t), 5);
  // The results are not tested because the loop at the top has already reserved the room.
  list_push_position(&g_cluster_lists[designation], position);
  list_push_position(&g_cluster_lists[PARALLEL_SOLVER_ANY], position);
  list_push_position(&g_cluster_lists[PARALLEL_ALL], position);
  return c;
}

// The first text stored for an id stays: a later call with the same id returns 1 and changes
// nothing. Text beyond CLUSTER_NAME_SIZE - 1 characters is cut, and the zeroed entry supplies the
// terminating zero.
int cluster_name_set(std::uint32_t id, const char* text)
{
  for (std::uint64_t i = 0; i < g_cluster_names.count; ++i)
    if (static_cast<cluster_name_t*>(global_array_at(&g_cluster_names, i))->id == id) return 1;
  auto* entry = static_cast<cluster_name_t*>(global_array_grow(&g_cluster_names));
  if (!entry) return 0;
  std::memset(entry, 0, sizeof *entry);
  entry->id = id;
  std::strncpy(entry->name, text, CLUSTER_NAME_SIZE - 1);
  return 1;
}

std::uint32_t cluster_name_count() { return static_cast<std::uint32_t>(g_cluster_names.count); }

const cluster_name_t* cluster_name_entry(std::uint32_t index)
{
  if (index >= g_cluster_names.count) return nullptr;
  return static_cast<const cluster_name_t*>(global_array_at(&g_cluster_names, index));
}

char* cluster_name_get(std::uint32_t id, char* buffer)
{
  for (std::uint64_t i = 0; i < g_cluster_names.count; ++i) {
    const auto* entry = static_cast<const cluster_name_t*>(global_array_at(&g_cluster_names, i));
    if (entry->id != id) continue;
    std::memcpy(buffer, entry->name, CLUSTER_NAME_SIZE);
    return buffer;
  }
  return nullptr;
}

// Only the master rank prints; the others return 1 at once. The printed number is the place in the
// PARALLEL_SOLVER_ANY list, so a record passed over for its type leaves a gap in the numbering.
int cluster_table(std::FILE* stream)
{
  if (!log_rank_match(LOG_RANK_MSTR)) return 1;
  log_section(LOG_RANK_MSTR, stream, LOG_LEVEL_INF, "Cluster");
  const cluster_list_t& any = g_cluster_lists[PARALLEL_SOLVER_ANY];
  for (std::uint64_t i = 0; i < any.count; ++i) {
    const cluster_t* c = at(list_position(&any, static_cast<std::uint32_t>(i)));
    const char* type = type_text(c->type);
    if (!type) continue;
    log_fprintf_local(stream, LOG_LEVEL_INF, 108, static_cast<long>(i + 1), c->name ? c->name : "",
                      static_cast<long>(c->id), type, c->path ? c->path : "");
  }
  return 1;
}
