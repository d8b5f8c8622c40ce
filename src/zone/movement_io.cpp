#include "zone/movement_io.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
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

// The reasons a file is not a history of the cluster: the message with the
// path, then the line that says what is wrong.
int refuse(unsigned long code, const char* path, long value, const std::string& why)
{
  if (code == 18)
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, path, value);
  else
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, code, path);
  log_stderr_text(LOG_RANK_ALL, ("'" + std::string(path) + "' " + why + "\n").c_str());
  return MOVEMENT_HISTORY_BAD;
}

std::string quoted(const char* name) { return "'" + std::string(name) + "'"; }

// The values no saved history holds: 0 when there are none.
int check_values(const char* path, const movement_history_t& h)
{
  if (h.nstates < 0 || h.nstates > MOVEMENT_NSTATES)
    return refuse(18, path, h.nstates,
                  "holds " + std::to_string(h.nstates) + " states behind the current one (a motion history holds 0 to " +
                      std::to_string(MOVEMENT_NSTATES) + ")");
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    double r[MOVEMENT_STATE_RECORD];
    state_to_record(h.states[i], r);
    for (double v : r)
      if (!std::isfinite(v))
        return refuse(18, path, i, "holds a value that is not finite in state " + std::to_string(i));
  }
  // The states that the advance reads: their times run backwards and their
  // attitudes are rotations.
  const int kept = std::min(h.nstates, MOVEMENT_NSTATES - 1);
  for (int i = 0; i <= kept; ++i) {
    const double* q = h.states[i].quaternion;
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (std::fabs(length - 1.0) > 1e-6)
      return refuse(18, path, i, "holds an attitude of length " + std::to_string(length) + " in state " +
                                     std::to_string(i) + " (a rotation has length 1)");
    if (i > 0 && h.states[i].time > h.states[i - 1].time)
      return refuse(18, path, i, "holds state " + std::to_string(i) + " later than state " + std::to_string(i - 1));
  }
  return MOVEMENT_HISTORY_READ;
}

int read_history(file_t* f, const char* path, const char* cluster_name, movement_history_t* h)
{
  const std::int64_t expected = static_cast<std::int64_t>(std::strlen(cluster_name)) + MOVEMENT_FILE_FIXED_BYTES;
  const std::string of_cluster = "the motion history of cluster " + quoted(cluster_name);
  std::int64_t size = 0;
  if (!file_size(f, &size)) return refuse(16, path, 0, "cannot be measured");
  std::int32_t length = -1;
  if (size >= 4 && !file_read_int(f, 1, &length)) return refuse(16, path, 0, "cannot be read");
  // A history of another cluster has the size its own name gives it.
  if (length >= 0 && size == length + MOVEMENT_FILE_FIXED_BYTES && size != expected) {
    std::string stored(static_cast<std::size_t>(length), '\0');
    if (!file_read_block(f, stored.size(), stored.data())) return refuse(16, path, 0, "cannot be read");
    return refuse(18, path, length, "is the motion history of cluster " + quoted(stored.c_str()) + ", not " + of_cluster);
  }
  if (size < expected)
    return refuse(16, path, 0,
                  "is cut short: " + std::to_string(size) + " of the " + std::to_string(expected) + " bytes of " + of_cluster);
  if (size > expected)
    return refuse(18, path, static_cast<long>(size),
                  "holds " + std::to_string(size) + " bytes where " + of_cluster + " holds " + std::to_string(expected));
  if (length != static_cast<std::int32_t>(std::strlen(cluster_name)))
    return refuse(18, path, length,
                  "holds a cluster name of " + std::to_string(length) + " bytes where " + of_cluster + " holds " +
                      std::to_string(std::strlen(cluster_name)));
  std::string stored(std::strlen(cluster_name), '\0');
  if (!file_read_block(f, stored.size(), stored.data())) return refuse(16, path, 0, "cannot be read");
  if (stored != cluster_name)
    return refuse(18, path, length, "is the motion history of cluster " + quoted(stored.c_str()) + ", not " + of_cluster);
  if (!file_read_int(f, 1, &h->nstates)) return refuse(16, path, 0, "cannot be read");
  for (int i = 0; i < MOVEMENT_NSTATES; ++i) {
    double r[MOVEMENT_STATE_RECORD];
    if (!file_read_real(f, MOVEMENT_STATE_RECORD, r)) return refuse(16, path, 0, "cannot be read");
    record_to_state(r, &h->states[i]);
  }
  return check_values(path, *h);
}

}  // namespace

char* movement_file_name(const char* prefix, const char* cluster_name, long number, const char* word)
{
  return global_stamped_name(0, prefix, cluster_name, word, nullptr, number);
}

