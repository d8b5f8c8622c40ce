/*
 * Builds a compressed face graph of the cells from two passes over the face file, and renumbers
 * the cells of a part on the subgraph that the part induces. Reordering turns the part's cells
 * into local positions through a scratch table, has one of the two walks order those positions,
 * and writes the cell list back in that order. The scratch table is shared by the parts of one
 * call, so it must be back to kNone before the next part starts. The last functions check a
 * numbering against its inverse and measure its locality.
 */
#include "grid/bin_reorder_locality.h"

#include <algorithm>
#include <new>

#include "core/log.h"
#include "grid/bin_reorder_snake.h"
#include "grid/uns_bin.h"

namespace {

// Marks both a cell outside the part and a cell the walk has not reached; real positions and
// levels stay below it.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint64_t kChunk = 1u << 16;
// The pseudo-peripheral search settles in two or three walks on grids; the
// cap only bounds pathological graphs.
constexpr int kPeripheralWalks = 8;

// Both passes of the graph reader must use this same test, or the rows counted in the first would
// not fit the entries stored in the second.
bool is_face_between_cells(const uns_face_rec_t& f, std::uint32_t ncells)
{
  return f.cell[0] < ncells && f.cell[1] < ncells && f.cell[0] != f.cell[1];
}

// Calls fn(record) for every face of ".fac+32".
template <typename Fn>
int for_each_face(const char* prefix, Fn fn)
{
  grid_stream_t fac;
  std::uint64_t bytes = 0;
  if (!fac.open_read(uns_path(prefix, UNS_SUFFIX_FAC)) || !fac.size(&bytes)) return 0;
  // The division drops an incomplete record at the end, and an empty file gives no calls to fn but
  // still succeeds.
  const std::uint64_t nfaces = bytes / UNS_FAC_RECORD;
  std::vector<uns_face_rec_t> block(kChunk);
  for (std::uint64_t first = 0; first < nfaces; first += kChunk) {
    // The last block may be short: 70000 faces are read as 65536 and then 4464.
    const std::size_t n = static_cast<std::size_t>(std::min(kChunk, nfaces - first));
    if (!fac.read(block.data(), n * sizeof(uns_face_rec_t))) return 0;
    for (std::size_t i = 0; i < n; ++i) fn(block[i]);
  }
  return fac.close();
}

// The face graph of one part in local numbers (positions in the part list).
struct local_graph_t {
  // Row c is adjncy[xadj[c]] up to xadj[c + 1], so xadj needs one entry more than there are cells;
  // size() relies on that entry being there.
  std::vector<std::uint32_t> xadj, adjncy;
  std::uint32_t size() const { return static_cast<std::uint32_t>(xadj.size() - 1); }
  std::uint32_t degree(std::uint32_t c) const { return xadj[c + 1] - xadj[c]; }
};

// local[cell] is the position of the cell in the part, kNone outside it.
local_graph_t induced_graph(const bin_cell_graph_t& graph, const std::uint32_t* part, std::uint32_t n,
                            const std::vector<std::uint32_t>& local)
{
  local_graph_t g;
  g.xadj.assign(std::size_t(n) + 1, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The row start is taken before its neighbours are appended, so a cell with no neighbour in
    // the part gets an empty row.
    g.xadj[i] = static_cast<std::uint32_t>(g.adjncy.size());
    for (std::uint64_t e = graph.xadj[part[i]]; e < graph.xadj[part[i] + 1]; ++e) {
      const std::uint32_t m = local[graph.adjncy[e]];
      if (m != kNone) g.adjncy.push_back(m);
    }
  }
  g.xadj[n] = static_cast<std::uint32_t>(g.adjncy.size());
  return g;
}

// Breadth-first levels from a root over the cells not yet numbered.
class level_walk_t {
 public:
  explicit level_walk_t(std::uint32_t n) : level_(n, kNone) {}

  // Walks from root; returns the eccentricity and leaves the cells of the
  // last level in last().
  std::uint32_t walk(const local_graph_t& g, const std::vector<std::uint8_t>& numbered, std::uint32_t root)
  {
    // Clears just the cells of the previous walk, so repeated walks on a small piece cost its size
    // and not that of the part.
    for (std::uint32_t c : reached_) level_[c] = kNone;
    reached_.assign(1, root);
    level_[root] = 0;
    // The list is both queue and result; it grows inside the loop, hence the index instead of an
    // iterator.
    for (std::size_t head = 0; head < reached_.size(); ++head) {
      const std::uint32_t c = reached_[head];
      for (std::uint32_t e = g.xadj[c]; e < g.xadj[c + 1]; ++e) {
        const std::uint32_t m = g.adjncy[e];
        if (numbered[m] || level_[m] != kNone) continue;
        level_[m] = level_[c] + 1;
        reached_.push_back(m);
      }
    }
    // Cells are appended in order of rising level, so the last one carries the greatest. The
    // backward scan for the thinnest cell depends on the same order.
    return level_[reached_.back()];
  }

