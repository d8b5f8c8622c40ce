/*
 * Orders cells by neighbourhood, either with one breadth-first walk over the whole grid or by
 * cutting the grid into blocks along x, y and z and chaining neighbours inside each block. Both
 * work on a table of six neighbour slots per cell filled from the face file. The two entry points
 * read their input, compute an order from new number to old cell, and pass it to the renumbering
 * as the last step, so a failure before that leaves the grid files untouched.
 */
#include "grid/bin_reorder_snake.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/global.h"
#include "core/log.h"
#include "grid/bin_reorder.h"
#include "grid/bin_reorder_split.h"
#include "grid/uns_bin.h"
#include "numerics/numutil_select.h"

namespace {

// State of a cell that is queued but has no number yet; it shares one array with the final
// numbers, so no number may reach this value.
constexpr std::uint32_t kWaiting = 0xFFFFFFFEu;

// Ring with one place per cell. Equal head and tail mean empty, which is unambiguous here: a cell
// enters once and the first leaves before others enter, so at most n - 1 wait together.
struct snake_queue_t {
  std::vector<std::uint32_t> ring;
  std::uint32_t head = 0, tail = 0;

  bool empty() const { return head == tail; }
  std::uint32_t advance(std::uint32_t i) const { return i + 1 == ring.size() ? 0 : i + 1; }
  void push(std::uint32_t cell)
  {
    ring[tail] = cell;
    tail = advance(tail);
  }
  std::uint32_t pop()
  {
    const std::uint32_t cell = ring[head];
    head = advance(head);
    return cell;
  }
};

// Shifts both arrays to first, three doubles per position in centres and one entry in order, so
// they stay in step: 100..199 with target 149 becomes 0..99 with target 49.
void select_range(double* centres, std::uint32_t* order, int axis, std::uint64_t first, std::uint64_t last,
                  std::uint64_t target)
{
  numutil_select_point_index(centres + 3 * first, order + first, axis, 0, static_cast<std::uint32_t>(last - first),
                             static_cast<std::uint32_t>(target - first));
}

}  // namespace

int bin_neighbours_init(bin_neighbours_t* table, std::uint32_t n)
{
  table->ncells = n;
  try {
    table->slot.assign(6 * std::size_t(n), BIN_SNAKE_EMPTY);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               6 * std::size_t(n) * sizeof(std::uint32_t));
    return 0;
  }
  return 1;
}

// A number outside the table is not a cell and counts as success, so boundary faces can be passed
// in. 0 means a cell had no free slot; c0 may then already list c1 without the reverse.
int bin_neighbours_add(bin_neighbours_t* table, std::uint32_t c0, std::uint32_t c1)
{
  if (c0 >= table->ncells || c1 >= table->ncells) return 1;
  for (const auto& [cell, other] : {std::pair{c0, c1}, std::pair{c1, c0}}) {
    std::uint32_t* slots = &table->slot[6 * std::size_t(cell)];
    std::uint32_t* free = std::find(slots, slots + 6, BIN_SNAKE_EMPTY);
    if (free == slots + 6) return 0;
    *free = other;
  }
  return 1;
}

// The two results are inverse to each other on return. Until then new_number doubles as the state
// of the walk: unreached, waiting or numbered. Allocation failures pass to the caller as
// exceptions.
void bin_reorder_snake_order(const bin_neighbours_t& table, std::vector<std::uint32_t>* new_number,
                             std::vector<std::uint32_t>* order)
{
  const std::uint32_t n = table.ncells;
  std::vector<std::uint32_t>& state = *new_number;
  state.assign(n, BIN_SNAKE_EMPTY);
  order->assign(n, BIN_SNAKE_EMPTY);
  std::vector<std::uint32_t> queued_at(n, BIN_SNAKE_EMPTY);
  snake_queue_t queue;
  queue.ring.assign(n, BIN_SNAKE_EMPTY);
  // Cells below the cursor have all been reached: the next piece starts at
  // the lowest unreached cell, which never lies below an earlier start.
  std::uint32_t cursor = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    // An empty queue at step j means exactly j cells are numbered and none waits, so with j < n an
    // unreached cell exists and the cursor stops inside the table.
    if (queue.empty()) {
      while (state[cursor] != BIN_SNAKE_EMPTY) ++cursor;
      state[cursor] = kWaiting;
      queue.push(cursor);
    }
    const std::uint32_t c = queue.pop();
    state[c] = j;
    queued_at[c] = BIN_SNAKE_EMPTY;
    (*order)[j] = c;
    for (int k = 0; k < 6; ++k) {
      const std::uint32_t m = table.at(c, k);
      // Slots are filled from the front, so the first empty one ends the list.
      if (m == BIN_SNAKE_EMPTY) break;
      if (state[m] == kWaiting) {
        // Recorded where m entered the queue; entries that moved since are
        // not followed, and the entry there only moves one place forward.
        const std::uint32_t p = queued_at[m];
        // A waiting cell met again gains one place: a, b, m becomes a, m, b. The entry at the head
        // must stay, since swapping it would push it into a slot already popped and bring back a
        // numbered cell.
        if (!queue.empty() && p != queue.head && p != BIN_SNAKE_EMPTY)
          std::swap(queue.ring[p], queue.ring[p == 0 ? n - 1 : p - 1]);
      } else if (state[m] == BIN_SNAKE_EMPTY) {
        // The tail must be read before the push, which moves it on.
        queued_at[m] = queue.tail;
        state[m] = kWaiting;
        queue.push(m);
      }
    }
    global_progress("reordering cells", j + 1, n);
  }
  global_progress_done("reordering done", n);
}

