#include "solver/solver_exchange.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/parallel_wait.h"
#include "core/parallel_exchange.h"
#include "core/solver_state.h"
#include "core/system_list.h"
#include "grid/cluster.h"
#include "zone/uns_exchange_list.h"
#include "zone/zone_stack.h"

namespace {

// Tags of the messages of one exchange, by entity kind. Exchanges run in
// the same order on every rank and MPI keeps the order of messages between
// two ranks, so one tag per entity kind suffices.
constexpr int kTagCells = 2004;
constexpr int kTagNodes = 3006;
constexpr int kTagPetsc = 2002;

// One map: what this rank receives from every rank and sends to it. Entries
// of rank p are [offset[p], offset[p + 1]) of the entity lists; the entries
// this rank sends to itself stand in the same order as those it receives
// from itself.
struct exchange_map_t {
  bool built = false;
  std::vector<std::uint32_t> recv_zone, recv_local, recv_offset;
  std::vector<std::uint32_t> send_zone, send_local, send_offset;
  std::vector<int> recv_peers, send_peers;  // other ranks with entries, ascending
  std::vector<MPI_Request> requests;
  std::vector<MPI_Status> statuses;
};

// Fields of one exchange that lie side by side in a zone's rows: `count`
// slots at consecutive doubles of one row (one stride), the values `at` to
// at + count of an entity; base null: fields the zone lacks (read as 0,
// never written).
struct field_run_t {
  double* base;
  std::size_t stride;
  std::uint32_t at, count;
};

struct exchange_state_t {
  exchange_map_t maps[EXCHANGE_MAP_KINDS];
  std::vector<double> send_buffer, recv_buffer;
  std::uint32_t width = 0;            // values per entity the buffers hold
  std::vector<zone_field_t> fields;   // per zone, the fields of the running exchange
  std::vector<field_run_t> runs;      // per zone, those fields in runs side by side
  std::vector<std::uint32_t> run_count;  // per zone, its runs
  std::vector<std::uint32_t> slots;   // slots of the running exchange
  std::vector<double> scratch;        // one entity's values
};

exchange_state_t g_exchange;
const std::uint32_t kKinds[EXCHANGE_MAP_KINDS] = {EXCHANGE_MAP_CELLS, EXCHANGE_MAP_FACE_NEIGHBOURS,
                                                  EXCHANGE_MAP_NODES};

int own_designation() { return g_designation >= 0 && g_designation < PARALLEL_MAX ? g_designation : 0; }

const solver_t& own_solver() { return g_solver.solver[own_designation()]; }

// The packed-state slots the designation's systems listed.
std::span<const std::uint32_t> send_slots()
{
  const solver_exchange_t& x = g_solver.exchange[own_designation()];
  if (!x.index[0]) return {};
  return {x.index[0], static_cast<std::size_t>(x.count[0])};
}

bool is_unstructured(const zone_t* zone) { return zone->grid_kind == CLUSTER_UNSTRUCTURED; }

int report_memory(long line, std::size_t bytes)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, line, bytes);
  return 0;
}

template <typename T>
int resize(std::vector<T>* v, std::size_t n, long line)
{
  try {
    v->assign(n, T{});
  } catch (const std::bad_alloc&) {
    return report_memory(line, n * sizeof(T));
  }
  return 1;
}

// ---- map building ----------------------------------------------------------------------

// The zones' lists of the kind, merged rank by rank (zones in list order).
int merge_zone_lists(int kind, int nranks, exchange_map_t* m, std::vector<std::uint32_t>* remote_zone,
                     std::vector<std::uint32_t>* remote_index)
{
  std::uint64_t total = 0;
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    zone_t* zone = zone_zone(z);
    if (!is_unstructured(zone)) continue;
    if (!uns_exchange_builder(kind)(zone, kind)) return 0;
    total += zone->exchange[kind].lists[ZONE_EXCHANGE_LOCAL].count;
  }
  if (!resize(&m->recv_zone, total, __LINE__) || !resize(&m->recv_local, total, __LINE__) ||
      !resize(remote_zone, total, __LINE__) || !resize(remote_index, total, __LINE__) ||
      !resize(&m->recv_offset, static_cast<std::size_t>(nranks) + 1, __LINE__))
    return 0;
  std::size_t at = 0;
  for (int p = 0; p < nranks; ++p) {
    m->recv_offset[p] = static_cast<std::uint32_t>(at);
    for (std::uint32_t z = 0; z < zone_count(); ++z) {
      const zone_t* zone = zone_zone(z);
      if (!is_unstructured(zone)) continue;
      const zone_exchange_t& x = zone->exchange[kind];
      const zone_exchange_rank_t& r = uns_exchange_rank(x, static_cast<std::uint32_t>(p));
      for (std::uint32_t i = r.first; i < r.first + r.count; ++i, ++at) {
        m->recv_zone[at] = z;
        m->recv_local[at] = x.lists[ZONE_EXCHANGE_LOCAL].data[i];
        (*remote_zone)[at] = x.lists[ZONE_EXCHANGE_REMOTE_ZONE].data[i];
        (*remote_index)[at] = x.lists[ZONE_EXCHANGE_REMOTE_INDEX].data[i];
      }
    }
  }
  m->recv_offset[nranks] = static_cast<std::uint32_t>(at);
  return 1;
}