  // The cell of least degree (then lowest position) of the last level.
  std::uint32_t thinnest_of_last_level(const local_graph_t& g) const
  {
    const std::uint32_t last = level_[reached_.back()];
    std::uint32_t best = reached_.back();
    for (auto it = reached_.rbegin(); it != reached_.rend() && level_[*it] == last; ++it)
      if (g.degree(*it) < g.degree(best) || (g.degree(*it) == g.degree(best) && *it < best)) best = *it;
    return best;
  }

 private:
  std::vector<std::uint32_t> level_;
  std::vector<std::uint32_t> reached_;
};

// George and Liu's search: walk from the root, restart from the thinnest
// cell of the last level while that lengthens the walk.
std::uint32_t pseudo_peripheral(const local_graph_t& g, const std::vector<std::uint8_t>& numbered,
                                level_walk_t* walk, std::uint32_t root)
{
  std::uint32_t eccentricity = walk->walk(g, numbered, root);
  // On a chain 0-1-2-3-4 entered at 2 the first walk has length 2 and offers cell 0; from there it
  // is 4, so the root becomes 0. The next candidate, 4, gives 4 again, which is no gain, and 0 is
  // returned.
  for (int i = 0; i < kPeripheralWalks; ++i) {
    const std::uint32_t candidate = walk->thinnest_of_last_level(g);
    const std::uint32_t e = walk->walk(g, numbered, candidate);
    if (e <= eccentricity) break;
    root = candidate;
    eccentricity = e;
  }
  return root;
}

// Reverse Cuthill-McKee: local order (new position -> local cell).
std::vector<std::uint32_t> rcm_order(const local_graph_t& g)
{
  const std::uint32_t n = g.size();
  std::vector<std::uint32_t> order;
  order.reserve(n);
  std::vector<std::uint8_t> numbered(n, 0);
  level_walk_t walk(n);
  std::vector<std::uint32_t> next;
  auto thinner = [&](std::uint32_t a, std::uint32_t b) {
    return g.degree(a) != g.degree(b) ? g.degree(a) < g.degree(b) : a < b;
  };
  // A walk exhausts its connected piece, so an unnumbered seed always belongs to a piece not yet
  // touched.
  for (std::uint32_t seed = 0; seed < n; ++seed) {
    if (numbered[seed]) continue;
    const std::uint32_t start = pseudo_peripheral(g, numbered, &walk, seed);
    // Starts at the new piece's first cell, leaving the earlier pieces in order unscanned.
    std::size_t head = order.size();
    order.push_back(start);
    numbered[start] = 1;
    for (; head < order.size(); ++head) {
      const std::uint32_t c = order[head];
      next.clear();
      for (std::uint32_t e = g.xadj[c]; e < g.xadj[c + 1]; ++e)
        if (!numbered[g.adjncy[e]]) {
          // Marked when queued, not when visited; otherwise a cell reached from two neighbours
          // would enter the order twice.
          numbered[g.adjncy[e]] = 1;
          next.push_back(g.adjncy[e]);
        }
      // Equal degrees fall back to the position, so the result does not depend on how std::sort
      // treats ties.
      std::sort(next.begin(), next.end(), thinner);
      order.insert(order.end(), next.begin(), next.end());
    }
  }
  // Reverses across pieces too: pieces numbered A then B come out as B then A, each backwards.
  std::reverse(order.begin(), order.end());
  return order;
}

std::vector<std::uint32_t> snake_order(const local_graph_t& g)
{
  bin_neighbours_t table;
  // The failure is turned into an exception because callers of the part functions expect
  // std::bad_alloc, not a status.
  if (!bin_neighbours_init(&table, g.size())) throw std::bad_alloc();
  // A cell has at most six faces; further neighbours are left to the walk's
  // other cells.
  for (std::uint32_t c = 0; c < g.size(); ++c)
    for (std::uint32_t e = g.xadj[c]; e < g.xadj[c + 1]; ++e)
      if (c < g.adjncy[e]) (void)bin_neighbours_add(&table, c, g.adjncy[e]);
  std::vector<std::uint32_t> numbers, order;
  bin_reorder_snake_order(table, &numbers, &order);
  return order;
}

// Expects local to hold kNone for every cell and leaves it so. If an allocation throws midway the
// table stays marked, but the callers own it and drop it as the exception passes.
void reorder_part(const bin_cell_graph_t& graph, bin_locality_e method, std::uint32_t* part, std::uint32_t n,
                  std::vector<std::uint32_t>* local)
{
  if (method == BIN_LOCALITY_KEEP || n < 2) return;
  for (std::uint32_t i = 0; i < n; ++i) (*local)[part[i]] = i;
  const local_graph_t g = induced_graph(graph, part, n, *local);
  const std::vector<std::uint32_t> order = method == BIN_LOCALITY_SNAKE ? snake_order(g) : rcm_order(g);
  for (std::uint32_t i = 0; i < n; ++i) (*local)[part[i]] = kNone;
  // The copy is needed because part is overwritten while its old cells are still being read: cells
  // {7, 3, 9} with order {2, 0, 1} become {9, 7, 3}.
  const std::vector<std::uint32_t> cells(part, part + n);
  for (std::uint32_t i = 0; i < n; ++i) part[i] = cells[order[i]];
}

}  // namespace

