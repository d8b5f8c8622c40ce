// The division of every cluster of the rank's designation into parts: the
// same table of parts on every rank, one zone per own part, and the owner's
// zone index of every part known everywhere.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/parallel.h"
#include "zone/cluster_read.h"
#include "zone/zone.h"

namespace {

constexpr std::uint32_t kNoStart = 0xFFFFFFFFu;

struct cluster_segment_t {
  std::int32_t rank;  // -1 while the segment has no rank
  std::uint32_t cluster;
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t count;
};

// The per-rank settings are kept by world rank; rank k of the designation is
// the k-th world rank of that designation.
int world_rank_of(int k)
{
  int seen = 0;
  for (int r = 0; r < g_world_size; ++r)
    if (parallel_rank_designation(r) == g_designation && seen++ == k) return r;
  return k;
}

double rank_load(int k) { return parallel_rank_load(world_rank_of(k)); }

int rank_parts(int k)
{
  const int w = world_rank_of(k);
  int m = parallel_rank_parts(w);
  if (m == -1) m = parallel_rank_threads(w);
  return m > 0 ? m : 1;
}

std::uint32_t start_of(const cluster_t* c, int s)
{
  if (static_cast<std::uint64_t>(s) >= c->rank_starts.count) return kNoStart;
  return static_cast<const std::uint32_t*>(c->rank_starts.data)[s];
}

// A start beyond the cell count (a partition file that does not belong to
// the cell file, or a cell file cut short), or starts out of order, would
// leave cells without a part or parts out of order. Both name the partition
// file and the part, in the numbered form every grid-file error has.
int check_starts(const cluster_t* c, int nranks)
{
  std::uint32_t previous = 0;
  for (int s = 0; s < nranks; ++s) {
    const std::uint32_t a = start_of(c, s);
    if (a == kNoStart) continue;
    if (a > c->ncells || a < previous) {
      const std::string path = std::string(c->path) + ".rnk+32";
      log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 18, path.c_str(), static_cast<long>(s) + 1);
      return 0;
    }
    previous = a;
  }
  return 1;
}

std::vector<cluster_segment_t> segments_of(const cluster_t* c, std::uint32_t position, int nranks)
{
  std::vector<cluster_segment_t> out;
  std::uint32_t next = 0;
  for (int s = 0; s < nranks; ++s) {
    const std::uint32_t a = start_of(c, s);
    if (a == kNoStart) continue;
    if (next < a) out.push_back({-1, position, next, a - 1, a - next});
    std::uint32_t e = c->ncells - 1;
    for (int t = s + 1; t < nranks; ++t)
      if (start_of(c, t) != kNoStart) {
        e = start_of(c, t) - 1;
        break;
      }
    out.push_back({s, position, a, e, e + 1 - a});
    next = e + 1;
  }
  if (next < c->ncells) out.push_back({-1, position, next, c->ncells - 1, c->ncells - next});
  return out;
}

// Segments without a rank fill the ranks in order up to their share of the
// load; a segment that overflows a rank is cut there.
void assign(std::vector<cluster_segment_t>* walk, int nranks, std::uint64_t total)
{
  double load_sum = 0.0;
  for (int k = 0; k < nranks; ++k) load_sum += rank_load(k);
  const double q = load_sum > 0.0 ? static_cast<double>(total) / load_sum : 0.0;
  std::vector<std::uint64_t> fill(static_cast<std::size_t>(nranks), 0);
  int h = 0;
  for (std::size_t i = 0; i < walk->size(); ++i) {
    auto full = [&](int k) { return rank_load(k) <= 0.0 || static_cast<double>(fill[k]) >= rank_load(k) * q; };
    while (h < nranks - 1 && full(h)) ++h;
    cluster_segment_t& seg = (*walk)[i];
    if (seg.rank < 0) {
      const auto quota = static_cast<std::int64_t>(std::ceil(rank_load(h) * q));
      if (static_cast<std::int64_t>(fill[h] + seg.count) > quota) {
        const std::int64_t p = static_cast<std::int64_t>(seg.first) + (quota - static_cast<std::int64_t>(fill[h])) - 1;
        if (p >= seg.first && p < seg.last) {
          const auto cut = static_cast<std::uint32_t>(p);
          const cluster_segment_t rest{-1, seg.cluster, cut + 1, seg.last, seg.last - cut};
          seg.last = cut;
          seg.count = cut - seg.first + 1;
          walk->insert(walk->begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        }
      }
      (*walk)[i].rank = h;
    }
    fill[h] += (*walk)[i].count;
  }
}

struct piece_t {
  std::int32_t rank;
  std::uint32_t first, last;
};

// The cells of one rank become exactly min(m, Z) parts of balanced sizes:
// each segment gets its share of the m parts, at least one and at most one
// per cell, and is cut into pieces whose sizes differ by at most one.
void cut_rank(const std::vector<cluster_segment_t>& run, int rank, int m, std::vector<std::vector<piece_t>>* pieces)
{
  std::uint64_t z = 0;
  for (const auto& seg : run) z += seg.count;
  if (z == 0) return;
  std::vector<std::uint64_t> share(run.size(), 0);
  std::vector<double> remainder(run.size(), 0.0);
  std::uint64_t given = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i].count == 0) continue;
    const double quota = static_cast<double>(m) * run[i].count / static_cast<double>(z);
    share[i] = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(quota), 1, run[i].count);
    remainder[i] = quota - static_cast<double>(share[i]);
    given += share[i];
  }
  while (given < static_cast<std::uint64_t>(m)) {
    std::size_t best = run.size();
    for (std::size_t i = 0; i < run.size(); ++i)
      if (share[i] > 0 && share[i] < run[i].count && (best == run.size() || remainder[i] > remainder[best])) best = i;
    if (best == run.size()) break;
    ++share[best];
    remainder[best] -= 1.0;
    ++given;
  }
  for (std::size_t i = 0; i < run.size(); ++i) {
    const cluster_segment_t& seg = run[i];
    if (seg.count == 0) continue;
    const std::uint64_t n = seg.count, p = share[i];
    std::uint64_t a = seg.first;
    for (std::uint64_t j = 0; j < p; ++j) {
      const std::uint64_t size = n / p + (j < n % p ? 1 : 0);
      (*pieces)[seg.cluster].push_back({rank, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a + size - 1)});
      a += size;
    }
  }
}

