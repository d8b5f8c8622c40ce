#pragma once
// The growable array behind every object list, the run record, the one-time
// creation and release of all lists through the subsystems' registration,
// file-name builders, the progress meter
// of long conversions and the wall-clock helpers.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/list.h"

// The growable array behind every object list. Records never move once
// appended: the elements live in segments, segment k holding step << k
// elements, so a pointer to a record stays valid for the life of the list
// and the capacity doubles with every new segment. Elements are reached by
// position through global_array_at, never through `data` directly.
inline constexpr int GLOBAL_ARRAY_SEGMENTS = 40;

struct global_array_t {
  std::uint64_t elem_size;
  std::uint64_t capacity;
  std::uint64_t count;
  std::uint64_t step;  // elements of the first segment
  void* data;          // the segment table: GLOBAL_ARRAY_SEGMENTS pointers
};

inline void global_array_setup(global_array_t* a, std::uint64_t elem_size, std::uint64_t step)
{
  a->elem_size = elem_size;
  a->capacity = 0;
  a->count = 0;
  a->step = step ? step : 1;
  a->data = nullptr;
}

// Appends one element (contents not initialised) and returns its address, or
// null after message 6 naming the caller's source file and line.
void* global_array_grow_at(global_array_t* array, const char* file, long line);
#define global_array_grow(array) global_array_grow_at((array), __FILE__, __LINE__)

// Segment k starts at position step * (2^k - 1).
inline void* global_array_at(const global_array_t* a, std::uint64_t i)
{
  const std::uint64_t q = i / a->step + 1;
  const int k = 63 - __builtin_clzll(q);
  const std::uint64_t offset = i - a->step * ((std::uint64_t{1} << k) - 1);
  return static_cast<char*>(static_cast<void**>(a->data)[k]) + offset * a->elem_size;
}

// Releases the data block; the element size and step stay.
void global_array_release(global_array_t* a);

struct global_buffer_t {
  std::uint64_t capacity;
  std::uint64_t count;
  std::uint64_t step;
  double* data;
};

struct global_run_t {
  char* save_path;
  char* load_path;
  global_buffer_t send[2];
  int save_sequential;
  unsigned load_sequence;
  int loaded_iteration;
  std::time_t start;
  std::time_t finish;
  char* stdout_path;
  char* stderr_path;
  char* echo_path;
  double iteration_time_sum;
  double iteration_time_last;
  double step_time_last;
  double step_time_sum;
  unsigned iteration_count;
  unsigned step_count;
  // Set by a run mode that has done its whole job (help, listings, a grid
  // conversion): the run stops early, but with success.
  int finished_early;
};

extern global_run_t g_run;

// Option lines of the input and the macro arrays (names and values, char*).
extern list_t* g_lines;
extern global_array_t g_macro_names;
extern global_array_t g_macro_values;

// The object lists of the subsystems are created and released through a
// registration that the program makes once at start-up, so that this layer
// calls nothing above it. global_init calls the set-ups in the order of
// registration; global_free calls the releases in the order that
// global_release_order names, then those it does not name in the reverse
// order of registration. Registering a name again replaces its functions and
// keeps its place. Either function may be null.
using global_init_f = int (*)();
using global_release_f = void (*)();
void global_register(const char* name, global_init_f init, global_release_f release);
void global_release_order(const char* const* names, std::size_t count);
// Forgets every registration and the release order (tests only).
void global_register_reset();
// The registered names in set-up order and in release order.
std::size_t global_registered_count();
const char* global_registered_name(std::size_t position);
const char* global_release_name(std::size_t position);

// Creates the run's own records and every registered list; 0 when a
// registered set-up failed (all of them still run, so that global_free
// releases a consistent state).
int global_init();
void global_free();

const char* global_save_path();
const char* global_load_path();
unsigned global_load_sequence();
int global_save_sequential();

// File-name builders; each result is malloc'ed and freed by the caller.
char* global_file_name(const char* name, const char* suffix, const char* prefix, const char* extension, long position);
char* global_zone_file_name(const char* name, const char* suffix, long zone_id, const char* prefix,
                            const char* extension, long position);
char* global_short_file_name(const char* name, const char* extension, long position);
char* global_stamped_name(long position, const char* prefix, const char* name, const char* suffix,
                          const char* system_name, long number);
char* global_sequence_name(const char* prefix, const char* name, long number);
char* global_dotted_name(const char* prefix, const char* name, const char* extension);

// Progress meter of long conversions.
void global_progress_start(const char* text);
void global_progress(const char* text, std::uint32_t done, std::uint32_t total);
void global_progress_done(const char* text, std::uint32_t done);

void global_clock_now(struct timespec* now);
double global_timespec_elapsed(const struct timespec* start, const struct timespec* end);

int is_finite_number(double x);