int bin_reorder_read_cell_graph(const char* prefix, std::uint32_t ncells, bin_cell_graph_t* graph)
{
  try {
    // Neighbours are counted one place up, so that the running sum turns counts into row starts:
    // faces 0-1 and 1-2 on three cells give {0, 1, 2, 1}, then {0, 1, 3, 4}.
    graph->xadj.assign(std::size_t(ncells) + 1, 0);
    if (!for_each_face(prefix, [&](const uns_face_rec_t& f) {
          if (!is_face_between_cells(f, ncells)) return;
          ++graph->xadj[f.cell[0] + 1];
          ++graph->xadj[f.cell[1] + 1];
        }))
      return 0;
    for (std::uint32_t c = 0; c < ncells; ++c) graph->xadj[c + 1] += graph->xadj[c];
    graph->adjncy.assign(graph->xadj[ncells], 0);
    // Next free entry of each row, kept apart so that xadj still holds the row bounds.
    std::vector<std::uint64_t> fill(graph->xadj.begin(), graph->xadj.end() - 1);
    return for_each_face(prefix, [&](const uns_face_rec_t& f) {
      if (!is_face_between_cells(f, ncells)) return;
      // A face file that changed between the passes cannot overrun a row.
      if (fill[f.cell[0]] < graph->xadj[f.cell[0] + 1]) graph->adjncy[fill[f.cell[0]]++] = f.cell[1];
      if (fill[f.cell[1]] < graph->xadj[f.cell[1] + 1]) graph->adjncy[fill[f.cell[1]]++] = f.cell[0];
    });
  } catch (const std::bad_alloc&) {
    // The size in the message is an estimate at six neighbours per cell, not that of the
    // allocation that failed.
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__),
               std::size_t(ncells) * (sizeof(std::uint64_t) + 6 * sizeof(std::uint32_t)));
    return 0;
  }
}

void bin_reorder_locality_part(const bin_cell_graph_t& graph, bin_locality_e method, std::uint32_t* part,
                               std::uint32_t n)
{
  std::vector<std::uint32_t> local(graph.ncells(), kNone);
  reorder_part(graph, method, part, n, &local);
}

void bin_reorder_locality_parts(const bin_cell_graph_t& graph, bin_locality_e method,
                                const std::vector<std::uint32_t>& starts, std::vector<std::uint32_t>* new_to_old)
{
  if (method == BIN_LOCALITY_KEEP) return;
  std::vector<std::uint32_t> local(graph.ncells(), kNone);
  const std::size_t ncells = new_to_old->size();
  for (std::size_t p = 0; p < starts.size(); ++p) {
    // Equal starts make an empty part, which is skipped: starts {0, 4, 4} over 10 cells give 0..3,
    // nothing, and 4..9.
    const std::size_t first = starts[p], end = p + 1 < starts.size() ? starts[p + 1] : ncells;
    if (end > first) reorder_part(graph, method, new_to_old->data() + first, static_cast<std::uint32_t>(end - first), &local);
  }
}

// One direction is enough: with equal sizes, every k found again through old_to_new means no old
// cell is used twice, so none is left out.
int bin_reorder_is_inverse(const std::vector<std::uint32_t>& old_to_new, const std::vector<std::uint32_t>& new_to_old)
{
  if (old_to_new.size() != new_to_old.size()) return 0;
  for (std::size_t k = 0; k < new_to_old.size(); ++k)
    if (new_to_old[k] >= old_to_new.size() || old_to_new[new_to_old[k]] != k) return 0;
  return 1;
}

bin_locality_stats_t bin_reorder_locality_stats(const bin_cell_graph_t& graph, const std::vector<std::uint32_t>& starts)
{
  bin_locality_stats_t s{0, 0.0, 0, 0};
  double sum = 0.0;
  std::size_t p = 0;
  for (std::uint32_t c = 0; c < graph.ncells(); ++c) {
    while (p + 1 < starts.size() && starts[p + 1] <= c) ++p;
    // The part index only moves forward with c, past empty parts as well; an empty starts counts
    // as one part over the whole grid.
    const std::uint32_t first = starts.empty() ? 0 : starts[p];
    const std::uint32_t end = p + 1 < starts.size() ? starts[p + 1] : graph.ncells();
    std::uint32_t lowest = c;
    for (std::uint64_t e = graph.xadj[c]; e < graph.xadj[c + 1]; ++e) {
      const std::uint32_t m = graph.adjncy[e];
      if (m < first || m >= end) continue;
      lowest = std::min(lowest, m);
      // A face stands in the rows of both its cells and is counted from the lower one. Faces 0-1
      // and 0-2 give 2 faces, mean 1.5, bandwidth 2 and profile 0 + 1 + 2 = 3.
      if (m <= c) continue;
      ++s.faces;
      sum += m - c;
      s.bandwidth = std::max(s.bandwidth, m - c);
    }
    s.profile += c - lowest;
  }
  s.mean_distance = s.faces ? sum / static_cast<double>(s.faces) : 0.0;
  return s;
}