// Puts a neighbour of each cell right after it when one is still ahead in lo..hi, taking the first
// in slot order; without one, the next cell stays. If cell 4 touches 9 but not 7, {4, 7, 9}
// becomes {4, 9, 7}.
void bin_reorder_snake_block(std::uint32_t* order, std::uint32_t* positions, const bin_neighbours_t& table,
                             std::uint32_t lo, std::uint32_t hi)
{
  if (lo > hi) return;
  // The 64-bit counter lets the loop end even when hi is the largest 32-bit value.
  for (std::uint64_t i = lo; i <= hi; ++i) positions[order[i]] = static_cast<std::uint32_t>(i);
  for (std::uint32_t cur = lo; cur < hi; ++cur) {
    const std::uint32_t c = order[cur];
    for (int k = 0; k < 6; ++k) {
      const std::uint32_t m = table.at(c, k);
      if (m == BIN_SNAKE_EMPTY) break;
      const std::uint32_t p = positions[m];
      // Passes over neighbours already chained and those outside the block, so the cells of a
      // block never leave it.
      if (p < cur + 1 || p > hi) continue;
      // Swaps the two cells and keeps positions the inverse of order. A neighbour already in the
      // next place is swapped with itself, which changes nothing.
      const std::uint32_t moved = order[cur + 1];
      order[cur + 1] = m;
      order[p] = moved;
      positions[m] = cur + 1;
      positions[moved] = p;
      break;
    }
  }
}

void bin_reorder_split_snake_order(double* centres, std::uint32_t* order, const bin_neighbours_t& table,
                                   std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
  const std::uint32_t n = table.ncells;
  if (n == 0) return;
  std::vector<std::uint32_t> positions(n, BIN_SNAKE_EMPTY);
  // A count of zero is taken as one, meaning no cut along that axis.
  const std::uint64_t nx = std::max<std::uint32_t>(x, 1), ny = std::max<std::uint32_t>(y, 1),
                      nz = std::max<std::uint32_t>(z, 1);
  const std::uint64_t blocks = nx * ny * nz;
  // Rounded up, so the last blocks may be short or missing: 10 cells in 2 x 1 x 2 blocks give 3
  // per block and the ranges 0..2, 3..5, 6..8 and 9..9.
  const std::uint64_t per = n / blocks + (n % blocks ? 1 : 0);
  const std::uint64_t size_y = nz * per, size_x = ny * size_y, last = n - 1;
  std::uint64_t done = 0;
  for (std::uint64_t ix = 0; ix < nx; ++ix) {
    const std::uint64_t s = ix * size_x;
    if (s > last) break;
    const std::uint64_t e = std::min(s + size_x - 1, last);
    // The range runs to last, not e, because the slab draws from the cells not placed yet. The y
    // and z cuts do the same within their enclosing range.
    if (e > s) select_range(centres, order, 0, s, last, e);
    for (std::uint64_t iy = 0; iy < ny; ++iy) {
      const std::uint64_t s2 = s + iy * size_y;
      if (s2 > e) break;
      const std::uint64_t e2 = std::min(s2 + size_y - 1, e);
      if (e2 > s2) select_range(centres, order, 1, s2, e, e2);
      for (std::uint64_t iz = 0; iz < nz; ++iz) {
        const std::uint64_t s3 = s2 + iz * per;
        if (s3 > e2) break;
        const std::uint64_t e3 = std::min(s3 + per - 1, e2);
        if (e3 > s3) {
          select_range(centres, order, 2, s3, e2, e3);
          // Chaining moves order but not centres, so it must come after the block's selection.
          // Later selections start beyond e3 and never read this block's centres again.
          bin_reorder_snake_block(order, positions.data(), table, static_cast<std::uint32_t>(s3),
                                  static_cast<std::uint32_t>(e3));
        }
        done += e3 - s3 + 1;
        global_progress("reordering cells", static_cast<std::uint32_t>(done), n);
      }
    }
  }
  global_progress_done("done reordering cells", n);
}

