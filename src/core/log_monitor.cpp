/*
 * Prints monitoring tables: each log is a list of columns, and each printed row asks a source for
 * the current value of every column. log_init comes first, then log_add and log_add_variable build
 * the tables, and log_to_stream_barrier prints a row whenever the position fits the interval. It
 * chooses the terminal streams or an appended file and combines the outcome over the ranks. Values
 * come from callbacks held in shared tables, with built-in sources standing in where no callback
 * is bound. Titles, built-in sources and derived forces are all tied together by the same quantity
 * numbers.
 */
#include "core/log_monitor.h"

#include <petscsys.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/kavex.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/registry_head.h"
#include "core/unique.h"

namespace {

global_array_t g_logs;

enum format_e { FORMAT_INT5, FORMAT_INT9, FORMAT_FIXED, FORMAT_REAL };

// Quantities not listed here fall through to the real format, so a new integer quantity must be
// added to a case or its value would be read from the wrong member of log_value_t.
format_e format_of(int quantity)
{
  switch (quantity) {
    case 0: case 1: case 2: case 43: case 48: case 52:
      return FORMAT_INT5;
    case 41: case 42: case 46: case 47: case 50: case 51: case 91:
      return FORMAT_INT9;
    case 5: case 45:
      return FORMAT_FIXED;
    default:
      return FORMAT_REAL;
  }
}

// ---- Default sources ----------------------------------------------------

log_counters_f g_counters_source = nullptr;
log_forces_f g_forces_source = nullptr;
// Filled by log_bind_quantity. A null entry means default_source decides.
log_quantity_f g_sources[LOG_QUANTITY_COUNT] = {};

// Serves quantities 0, 1 and 2 only; anything other than 0 or 1 is taken as the iteration.
int counter_source(const log_variable_t* column, log_value_t* value)
{
  log_counters_t c;
  log_counters(&c);
  value->integer = column->quantity == 0 ? c.position : column->quantity == 1 ? c.step : c.iteration;
  return 1;
}

int run_timer_source(const log_variable_t* column, log_value_t* value)
{
  switch (column->quantity) {
    case 53: value->real = g_run.iteration_time_sum; break;
    case 54:
      // Before the first counted iteration the average is reported as zero instead of dividing by
      // zero.
      value->real = g_run.iteration_count == 0 ? 0.0 : g_run.iteration_time_sum / g_run.iteration_count;
      break;
    case 55: value->real = g_run.iteration_time_last; break;
    // Only 56 arrives here, because default_source sends just 53 to 56 to this function.
    default: value->real = g_run.step_time_last; break;
  }
  return 1;
}

int petsc_memory_source(const log_variable_t* column, log_value_t* value)
{
  PetscLogDouble bytes = 0;
  const PetscErrorCode rc =
      column->quantity == 88 ? PetscMemoryGetCurrentUsage(&bytes) : PetscMallocGetCurrentUsage(&bytes);
  if (rc != 0) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 43, __FILE__, __LINE__, "PetscMemoryGetCurrentUsage", "");
    return 0;
  }
  // Scales bytes by 2 to the power -20, so 3145728 bytes become 3.
  value->real = static_cast<double>(bytes) * std::ldexp(1.0, -20);
  return 1;
}

// Derives the whole table of force results and picks one entry, so the work is repeated for each
// force column. The call through g_forces_source needs no null test because default_source chooses
// this function only when it is bound.
int force_source(const log_variable_t* column, log_value_t* value)
{
  log_force_input_t input{};
  if (!g_forces_source(column, &input)) return 0;
  double result[LOG_QUANTITY_COUNT] = {};
  log_derive_forces(&input, result);
  value->real = result[column->quantity];
  return 1;
}

