/*
 * Sets up and tears down the run-wide state, implements the segmented arrays, builds file names,
 * reports progress and measures time. Subsystems enter their set-up and release functions in
 * g_registrations; global_init walks that list forwards, and global_free walks the sequence that
 * release_sequence derives from it and from g_release_order. Registration therefore has to come
 * before global_init. The name builders share one rule: a null text part counts as empty, and the
 * result is a heap copy.
 */
#include "core/global.h"
#include "core/exchange_records.h"

#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/solver_state.h"

global_run_t g_run;
list_t* g_lines = nullptr;
global_array_t g_macro_names;
global_array_t g_macro_values;

namespace {

constexpr std::size_t kNameBuffer = 8192;
constexpr std::uint64_t kSendStep = 1000;

char* dup_or_null(const std::string& s) { return strdup(s.c_str()); }

// Formats into a fixed buffer so that names are cut at 8191 characters.
char* format_name(const char* fmt, ...)
{
  char buffer[kNameBuffer];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  va_end(ap);
  return strdup(buffer);
}

// Passing null for a %s conversion is undefined, so the builders send each text argument through
// here.
const char* or_empty(const char* s) { return s ? s : ""; }

// Each counted slot must hold a heap pointer or null, because a newly grown slot starts
// uninitialised. With a count of 0 the loop is skipped and the null segment table is not read.
void free_string_array(global_array_t* a)
{
  for (std::uint64_t i = 0; i < a->count; ++i) std::free(*static_cast<char**>(global_array_at(a, i)));
  global_array_release(a);
}

struct registration_t {
  std::string name;
  global_init_f init;
  global_release_f release;
};

std::vector<registration_t> g_registrations;
std::vector<std::string> g_release_order;

// Matches the exact name; the pointer holds only until g_registrations grows or is cleared.
registration_t* find_registration(const char* name)
{
  for (registration_t& r : g_registrations)
    if (r.name == name) return &r;
  return nullptr;
}

// The registrations in release order: the named ones first, the rest from
// the last registered back.
std::vector<const registration_t*> release_sequence()
{
  // With A, B and C registered and only B named, the result is B, C, A. A named entry without a
  // registration is skipped; one named twice would be released twice, so the names must be
  // distinct.
  std::vector<const registration_t*> order;
  for (const std::string& name : g_release_order)
    if (const registration_t* r = find_registration(name.c_str())) order.push_back(r);
  for (auto r = g_registrations.rbegin(); r != g_registrations.rend(); ++r) {
    bool named = false;
    for (const std::string& name : g_release_order) named = named || name == r->name;
    if (!named) order.push_back(&*r);
  }
  return order;
}

struct progress_t {
  std::clock_t start;
  std::clock_t last;
} g_progress;

}  // namespace

// Adds whole segments instead of reallocating, which keeps earlier addresses valid. With step 5
// the segments hold 5, 10 and 20 elements, so the capacity goes 5, 15, 35 and new segments are
// requested at the 1st, 6th and 16th append.
void* global_array_grow_at(global_array_t* array, const char* file, long line)
{
  if (array->step == 0) array->step = 1;
  if (!array->data) {
    array->data = std::calloc(GLOBAL_ARRAY_SEGMENTS, sizeof(void*));
    if (!array->data) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, file, line, GLOBAL_ARRAY_SEGMENTS * sizeof(void*));
      return nullptr;
    }
    array->capacity = 0;
  }
  if (array->count >= array->capacity) {
    auto** segments = static_cast<void**>(array->data);
    // Segments fill the table in order, so the first null entry is the next one to create and its
    // index sets the size.
    int k = 0;
    while (k < GLOBAL_ARRAY_SEGMENTS && segments[k]) ++k;
    const std::uint64_t n = array->step << k;
    const bool fits = k < GLOBAL_ARRAY_SEGMENTS && array->elem_size <= SIZE_MAX / n;
    void* segment = fits ? std::malloc(n * array->elem_size) : nullptr;
    if (!segment) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, file, line, static_cast<std::size_t>(n * array->elem_size));
      if (k == 0) {  // nothing was ever stored: the array stays as it was
        std::free(array->data);
        array->data = nullptr;
      }
      return nullptr;
    }
    segments[k] = segment;
    array->capacity += n;
  }
  // The count rises only once storage exists, so a failed call leaves the earlier elements
  // reachable and adds none.
  return global_array_at(array, array->count++);
}

