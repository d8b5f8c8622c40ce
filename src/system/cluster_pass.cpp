#include "system/cluster_pass.h"

#include "core/global_settings.h"
#include "core/log.h"
#include "core/parallel.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "grid/cluster.h"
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

success_t run(int designation, zone_task_f callback, void* user)
{
  int flag = 1;
  const int own = parallel_designation();
  for (std::uint32_t i = 0; i < cluster_count_of(own); ++i) {
    // A context left by the previous cluster's callback must not leak into
    // the next one.
    zone_worker_t w;
    prepare(&w, designation, cluster_of(own, i), user);
    flag = callback(&w) && flag;
  }
  return mpi_and_reduce_own(flag);
}

bc_value_t* pair_of(bc_param_t* p, int k)
{
  bc_value_t* pairs[12] = {&p->velocity_magnitude, &p->mach, &p->alpha, &p->beta, &p->p, &p->T,
                           &p->u, &p->v, &p->w, &p->trb_intensity, &p->trb_mt, &p->reference_pressure};
  return pairs[k];
}

}  // namespace

success_t cluster_worker_run(const char*, long, int designation, zone_task_f callback, void* user)
{
  return run(designation, callback, user);
}

success_t cluster_worker_run_setup(const char*, long, int designation, zone_task_f callback, void* user)
{
  return run(designation, callback, user);
}

void cluster_bc_merge_freestream(bc_param_t* merged, bc_param_t* condition)
{
  for (int k = 0; k < 12; ++k) {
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