// Returns null for a quantity without a built-in source, which column_value_text reports as
// message 12. The force range counts as unsupported until log_bind_forces has been called.
log_quantity_f default_source(int quantity)
{
  if (quantity >= 0 && quantity <= 2) return counter_source;
  if (quantity >= 53 && quantity <= 56) return run_timer_source;
  if (quantity == 88 || quantity == 89) return petsc_memory_source;
  if (quantity >= LOG_FORCE_FIRST && quantity <= LOG_FORCE_LAST && g_forces_source) return force_source;
  return nullptr;
}

// ---- Texts ----------------------------------------------------------------

int width_chars(int width)
{
  switch (width) {
    case LOG_WIDTH_5: return 5;
    case LOG_WIDTH_9:
    case LOG_WIDTH_9_NARROW_RULE: return 9;
    default: return 21;
  }
}

// Must cover the same widths as width_chars and rule_of, since header texts are cut by one, ruled
// by another and printed through the code chosen here.
unsigned long column_message(int width)
{
  switch (width) {
    case LOG_WIDTH_5: return 122;
    case LOG_WIDTH_9: return 123;
    case LOG_WIDTH_9_NARROW_RULE: return 124;
    default: return 125;
  }
}

// The narrow-rule width differs from the plain one only here: its texts still have 9 characters
// but its rule has 8 dashes.
const char* rule_of(int width)
{
  switch (width) {
    case LOG_WIDTH_5: return "-----";
    case LOG_WIDTH_9: return "---------";
    case LOG_WIDTH_9_NARROW_RULE: return "--------";
    default: return "---------------------";
  }
}

// A copy cut to the column's width, its last character then '*'.
char* header_text(const char* text, int width)
{
  if (!text) text = "";
  const std::size_t limit = static_cast<std::size_t>(width_chars(width));
  std::string s = text;
  // At width 5 the title "iteration" becomes "iter*", while a text of exactly 5 characters is kept
  // as it is.
  if (s.size() > limit) {
    s.resize(limit);
    s[limit - 1] = '*';
  }
  char* copy = strdup(s.c_str());
  if (!copy) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), s.size() + 1);
  return copy;
}

log_variable_t* column_at(const log_t* log, std::uint64_t i)
{
  return static_cast<log_variable_t*>(global_array_at(&log->columns, i));
}

// These names select a stream in to_destinations and never become a file, so they are left out of
// the path checks as well.
bool is_terminal_name(const char* name)
{
  return std::strcmp(name, "stdout") == 0 || std::strcmp(name, "screen") == 0 ||
         std::strcmp(name, "display") == 0 || std::strcmp(name, "stderr") == 0;
}

// Shared by log_file_path and file_taken, so the path tested for a clash is the one opened later.
std::string file_path_of(const char* prefix, const char* name)
{
  return std::string(prefix ? prefix : "") + name + ".log";
}

// ---- Rows -----------------------------------------------------------------

int column_value_text(const log_variable_t* column, std::string* text)
{
  const int q = column->quantity;
  if (q < 0 || q >= LOG_QUANTITY_COUNT) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, ("log quantity " + std::to_string(q)).c_str());
    return 0;
  }
  if (q >= LOG_MOTION_FIRST && q <= LOG_MOTION_LAST)
    kavex_assert_msg(column->subject == LOG_CLUSTER, "cluster log quantity of another subject");
  // A bound source takes precedence over the built-in one.
  log_quantity_f source = g_sources[q] ? g_sources[q] : default_source(q);
  if (!source) {
    const std::string what = "log quantity " + std::to_string(q) + " (" + (column->title ? column->title : "") + ")";
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 12, what.c_str());
    return 0;
  }
  log_value_t value{0.0, 0};
  // A source that fails ends the row here without a further message.
  if (!source(column, &value)) return 0;
  char buffer[LOG_REAL_BUFFER];
  switch (format_of(q)) {
    case FORMAT_INT5: std::snprintf(buffer, sizeof buffer, "%5ld", value.integer); break;
    case FORMAT_INT9: std::snprintf(buffer, sizeof buffer, "%9ld", value.integer); break;
    case FORMAT_FIXED: std::snprintf(buffer, sizeof buffer, "%8.3lf", value.real); break;
    default: log_format_real(buffer, value.real); break;
  }
  *text = buffer;
  return 1;
}