cluster_part_t* part_of(cluster_t* c, std::uint64_t k) { return static_cast<cluster_part_t*>(global_array_at(&c->parts, k)); }

int append_parts(cluster_t* c, std::uint32_t position, std::vector<piece_t>* pieces, int rank)
{
  std::sort(pieces->begin(), pieces->end(), [](const piece_t& a, const piece_t& b) { return a.first < b.first; });
  int ok = 1;
  for (const piece_t& piece : *pieces) {
    const auto index = static_cast<std::uint32_t>(c->parts.count);
    auto* part = static_cast<cluster_part_t*>(global_array_grow(&c->parts));
    if (!part) return 0;
    *part = cluster_part_t{piece.rank, INT32_MAX, piece.first, piece.last, -1, -1};
    if (piece.rank != rank) continue;
    const std::uint32_t z = zone_new(position, index, static_cast<std::uint32_t>(rank));
    if (z == ZONE_NONE) {
      ok = 0;
      continue;
    }
    part_of(c, index)->zone = static_cast<std::int32_t>(z);
  }
  return ok;
}

}  // namespace

int cluster_split(void*)
{
  const int nranks = mpi_designated_comm_size();
  const int rank = mpi_designated_comm_rank();
  const std::uint32_t nclusters = cluster_count();
  for (std::uint32_t c = 0; c < nclusters; ++c)
    if (!check_starts(cluster_cluster(c), nranks)) return 0;

  // Segment i of every cluster, cluster by cluster, then segment i + 1.
  std::vector<std::vector<cluster_segment_t>> segments(nclusters);
  std::uint64_t total = 0;
  std::size_t longest = 0;
  for (std::uint32_t c = 0; c < nclusters; ++c) {
    segments[c] = segments_of(cluster_cluster(c), c, nranks);
    total += cluster_cluster(c)->ncells;
    longest = std::max(longest, segments[c].size());
  }
  std::vector<cluster_segment_t> walk;
  for (std::size_t i = 0; i < longest; ++i)
    for (std::uint32_t c = 0; c < nclusters; ++c)
      if (i < segments[c].size()) walk.push_back(segments[c][i]);
  assign(&walk, nranks, total);
  std::stable_sort(walk.begin(), walk.end(), [](const cluster_segment_t& a, const cluster_segment_t& b) {
    if (a.rank != b.rank) return static_cast<std::uint32_t>(a.rank) < static_cast<std::uint32_t>(b.rank);
    if (a.cluster != b.cluster) return a.cluster < b.cluster;
    return a.first < b.first;
  });

  std::vector<std::vector<piece_t>> pieces(nclusters);
  std::size_t begin = 0;
  for (int k = 0; k < nranks; ++k) {
    std::size_t end = begin;
    while (end < walk.size() && walk[end].rank == k) ++end;
    const std::vector<cluster_segment_t> run(walk.begin() + static_cast<std::ptrdiff_t>(begin),
                                             walk.begin() + static_cast<std::ptrdiff_t>(end));
    cut_rank(run, k, rank_parts(k), &pieces);
    begin = end;
  }

  // Every rank takes part in every reduction, also after a failure of its own.
  int ok = 1;
  for (std::uint32_t c = 0; c < nclusters; ++c) {
    cluster_t* cluster = cluster_cluster(c);
    if (!append_parts(cluster, c, &pieces[c], rank)) ok = 0;
    std::vector<std::int32_t> zones(cluster->parts.count);
    for (std::size_t k = 0; k < zones.size(); ++k) zones[k] = part_of(cluster, k)->zone;
    if (!zones.empty() && !mpi_allreduce_int_own(zones.data(), static_cast<int>(zones.size()), MPI_REDUCE_MIN)) ok = 0;
    for (std::size_t k = 0; k < zones.size(); ++k) part_of(cluster, k)->zone = zones[k];
    log_fprintf(LOG_RANK_MSTR_NUM, stdout, LOG_LEVEL_INF, 111, cluster->name, static_cast<long>(cluster->parts.count));
  }
  return ok;
}