std::vector<int> counts_of(const std::vector<std::uint32_t>& offset)
{
  std::vector<int> counts(offset.size() - 1);
  for (std::size_t p = 0; p + 1 < offset.size(); ++p) counts[p] = static_cast<int>(offset[p + 1] - offset[p]);
  return counts;
}

// An entity another rank asks for must be one this rank owns: a bad request
// would read outside the zone.
int check_requests(int kind, const exchange_map_t& m)
{
  for (std::size_t i = 0; i < m.send_zone.size(); ++i) {
    const std::uint32_t z = m.send_zone[i];
    if (z >= zone_count() || !is_unstructured(zone_zone(z))) return 0;
    const zone_t* zone = zone_zone(z);
    const std::uint32_t l = m.send_local[i];
    if (kind == EXCHANGE_MAP_NODES) {
      if (l >= zone->grid.uns.node.nelements || !(zone->grid.uns.node.data[l].flags & UNS_NODE_OWNED)) return 0;
    } else if (l >= zone->grid.uns.build.idx_last_own) {
      return 0;
    }
  }
  return 1;
}

void find_peers(exchange_map_t* m, int nranks, int me)
{
  m->recv_peers.clear();
  m->send_peers.clear();
  for (int p = 0; p < nranks; ++p) {
    if (p == me) continue;
    if (m->recv_offset[p + 1] > m->recv_offset[p]) m->recv_peers.push_back(p);
    if (m->send_offset[p + 1] > m->send_offset[p]) m->send_peers.push_back(p);
  }
  const std::size_t n = m->recv_peers.size() + m->send_peers.size();
  m->requests.assign(n, MPI_REQUEST_NULL);
  m->statuses.assign(n, MPI_Status{});
}

// Builds map `kind`; the flag of this rank (the caller agrees it). A rank
// that fails locally still takes part in every collective.
int build_map(int kind)
{
  exchange_map_t* m = &g_exchange.maps[kind];
  m->built = false;
  const int nranks = mpi_designated_comm_size();
  const int me = mpi_designated_comm_rank();
  std::vector<std::uint32_t> remote_zone, remote_index;
  int ok = 1;
  try {
    ok = merge_zone_lists(kind, nranks, m, &remote_zone, &remote_index);
    if (!ok) m->recv_offset.assign(static_cast<std::size_t>(nranks) + 1, 0);
    if (!ok) remote_zone.clear(), remote_index.clear();
  } catch (const std::bad_alloc&) {
    return report_memory(__LINE__, 0);
  }
  if (!mpi_and_reduce_own(ok)) return 0;

  std::vector<int> recv_counts = counts_of(m->recv_offset);
  std::vector<int> send_counts(static_cast<std::size_t>(nranks), 0);
  if (!mpi_alltoall_int_own(recv_counts.data(), 1, send_counts.data(), 1)) return 0;
  if (!resize(&m->send_offset, static_cast<std::size_t>(nranks) + 1, __LINE__)) ok = 0;
  std::uint64_t total = 0;
  for (int p = 0; ok && p < nranks; ++p) {
    m->send_offset[p] = static_cast<std::uint32_t>(total);
    total += static_cast<std::uint64_t>(send_counts[p]);
  }
  if (ok) m->send_offset[nranks] = static_cast<std::uint32_t>(total);
  if (ok && (!resize(&m->send_zone, total, __LINE__) || !resize(&m->send_local, total, __LINE__))) ok = 0;
  if (!mpi_and_reduce_own(ok)) return 0;

  if (!mpi_alltoallv_uint_own(remote_zone.data(), recv_counts.data(), m->send_zone.data(), send_counts.data(), 2000) ||
      !mpi_alltoallv_uint_own(remote_index.data(), recv_counts.data(), m->send_local.data(), send_counts.data(), 2001))
    return 0;
  if (!check_requests(kind, *m)) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  try {
    find_peers(m, nranks, me);
  } catch (const std::bad_alloc&) {
    return report_memory(__LINE__, 0);
  }
  m->built = true;
  return 1;
}