// The callback picks which text of a column is shown, so rules, titles and owners share one loop
// and line up by width.
void print_cells(std::FILE* stream, const log_t* log, const char* (*text_of)(const log_variable_t*))
{
  for (std::uint64_t i = 0; i < log->columns.count; ++i) {
    const log_variable_t* column = column_at(log, i);
    log_fprintf_local(stream, LOG_LEVEL_CONT, column_message(column->width), text_of(column));
  }
}

// Message 121 is flushed by the printer whatever its text. The INF level then puts '#' in front of
// the next header line.
void line_break(std::FILE* stream)
{
  log_fprintf_local(stream, LOG_LEVEL_CONT, 121);
  log_fprintf_local(stream, LOG_LEVEL_INF, 120);
}

void print_header(std::FILE* stream, const log_t* log)
{
  auto rule = [](const log_variable_t* c) { return rule_of(c->width); };
  auto title = [](const log_variable_t* c) -> const char* { return c->title ? c->title : ""; };
  auto owner = [](const log_variable_t* c) -> const char* { return c->owner ? c->owner : ""; };
  log_fprintf_local(stream, LOG_LEVEL_INF, 120);
  print_cells(stream, log, rule);
  line_break(stream);
  print_cells(stream, log, title);
  line_break(stream);
  print_cells(stream, log, owner);
  line_break(stream);
  print_cells(stream, log, rule);
  log_fprintf_local(stream, LOG_LEVEL_CONT, 121);
}

int print_row(std::FILE* stream, const log_t* log)
{
  // All values are fetched before anything of the row is printed, so a failing source cannot leave
  // half a row behind.
  std::vector<std::string> values(log->columns.count);
  for (std::uint64_t i = 0; i < log->columns.count; ++i)
    if (!column_value_text(column_at(log, i), &values[i])) return 0;
  // The CONT level starts a row with blanks where header lines start with '#', which keeps the two
  // apart.
  log_fprintf_local(stream, LOG_LEVEL_CONT, 120);
  for (std::uint64_t i = 0; i < log->columns.count; ++i)
    log_fprintf_local(stream, LOG_LEVEL_CONT, column_message(column_at(log, i)->width), values[i].c_str());
  log_fprintf_local(stream, LOG_LEVEL_CONT, 121);
  return 1;
}

int to_file(unsigned selector, log_t* log)
{
  char* path = log_file_path(log);
  // Terminal names were handled by to_destinations before this call, so null here means that
  // memory ran out.
  if (!path) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(log->name));
    return 0;
  }
  // Appended, never through a link planted under its name.
  std::FILE* f = file_open_append_no_link(path);
  if (!f) {
    log_stderr_error(selector, 14, path);
    std::free(path);
    return 0;
  }
  int ok = log_to_stream(selector, f, log);
  // log_to_stream returns 0 for a failed source as well as for a failed write; the stream's error
  // flag tells them apart, so message 17 is kept for writing.
  if (!ok && std::ferror(f)) log_stderr_error(selector, 17, path);
  // Closing flushes buffered text, so a full disk may show up only at this point and must still
  // make the row count as failed.
  if (std::fclose(f) != 0) {
    log_stderr_error(selector, 15, path);
    ok = 0;
  }
  std::free(path);
  return ok;
}

