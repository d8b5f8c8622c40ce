/*
 * Gives the nodes that a zone sees only through halo cells the values computed by the zone owning
 * one of those cells. ask finds these nodes, sends (zone, node number) pairs to the owning ranks
 * and fixes the row layout; lend fills the rows requested of a zone; deliver sends them back along
 * the reversed route. plot_zone_values then mixes borrowed and local values while a share is
 * installed. The tables tie each request to its row purely by position, so the plots and their
 * variable lists must stay unchanged from ask until the last read.
 */
#include "output/plot_node_share.h"

#include <new>

#include "core/log.h"
#include "core/parallel.h"
#include "core/parallel_exchange.h"
#include "grid/cluster.h"
#include "output/plot.h"
#include "output/plot_value.h"
#include "zone/zone.h"

namespace {

// Not owned: the installed share must outlive its use by the writers and be replaced or cleared
// before it is destroyed.
const plot_node_share_t* g_share = nullptr;

constexpr std::uint32_t kNone = UINT32_MAX;

// The items whose value is the zone's own: residual, rank, part, owner.
bool zone_own_item(int code) { return code == 13 || code == 45 || code == 46 || code == 47; }

// The first halo cell around a node that no own cell touches; kNone for a
// node of an own cell (or of no halo cell).
std::uint32_t lending_cell(const uns_grid_t& g, std::uint32_t n)
{
  const uns_node_t& node = g.node.data[n];
  std::uint32_t halo = kNone;
  for (std::uint32_t k = 0; k < node.node_cell_count; ++k) {
    const std::uint32_t c = g.node_cell.data[node.node_cell_first + k];
    // With own cells 0 to 99, halo cells 100 to 129 and ghosts from 130, a node with cells 131,
    // 104, 101 yields 104, while one with cells 104, 7 yields kNone because cell 7 is its own.
    if (c < g.build.idx_last_own) return kNone;
    if (c < g.build.idx_last_neig && halo == kNone) halo = c;
  }
  return halo;
}

bool unstructured(const zone_t* zone) { return zone->grid_kind == CLUSTER_UNSTRUCTURED; }

// Counts scaled to a number of values per entry.
std::vector<int> scaled(const std::vector<int>& counts, std::size_t per)
{
  std::vector<int> out(counts.size());
  for (std::size_t r = 0; r < counts.size(); ++r) out[r] = counts[r] * static_cast<int>(per);
  return out;
}

// This rank's flag agreed; message 42 where the exchange failed.
int agreed(int ok, const char* what)
{
  if (!ok) log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, what);
  // The outcome is combined over the ranks so that they take the same branch; a rank leaving alone
  // would miss the collective calls that follow.
  return mpi_and_reduce_own(ok);
}

}  // namespace

int plot_node_share_t::ask(const std::vector<const plot_t*>& plots)
{
  plots_ = plots;
  first_item_.clear();
  width_ = 0;
  // Two plots with 3 and 2 variables get first columns 0 and 3 and a row width of 5.
  for (const plot_t* p : plots_) first_item_.push_back(width_), width_ += p->variables.size();
  const auto ranks = static_cast<std::size_t>(mpi_designated_comm_size());
  std::vector<std::uint32_t> requests;  // (lender zone, node number) pairs by lender rank
  int ok = 1;
  try {
    std::vector<std::vector<std::uint32_t>> to(ranks);
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> borrowers(ranks);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      // rows_ is sized by zone_count() and indexed by zone->index, hence the bound.
      if (!unstructured(zone) || zone->index >= zone_count()) continue;
      const uns_grid_t& g = zone->grid.uns;
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
        const std::uint32_t c = lending_cell(g, n);
        // A node skipped here gets no row, so plot_zone_values falls back to the zone's own value.
        if (c == kNone || g.cell.data[c].owner_rank >= ranks) continue;
        const uns_cell_t& cell = g.cell.data[c];
        // The request carries orig, not the local index n, because lend looks the node up by orig
        // in the lender's zone. Both lists grow together, so the k-th request to a rank matches
        // its k-th borrower.
        to[cell.owner_rank].insert(to[cell.owner_rank].end(), {cell.owner_zone, g.node.data[n].orig});
        borrowers[cell.owner_rank].emplace_back(zone->index, n);
      }
    }
    asked_counts_.assign(ranks, 0);
    rows_.assign(zone_count(), {});
    std::uint32_t row = 0;
    for (std::size_t r = 0; r < ranks; ++r) {
      asked_counts_[r] = static_cast<int>(borrowers[r].size());
      requests.insert(requests.end(), to[r].begin(), to[r].end());
      // Rows are numbered in the same rank order in which requests are packed, so the returned
      // rows land where this map expects them.
      for (const auto& [z, n] : borrowers[r]) rows_[z][n] = row++;
    }
    got_.assign(std::size_t{row} * width_, 0.0);
    answer_counts_.assign(ranks, 0);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), std::size_t{0});
    ok = 0;
  }
  // Agreement comes before the exchange: a rank that ran out of memory must not stay away from a
  // collective call the others enter.
  if (!mpi_and_reduce_own(ok)) return 0;
  // Each rank tells the others how many nodes it wants from them and learns how many they want
  // from it.
  if (!agreed(mpi_alltoall_int_own(asked_counts_.data(), 1, answer_counts_.data(), 1), "plot_node_share_t::ask"))
    return 0;
  std::size_t answers = 0;
  for (int count : answer_counts_) answers += static_cast<std::size_t>(count);
  try {
    answers_.assign(2 * answers, 0);
    lent_.assign(answers * width_, 0.0);
  } catch (const std::bad_alloc&) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), answers * width_ * sizeof(double));
    ok = 0;
  }
  if (!mpi_and_reduce_own(ok)) return 0;
  // Counts are in nodes, while each request is two integers, so both sides are doubled.
  std::vector<int> send = scaled(asked_counts_, 2), receive = scaled(answer_counts_, 2);
  return agreed(mpi_alltoallv_uint_own(requests.data(), send.data(), answers_.data(), receive.data(), 0),
                "plot_node_share_t::ask");
}