// The most values per entity any exchange of the designation sends.
std::uint32_t widest_exchange()
{
  std::uint32_t q = 0, jacobi = 0, node_q = 0;
  for (std::uint32_t i = 0; i < system_count_designated(); ++i) {
    const system_t* s = system_get_designated(i);
    q += s->neq;
    jacobi += s->neq;
    node_q += s->neq;
  }
  const auto packed = static_cast<std::uint32_t>(send_slots().size());
  return std::max({q, jacobi, node_q, packed, 2u, 1u});
}

int size_buffers()
{
  std::size_t most_sent = 0, most_received = 0;
  for (const exchange_map_t& m : g_exchange.maps) {
    if (!m.built) continue;
    most_sent = std::max(most_sent, m.send_zone.size());
    most_received = std::max(most_received, m.recv_zone.size());
  }
  g_exchange.width = widest_exchange();
  const std::size_t w = g_exchange.width;
  return resize(&g_exchange.send_buffer, most_sent * w, __LINE__) &&
         resize(&g_exchange.recv_buffer, most_received * w, __LINE__) &&
         resize(&g_exchange.fields, static_cast<std::size_t>(zone_count()) * w, __LINE__) &&
         resize(&g_exchange.runs, static_cast<std::size_t>(zone_count()) * w, __LINE__) &&
         resize(&g_exchange.run_count, zone_count(), __LINE__) &&
         resize(&g_exchange.slots, w, __LINE__) && resize(&g_exchange.scratch, w, __LINE__);
}

// ---- one exchange ------------------------------------------------------------------------

// n doubles from `from` to `to` (apart): fours at a time, the last four
// again from n - 4 where n is no multiple of four.
inline void copy_values(double* __restrict__ to, const double* __restrict__ from, std::uint32_t n)
{
  if (n < 4) {
    for (std::uint32_t k = 0; k < n; ++k) to[k] = from[k];
    return;
  }
  std::uint32_t k = 0;
  for (; k + 4 <= n; k += 4) std::memcpy(to + k, from + k, 4 * sizeof(double));
  if (k < n) std::memcpy(to + n - 4, from + n - 4, 4 * sizeof(double));
}

// How the values of one entity are read from and written to a zone: its
// fields' runs, each one row start per entity.
struct field_access_t {
  std::uint32_t width;
  const field_run_t* runs;         // up to width runs per zone
  const std::uint32_t* run_count;  // per zone
  void read(std::uint32_t z, std::uint32_t e, double* out) const
  {
    const field_run_t* r = runs + static_cast<std::size_t>(z) * width;
    for (const field_run_t* end = r + run_count[z]; r < end; ++r) {
      double* to = out + r->at;
      if (!r->base) {
        for (std::uint32_t k = 0; k < r->count; ++k) to[k] = 0.0;
        continue;
      }
      copy_values(to, r->base + static_cast<std::size_t>(e) * r->stride, r->count);
    }
  }
  void write(std::uint32_t z, std::uint32_t e, const double* in) const
  {
    const field_run_t* r = runs + static_cast<std::size_t>(z) * width;
    for (const field_run_t* end = r + run_count[z]; r < end; ++r) {
      if (!r->base) continue;
      copy_values(r->base + static_cast<std::size_t>(e) * r->stride, in + r->at, r->count);
    }
  }
};

// The width fields of a zone in runs (field_run_t) into `runs`; their number.
std::uint32_t field_runs(const zone_field_t* f, std::uint32_t width, field_run_t* runs)
{
  std::uint32_t n = 0;
  for (std::uint32_t s = 0; s < width; ++s) {
    field_run_t* last = n > 0 ? &runs[n - 1] : nullptr;
    const bool extends = last && (last->base ? f[s] && f[s].stride == last->stride &&
                                                   f[s].base == last->base + last->count
                                             : !f[s]);
    if (extends)
      ++last->count;
    else
      runs[n++] = {f[s].base, f[s].stride, s, 1};
  }
  return n;
}

