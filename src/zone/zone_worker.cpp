#include "zone/zone_worker.h"

#include <cstring>

#include "core/global_settings.h"
#include "core/march.h"
#include "core/parallel.h"
#include "core/status.h"
#include "core/system_list.h"
#include "gas/eos.h"
#include "gas/molecular.h"
#include "grid/cluster.h"

namespace {

// Visits the zones in the given order; every zone is visited even after a
// failure, and the flag is agreed over the rank's own designation whatever
// designation the pass names (that one only selects the systems).
// A task that fails records itself in the failure trace, with the pass's
// caller, after whatever frames its own calls recorded.
struct pass_t {
  const char* name;
  const char* file;
  long line;
};

int run_zones(const pass_t& pass, int designation, zone_task_f task, void* user, bool reverse, const cluster_t* only)
{
  int flag = 1;
  const std::uint32_t n = zone_count();
  for (std::uint32_t i = 0; i < n; ++i) {
    zone_t* zone = zone_zone(reverse ? n - 1 - i : i);
    if (only && zone->cluster != only->position) continue;
    zone_worker_t worker;
    zone_worker_prepare(&worker, zone, designation, user);
    worker.task = pass.name;
    if (!task(&worker)) {
      if (flag) status_push(pass.file, pass.line, pass.name, pass.name, 1);
      flag = 0;
    }
  }
  return flag;
}

int run_pass(const pass_t& pass, int designation, zone_task_f task, void* user, bool reverse, const cluster_t* only)
{
  return mpi_and_reduce_own(run_zones(pass, designation, task, user, reverse, only));
}

}  // namespace

void zone_worker_prepare(zone_worker_t* worker, zone_t* zone, int designation, void* user)
{
  std::memset(worker, 0, sizeof(*worker));
  worker->zone = zone;
  worker->cluster = cluster_cluster(zone->cluster);
  worker->user = user;
  worker->nsystems = system_count(designation);
  worker->designation = designation;
  worker->pack = &zone->stack;
  worker->stage = march_stage_current();
  // The run's gas: the solve options' equation of state and its transport model.
  if (g_eos_index >= 0 && g_eos_index < eos_count()) {
    worker->eos = eos_get(static_cast<std::uint32_t>(g_eos_index));
    if (worker->eos->molecular >= 0) worker->molecular = molecular_get(static_cast<std::uint32_t>(worker->eos->molecular));
  }
}

success_t zone_worker_run(const char* name, const char* file, long line, int designation, zone_task_f task,
                          void* user)
{
  return run_pass({name, file, line}, designation, task, user, false, nullptr);
}

success_t zone_worker_run_local(const char* name, const char* file, long line, int designation, zone_task_f task,
                                void* user)
{
  return run_zones({name, file, line}, designation, task, user, false, nullptr);
}

success_t zone_worker_run_petsc(const char* name, const char* file, long line, int designation, zone_task_f task,
                                void* user)
{
  return run_pass({name, file, line}, designation, task, user, false, nullptr);
}

success_t zone_worker_run_reverse(const char* name, const char* file, long line, int designation, zone_task_f task,
                                  void* user)
{
  return run_pass({name, file, line}, designation, task, user, true, nullptr);
}

success_t zone_worker_run_shared(const char* name, const char* file, long line, int designation, cluster_t* cluster,
                                 zone_task_f task, void* user)
{
  return run_pass({name, file, line}, designation, task, user, false, cluster);
}
