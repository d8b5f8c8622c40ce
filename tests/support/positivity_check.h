// A flow system's cell positivity check over a zone's own cells, as a test
// calls it: the report counter cleared first, and what the check writes to
// stderr kept for the test's message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/kernel_forms.h"
#include "core/solver_state.h"
#include "zone/zone_worker.h"

inline int positivity_checked(system_op_f check, zone_worker_t* w, std::uint32_t own, std::string* err)
{
  g_solver.report.positivity_reports = 0;
  testing::internal::CaptureStderr();
  const int ok = check(w, {0, own, 1});
  *err = testing::internal::GetCapturedStderr();
  return ok;
}