int bin_reorder_read_neighbours(const char* prefix, std::uint32_t ncells, bin_neighbours_t* table)
{
  if (!bin_neighbours_init(table, ncells)) return 0;
  grid_stream_t fac;
  std::uint64_t bytes = 0;
  if (!fac.open_read(uns_path(prefix, UNS_SUFFIX_FAC)) || !fac.size(&bytes)) return 0;
  const std::uint64_t nfaces = bytes / UNS_FAC_RECORD;
  constexpr std::uint64_t kChunk = 1u << 16;
  std::vector<uns_face_rec_t> block(kChunk);
  for (std::uint64_t first = 0; first < nfaces; first += kChunk) {
    const std::size_t n = static_cast<std::size_t>(std::min(kChunk, nfaces - first));
    if (!fac.read(block.data(), n * sizeof(uns_face_rec_t))) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (bin_neighbours_add(table, block[i].cell[0], block[i].cell[1])) continue;
      // More interior faces than a cell record has: not a grid of ours.
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, fac.path().c_str(), static_cast<long>(first + i) + 1);
      return 0;
    }
  }
  return fac.close();
}

int bin_reorder_snake(const char* prefix)
{
  std::uint32_t ncells = 0;
  {
    grid_stream_t cel;
    std::uint64_t bytes = 0;
    if (!cel.open_read(uns_path(prefix, UNS_SUFFIX_CEL)) || !cel.size(&bytes) || !cel.close()) return 0;
    // Keeps the largest cell number at 0xFFFFFFFD or less, below the waiting mark of the walk.
    if (bytes / UNS_CEL_RECORD >= UINT32_MAX) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 56, uns_path(prefix, UNS_SUFFIX_CEL).c_str());
      return 0;
    }
    ncells = static_cast<std::uint32_t>(bytes / UNS_CEL_RECORD);
  }
  bin_neighbours_t table;
  if (!bin_reorder_read_neighbours(prefix, ncells, &table)) return 0;
  global_progress_start("reordering cells");
  std::vector<std::uint32_t> numbers, order;
  try {
    bin_reorder_snake_order(table, &numbers, &order);
  } catch (const std::bad_alloc&) {
    // Four tables of one entry per cell: the numbers, the order, the queue positions and the ring.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               4 * std::size_t(ncells) * sizeof(std::uint32_t));
    return 0;
  }
  // From here on the order is enough, so the table is dropped before the files are rewritten.
  table = {};
  return bin_reorder_renumber(prefix, order);
}

int bin_reorder_split_snake(const char* prefix, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
  std::vector<double> centres;
  if (!bin_reorder_read_centres(prefix, true, &centres)) return 0;
  const std::uint32_t n = static_cast<std::uint32_t>(centres.size() / 3);
  bin_neighbours_t table;
  std::vector<std::uint32_t> order;
  if (!bin_reorder_read_neighbours(prefix, n, &table)) return 0;
  try {
    order.resize(n);
    // Starts as the identity because centre p belongs to cell p; the selections then have to move
    // both together.
    for (std::uint32_t p = 0; p < n; ++p) order[p] = p;
    log_stdout(LOG_RANK_MSTR, LOG_LEVEL_INF, 154, static_cast<long>(x), static_cast<long>(y), static_cast<long>(z));
    global_progress_start("reordering cells");
    bin_reorder_split_snake_order(centres.data(), order.data(), table, x, y, z);
  } catch (const std::bad_alloc&) {
    // Counts the order and the positions table of the split.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               2 * std::size_t(n) * sizeof(std::uint32_t));
    return 0;
  }
  centres = {};
  table = {};
  return bin_reorder_renumber(prefix, order);
}
