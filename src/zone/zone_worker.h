#pragma once
// Zone passes: one task run on every zone of the rank, each time with a
// freshly zeroed context; the tasks' flags are ANDed and the result agreed
// over the rank's own designation, so every rank takes the same branch.
#include "zone/zone.h"

// A task that fails on a zone records the pass (its name, file and line) in
// the failure trace (core/status.h); the context names the running task.
success_t zone_worker_run(const char* name, const char* file, long line, int designation, zone_task_f task,
                          void* user);
// The same pass without the agreement: the AND of this rank's zones only.
// A caller that runs several passes in a row agrees their flags once, with
// a collective of its own, before anything branches on them; every rank
// runs the same passes in the same order.
success_t zone_worker_run_local(const char* name, const char* file, long line, int designation, zone_task_f task,
                                void* user);
success_t zone_worker_run_petsc(const char* name, const char* file, long line, int designation, zone_task_f task,
                                void* user);
success_t zone_worker_run_reverse(const char* name, const char* file, long line, int designation, zone_task_f task,
                                  void* user);
// Only the zones of one cluster; the context carries that cluster.
success_t zone_worker_run_shared(const char* name, const char* file, long line, int designation, cluster_t* cluster,
                                 zone_task_f task, void* user);

// A pass named after its task.
#define ZONE_WORKER_RUN(designation, task, user) \
  zone_worker_run(#task, __FILE__, __LINE__, (designation), (task), (user))

// Fills the context of one zone as the passes do (exposed for the tasks
// that prepare a context of their own).
void zone_worker_prepare(zone_worker_t* worker, zone_t* zone, int designation, void* user);