// The cells' global PETSc indices; doubles carry every 32-bit index exactly.
struct petsc_index_access_t {
  static constexpr std::uint32_t width = 1;
  static void read(std::uint32_t z, std::uint32_t e, double* out)
  {
    out[0] = static_cast<double>(zone_zone(z)->grid.uns.cell.data[e].petsc_global);
  }
  static void write(std::uint32_t z, std::uint32_t e, const double* in)
  {
    zone_zone(z)->grid.uns.cell.data[e].petsc_global = static_cast<std::uint32_t>(in[0]);
  }
};

int report_mpi(const char* call)
{
  log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, call);
  return 0;
}

// The exchange itself: receives posted first, then each neighbour's values
// packed and sent, the own rank's copies made meanwhile, and the received
// values unpacked once all messages are complete. The flag of this rank.
template <typename Access>
int exchange(exchange_map_t* m, const Access& access, int tag)
{
  const std::uint32_t w = access.width;
  if (w > g_exchange.width) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const int me = mpi_designated_comm_rank();
  double* recv = g_exchange.recv_buffer.data();
  double* send = g_exchange.send_buffer.data();
  int ok = 1;
  std::size_t nrequests = 0;
  for (int p : m->recv_peers) {
    const std::uint32_t first = m->recv_offset[p], n = m->recv_offset[p + 1] - first;
    if (MPI_Irecv(recv + std::size_t{first} * w, static_cast<int>(n * w), MPI_DOUBLE, p, tag, g_designated_comm,
                  &m->requests[nrequests]) == MPI_SUCCESS)
      ++nrequests;
    else
      ok = report_mpi("MPI_Irecv");
  }
  const std::size_t nreceives = nrequests;
  for (int p : m->send_peers) {
    const std::uint32_t first = m->send_offset[p], n = m->send_offset[p + 1] - first;
    double* out = send + std::size_t{first} * w;
    for (std::uint32_t i = first; i < first + n; ++i, out += w) access.read(m->send_zone[i], m->send_local[i], out);
    if (MPI_Isend(send + std::size_t{first} * w, static_cast<int>(n * w), MPI_DOUBLE, p, tag, g_designated_comm,
                  &m->requests[nrequests]) == MPI_SUCCESS)
      ++nrequests;
    else
      ok = report_mpi("MPI_Isend");
  }
  // Halos owned by a zone of this rank.
  double* scratch = g_exchange.scratch.data();
  const std::uint32_t self_send = m->send_offset[me], self_recv = m->recv_offset[me];
  const std::uint32_t nself = m->recv_offset[me + 1] - self_recv;
  for (std::uint32_t i = 0; i < nself; ++i) {
    access.read(m->send_zone[self_send + i], m->send_local[self_send + i], scratch);
    access.write(m->recv_zone[self_recv + i], m->recv_local[self_recv + i], scratch);
  }
  // Each neighbour's values are unpacked as they arrive.
  if (nreceives == m->recv_peers.size()) {
    for (std::size_t left = nreceives; left > 0 && ok; --left) {
      int k = MPI_UNDEFINED;
      MPI_Status status;
      if (mpi_wait_any_request(static_cast<int>(nreceives), m->requests.data(), &k, &status) != MPI_SUCCESS ||
          k == MPI_UNDEFINED) {
        ok = report_mpi("MPI_Waitany");
        break;
      }
      const int p = m->recv_peers[static_cast<std::size_t>(k)];
      const std::uint32_t first = m->recv_offset[p], n = m->recv_offset[p + 1] - first;
      int received = 0;
      if (MPI_Get_count(&status, MPI_DOUBLE, &received) != MPI_SUCCESS || received != static_cast<int>(n * w)) {
        log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
        ok = 0;
        break;
      }
      const double* in = recv + std::size_t{first} * w;
      for (std::uint32_t i = first; i < first + n; ++i, in += w) access.write(m->recv_zone[i], m->recv_local[i], in);
    }
  } else {
    ok = 0;  // a receive could not be posted
  }
  // The sends, and whatever a failure left pending, complete before the
  // buffers can be used again.
  if (nrequests > 0 &&
      mpi_wait_requests(static_cast<int>(nrequests), m->requests.data(), m->statuses.data()) != MPI_SUCCESS)
    ok = report_mpi("MPI_Waitall");
  return ok;
}