int movement_stage_to(const char* prefix, const char* cluster_name, const movement_t* movement, long step, int mode,
                      std::string* name)
{
  const bool text = mode == MOVEMENT_FILE_ASCII;
  char* stamped = movement_file_name(prefix, cluster_name, step, text ? "grid_movement_ascii" : "grid_movement");
  if (!stamped) return 0;
  *name = stamped;
  std::free(stamped);
  const std::string scratch = *name + ".tmp";
  file_t* f = file_open_write_new(scratch.c_str(), mode, 4, 8, 0);
  int ok = f != nullptr;
  if (ok) ok = write_history(f, cluster_name, movement);
  if (f) ok = file_close_checked(f) && ok;
  if (!ok) {
    std::remove(scratch.c_str());
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, name->c_str());
  }
  return ok;
}

int movement_write_to(const char* prefix, const char* cluster_name, const movement_t* movement, long step, int mode)
{
  // Written aside and renamed when complete, so a reader never sees half a file.
  std::string name;
  if (!movement_stage_to(prefix, cluster_name, movement, step, mode, &name)) return 0;
  if (std::rename((name + ".tmp").c_str(), name.c_str()) == 0) return 1;
  std::remove((name + ".tmp").c_str());
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 17, name.c_str());
  return 0;
}

int movement_write(const char* cluster_name, const movement_t* movement, long step, int mode)
{
  return movement_write_to(global_save_path(), cluster_name, movement, step, mode);
}

int movement_history_read(const char* path, const char* cluster_name, movement_history_t* history)
{
  errno = 0;
  file_t* f = file_open_read(path, FILE_BINARY, 4, 8, 0);
  if (!f) {
    if (errno == ENOENT) return MOVEMENT_HISTORY_MISSING;
    if (file_open_read_message() == 16) return refuse(16, path, 0, "is not a regular file");
    return refuse(14, path, 0, "cannot be opened: " + std::string(std::strerror(errno)));
  }
  movement_history_t read{};
  const int result = read_history(f, path, cluster_name, &read);
  file_close(f);
  if (result == MOVEMENT_HISTORY_READ) *history = read;
  return result;
}

int movement_load_from(const char* prefix, long sequence, const char* cluster_name, movement_t* movement)
{
  char* name = movement_file_name(prefix, cluster_name, sequence, "grid_movement");
  if (!name) return 0;
  movement_history_t history{};
  const int read = movement_history_read(name, cluster_name, &history);
  if (read == MOVEMENT_HISTORY_MISSING) log_stderr(LOG_RANK_ALL, LOG_LEVEL_WRN, 14, name);
  std::free(name);
  if (read != MOVEMENT_HISTORY_READ) return read == MOVEMENT_HISTORY_MISSING;
  movement->nstates = history.nstates;
  std::memcpy(movement->states, history.states, sizeof(history.states));
  return 1;
}

int movement_load(const char* cluster_name, movement_t* movement, unsigned)
{
  return movement_load_from(global_load_path(), static_cast<long>(global_load_sequence()), cluster_name, movement);
}

namespace {

// The motion from the laws at the restart's time.
void start_anew(const char* cluster_name, movement_t* movement, double restart_time)
{
  movement->nstates = 0;
  movement->states[0].time = restart_time;
  movement_init_state0(movement);
  log_stderr(LOG_RANK_MSTR, LOG_LEVEL_WRN, 74, cluster_name);
}

std::string seconds(double t, int digits)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, t);
  return text;
}

// "at t = <saved> s; the restart is at t = <restart> s", with the digits
// that tell the two apart.
std::string two_times(double saved, double restart)
{
  const int digits = seconds(saved, 15) == seconds(restart, 15) ? 17 : 15;
  return "at t = " + seconds(saved, digits) + " s; the restart is at t = " + seconds(restart, digits) + " s";
}

}  // namespace

int movement_restart(const char* path, const char* cluster_name, movement_t* movement, double restart_time)
{
  if (movement->restart_anew) {
    movement_shift_run_end(movement, restart_time);
    start_anew(cluster_name, movement, restart_time);
    return 1;
  }
  movement_history_t history{};
  const int read = movement_history_read(path, cluster_name, &history);
  if (read == MOVEMENT_HISTORY_MISSING) {
    // Starting again from the first position under a flow saved on the moved
    // grid is a choice the input has to make.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 14, path);
    log_stderr_text(LOG_RANK_ALL, ("the restart of the moving cluster " + quoted(cluster_name) +
                                   " has no motion history; \"-dof.reset\" on its \"--uns\" line starts its motion "
                                   "anew at the restart's time\n")
                                      .c_str());
    return 0;
  }
  if (read != MOVEMENT_HISTORY_READ) return 0;
  if (history.states[0].time != restart_time) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 22);
    log_stderr_text(LOG_RANK_ALL, ("'" + std::string(path) + "' holds the motion of cluster " + quoted(cluster_name) +
                                   " " + two_times(history.states[0].time, restart_time) + "\n")
                                      .c_str());
    return 0;
  }
  movement->nstates = history.nstates;
  std::memcpy(movement->states, history.states, sizeof(history.states));
  // The laws without an end last to the end of this run, not the saved one's.
  movement_shift_run_end(movement, restart_time);
  if (movement->nstates == 0) start_anew(cluster_name, movement, restart_time);
  return 1;
}
