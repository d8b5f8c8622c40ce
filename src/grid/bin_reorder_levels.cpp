#include "grid/bin_reorder_levels.h"

#include <cstdio>
#include <new>
#include <vector>

#include "core/log.h"
#include "grid/bin_reorder.h"
#include "grid/bin_reorder_split.h"
#include "numerics/numutil_select.h"

namespace {

void swap_positions(double* centres, std::uint32_t* order, std::uint32_t i, std::uint32_t j)
{
  for (int d = 0; d < 3; ++d) numutil_swap_double(&centres[3 * std::size_t(i) + d], &centres[3 * std::size_t(j) + d]);
  numutil_swap_uint(&order[i], &order[j]);
}

// Selection at the median, then the cells strictly below it are packed
// towards lo; the write position moves only when a cell is moved.
std::uint32_t split_range(double* centres, std::uint32_t* order, int axis, std::uint32_t lo, std::uint32_t hi)
{
  const std::uint32_t mid = static_cast<std::uint32_t>((std::uint64_t(lo) + hi) / 2);
  const double median = numutil_select_point_index(centres, order, axis, lo, hi, mid);
  std::uint32_t w = lo;
  for (std::uint64_t i = lo; i <= hi; ++i) {
    if (centres[3 * i + axis] < median && w < i) {
      swap_positions(centres, order, static_cast<std::uint32_t>(i), w);
      ++w;
    }
  }
  return mid;
}

}  // namespace

void bin_reorder_levels_bisect(double* centres, std::uint32_t* order, int axis, std::uint32_t lo, std::uint32_t hi,
                               std::uint32_t level, std::uint32_t levels)
{
  for (;;) {
    const std::uint32_t mid = split_range(centres, order, axis, lo, hi);
    if (level >= levels) return;
    if (lo < mid) bin_reorder_levels_bisect(centres, order, 2 - axis, lo, mid, level + 1, levels);
    if (mid >= hi) return;
    // The upper half; for two cells it is the range itself again. A split of
    // two cells only orders them by one axis (equal keys keep their places),
    // so of the splits left down to the depth only the last two can change
    // anything: skip the others instead of recursing once per level.
    std::uint32_t next = level + 1;
    if (mid == lo && levels - level > 2) next = levels - 1;
    axis = ((next - level) % 2) ? 2 - axis : axis;
    level = next;
    lo = mid;
  }
}

int bin_reorder_levels(const char* prefix, std::uint32_t levels)
{
  std::vector<double> centres;
  if (!bin_reorder_read_centres(prefix, false, &centres)) return 0;
  const std::uint32_t n = static_cast<std::uint32_t>(centres.size() / 3);
  std::vector<std::uint32_t> order;
  try {
    order.resize(n);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               std::size_t(n) * sizeof(std::uint32_t));
    return 0;
  }
  for (std::uint32_t p = 0; p < n; ++p) order[p] = p;
  log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 152, static_cast<long>(levels));
  if (n > 0) bin_reorder_levels_bisect(centres.data(), order.data(), 0, 0, n - 1, 0, levels);
  centres = {};
  std::printf("saving new fac file\n");
  std::fflush(stdout);
  return bin_reorder_renumber(prefix, order);
}