// The table comes from calloc, so unused entries are null and free ignores them. The array can
// grow again afterwards without another setup.
void global_array_release(global_array_t* a)
{
  if (auto** segments = static_cast<void**>(a->data)) {
    for (int k = 0; k < GLOBAL_ARRAY_SEGMENTS; ++k) std::free(segments[k]);
    std::free(segments);
  }
  a->data = nullptr;
  a->capacity = 0;
  a->count = 0;
}

void global_register(const char* name, global_init_f init, global_release_f release)
{
  if (registration_t* r = find_registration(name)) {
    r->init = init;
    r->release = release;
    return;
  }
  g_registrations.push_back(registration_t{name, init, release});
}

void global_release_order(const char* const* names, std::size_t count)
{
  // Copies the texts, so the caller's array need not outlive the call; a later call replaces the
  // whole order.
  g_release_order.assign(names, names + count);
}

void global_register_reset()
{
  g_registrations.clear();
  g_release_order.clear();
}

std::size_t global_registered_count() { return g_registrations.size(); }

const char* global_registered_name(std::size_t position)
{
  return position < g_registrations.size() ? g_registrations[position].name.c_str() : nullptr;
}

const char* global_release_name(std::size_t position)
{
  // The sequence is rebuilt on each call, but the returned text belongs to the registration and
  // outlives this vector.
  const std::vector<const registration_t*> order = release_sequence();
  return position < order.size() ? order[position]->name.c_str() : nullptr;
}

// Overwrites the list head, macro arrays and send buffers without freeing them, so a second call
// needs global_free first.
int global_init()
{
  g_lines = nullptr;
  global_array_setup(&g_macro_names, sizeof(char*), 5);
  global_array_setup(&g_macro_values, sizeof(char*), 5);

  int ok = 1;
  for (const registration_t& r : g_registrations)
    if (r.init && !r.init()) ok = 0;

  global_free_exchange_records();
  for (auto& b : g_run.send) b = global_buffer_t{0, 0, kSendStep, nullptr};
  return ok;
}

void global_free()
{
  while (g_lines) g_lines = list_remove(g_lines, g_lines->data);
  free_string_array(&g_macro_names);
  free_string_array(&g_macro_values);
  std::free(g_run.save_path);
  std::free(g_run.load_path);
  g_run.save_path = nullptr;
  g_run.load_path = nullptr;

  // By now the option lines, macros and paths are gone, so a release function must not read them.
  // It must not register anything either, since the sequence points into g_registrations.
  for (const registration_t* r : release_sequence())
    if (r->release) r->release();

  global_free_exchange_records();
  for (auto& b : g_run.send) {
    std::free(b.data);
    b.data = nullptr;
    b.capacity = 0;
    b.count = 0;
  }
}

// Clearing pointer and count together lets the same list be released again, as happens when
// global_init and later global_free both sweep the records.
void global_release_exchange_list(solver_exchange_t* record, int list)
{
  std::free(record->index[list]);
  record->index[list] = nullptr;
  record->count[list] = 0;
}

void global_free_exchange_records()
{
  for (auto& x : g_solver.exchange)
    for (int i = 0; i < SOLVER_EXCHANGE_LISTS; ++i) global_release_exchange_list(&x, i);
}

const char* global_save_path() { return g_run.save_path; }
const char* global_load_path() { return g_run.load_path; }
unsigned global_load_sequence() { return g_run.load_sequence; }
int global_save_sequential() { return g_run.save_sequential; }

// Position 0 means no position part. Prefix "out/", name "flow", suffix "_a", extension "dat" and
// position 20 give "out/flow_a-t20.dat"; position 0 gives "out/flow_a.dat".
char* global_file_name(const char* name, const char* suffix, const char* prefix, const char* extension, long position)
{
  if (position == 0)
    return format_name("%s%s%s.%s", or_empty(prefix), or_empty(name), or_empty(suffix), or_empty(extension));
  return format_name("%s%s%s-t%ld.%s", or_empty(prefix), or_empty(name), or_empty(suffix), position,
                     or_empty(extension));
}