success_t plot_node_share_t::lend(const zone_worker_t* worker)
{
  const zone_t* zone = worker->zone;
  if (!unstructured(zone) || width_ == 0) return 1;
  std::unordered_map<std::uint32_t, std::uint32_t> local;  // node number -> local node, when asked
  for (std::size_t a = 0; a < answers_.size(); a += 2) {
    if (answers_[a] != zone->index) continue;
    // Built at the first request that names this zone, so a zone nobody asks pays nothing for the
    // map.
    if (local.empty())
      for (std::uint32_t n = 0; n < zone->nnodes; ++n) local.emplace(zone->grid.uns.node.data[n].orig, n);
    const auto it = local.find(answers_[a + 1]);
    if (it == local.end()) {
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
      return 0;
    }
    // Pairs advance by 2 and rows by width_: a = 6 with width 5 is request 3, starting at value
    // 15. A request names one zone, so passes over zones with different indices write different
    // rows.
    double* row = lent_.data() + a / 2 * width_;
    for (std::size_t p = 0; p < plots_.size(); ++p)
      for (std::size_t k = 0; k < plots_[p]->variables.size(); ++k)
        row[first_item_[p] + k] = uns_node_value(worker, it->second, plots_[p]->variables[k]);
  }
  return 1;
}

int plot_node_share_t::deliver()
{
  // The counts swap roles compared with ask: what was received as requests is now sent as values,
  // width_ per node.
  std::vector<int> send = scaled(answer_counts_, width_), receive = scaled(asked_counts_, width_);
  return agreed(mpi_alltoallv_double_own(lent_.data(), send.data(), got_.data(), receive.data(), 0),
                "plot_node_share_t::deliver");
}

bool plot_node_share_t::borrowed(std::uint32_t zone, std::uint32_t node, const plot_t* plot, std::size_t item,
                                 double* value) const
{
  if (zone >= rows_.size()) return false;
  const auto row = rows_[zone].find(node);
  if (row == rows_[zone].end()) return false;
  for (std::size_t p = 0; p < plots_.size(); ++p) {
    // Plots are matched by address, so the writer must pass the same plot object that was given to
    // ask; another one finds nothing borrowed.
    if (plots_[p] != plot) continue;
    *value = got_[std::size_t{row->second} * width_ + first_item_[p] + item];
    return true;
  }
  return false;
}

void plot_node_share_install(const plot_node_share_t* share) { g_share = share; }

void plot_zone_values(const zone_worker_t* worker, const plot_t* plot, std::size_t item, std::vector<double>* values)
{
  const zone_t* zone = worker->zone;
  const plot_variable_t& variable = plot->variables[item];
  values->resize(zone->nnodes);
  // Zone-own items skip the lookup, since a lender would supply its own rank or part instead of
  // this zone's.
  const bool borrows = g_share && !zone_own_item(variable.code);
  for (std::uint32_t n = 0; n < zone->nnodes; ++n) {
    double lent = 0.0;
    (*values)[n] = borrows && g_share->borrowed(zone->index, n, plot, item, &lent) ? lent : uns_node_value(worker, n, variable);
  }
}