exchange_map_t* map_of(std::uint32_t kind)
{
  if (kind >= EXCHANGE_MAP_KINDS || !g_exchange.maps[kind].built) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return nullptr;
  }
  return &g_exchange.maps[kind];
}

enum class entity_e { cell, node };

// Exchanges the given slots of cells or nodes over map `kind`.
int exchange_slots(std::uint32_t kind, entity_e entity, std::span<const std::uint32_t> slots)
{
  exchange_map_t* m = map_of(kind);
  if (!m) return 0;
  const auto width = static_cast<std::uint32_t>(slots.size());
  if (width == 0) return 1;
  if (width > g_exchange.width) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_BUG, 0, __FILE__, static_cast<long>(__LINE__));
    return 0;
  }
  const std::uint32_t limit = entity == entity_e::cell ? ZONE_CELL_PACK_SLOTS : ZONE_NODE_PACK_SLOTS;
  zone_field_t* fields = g_exchange.fields.data();
  field_run_t* runs = g_exchange.runs.data();
  for (std::uint32_t z = 0; z < zone_count(); ++z) {
    const zone_pack_record_t& stack = zone_zone(z)->stack;
    zone_field_t* f = fields + static_cast<std::size_t>(z) * width;
    for (std::uint32_t s = 0; s < width; ++s) {
      const std::uint32_t slot = slots[s];
      f[s] = slot < limit ? (entity == entity_e::cell ? stack.cell[slot] : stack.node[slot]) : zone_field_t{nullptr, 0};
    }
    g_exchange.run_count[z] = field_runs(f, width, runs + static_cast<std::size_t>(z) * width);
  }
  return exchange(m, field_access_t{width, runs, g_exchange.run_count.data()},
                  entity == entity_e::cell ? kTagCells : kTagNodes);
}

// The slots of one set of every system of the designation, in list order.
template <typename First>
std::span<const std::uint32_t> system_set_slots(First first_slot, std::uint32_t limit)
{
  std::vector<std::uint32_t>& slots = g_exchange.slots;
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < system_count_designated(); ++i) {
    const system_t* s = system_get_designated(i);
    const std::int32_t first = first_slot(s);
    if (first < 0 || static_cast<std::uint32_t>(first) + s->neq > limit) continue;
    for (std::uint32_t k = 0; k < s->neq && n < slots.size(); ++k) slots[n++] = static_cast<std::uint32_t>(first) + k;
  }
  return {slots.data(), n};
}

// A cluster pass calls the exchange once per cluster, but one call already
// serves every zone of the rank: the calls for the later clusters have
// nothing left to do. Every rank holds the same clusters in the same order,
// so all ranks skip the same calls.
bool repeated_call(const zone_worker_t* w)
{
  const int own = parallel_designation();
  return w && w->cluster && cluster_count_of(own) > 1 && w->cluster != cluster_of(own, 0);
}

std::uint32_t kind_of(const zone_worker_t* w)
{
  return w && w->user ? *static_cast<const std::uint32_t*>(w->user) : EXCHANGE_MAP_KINDS;
}

std::span<const std::uint32_t> q_slots()
{
  return system_set_slots([](const system_t* s) { return s->sets[SYSTEM_SET_Q]; }, ZONE_CELL_PACK_SLOTS);
}
std::span<const std::uint32_t> sweep_slots() { return system_set_slots(solver_exchange_sweep_set, ZONE_CELL_PACK_SLOTS); }
std::span<const std::uint32_t> node_q_slots()
{
  return system_set_slots([](const system_t* s) { return s->node_slot; }, ZONE_NODE_PACK_SLOTS);
}
std::span<const std::uint32_t> node_jacobi_slots()
{
  return system_set_slots([](const system_t* s) { return s->sets[SYSTEM_NODE_SET_JACOBI]; }, ZONE_NODE_PACK_SLOTS);
}

}  // namespace

int solver_send_sync()
{
  const solver_t& solver = own_solver();
  int ok = 1;
  for (exchange_map_t& m : g_exchange.maps) m.built = false;
  for (int i = 0; i < solver.ndesignations && i < static_cast<int>(EXCHANGE_MAP_KINDS); ++i) {
    const int kind = solver.designations[i];
    if (kind < 0 || kind >= static_cast<int>(EXCHANGE_MAP_KINDS)) continue;
    if (!mpi_and_reduce_own(build_map(kind))) {
      ok = 0;
      break;
    }
  }
  if (ok) ok = mpi_and_reduce_own(size_buffers());
  if (!ok) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 42, "solver_send_sync");
    for (exchange_map_t& m : g_exchange.maps) m.built = false;
  }
  return ok;
}

