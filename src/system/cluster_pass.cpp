#include "system/cluster_pass.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "chemistry/mcg.h"
#include "core/bc_list.h"
#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/status.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
#include "system/sys_flow_slots.h"
#include "system/sys_uns_wall_distance.h"

namespace {

void prepare(zone_worker_t* w, int designation, cluster_t* cluster, void* user)
{
  *w = zone_worker_t{};
  w->designation = designation;
  w->user = user;
  w->cluster = cluster;
  w->nsystems = system_count(designation);
  if (g_eos_index >= 0 && g_eos_index < eos_count()) {
    w->eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    if (w->eos->molecular >= 0) w->molecular = molecular_get(static_cast<std::uint32_t>(w->eos->molecular));
  }
}

success_t run(const char* file, long line, const char* pass, int designation, zone_task_f callback, void* user)
{
  int flag = 1;
  const int own = parallel_designation();
  for (std::uint32_t i = 0; i < cluster_count_of(own); ++i) {
    // A context left by the previous cluster's callback must not leak into
    // the next one.
    zone_worker_t w;
    prepare(&w, designation, cluster_of(own, i), user);
    if (!callback(&w)) {
      if (flag) status_push(file, line, pass, "cluster pass", 1);
      flag = 0;
    }
  }
  return mpi_and_reduce_own(flag);
}

constexpr int kMergedPairs = 13;

bc_value_t* pair_of(bc_param_t* p, int k)
{
  bc_value_t* pairs[kMergedPairs] = {&p->velocity_magnitude, &p->mach, &p->alpha, &p->beta, &p->p,
                                     &p->T, &p->u, &p->v, &p->w, &p->trb_intensity,
                                     &p->trb_mt, &p->reference_pressure, &p->trb_dnu};
  return pairs[k];
}

// Calls `call` for every system of the context's designation that has the
// hook, the system current in the context; the AND of the results.
template <typename call_f>
success_t each_system(zone_worker_t* w, call_f call)
{
  int ok = 1;
  const std::uint32_t n = system_count(w->designation);
  for (std::uint32_t j = 0; j < n; ++j) {
    w->system = system_get(w->designation, j);
    ok = call(w->system) && ok;
  }
  return ok;
}

success_t fill_states(zone_worker_t* w, bc_param_t* param, double* first, double* second, int own)
{
  return each_system(w, [&](system_t* s) { return !s->init_state || s->init_state(w, param, first, second, own); });
}

// The composition of the multi-component gas: the condition's own when it
// gives one, else the mixture's set-up composition (P keeps the free
// stream's then).
void merge_species(bc_param_t* merged, bc_param_t* condition)
{
  merged->species_given = condition->species_given;
  merged->cy_eq = condition->cy_eq;
  const mcg_t* gas = mcg_get(0);
  const std::uint32_t ns = gas ? std::min<std::uint32_t>(gas->ns, BC_SPECIES_MAX) : 0;
  for (std::uint32_t i = 0; i < ns; ++i) {
    if (condition->species_given)
      merged->Y[i] = condition->Y[i];
    else
      condition->Y[i] = gas->species[i].Y;
  }
}

// The quantities the free-stream operations derive, back into the condition.
void copy_derived(bc_param_t* condition, const bc_param_t* merged)
{
  condition->c = merged->c;
  condition->q = merged->q;
  condition->mu = merged->mu;
  for (int k = 0; k < 3; ++k) {
    condition->lift_direction[k] = merged->lift_direction[k];
    condition->drag_direction[k] = merged->drag_direction[k];
    condition->side_direction[k] = merged->side_direction[k];
  }
}

constexpr std::size_t kRecordBytes = 2 * CLUSTER_STATE_DOUBLES * sizeof(double);

double* record_of(const cluster_t* cluster, std::uint64_t i)
{
  return reinterpret_cast<double*>(static_cast<char*>(cluster->bc_states.data) + i * cluster->bc_states.elem_size);
}

// n zeroed records (the old ones are dropped: every record is rebuilt).
int renew_bc_states(cluster_t* cluster, std::uint32_t n)
{
  std::free(cluster->bc_states.data);
  cluster->bc_states = {0, kRecordBytes, nullptr};
  if (n == 0) return 1;
  void* data = std::calloc(n, kRecordBytes);
  if (!data) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 6, __FILE__, static_cast<long>(__LINE__), n * kRecordBytes);
    return 0;
  }
  cluster->bc_states = {n, kRecordBytes, data};
  return 1;
}