int to_destinations(unsigned selector, log_t* log)
{
  const char* name = log->name;
  int ok = 1;
  if (std::strcmp(name, "stdout") == 0 || std::strcmp(name, "screen") == 0 || std::strcmp(name, "display") == 0) {
    ok = log_to_stream(selector, stdout, log);
    // The call stands before "&& ok" so that the echo is printed even when the first stream
    // failed.
    if (log->echo_stderr) ok = log_to_stream(selector, stderr, log) && ok;
    return ok;
  }
  if (std::strcmp(name, "stderr") == 0) {
    ok = log_to_stream(selector, stderr, log);
    if (log->echo_stdout) ok = log_to_stream(selector, stdout, log) && ok;
    return ok;
  }
  if (log->echo_stdout) ok = log_to_stream(selector, stdout, log) && ok;
  if (log->echo_stderr) ok = log_to_stream(selector, stderr, log) && ok;
  return to_file(selector, log) && ok;
}

bool file_taken(const std::string& path)
{
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    const log_t* other = log_get(i);
    // Compares whole paths because different logs can meet in one: prefix "a" with name "b" and an
    // empty prefix with name "ab" both give "ab.log".
    if (!is_terminal_name(other->name) && file_path_of(other->prefix, other->name) == path) return true;
  }
  return false;
}

}  // namespace

int log_init()
{
  global_array_setup(&g_logs, sizeof(log_t), 5);
  return 1;
}

void log_free()
{
  for (std::uint32_t i = 0; i < log_count(); ++i) {
    log_t* log = log_get(i);
    // The column texts and the names are separate allocations reachable only through the arrays,
    // so they go before the arrays do.
    for (std::uint64_t c = 0; c < log->columns.count; ++c) {
      std::free(column_at(log, c)->title);
      std::free(column_at(log, c)->owner);
    }
    global_array_release(&log->columns);
    std::free(log->name);
    std::free(log->prefix);
  }
  global_array_release(&g_logs);
  log_free_run_file_names();
}

std::uint32_t log_count() { return static_cast<std::uint32_t>(g_logs.count); }

log_t* log_get(std::uint32_t index)
{
  if (index >= g_logs.count) return nullptr;
  return static_cast<log_t*>(global_array_at(&g_logs, index));
}

log_t* log_add(std::uint32_t id, const char* name, const char* prefix, int per, int echo_stdout, int echo_stderr,
               int interval)
{
  if (!name) name = "";
  if (!prefix) prefix = "";
  // Two logs appending rows to one file would interleave them.
  if (!unique_find_name(name) && !is_terminal_name(name)) {
    // Reached only for file logs with an unregistered name; a registered one is left for
    // registry_append to refuse.
    const std::string path = file_path_of(prefix, name);
    if (file_taken(path)) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 8, path.c_str());
      return nullptr;
    }
  }
  char* prefix_copy = strdup(prefix);
  if (!prefix_copy) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::strlen(prefix) + 1);
    return nullptr;
  }
  log_t parsed{};
  parsed.prefix = prefix_copy;
  parsed.per = per;
  parsed.echo_stdout = echo_stdout;
  parsed.echo_stderr = echo_stderr;
  parsed.interval = interval;
  // A countdown of 1 makes log_to_stream print the header before the very first row.
  parsed.header_countdown = 1;
  global_array_setup(&parsed.columns, sizeof(log_variable_t), 10);
  log_t* log = registry_append(&g_logs, id, UNIQUE_LOG, name, &parsed);
  // On success the log owns the prefix copy and log_free releases it; on failure it still belongs
  // to this function.
  if (!log) std::free(prefix_copy);
  return log;
}

int log_add_variable(log_t* log, int width, int quantity, int subject, int subject_index, const char* title,
                     const char* owner)
{
  // Each step runs only if the one before succeeded, so the single test on column covers all three
  // allocations. Freeing a null copy has no effect.
  char* title_copy = header_text(title, width);
  char* owner_copy = title_copy ? header_text(owner, width) : nullptr;
  auto* column = owner_copy ? static_cast<log_variable_t*>(global_array_grow(&log->columns)) : nullptr;
  if (!column) {
    std::free(title_copy);
    std::free(owner_copy);
    return 0;
  }
  *column = log_variable_t{width, quantity, subject, subject_index, title_copy, owner_copy};
  return 1;
}

