#include "zone/movement_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/log.h"

namespace {

// The fields of one state in file order.
void state_to_record(const movement_state_t& s, double r[MOVEMENT_STATE_RECORD])
{
  int n = 0;
  r[n++] = s.time;
  for (double v : s.omega) r[n++] = v;
  for (double v : s.angles) r[n++] = v;
  for (double v : s.acceleration) r[n++] = v;
  for (double v : s.velocity) r[n++] = v;
  for (double v : s.displacement) r[n++] = v;
  for (double v : s.cg) r[n++] = v;
  for (double v : s.origin) r[n++] = v;
  r[n++] = s.mass;
  for (double v : s.inertia) r[n++] = v;
  for (double v : s.quaternion_dot) r[n++] = v;
  for (double v : s.quaternion) r[n++] = v;
}

void record_to_state(const double r[MOVEMENT_STATE_RECORD], movement_state_t* s)
{
  int n = 0;
  s->time = r[n++];
  for (double& v : s->omega) v = r[n++];
  for (double& v : s->angles) v = r[n++];
  for (double& v : s->acceleration) v = r[n++];
  for (double& v : s->velocity) v = r[n++];
  for (double& v : s->displacement) v = r[n++];
  for (double& v : s->cg) v = r[n++];
  for (double& v : s->origin) v = r[n++];
  s->mass = r[n++];
  for (double& v : s->inertia) v = r[n++];
  for (double& v : s->quaternion_dot) v = r[n++];
  for (double& v : s->quaternion) v = r[n++];
}

// How the doubles of a record are written: one write (one text line) per group.
const int kGroups[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 6, 4, 4};

// Line breaks and blanks between values exist only in the text file.
int write_group(file_t* f, const double* values, int count)
{
  for (int k = 0; k < count; ++k) {
    if (k && !file_write_text(f, " ")) return 0;
    if (!file_write_real_value(f, values[k])) return 0;
  }
  return file_write_newline(f);
}

int write_history(file_t* f, const char* name, const movement_t* m)
{
  const std::int32_t length = static_cast<std::int32_t>(std::strlen(name));
  int ok = file_write_int(f, 1, &length) && file_write_newline(f);
  ok = ok && file_write_block(f, static_cast<std::size_t>(length), name) && file_write_newline(f);
  ok = ok && file_write_int(f, 1, &m->nstates) && file_write_newline(f);
  for (int i = 0; ok && i < MOVEMENT_NSTATES; ++i) {
    double r[MOVEMENT_STATE_RECORD];
    state_to_record(m->states[i], r);
    ok = file_write_newline(f);
    int n = 0;
    for (int group : kGroups) {
      ok = ok && write_group(f, &r[n], group);
      n += group;
    }
  }
  return ok;
}

}  // namespace

char* movement_file_name(const char* prefix, const char* cluster_name, long number, const char* word)
{
  return global_stamped_name(0, prefix, cluster_name, word, nullptr, number);
}

int movement_write_to(const char* prefix, const char* cluster_name, const movement_t* movement, long step, int mode)
{
  const bool text = mode == MOVEMENT_FILE_ASCII;
  char* name = movement_file_name(prefix, cluster_name, step, text ? "grid_movement_ascii" : "grid_movement");
  if (!name) return 0;
  // Written aside and renamed when complete, so a reader never sees half a file.
  const std::string scratch = std::string(name) + ".tmp";
  file_t* f = file_open_write_new(scratch.c_str(), mode, 4, 8, 0);
  int ok = f != nullptr;
  if (ok) ok = write_history(f, cluster_name, movement);
  if (f) ok = file_close_checked(f) && ok;
  ok = ok && std::rename(scratch.c_str(), name) == 0;
  if (!ok) {
    std::remove(scratch.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, name);
  }
  std::free(name);
  return ok;
}

int movement_write(const char* cluster_name, const movement_t* movement, long step, int mode)
{
  return movement_write_to(global_save_path(), cluster_name, movement, step, mode);
}

int movement_load_from(const char* prefix, long sequence, const char* cluster_name, movement_t* movement)
{
  char* name = movement_file_name(prefix, cluster_name, sequence, "grid_movement");
  if (!name) return 0;
  file_t* f = file_open_read(name, FILE_BINARY, 4, 8, 0);
  if (!f) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 14, name);
    std::free(name);
    return 1;
  }
  // The stored name must be this cluster's: its length is not trusted further.
  const std::size_t expected = std::strlen(cluster_name);
  std::int32_t length = -1;
  int ok = file_read_int(f, 1, &length) && length >= 0 && static_cast<std::size_t>(length) == expected;
  if (ok) {
    std::vector<char> stored(expected + 1, '\0');
    ok = file_read_block(f, expected, stored.data()) && std::memcmp(stored.data(), cluster_name, expected) == 0;
  }
  std::int32_t nstates = 0;
  ok = ok && file_read_int(f, 1, &nstates) && nstates >= 0 && nstates <= MOVEMENT_NSTATES;
  if (ok) movement->nstates = nstates;
  for (int i = 0; ok && i < MOVEMENT_NSTATES; ++i) {
    double r[MOVEMENT_STATE_RECORD];
    ok = file_read_real(f, MOVEMENT_STATE_RECORD, r);
    if (ok) record_to_state(r, &movement->states[i]);
  }
  file_close(f);
  if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 16, name);
  std::free(name);
  return ok;
}

int movement_load(const char* cluster_name, movement_t* movement, unsigned)
{
  return movement_load_from(global_load_path(), static_cast<long>(global_load_sequence()), cluster_name, movement);
}

int movement_restart(const char* prefix, long sequence, const char* cluster_name, movement_t* movement,
                     double restart_time)
{
  if (!movement_load_from(prefix, sequence, cluster_name, movement)) return 0;
  // The laws without an end last to the end of this run, not the saved one's.
  movement_shift_run_end(movement, restart_time);
  if (movement->nstates == 0) {
    movement->states[0].time = restart_time;
    movement_init_state0(movement);
    log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 74, cluster_name);
  }
  return 1;
}