// The storage of the clusters' free-stream pairs, by cluster position: the
// cluster record only points at it.
std::vector<std::vector<double>>& freestream_storage()
{
  static std::vector<std::vector<double>> storage;
  return storage;
}

void attach_freestream(cluster_t* cluster)
{
  auto& storage = freestream_storage();
  if (storage.size() <= cluster->position) storage.resize(cluster->position + 1);
  std::vector<double>& pair = storage[cluster->position];
  pair.assign(2 * CLUSTER_STATE_DOUBLES, 0.0);
  cluster->freestream[0].values = pair.data();
  cluster->freestream[1].values = pair.data() + CLUSTER_STATE_DOUBLES;
}

}  // namespace

success_t cluster_bc_init_states(zone_worker_t* w)
{
  cluster_t* cluster = w->cluster;
  const std::uint32_t n = bc_count();
  if (!renew_bc_states(cluster, n)) return 0;
  int ok = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    bc_t* condition = bc_get(i);
    bc_param_t merged = g_freestream;
    cluster_bc_merge_freestream(&merged, &condition->param);
    if (system_flow_gas() == SYSTEM_GAS_MIXTURE) merge_species(&merged, &condition->param);
    double* first = record_of(cluster, i);
    ok = fill_states(w, &merged, first, first + CLUSTER_STATE_DOUBLES, 0) && ok;
    copy_derived(&condition->param, &merged);
  }
  return ok;
}

success_t cluster_initialize_freestream(zone_worker_t* w)
{
  cluster_t* cluster = w->cluster;
  attach_freestream(cluster);
  const int ok = fill_states(w, &g_freestream, cluster->freestream[0].values, cluster->freestream[1].values, 1);
  // A free stream a system refused is not bound to.
  if (!ok || !w->eos) return ok;
  // A gas that refuses the run's systems has no reference state to complete.
  if (!eos_bind_system(w->eos, &g_freestream)) return 0;
  // Reference values read the bound equation of state: stored after binding,
  // so one cluster or several give the free stream's, never the defaults.
  return each_system(w, [&](system_t* s) {
           return !s->complete_state || s->complete_state(s, w->eos, &g_freestream, nullptr, 1);
         }) && ok;
}

success_t cluster_initialize_systems(zone_worker_t* w)
{
  return each_system(w, [&](system_t* s) { return !s->cluster_setup || s->cluster_setup(w); });
}

success_t cluster_bc_copy_type11_value(zone_worker_t* w)
{
  const cluster_t* cluster = w->cluster;
  const std::uint64_t n = std::min<std::uint64_t>(bc_count(), cluster->bc_states.count);
  for (std::uint64_t i = 0; i < n; ++i) {
    const bc_t* condition = bc_get(static_cast<std::uint32_t>(i));
    if (condition->type == BC_OUTLET) record_of(cluster, i)[ZONE_SLOT_P] = condition->param.p.value;
  }
  return 1;
}

success_t cluster_worker_run(const char* file, long line, int designation, zone_task_f callback, void* user)
{
  return run(file, line, __func__, designation, callback, user);
}

success_t cluster_worker_run_setup(const char* file, long line, int designation, zone_task_f callback, void* user)
{
  return run(file, line, __func__, designation, callback, user);
}

void cluster_bc_merge_freestream(bc_param_t* merged, bc_param_t* condition)
{
  for (int k = 0; k < kMergedPairs; ++k) {
    bc_value_t* own = pair_of(condition, k);
    bc_value_t* free = pair_of(merged, k);
    if (own->given)
      *free = *own;
    else
      own->value = free->value;
  }
}

int cluster_exact_wall_distance()
{
  const int own = parallel_designation();
  if (cluster_count_of(own) > 1) {
    log_stderr(LOG_RANK_ALL, LOG_LEVEL_ERR, 46);
    return 0;
  }
  if (cluster_count_of(own) == 1 && cluster_of(own, 0)->type == CLUSTER_UNSTRUCTURED)
    return sys_uns_exact_wall_distance(cluster_of(own, 0));
  return 1;
}