// The caller frees the result. Null stands for a terminal name or for a failed allocation.
char* log_file_path(const log_t* log)
{
  if (is_terminal_name(log->name)) return nullptr;
  return strdup(file_path_of(log->prefix, log->name).c_str());
}

int log_to_stream_barrier(unsigned selector, log_t* log)
{
  log_counters_t c;
  log_counters(&c);
  // An interval of 0 counts as 1, which also keeps the modulo defined. With 10, rows appear at
  // positions 0, 10, 20 and so on.
  const long interval = log->interval == 0 ? 1 : log->interval;
  // This return skips the reduction below, so the ranks that take part in it must agree on
  // position and interval, or some would enter it alone.
  if (c.position % interval != 0) return 1;
  // A rank that does not print contributes 1, so it cannot turn the combined result into a
  // failure.
  const int ok = log_rank_match(selector) ? to_destinations(selector, log) : 1;
  const bool own_group = selector == LOG_RANK_SOL || selector == LOG_RANK_OVR;
  if (own_group && g_designation >= 0 && g_designation < PARALLEL_MAX) return mpi_and_reduce_own(ok);
  return mpi_and_reduce(PARALLEL_ALL, ok);
}

int log_to_stream(unsigned selector, std::FILE* stream, log_t* log)
{
  if (!log_rank_match(selector)) return 1;
  log_counters_t c;
  log_counters(&c);
  // Rows count down from the reset value to 1. With a value of 3, the header row sets 3, the next
  // two rows leave 2 and 1, and the fourth prints the header again. Iteration 1 forces a header
  // whatever the count.
  if (log->header_countdown == 1 || c.iteration == 1) {
    print_header(stream, log);
    log->header_countdown = c.dual_time ? LOG_HEADER_ROWS_DUAL_TIME : LOG_HEADER_ROWS;
  } else {
    --log->header_countdown;
  }
  if (!print_row(stream, log)) return 0;
  return std::ferror(stream) ? 0 : 1;
}

void log_format_real(char buffer[LOG_REAL_BUFFER], double value)
{
  // Drops one digit at a time until the text fits, but never goes below 7. At 14 digits 1e-100
  // takes 22 characters, one more than 1.0, because of its three-digit exponent; 13 digits bring
  // it back to 21.
  for (int digits = 14;; --digits) {
    std::snprintf(buffer, LOG_REAL_BUFFER, "%+.*e", digits, value);
    if (std::strlen(buffer) <= static_cast<std::size_t>(LOG_REAL_WIDTH) || digits == 7) return;
  }
}

// Gives the change in powers of ten: 1e-6 against 1e-2 is -4. A zero residual is tested first and
// yields 0 even when the reference is zero too, which avoids the logarithm of zero.
double log_residual_decades(double residual, double reference)
{
  if (residual == 0.0) return 0.0;
  if (reference == 0.0) return 20.0;
  return std::log10(residual / reference);
}

