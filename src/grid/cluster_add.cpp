/*
 * Builds a complete cluster record from the caller's values. cluster_add claims the id, registers
 * an empty record, copies the texts and paths into it, reads the first cells of the rank slots
 * from the partition file, then copies the movement and the material. Whatever is allocated is
 * attached to the record, so cluster_free releases it even when a later step fails.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "core/unique.h"
#include "grid/cluster.h"

namespace {

// The copy belongs to the caller and is released with free; null comes after message 6.
char* copy_text(const char* text)
{
  char* copy = strdup(text);
  if (!copy) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(text) + 1);
  return copy;
}

// The first cell of every rank slot's part. A file cut for a multiple of the
// ranks gives the last slot every part from it on.
int read_rank_starts(cluster_t* c, int nranks)
{
  const std::string path = std::string(c->path) + ".rnk+32";
  std::FILE* f = file_fopen_regular(path.c_str(), "rb");
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, file_open_read_message(), path.c_str());
    return 0;
  }
  std::int32_t nparts = 0;
  if (std::fread(&nparts, 4, 1, f) != 1) {
    std::fclose(f);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return 0;
  }
  if (nparts != nranks) {
    // With 4 ranks, 8 parts pass with the warning, while 6 (remainder 2) and 2 (remainder 2) fail.
    // The test for nparts <= 0 is needed because 0 and -8 also leave no remainder.
    if (nparts <= 0 || nparts % nranks != 0) {
      std::fclose(f);
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 61, static_cast<long>(nparts), static_cast<long>(nranks));
      return 0;
    }
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 69, static_cast<long>(nparts), static_cast<long>(nranks));
  }
  auto* starts = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(nranks), 4));
  if (!starts) {
    std::fclose(f);
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), static_cast<std::size_t>(nranks) * 4);
    return 0;
  }
  // Attached before the read, so that a short file leaves the array to release_record instead of
  // leaking it.
  c->rank_starts.data = starts;
  c->rank_starts.count = static_cast<std::uint64_t>(nranks);
  // Only the first nranks entries are read. With 8 parts on 4 ranks these are the starts of parts
  // 0 to 3, and the last slot begins at part 3.
  const bool read = std::fread(starts, 4, static_cast<std::size_t>(nranks), f) == static_cast<std::size_t>(nranks);
  std::fclose(f);
  if (!read) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, path.c_str());
    return 0;
  }
  return 1;
}

// The ranks that divide the cluster among them: its own designation's group.
// Ranks of another group only hold the record, and a partition file made
// for the cluster's group must not fail on them.
int group_size(int designation)
{
  if (designation >= 0 && designation < PARALLEL_MAX && g_comm_size[designation] > 0) return g_comm_size[designation];
  return mpi_designated_comm_size();
}

}  // namespace

cluster_t* cluster_add(std::uint32_t id, const char* name, const char* path, const char* key, int type,
                       const transform_t* transform, const cluster_list_t* load_paths, const movement_t* movement,
                       const ablation_material_t* material, int designation)
{
  // The name is taken as it is, never as a format.
  if (!unique_add(id, cluster_count_of(PARALLEL_ALL), UNIQUE_CLUSTER, name)) return nullptr;
  // The count given to unique_add above is the index this record now receives, since the array and
  // the PARALLEL_ALL list grow together. From here on a failure returns null but leaves the record
  // registered.
  cluster_t* c = cluster_register(designation);
  if (!c) return nullptr;
  c->id = id;
  c->type = type;
  c->transform = *transform;
  c->name = copy_text(name);
  c->path = copy_text(path && *path ? path : "./");
  if (!c->name || !c->path) return nullptr;
  if (key && *key && !(c->key = copy_text(key))) return nullptr;
  for (std::uint64_t i = 0; load_paths && i < load_paths->count; ++i) {
    // The list holds char* elements, so it grows here and not through list_push_position, which is
    // sized for uint32. It grows by one step at a time: 5, 10, 15.
    if (c->load_paths.count >= c->load_paths.capacity) {
      void* data = std::realloc(c->load_paths.data, (c->load_paths.capacity + c->load_paths.step) * sizeof(char*));
      if (!data) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
                   (c->load_paths.capacity + c->load_paths.step) * sizeof(char*));
        return nullptr;
      }
      c->load_paths.data = data;
      c->load_paths.capacity += c->load_paths.step;
    }
    char* copy = copy_text(static_cast<char**>(load_paths->data)[i]);
    if (!copy) return nullptr;
    // The count rises only once the copy exists, so release_record never meets an unset pointer.
    static_cast<char**>(c->load_paths.data)[c->load_paths.count++] = copy;
  }
  // Needs c->path, which the partition file's name is built from.
  if (!read_rank_starts(c, group_size(designation))) return nullptr;
  if (movement) {
    if (!movement_copy_laws(&c->movement, movement)) return nullptr;
    movement_init_state0(&c->movement);
  }
  if (material) {
    const cluster_material_ops_t ops = cluster_material_ops();
    if (!ops.copy) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      return nullptr;
    }
    if (!(c->material = ops.copy(material))) return nullptr;
  }
  // Gives both hooks a callable default instead of null; the three flag tasks stay null from the
  // zeroed record.
  c->face_sum_clear_task = system_fptr_dummy_f;
  c->face_sum_task = system_fptr_dummy_f;
  // Placed after the movement block, so the count is zero whatever the copy and the initialisation
  // left there.
  c->movement.nstates = 0;
  return c;
}
