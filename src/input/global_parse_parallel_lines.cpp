/*
 * Applies the "--parallel" lines to the per-rank settings of the run. Words act from left to right
 * on a rank_range_t: keywords such as "-rank" or "-rank.tail" move the range, and those such as
 * "-threads" or "-load" write a value to the ranks it holds at that moment. A new line starts
 * again at rank 0. Once all lines are read, check_solver_groups makes sure that a solver in use
 * still has a rank.
 */
#include "input/global_parse_parallel_lines.h"

#include <cstring>

#include "core/global_settings.h"
#include "core/option_parse.h"
#include "core/parallel.h"
#include "input/global_main_options.h"
#include "solver/solver.h"

namespace {

// The ranges of world ranks that the keywords of one line select, 0-based.
struct rank_range_t {
  // Both ends are inclusive, so the default 0 to 0 means the first rank alone, not an empty range.
  int first = 0;
  int last = 0;
};

// Returned as long so that comparisons with the long rank numbers of the input stay signed.
long world_size() { return static_cast<long>(mpi_comm_size(PARALLEL_ALL)); }

// A rank number of the input (counted from 1) checked against the world;
// negative numbers count as too high, as an unsigned comparison would.
int check_rank(option_reader_t& words, long n, const char* too_high, const char* too_low)
{
  // In a world of 4 ranks, 1 to 4 pass, 5 and -1 are too high and 0 is too low.
  if (n < 0 || n > world_size()) return option_error_reason(words.line(), too_high);
  if (n == 0) return option_error_reason(words.line(), too_low);
  return 1;
}

int read_rank(option_reader_t& words, const char* missing, const char* too_high, const char* too_low, long* n)
{
  // The check runs only if the number was read, so *n is set by then.
  return words.integer(n, missing) && check_rank(words, *n, too_high, too_low);
}

int read_positive(option_reader_t& words, const char* missing, const char* too_low, int* value)
{
  std::int32_t n = 0;
  if (!words.int32(&n, missing)) return 0;
  // The caller's value is written only after this test, so a refused number does not reach it.
  if (n <= 0) return option_error_reason(words.line(), too_low);
  *value = n;
  return 1;
}

template <typename F>
void for_range(const rank_range_t& range, F&& set)
{
  // Goes up to and including last; a range of 1 to 3 sets three ranks.
  for (int r = range.first; r <= range.last; ++r) set(r);
}

int parse_span(option_reader_t& words, rank_range_t* range)
{
  long a = 0, b = 0;
  if (!words.peek()) return option_error_reason(words.line(), "missing rank");
  if (!read_rank(words, "missing rank minimum", "rank is higher than MPI:COMM_SIZE", "rank is lower than 1", &a)) return 0;
  if (!read_rank(words, "missing rank maximum", "rank max is higher than MPI:COMM_SIZE", "rank max is lower than 1", &b))
    return 0;
  // The two ranks may come in either order: "-rank.span 5 2" gives first 1 and last 4. The
  // subtraction turns the input's count from 1 into ranks from 0.
  range->first = static_cast<int>((a < b ? a : b) - 1);
  range->last = static_cast<int>((a < b ? b : a) - 1);
  return 1;
}

// One keyword and its values; 0 after a reported error.
int parse_word(option_reader_t& words, const char* w, rank_range_t* range)
{
  long n = 0;
  int value = 0;
  double x = 0.0;
  // Order on the line matters: "-rank.span 2 4 -threads 8" sets ranks 1 to 3, while "-threads 8
  // -rank.span 2 4" sets rank 0 only.
  if (std::strcmp(w, "-rank") == 0) {
    if (!read_rank(words, "missing rank", "rank is higher than MPI:COMM_SIZE", "rank is lower than 1", &n)) return 0;
    range->first = range->last = static_cast<int>(n - 1);
  } else if (std::strcmp(w, "-all.ranks") == 0) {
    range->first = 0;
    range->last = static_cast<int>(world_size() - 1);
  } else if (std::strcmp(w, "-rank.span") == 0) {
    return parse_span(words, range);
  } else if (std::strcmp(w, "-rank.head") == 0) {
    if (!read_rank(words, "missing head", "head is higher than MPI:COMM_SIZE", "head is lower than 1", &n)) return 0;
    range->first = 0;
    range->last = static_cast<int>(n - 1);
  } else if (std::strcmp(w, "-rank.tail") == 0) {
    if (!read_rank(words, "missing tail", "tail is higher than MPI:COMM_SIZE", "tail is lower than 1", &n)) return 0;
    // The last n ranks: with 8 ranks, "-rank.tail 3" gives 5 to 7. check_rank has limited n to the
    // world size, so first cannot fall below 0.
    range->first = static_cast<int>(world_size() - n);
    range->last = static_cast<int>(world_size() - 1);
  } else if (std::strcmp(w, "-threads") == 0) {
    if (!read_positive(words, "missing threads", "number of threads is too low", &value)) return 0;
    for_range(*range, [value](int r) { parallel_set_rank_threads(r, value); });
  } else if (std::strcmp(w, "-parts") == 0) {
    if (!read_positive(words, "missing parts", "number of parts is too low", &value)) return 0;
    for_range(*range, [value](int r) { parallel_set_rank_parts(r, value); });
  } else if (std::strcmp(w, "-mimik.distributed.parts") == 0) {
    if (!read_positive(words, "missing parts", "number of parts is too low", &value)) return 0;
    for_range(*range, [value](int r) { parallel_set_rank_parts(r, value); });
    // Sets the parts of the selected ranks like "-parts" and also keeps the number run-wide,
    // whatever the range.
    g_mimik_parts = value;
  } else if (std::strcmp(w, "-read.threads") == 0) {
    if (!read_positive(words, "missing threads", "number of threads is too low", &value)) return 0;
    for_range(*range, [value](int r) { parallel_set_rank_read_threads(r, value); });
  } else if (std::strcmp(w, "-load") == 0) {
    if (!words.real(&x, "missing load")) return 0;
    if (x <= 0.0) return option_error_reason(words.line(), "number of load is too low");
    for_range(*range, [x](int r) { parallel_set_rank_load(r, x); });
  } else if (std::strcmp(w, "-cache") == 0) {
    if (!words.real(&x, "missing cache")) return 0;
    // One value for the whole run; the selected range plays no part.
    g_parallel_cache = x;
    if (x < 1.0) return option_error_reason(words.line(), "cache must be greater than 1");
  } else if (std::strcmp(w, "-finite.volume") == 0) {
    // A rank has one designation, read back by check_solver_groups, so a later designation keyword
    // covering the same rank replaces this one.
    for_range(*range, [](int r) { parallel_set_rank_designation(r, PARALLEL_SOLVER_FV); });
  } else if (std::strcmp(w, "-finite.elements") == 0) {
    for_range(*range, [](int r) { parallel_set_rank_designation(r, PARALLEL_SOLVER_FE); });
  } else if (std::strcmp(w, "-overset") == 0) {
    for_range(*range, [](int r) { parallel_set_rank_designation(r, PARALLEL_OVERSET); });
  } else {
    return words.garbage(w);
  }
  return 1;
}

int parse_parallel_line(const char* line)
{
  option_reader_t words(line);
  if (!words.check_not_empty()) return 0;
  rank_range_t range;
  while (const char* w = words.next())
    if (!parse_word(words, w, &range)) return 0;
  return 1;
}

// A solver whose systems were declared needs at least one rank.
int check_solver_groups()
{
  struct group_t {
    int designation;
    const char* reason;
  };
  const group_t groups[] = {
      {PARALLEL_SOLVER_FV, "no rank is left for the finite-volume systems (see -finite.volume)"},
      {PARALLEL_SOLVER_FE, "no rank is left for the finite-element systems (see -finite.elements)"},
  };
  for (const auto& g : groups) {
    // A solver without declared systems may end up with no rank. The systems must therefore be
    // declared before this pass.
    if (!g_solver.solver[g.designation].in_use) continue;
    bool found = false;
    // Stops at the first rank with the designation, as one is enough.
    for (int r = 0; r < g_world_size && !found; ++r) found = parallel_rank_designation(r) == g.designation;
    // The message carries the keyword instead of a line, because the shortage can result from
    // several lines together.
    if (!found) return option_error_reason(g_kw_parallel, g.reason);
  }
  return 1;
}

}  // namespace

int global_parse_parallel_lines(void*)
{
  if (!option_consume_lines(g_kw_parallel, [](const char* line) { return parse_parallel_line(line); })) return 0;
  // Has to wait for the last line, since any of them can still change a rank's designation.
  return check_solver_groups();
}