const char* log_quantity_title(int quantity)
{
  static const char* const kTitles[LOG_QUANTITY_COUNT] = {
      "pos", "step", "iter", "time", "", "", "Wet-Surface", "PC-SUM", "PC-X", "PC-Y",                  // 0-9
      "PC-Z", "PC-X-FY", "PC-X-FZ", "PC-Y-FX", "PC-Y-FZ", "PC-Z-FX", "PC-Z-FY", "cl", "cd", "L",      // 10-19
      "D", "CFx", "CFy", "CFz", "Fx", "Fy", "Fz", "Mx", "My", "Mz",                                   // 20-29
      "CMx", "CMy", "CMz", "Fx.pressure", "Fy.pressure", "Fz.pressure", "Fx.friction", "Fy.friction",  // 30-37
      "Fz.friction", "massflow", "", "", "", "", "", "", "", "",                                      // 38-47
      "", "minimal.timestep", "orig(minimal.timestep)", "cell(minimal.timestep)",                     // 48-51
      "zone(minimal.timestep)", "execution time", "iter. avg. time", "iteration time", "step time",    // 52-56
      "p", "q", "r", "pdot", "qdot", "rdot", "phi", "theta", "psi", "u", "v", "w",                    // 57-68
      "udot", "vdot", "wdot", "dx", "dy", "dz", "o.x", "o.y", "o.z", "cg.x", "cg.y", "cg.z",          // 69-80
      "mass", "Ixx", "Ixy", "Ixz", "Iyy", "Iyz", "Izz", "petsc usage [MB]", "petsc malloc [MB]",      // 81-89
      "", "",                                                                                          // 90-91
  };
  if (quantity < 0 || quantity >= LOG_QUANTITY_COUNT) return "";
  return kTitles[quantity];
}

// Binding null brings back the built-in source. A number outside the table is refused with 0.
int log_bind_quantity(int quantity, log_quantity_f source)
{
  if (quantity < 0 || quantity >= LOG_QUANTITY_COUNT) return 0;
  g_sources[quantity] = source;
  return 1;
}

void log_bind_counters(log_counters_f source) { g_counters_source = source; }

// Without a bound source all counters read zero, and position 0 satisfies every interval.
void log_counters(log_counters_t* counters)
{
  *counters = log_counters_t{0, 0, 0, 0};
  if (g_counters_source) g_counters_source(counters);
}

void log_bind_forces(log_forces_f source) { g_forces_source = source; }

// Adds pressure and friction parts, projects the force on the lift and drag directions and scales
// by dynamic pressure times area. A force of (10, 0, 2) with lift direction (0, 0, 1) has lift 2,
// and a product of 4 makes the coefficient 0.5. The indices written must match the order of
// kTitles.
void log_derive_forces(const log_force_input_t* in, double result[LOG_QUANTITY_COUNT])
{
  double f[3], m[3];
  for (int a = 0; a < 3; ++a) {
    f[a] = in->pressure[a] + in->friction[a];
    m[a] = in->pressure_moment[a] + in->friction_moment[a];
  }
  const double qa = in->dynamic_pressure * in->area;
  const double k = 1.0 / qa;
  const double lift = f[0] * in->lift[0] + f[1] * in->lift[1] + f[2] * in->lift[2];
  const double drag = f[0] * in->drag[0] + f[1] * in->drag[1] + f[2] * in->drag[2];
  const double* s = in->center;
  const double* fp = in->pressure;
  result[6] = in->wetted_surface;
  result[7] = in->center_denominator;
  // The center values are a 3 by 3 table stored by rows. The diagonal entries 0, 4 and 8 share one
  // denominator, while the others are divided by the pressure force of their column, so s[1] goes
  // with fp[1] and s[3] with fp[0].
  result[8] = s[0] / in->center_denominator;
  result[9] = s[4] / in->center_denominator;
  result[10] = s[8] / in->center_denominator;
  result[11] = s[1] / fp[1];
  result[12] = s[2] / fp[2];
  result[13] = s[3] / fp[0];
  result[14] = s[5] / fp[2];
  result[15] = s[6] / fp[0];
  result[16] = s[7] / fp[1];
  result[17] = lift * k;
  result[18] = drag * k;
  result[19] = lift;
  result[20] = drag;
  for (int a = 0; a < 3; ++a) {
    result[21 + a] = f[a] * k;
    result[24 + a] = f[a];
    result[27 + a] = m[a];
    // Moments also need a reference length for their axis: a moment of 6 with a product of 4 and a
    // length of 3 gives 0.5.
    result[30 + a] = m[a] / (qa * in->length[a]);
    result[33 + a] = in->pressure[a];
    result[36 + a] = in->friction[a];
  }
}
