/*
 * Records failure frames in a fixed array with a counter that may pass its end. KAVEX_CALL pushes
 * as each caller returns, so the oldest frames lie nearest the cause.
 */
#include "core/status.h"

#include <array>
#include <cstdio>

#include "core/log.h"

namespace {

struct trace_t {
  std::array<status_frame_t, STATUS_TRACE_DEPTH> frames{};
  std::uint32_t depth = 0;
} g_trace;

}  // namespace

void status_push(const char* file, long line, const char* function, const char* what, int is_task)
{
  // Only the pointers are stored, so the strings must outlive the trace, as literals do.
  if (g_trace.depth < STATUS_TRACE_DEPTH) g_trace.frames[g_trace.depth] = {file, line, function, what, is_task};
  ++g_trace.depth;
}

std::uint32_t status_depth() { return g_trace.depth; }

const status_frame_t* status_frame(std::uint32_t k)
{
  // After 40 pushes, k = 35 is below the depth but was never stored, hence the second test.
  return k < g_trace.depth && k < STATUS_TRACE_DEPTH ? &g_trace.frames[k] : nullptr;
}

void status_clear() { g_trace.depth = 0; }

void status_truncate(std::uint32_t depth)
{
  // Never raises the depth, which would expose stale frames.
  if (depth < g_trace.depth) g_trace.depth = depth;
}

void status_print_trace()
{
  const std::uint32_t kept = g_trace.depth < STATUS_TRACE_DEPTH ? g_trace.depth : STATUS_TRACE_DEPTH;
  char line[1024];
  for (std::uint32_t k = 0; k < kept; ++k) {
    const status_frame_t& f = g_trace.frames[k];
    if (f.is_task)
      std::snprintf(line, sizeof line, "in task '%s' run from %s:%ld\n", f.what, f.file, f.line);
    else
      std::snprintf(line, sizeof line, "from %s:%ld in %s: %s\n", f.file, f.line, f.function, f.what);
    log_stderr_text(LOG_RANK_ALL, line);
  }
  // With 40 pushes, 32 are printed and 8 counted here.
  if (g_trace.depth > kept) {
    std::snprintf(line, sizeof line, "(%u further frames)\n", g_trace.depth - kept);
    log_stderr_text(LOG_RANK_ALL, line);
  }
  status_clear();
}
