#pragma once
// The calling forms of the work on a grid, shared by every layer from the
// grid reader up to the solver:
//
// - a task runs once per zone of a pass (zone_task_f) and also serves the
//   set-up hooks that run once per entity, reading the entity from the
//   context;
// - a kernel runs over a batch of entities of one kind with the same kernel
//   (zone_kernel_f); the loop is inside the kernel, so a sweep makes one
//   indirect call per batch, not per entity;
// - a system operation runs over a range of entities (system_op_f); ranges of
//   a reversed cell group step backwards, and an operation called once per
//   system receives an empty range.
#include <cstdint>

#include "core/status.h"

struct zone_worker_t;

// Entities first, first + stride, ... (count of them); stride is +1 or -1.
struct zone_range_t {
  std::uint32_t first;
  std::uint32_t count;
  std::int32_t stride;
};

inline constexpr zone_range_t ZONE_RANGE_NONE{0, 0, 1};

using zone_task_f = success_t (*)(zone_worker_t* worker);
using zone_kernel_f = success_t (*)(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
using system_op_f = success_t (*)(zone_worker_t* worker, zone_range_t range);

// The no-op of each form: does nothing and succeeds. It is the default of
// every operation slot, kernel role and hook; sweeps skip it.
success_t system_fptr_dummy_f(zone_worker_t* worker);
success_t system_fptr_dummy_f(zone_worker_t* worker, std::uint32_t first, std::uint32_t count);
success_t system_fptr_dummy_f(zone_worker_t* worker, zone_range_t range);
inline constexpr zone_task_f ZONE_TASK_NONE = system_fptr_dummy_f;
inline constexpr zone_kernel_f ZONE_KERNEL_NONE = system_fptr_dummy_f;
inline constexpr system_op_f SYSTEM_OP_NONE = system_fptr_dummy_f;