// The zone always appears, even zone 0; a nonzero position follows it after a dot, as in
// "flow-z3.t20.dat".
char* global_zone_file_name(const char* name, const char* suffix, long zone_id, const char* prefix,
                            const char* extension, long position)
{
  if (position == 0)
    return format_name("%s%s%s-z%ld.%s", or_empty(prefix), or_empty(name), or_empty(suffix), zone_id,
                       or_empty(extension));
  return format_name("%s%s%s-z%ld.t%ld.%s", or_empty(prefix), or_empty(name), or_empty(suffix), zone_id, position,
                     or_empty(extension));
}

char* global_short_file_name(const char* name, const char* extension, long position)
{
  if (position == 0) return format_name("%s.%s", or_empty(name), or_empty(extension));
  return format_name("%s-t%ld.%s", or_empty(name), position, or_empty(extension));
}

// Name "ab", suffix "c", system name "d", number 0 and position 7 give "ab-c+d@7". With name "a"
// the first separator is dropped: "ac+d@7".
char* global_stamped_name(long position, const char* prefix, const char* name, const char* suffix,
                          const char* system_name, long number)
{
  std::string s;
  auto append = [&s](const char* text) {
    if (text && *text) s += text;
  };
  // A separator goes in only once the name holds at least two characters.
  auto separate = [&s](const char* sep) {
    if (s.size() >= 2) s += sep;
  };
  append(prefix);
  append(name);
  if (number > 0) {
    separate("%%");
    s += std::to_string(number);
  }
  if (suffix && *suffix) {
    separate("-");
    s += suffix;
  }
  if (system_name && *system_name) {
    separate("+");
    s += system_name;
  }
  if (position != 0) {
    separate("@");
    s += std::to_string(position);
  }
  // Applies the same 8191-character limit as format_name, which this builder bypasses.
  if (s.size() > kNameBuffer - 1) s.resize(kNameBuffer - 1);
  return dup_or_null(s);
}

char* global_sequence_name(const char* prefix, const char* name, long number)
{
  if (number != 0) return format_name("%s%ld%s", or_empty(prefix), number, or_empty(name));
  return format_name("%s%s", or_empty(prefix), or_empty(name));
}

char* global_dotted_name(const char* prefix, const char* name, const char* extension)
{
  return format_name("%s%s.%s", or_empty(prefix), or_empty(name), or_empty(extension));
}

// Has to precede the first global_progress of a conversion, or the interval is measured from an
// older mark.
void global_progress_start(const char*)
{
  g_progress.start = std::clock();
  g_progress.last = g_progress.start;
}

void global_progress(const char* text, std::uint32_t done, std::uint32_t total)
{
  std::clock_t now = std::clock();
  // std::clock counts processor time, so a message needs more than 60 seconds of computing since
  // the last one; time spent waiting does not count.
  if (now - g_progress.last <= 60 * static_cast<std::clock_t>(CLOCKS_PER_SEC)) return;
  g_progress.last = now;
  if (total == 0)
    log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 150, text, static_cast<long>(done));
  else
    log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 149, text, static_cast<long>(done), static_cast<long>(total));
}

void global_progress_done(const char* text, std::uint32_t done)
{
  log_stdout(LOG_RANK_SOL, LOG_LEVEL_INF, 151, text, static_cast<long>(done));
}

void global_clock_now(struct timespec* now) { clock_gettime(CLOCK_REALTIME, now); }

// From 1.9 s to 3.2 s the nanosecond difference is -700000000; borrowing one second makes it
// 300000000, and 3 - 1 - 1 leaves 1, giving 1.3. Whole seconds are subtracted as integers, before
// conversion to double can round them.
double global_timespec_elapsed(const struct timespec* start, const struct timespec* end)
{
  long d = end->tv_nsec - start->tv_nsec;
  long borrow = 0;
  if (d < 0) {
    d += 1000000000L;
    borrow = 1;
  }
  return static_cast<double>(end->tv_sec - start->tv_sec - borrow) + static_cast<double>(d) * 1e-9;
}

int is_finite_number(double x) { return std::isfinite(x) ? 1 : 0; }