std::int32_t solver_exchange_sweep_set(const system_t* system) { return system->sets[SYSTEM_SET_JACOBI]; }

void solver_exchange_free() { g_exchange = exchange_state_t{}; }

void* solver_exchange_kind(std::uint32_t kind)
{
  return const_cast<std::uint32_t*>(&kKinds[kind < EXCHANGE_MAP_KINDS ? kind : 0]);
}

success_t solver_exchange_q(zone_worker_t* w)
{
  if (repeated_call(w)) return 1;
  // The halos' states change, and with them every zone's state version.
  for (std::uint32_t z = 0; z < zone_count(); ++z) zone_state_changed(zone_zone(z));
  return exchange_slots(kind_of(w), entity_e::cell, q_slots());
}

success_t solver_exchange_packed(zone_worker_t* w)
{
  return repeated_call(w) || exchange_slots(kind_of(w), entity_e::cell, send_slots());
}

success_t solver_exchange_dq_jacobi(zone_worker_t* w)
{
  return repeated_call(w) || exchange_slots(kind_of(w), entity_e::cell, sweep_slots());
}

success_t solver_exchange_geometry(zone_worker_t* w)
{
  static const std::uint32_t volume[] = {ZONE_CELL_VOLUME};
  static const std::uint32_t with_wall_distance[] = {ZONE_CELL_VOLUME, ZONE_CELL_WALL_DISTANCE};
  if (repeated_call(w)) return 1;
  if (g_wall_distance_method == WALL_DISTANCE_NONE) return exchange_slots(kind_of(w), entity_e::cell, volume);
  return exchange_slots(kind_of(w), entity_e::cell, with_wall_distance);
}

success_t solver_exchange_petsc_idx_global(zone_worker_t* w)
{
  if (repeated_call(w)) return 1;
  exchange_map_t* m = map_of(kind_of(w));
  return m && exchange(m, petsc_index_access_t{}, kTagPetsc);
}

success_t solver_exchange_node_q(zone_worker_t* w)
{
  return repeated_call(w) || exchange_slots(kind_of(w), entity_e::node, node_q_slots());
}

success_t solver_exchange_node_dq_jacobi(zone_worker_t* w)
{
  return repeated_call(w) || exchange_slots(kind_of(w), entity_e::node, node_jacobi_slots());
}

success_t solver_exchange_node_packed(zone_worker_t* w)
{
  return repeated_call(w) || exchange_slots(kind_of(w), entity_e::node, send_slots());
}

success_t solver_exchange_run_local(success_t (*op)(zone_worker_t*), std::uint32_t kind)
{
  zone_worker_t w{};
  w.designation = own_designation();
  w.user = solver_exchange_kind(kind);
  return op(&w);
}

success_t solver_exchange_run(success_t (*op)(zone_worker_t*), std::uint32_t kind)
{
  return mpi_and_reduce_own(solver_exchange_run_local(op, kind));
}

int solver_send_pack(std::uint32_t kind, std::uint32_t slot)
{
  const std::uint32_t slots[] = {slot};
  return mpi_and_reduce_own(exchange_slots(kind, entity_e::cell, slots));
}

int solver_send_node_pack(std::uint32_t kind, std::uint32_t slot)
{
  const std::uint32_t slots[] = {slot};
  return mpi_and_reduce_own(exchange_slots(kind, entity_e::node, slots));
}

int solver_send_petsc_idx_global(std::uint32_t kind)
{
  exchange_map_t* m = map_of(kind);
  return mpi_and_reduce_own(m && exchange(m, petsc_index_access_t{}, kTagPetsc));
}

solver_exchange_stats_t solver_exchange_stats(std::uint32_t kind)
{
  if (kind >= EXCHANGE_MAP_KINDS || !g_exchange.maps[kind].built) return {0, 0, 0, 0};
  const exchange_map_t& m = g_exchange.maps[kind];
  std::vector<int> peers = m.recv_peers;
  peers.insert(peers.end(), m.send_peers.begin(), m.send_peers.end());
  std::sort(peers.begin(), peers.end());
  peers.erase(std::unique(peers.begin(), peers.end()), peers.end());
  return {1, m.recv_zone.size(), m.send_zone.size(), static_cast<std::uint32_t>(peers.size())};
}
